// SPDX-License-Identifier: GPL-3.0-or-later
// The search: the pattern and mode buttons, the entry texts, where a hit
// moves the cursor and the view, and the scans against a plain byte loop.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>

#include "common/state.h"
#include "display/display.h"
#include "tests/view/fixture.h"
#include "view/view.h"

namespace viewtest {
namespace {

// Checks the search from its inputs to its effect on the view. Buttons and entry fields set the
// mode, the bit masks and the two values in appstate; RunSearch then scans from the sample after
// the cursor, stores the hit in lFound, and moves view and cursor to it. The Scans tests go below
// RunSearch and call the three scan functions directly on random buffers, comparing them with a
// byte loop at different vector widths. Since all of this shares the global appstate, a test must
// set the fields it depends on and leave no pointer to released memory behind.
typedef ViewTest Search;

void SetEntries(PCSZ pszA, PCSZ pszB)
{
    WinSetWindowText(appstate.hwndEntryA, pszA);
    WinSetWindowText(appstate.hwndEntryB, pszB);
}

TEST_F(Search, EntryTextsReadAsTheirLowEightBits)
{
    // The prefix selects the base, as with strtol and base 0, reading stops at the first character
    // that does not fit, and the low byte is kept. So 300 gives 300 - 256 = 44, "08" stops after
    // the octal 0, and "12345" is cut to 1234, which leaves 1234 - 4 * 256 = 210.
    const struct {
        PCSZ pszText;
        BYTE b;
    } acase[] = {
        {"0x41", 65},
        {"0101", 65},
        {"65", 65},
        {"300", 44},
        {"256", 0},
        {"-1", 255},
        {"08", 0},
        {"1e3", 1},
        {"", 0},
        {"abc", 0},
        {" 7", 7},
        {"-0", 0},
        {"0x", 0},
        // Only the first four characters count.
        {"0x1FF", 31},
        {"12345", 210},
        {"  255", 25},
    };
    for (const auto &c : acase) {
        WinSetWindowText(appstate.hwndEntryA, c.pszText);
        EXPECT_EQ(ReadSearchValue(appstate.hwndEntryA), c.b) << "text \"" << c.pszText << "\"";
    }
}

TEST_F(Search, PatternButtonsSetAndClearTheirBit)
{
    // Bit k has three buttons from 100 + 3 * k on: want 0, want 1, don't care. Button 110 is thus
    // "1" for bit 3 and sets 0x08 in both masks; 111 clears it in both. The steps accumulate, and
    // a pattern bit is never left set where the care bit is clear.
    const struct {
        USHORT id;
        ULONG flCare, flPattern;
    } astep[] = {
        {110, 0x08, 0x08}, {109, 0x08, 0x00}, {111, 0x00, 0x00}, {101, 0x01, 0x01}, {123, 0x01, 0x01},
        {121, 0x81, 0x01}, {122, 0x81, 0x81}, {102, 0x80, 0x80}, {100, 0x81, 0x80}, {121, 0x81, 0x00},
    };
    for (const auto &s : astep) {
        SetPatternBit(s.id);
        EXPECT_EQ(appstate.flCare, s.flCare) << "button " << s.id;
        EXPECT_EQ(appstate.flPattern, s.flPattern) << "button " << s.id;
    }
}

TEST_F(Search, ModeButtons)
{
    // 155, 156 and 157 choose modes 2, 1 and 0. The neighbouring ids 154 and 158 must leave the
    // mode as the step before set it.
    const struct {
        USHORT id;
        BYTE bMode;
    } astep[] = {{155, 2}, {156, 1}, {158, 1}, {157, 0}, {154, 0}, {155, 2}};
    for (const auto &s : astep) {
        SetSearchMode(s.id);
        EXPECT_EQ(appstate.bSearchMode, s.bMode) << "button " << s.id;
    }
}

// With every bit don't care each search moves the cursor one sample on; the
// hit comes to stand in the first scroll unit of the screen.
TEST_F(Search, EveryBitDontCareMovesOneSample)
{
    // The view becomes the hit rounded down to a scroll unit and the cursor the rest. From cursor
    // 300 the hit is 301, so the view is 240 and the cursor 61; at zoom 9 the unit is 26, and hit
    // 31 gives 26 and 5.
    const struct {
        LONG lZoom, lView;
        ULONG lCursor;
        LONG lViewAfter;
        ULONG lCursorAfter;
    } acase[] = {
        {1, 0, 239, 240, 0}, {1, 0, 300, 240, 61}, {1, 0, 10, 0, 11},
        {1, 480, 0, 480, 1}, {4, 60, 59, 120, 0},  {9, 0, 30, 26, 5},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.lZoom << ", view " << c.lView << ", cursor " << c.lCursor);
        SetBuffer(1024);
        SetView(c.lZoom, c.lView, c.lCursor);
        ToggleCursor(c.lCursor);
        bool fMoves = c.lViewAfter != c.lView;

        RunSearch();
        EXPECT_EQ(appstate.lFound, (ULONG)c.lView + c.lCursor + 1);
        EXPECT_EQ(appstate.lViewStart, c.lViewAfter);
        EXPECT_EQ(appstate.lCursor, c.lCursorAfter);
        EXPECT_EQ(appstate.fCursorShown, 0);
        // Taken away at once, before any repaint.
        EXPECT_FALSE(ColumnInverted(c.lCursor));
        Deliver();
        LONG lPos = c.lViewAfter / (240 / c.lZoom);
        // The arm is posted for every hit, and before the position; the position follows only when
        // the view has moved.
        EXPECT_EQ(ControlMessages(), fMoves ? (std::vector<MSG>{SetArmMsg((LONG)c.lCursorAfter), SetPosMsg(lPos)})
                                            : (std::vector<MSG>{SetArmMsg((LONG)c.lCursorAfter)}));
        // A hit within the same unit brings no repaint, so the search has to take the old bar off
        // the screen itself.
        EXPECT_EQ(Paints(), fMoves ? 1 : 0);
        EXPECT_FALSE(ColumnInverted(c.lCursor));
    }
}

TEST_F(Search, EachModeFindsItsNextSample)
{
    // The search starts at sample 31. The 0xF7 at 50 is found between 0xF0 and 255, which takes an
    // unsigned comparison, but it is passed over when only bit 3 is wanted, because that bit is
    // clear in it; the 0x08 at 70 matches. A range with a above b holds no value, so 9 to 3 finds
    // nothing.
    const struct {
        BYTE bMode;
        PCSZ pszA, pszB;
        ULONG flCare, flPattern;
        ULONG lFound;
    } acase[] = {
        {2, "0x41", "", 0, 0, 700},
        // The cursor's own sample, 5, is never a hit.
        {2, "5", "", 0, 0, 600},
        {1, "5", "5", 0, 0, 600},
        {0, "", "", 0xFF, 0x05, 600},
        {1, "6", "7", 0, 0, 200},
        {1, "0xF0", "255", 0, 0, 50},
        {1, "9", "3", 0, 0, 0},
        // Only the "1" of bit 3 chosen: any sample with bit 3 set.
        {0, "", "", 0x08, 0x08, 70},
        {0, "", "", 0xFF, 0x07, 200},
        {0, "", "", 0xFF, 0x42, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.bMode << ", a " << c.pszA << ", b " << c.pszB << ", care "
                                        << c.flCare << ", pattern " << c.flPattern);
        SetBuffer(1024);
        m_abBuffer[10] = 5;
        m_abBuffer[30] = 5;
        m_abBuffer[50] = 0xF7;
        m_abBuffer[70] = 0x08;
        m_abBuffer[200] = 7;
        m_abBuffer[600] = 5;
        m_abBuffer[700] = 0x41;
        SetView(1, 0, 30);
        appstate.bSearchMode = c.bMode;
        appstate.flCare = c.flCare;
        appstate.flPattern = c.flPattern;
        SetEntries(c.pszA, c.pszB);
        // A marker that none of the entry texts produces, so that a write to bSearchB shows. Only
        // the range search may replace it.
        appstate.bSearchB = 99;

        RunSearch();
        EXPECT_EQ(appstate.lFound, c.lFound);
        if (c.bMode != 0) {
            EXPECT_EQ(appstate.bSearchA, ReadSearchValue(appstate.hwndEntryA));
        }
        // The equal search leaves b alone.
        EXPECT_EQ(appstate.bSearchB, c.bMode == 1 ? ReadSearchValue(appstate.hwndEntryB) : 99);
        if (c.lFound != 0) {
            EXPECT_EQ((ULONG)appstate.lViewStart + appstate.lCursor, c.lFound);
        } else {
            EXPECT_EQ(appstate.lViewStart, 0);
            EXPECT_EQ(appstate.lCursor, 30u);
        }
        Deliver();
        // Hits below 240 stay in the unit that already starts the screen, so only the cursor
        // moves.
        EXPECT_EQ(Paints(), (LONG)c.lFound >= 240 ? 1 : 0);
    }
}

TEST_F(Search, NothingFoundChangesNothing)
{
    // The cursor is on the last sample (960 + 63 = 1023) or beyond it, or the buffer is empty, so
    // there is nothing left to scan.
    const struct {
        LONG cb, lView;
        ULONG lCursor;
    } acase[] = {
        {0, 0, 0}, {1024, 960, 63}, {1024, 960, 64}, {1024, 960, 479}, {1024, 0, 1023},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.cb << ", view " << c.lView << ", cursor " << c.lCursor);
        SetBuffer(c.cb);
        SetView(1, c.lView, c.lCursor);
        ToggleCursor(c.lCursor);
        for (BYTE bMode : {0, 1, 2}) {
            appstate.bSearchMode = bMode;
            // With a buffer of zeros these values match every sample in modes 1 and 2, so only the
            // missing samples can make the search fail.
            SetEntries("0", "255");
            RunSearch();
            // 0 can stand for "nothing found" because the scan begins one past the cursor, which
            // makes sample 1 the earliest possible hit.
            EXPECT_EQ(appstate.lFound, 0u);
            EXPECT_EQ(appstate.lViewStart, c.lView);
            EXPECT_EQ(appstate.lCursor, c.lCursor);
            EXPECT_EQ(appstate.fCursorShown, 1);
        }
        Deliver();
        EXPECT_TRUE(ControlMessages().empty());
        EXPECT_EQ(Paints(), 0);
        RepaintPanes();
        Deliver();
    }
}

TEST_F(Search, AHitInALongBufferSendsTheMappedPosition)
{
    // 8388608 samples make 34952 whole units of 240, more than the 32768 positions of the bar. The
    // hit on the last sample must therefore send 32767 and not its unit number.
    SetBuffer(8192 * 1024);
    m_abBuffer[8192 * 1024 - 1] = 0x5A;
    appstate.bSearchMode = 2;
    SetEntries("90", "");

    RunSearch();
    EXPECT_EQ(appstate.lFound, 8192u * 1024 - 1);
    EXPECT_EQ((ULONG)appstate.lViewStart + appstate.lCursor, appstate.lFound);
    EXPECT_EQ(appstate.lViewStart % 240, 0);
    Deliver();
    EXPECT_EQ(ControlMessages(), (std::vector<MSG>{SetArmMsg((LONG)appstate.lCursor), SetPosMsg(32767)}));
}

// cb bytes that end where a page without access begins, so that a scan that
// reads past the buffer faults.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t cb)
    {
        size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
        // Rounds up to whole pages, as protection works by the page. With pages of 4096 bytes, 700
        // samples get one page and start at 4096 - 700 = 3396 in it. Only the end is guarded; a
        // read shortly before m_pb need not fault.
        size_t cbData = (cb + cbPage - 1) / cbPage * cbPage;
        m_cbMap = cbData + cbPage;
        m_pvMap = mmap(NULL, m_cbMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect((BYTE *)m_pvMap + cbData, cbPage, PROT_NONE);
        m_pb = (BYTE *)m_pvMap + cbData - cb;
    }
    ~GuardedBytes() { munmap(m_pvMap, m_cbMap); }
    BYTE *m_pb;

private:
    void *m_pvMap;
    size_t m_cbMap;
};

bool Matches(BYTE bMode, BYTE s)
{
    switch (bMode) {
        case 2:
            return s == appstate.bSearchA;
        case 1:
            return appstate.bSearchA <= s && s <= appstate.bSearchB;
        default:
            // The XOR leaves the bits that differ and the mask drops those that don't matter. With
            // flCare 0 every sample matches.
            return ((s ^ appstate.flPattern) & appstate.flCare) == 0;
    }
}

// The scan as a plain loop over the bytes.
ULONG ByteLoop(BYTE bMode, ULONG lFound)
{
    // Without a hit the given lFound comes back unchanged. The scans do the same, so a caller that
    // wants 0 for no hit has to store it beforehand.
    if (appstate.cbBuffer == 0) return lFound;
    ULONG i = (ULONG)appstate.lViewStart + appstate.lCursor + 1;
    if (i >= (ULONG)appstate.cbBuffer) return lFound;
    for (; i < (ULONG)appstate.cbBuffer; i++)
        if (Matches(bMode, appstate.pbBuffer[i])) return i;
    return lFound;
}

// Both vector widths where the processor has both.
TEST(Scans, AgreeWithTheByteLoop)
{
    // Indexed by search mode, so the order must stay pattern 0, range 1, equal 2.
    static void (*const apfnScan[])(void) = {SearchPattern, SearchRange, SearchEqual};
    // Lengths just below, at and above multiples of the vector widths, where a scan passes from
    // whole vectors to the remainder.
    const LONG alSize[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257, 383, 1024, 4113};
    const LONG cSizes = sizeof alSize / sizeof alSize[0];
    const LONG lWidest = lSearchVectorWidth;
    // A fixed seed gives the same cases on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    auto draw = [&](int n) { return (int)(rng() % (unsigned)n); };

    for (int n = 0; n < 40000; n++) {
        lSearchVectorWidth = n % 2 == 0 ? lWidest : 16;
        SCOPED_TRACE(lSearchVectorWidth);
        LONG cb = n % 3 == 0 ? alSize[draw(cSizes)] : 1 + draw(700);
        BYTE bMode = (BYTE)draw(3);
        appstate.bSearchA = (BYTE)draw(256);
        // Mostly a narrow range of up to eight values. The sum wraps at 256: a = 250 plus 7 gives
        // b = 1, an empty range that must find nothing.
        appstate.bSearchB = draw(4) == 0 ? (BYTE)draw(256) : (BYTE)(appstate.bSearchA + draw(8));
        appstate.flCare = (ULONG)draw(256);
        appstate.flPattern = (ULONG)draw(256) & appstate.flCare;

        // A background that mostly fails the test, then a few hits anywhere.
        GuardedBytes bytes((size_t)cb);
        for (LONG i = 0; i < cb; i++) {
            BYTE s = (BYTE)draw(256);
            // The limit is needed because some conditions match every byte, and an open loop would
            // then never end.
            for (int k = 0; k < 8 && Matches(bMode, s); k++)
                s = (BYTE)draw(256);
            bytes.m_pb[i] = s;
        }
        for (int cHits = draw(4); cHits > 0; cHits--) {
            BYTE s = (BYTE)draw(256);
            // Limited for the opposite reason: an empty range matches no byte at all.
            for (int k = 0; k < 1000 && !Matches(bMode, s); k++)
                s = (BYTE)draw(256);
            bytes.m_pb[draw(cb)] = s;
        }
        appstate.pbBuffer = bytes.m_pb;
        appstate.cbBuffer = cb;
        // Reaches up to cb + 1, so some scans start at or past the end and must read nothing.
        appstate.lViewStart = draw(cb + 2);
        appstate.lCursor = draw(8) == 0 ? (ULONG)draw(cb + 2) : (ULONG)draw(4);

        ULONG lExpected = ByteLoop(bMode, 0xDEAD);
        // Larger than any index here, as the longest buffer has 4113 samples, so an untouched
        // lFound cannot pass for a hit.
        appstate.lFound = 0xDEAD;
        apfnScan[bMode]();
        ASSERT_EQ(appstate.lFound, lExpected)
            << "mode " << (int)bMode << ", " << cb << " samples from " << appstate.lViewStart << " + "
            << appstate.lCursor << ", a " << (int)appstate.bSearchA << ", b " << (int)appstate.bSearchB << ", care "
            << appstate.flCare << ", pattern " << appstate.flPattern;
    }
    lSearchVectorWidth = lWidest;
    // The last guarded block is already unmapped, so the pointer to it must not stay in the shared
    // state.
    appstate.cbBuffer = 0;
    appstate.pbBuffer = NULL;
}

// SEARCH_VECTOR_WIDTH names the width an emulated processor must get; without
// it, the width follows the processor this runs on.
TEST(Scans, UseTheWidestVectorsOfTheProcessor)
{
    const char *pszWidth = getenv("SEARCH_VECTOR_WIDTH");
    LONG lExpected = pszWidth ? atol(pszWidth) : __builtin_cpu_supports("avx2") ? 32 : 16;

    EXPECT_EQ(lSearchVectorWidth, lExpected);
}

}  // namespace
}  // namespace viewtest
