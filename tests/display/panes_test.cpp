// SPDX-License-Identifier: GPL-3.0-or-later
// The two drawing passes and the cursor bar, pixel by pixel, in plain windows
// at the panes' places.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "common/state.h"
#include "display/display.h"
#include "platform/testapi.h"
#include "tests/display/fixture.h"

using disptest::GuardedBytes;
using disptest::Picture;
using disptest::Rgb;

namespace {

// Checks DrawDigitalPane, DrawAnalogPane and ToggleCursor by reading their windows back from the
// desktop and comparing pixels. PaneTest creates the two pane windows; a test then sets the view
// in appstate, directly or through SetView, and Pass clears a window, draws and reads it. The
// result is compared with a Picture computed from a View, or with coordinates written out by hand.
// The sample buffer belongs to the test and has to outlive the passes that read it through
// appstate.
constexpr LONG BACKGROUND = SYSCLR_WINDOW;
// Each of these divides 480, so whole samples fill x 3 to 482 exactly.
// OneValueGivesOneLinePerTrace depends on this: a zoom such as 7 would end the Digital trace at
// 478.
constexpr LONG MENU_ZOOMS[] = {1, 3, 4, 5, 6, 8, 10, 12, 15, 16, 20};

MRESULT PlainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The begin and end pair validates the window without drawing, so the pixels read back come
    // from the test's own fill and pass.
    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What the geometry of the panes says a pass shows, built column by column
// from the view, independently of how the passes walk the samples.
struct View {
    LONG lZoom, lViewStart, lGridDx, lGridDy;
    const BYTE *pb;
    LONG cb;
};

// Guards the loops below as well as the picture: with zoom 0 the end of a column stays at x 2, and
// ExpectBars would never finish.
bool ZoomValid(const View &v) { return v.lZoom >= 1 && v.lZoom <= 20; }

// Sample offset o covers lZoom pixels from x 3 + o * lZoom; at zoom 20, offset 5 is x 103 to 122.
// Only the right edge is clipped, so callers must pass o >= 0 and rows inside the picture.
void FillColumn(Picture &pic, const View &v, int64_t o, LONG yLow, LONG yHigh, uint32_t rgb)
{
    for (int64_t x = 3 + o * v.lZoom; x <= 2 + (o + 1) * v.lZoom; x++)
        for (LONG y = yLow; y <= yHigh; y++)
            if (x < pic.cx) pic.At((LONG)x, y) = rgb;
}

void ExpectBars(Picture &pic, const View &v, LONG yTop)
{
    // A spacing below 1 means no bars, which also keeps zero out of the remainder below.
    if (!ZoomValid(v) || v.lGridDx < 1) return;
    // A bar is expected only where its whole column ends by x 482. The 64-bit offset keeps
    // lViewStart + o from overflowing: from INT32_MAX with spacing 10, the first bar is at o = 3.
    // A negative view works too, as -5 + 5 gives sample 0.
    for (int64_t o = 0; 2 + (o + 1) * v.lZoom <= 482; o++)
        if ((v.lViewStart + o) % v.lGridDx == 0) FillColumn(pic, v, o, 3, yTop, Rgb(CLR_WHITE));
}

// False for cb 0, so a null pb is never read, and it keeps cb - lViewStart in ExpectedDigital from
// overflowing at extreme views.
bool HasSamples(const View &v) { return ZoomValid(v) && v.lViewStart >= 0 && v.lViewStart < v.cb; }

Picture ExpectedDigital(const View &v)
{
    Picture pic(490, 175, Rgb(BACKGROUND));
    ExpectBars(pic, v, 158);
    // Each bit has a low line at 18 * j + 3 and a high line at 18 * j + 10, so bit 7 has 129 and
    // 136. They are drawn after the bars and before the traces, which must cover them.
    for (LONG j = 0; j < 8; j++)
        for (LONG x = 3; x <= 482; x++)
            pic.At(x, 18 * j + 3) = pic.At(x, 18 * j + 10) = Rgb(CLR_WHITE);
    if (HasSamples(v)) {
        // The division drops a sample that does not fit whole: zoom 7 gives 68 columns, ending at
        // x 478.
        LONG m = std::min(480 / v.lZoom, v.cb - v.lViewStart);
        for (LONG o = 0; o < m; o++)
            for (LONG j = 0; j < 8; j++) {
                LONG y = (v.pb[v.lViewStart + o] >> j & 1) ? 18 * j + 10 : 18 * j + 3;
                FillColumn(pic, v, o, y, y, Rgb(CLR_BLACK));
            }
    }
    return pic;
}

Picture ExpectedAnalog(const View &v)
{
    Picture pic(490, 150, Rgb(BACKGROUND));
    ExpectBars(pic, v, 130);
    if (v.lGridDy > 0)
        for (int64_t y = 3; y <= 130; y += v.lGridDy)
            for (LONG x = 3; x <= 483; x++)
                pic.At(x, (LONG)y) = Rgb(CLR_WHITE);
    if (HasSamples(v))
        for (LONG o = 0; 3 + o * v.lZoom < 483 && v.lViewStart + o < v.cb; o++) {
            LONG y = v.pb[v.lViewStart + o] / 2 + 3;
            FillColumn(pic, v, o, y, y, Rgb(CLR_BLACK));
        }
    return pic;
}

// x of every pixel in row y of the colour, left to right.
std::vector<LONG> RowOf(const Picture &pic, LONG y, uint32_t rgb)
{
    std::vector<LONG> ax;
    for (LONG x = 0; x < pic.cx; x++)
        if (pic.At(x, y) == rgb) ax.push_back(x);
    return ax;
}

// The y values come out in ascending order, so an expected list must ascend too; a column without
// the colour gives an empty list.
std::vector<LONG> ColumnOf(const Picture &pic, LONG x, uint32_t rgb)
{
    std::vector<LONG> ay;
    for (LONG y = 0; y < pic.cy; y++)
        if (pic.At(x, y) == rgb) ay.push_back(y);
    return ay;
}

// Both ends are included, so Span(3, 473, 10) has 48 values. lLast below lFirst gives an empty
// list; lStep must be positive or the loop does not end.
std::vector<LONG> Span(LONG lFirst, LONG lLast, LONG lStep = 1)
{
    std::vector<LONG> a;
    for (LONG l = lFirst; l <= lLast; l += lStep)
        a.push_back(l);
    return a;
}

// The painter threads are not started here; the passes run on the test thread, so a window can be
// read as soon as its pass returns.
class PaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HAB hab = disptest::TestHab();
        ResetAppState();
        WinRegisterClass(hab, "disptestplain", PlainWndProc, 0, 0);
        m_hwndParent = WinCreateWindow(HWND_DESKTOP, "disptestplain", "", WS_VISIBLE, 0, 0, 640, 430, NULLHANDLE,
                                       HWND_TOP, 1, nullptr, nullptr);
        appstate.hwndAnalog = WinCreateWindow(m_hwndParent, "disptestplain", "", WS_VISIBLE, 140, 20, 490, 150,
                                              m_hwndParent, HWND_TOP, 160, nullptr, nullptr);
        appstate.hwndDigital = WinCreateWindow(m_hwndParent, "disptestplain", "", WS_VISIBLE, 140, 205, 490, 175,
                                               m_hwndParent, HWND_TOP, 161, nullptr, nullptr);
        ASSERT_NE(appstate.hwndDigital, NULLHANDLE);
        ASSERT_NE(appstate.hwndAnalog, NULLHANDLE);
        appstate.rclAnalog = rclAnalogPane;
        appstate.rclDigital = rclDigitalPane;
        // Lets the first paint messages run out before a test draws.
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }

    void TearDown() override
    {
        // The panes are children of this window and go with it. A test's GuardedBytes is already
        // freed here, so pbBuffer must not be read any more.
        WinDestroyWindow(m_hwndParent);
        ResetAppState();
    }

    // Stores the pointer without copying the samples; the cast only drops const to fit the field.
    static void SetView(const View &v)
    {
        appstate.lZoom = v.lZoom;
        appstate.lViewStart = v.lViewStart;
        appstate.lGridDx = v.lGridDx;
        appstate.lGridDy = v.lGridDy;
        appstate.pbBuffer = (PBYTE)v.pb;
        appstate.cbBuffer = v.cb;
    }

    static Picture Pass(HWND hwnd, void (*pfnDraw)(HPS))
    {
        // Clears what an earlier pass or cursor bar left, since tests draw several passes into the
        // same window.
        disptest::FillWindow(hwnd, BACKGROUND);
        HPS hps = WinGetPS(hwnd);
        pfnDraw(hps);
        WinReleasePS(hps);
        return disptest::ReadWindow(hwnd);
    }

    static Picture DigitalPass() { return Pass(appstate.hwndDigital, DrawDigitalPane); }
    static Picture AnalogPass() { return Pass(appstate.hwndAnalog, DrawAnalogPane); }

    HWND m_hwndParent = NULLHANDLE;
};

// Fills a guarded buffer with one of a few kinds of samples.
enum DATA { NONE, NOISE, TOGGLING, CONSTANT };

void FillSamples(BYTE *pb, LONG cb, DATA data)
{
    // A fixed seed makes the noise the same on each run, so a failing case can be repeated.
    uint32_t ulSeed = 12345;
    for (LONG i = 0; i < cb; i++) {
        ulSeed = ulSeed * 1103515245 + 12345;
        switch (data) {
            case NOISE:
                pb[i] = (BYTE)(ulSeed >> 16);
                break;
            case TOGGLING:
                pb[i] = (i & 1) ? 0xFF : 0x00;
                break;
            // CONSTANT lands here, and so would NONE, but its cb is 0 and nothing is written. 0xA5
            // sets bits 0, 2, 5 and 7, giving traces on both levels.
            default:
                pb[i] = 0xA5;
                break;
        }
    }
}

struct ModelCase {
    const char *pszName;
    LONG lZoom, lViewStart, lGridDx, lGridDy;
    DATA data;
    LONG cb;
};

// The extreme rows catch 32-bit arithmetic. With zoom 20 and spacing 1 << 30 the bar step is 5 *
// 2^32, which would wrap to 0; with 1431655766 it would wrap to 2 and draw false bars.
constexpr ModelCase MODEL_CASES[] = {
    {"no buffer, initial settings", 1, 0, 10, 10, NONE, 0},
    {"no grid", 3, 17, 0, 0, NOISE, 4096},
    {"view 25", 1, 25, 10, 10, NOISE, 4096},
    {"zoom 20", 20, 0, 10, 10, NOISE, 4096},
    {"zoom 7 does not divide the pane", 7, 100, 10, 10, NOISE, 4096},
    {"every bit changes at every sample", 1, 0, 10, 10, TOGGLING, 1024},
    {"data ends inside the screen", 4, 1000, 10, 10, NOISE, 1024},
    {"one sample left", 5, 1023, 10, 10, NOISE, 1024},
    {"view at the end of the data", 3, 1024, 10, 10, NOISE, 1024},
    {"view before the data", 2, -5, 10, 7, NOISE, 1024},
    {"view at the least index", 2, INT32_MIN, 7, 10, NOISE, 1024},
    {"view at the greatest index", 2, INT32_MAX, 10, 10, NOISE, 1024},
    {"zoom 0", 0, 0, 10, 10, NOISE, 1024},
    {"zoom 21", 21, 0, 10, 10, NOISE, 1024},
    {"negative zoom", -3, 0, 10, 10, NOISE, 1024},
    {"greatest spacing, first bar only", 1, 0, INT32_MAX, INT32_MAX, NOISE, 1024},
    {"greatest spacing, past the first bar", 1, 1, INT32_MAX, 10, NOISE, 1024},
    {"bar step beyond 32 bits", 20, 0, 1 << 30, 10, NOISE, 1024},
    {"bar step 2 past 32 bits", 3, 0, 1431655766, 10, NOISE, 1024},  // 3 * dx = 2^32 + 2
    {"negative spacing", 1, 3, -10, -10, NOISE, 1024},
    {"spacing 1", 2, 0, 1, 1, NOISE, 1024},
};

TEST_F(PaneTest, BothPassesDrawWhatTheGeometrySays)
{
    for (const ModelCase &c : MODEL_CASES) {
        SCOPED_TRACE(c.pszName);
        // At least one byte is allocated even for the case without data, which passes a null
        // pointer to the panes instead.
        GuardedBytes bytes((size_t)std::max<LONG>(c.cb, 1));
        FillSamples(bytes.Data(), c.cb, c.data);
        View v = {c.lZoom, c.lViewStart, c.lGridDx, c.lGridDy, c.cb ? bytes.Data() : nullptr, c.cb};
        SetView(v);
        EXPECT_EQ(disptest::Differences(DigitalPass(), ExpectedDigital(v)), "") << "Digital";
        EXPECT_EQ(disptest::Differences(AnalogPass(), ExpectedAnalog(v)), "") << "Analog";
    }
}

TEST_F(PaneTest, InitialSettingsGive48BarsAnd13GridLines)
{
    const uint32_t white = Rgb(CLR_WHITE);
    Picture picDigital = DigitalPass();
    Picture picAnalog = AnalogPass();

    EXPECT_EQ(RowOf(picDigital, 5, white), Span(3, 473, 10));
    EXPECT_EQ(RowOf(picAnalog, 5, white), Span(3, 473, 10));
    EXPECT_EQ(ColumnOf(picDigital, 3, white), Span(3, 158));
    EXPECT_EQ(ColumnOf(picAnalog, 473, white), Span(3, 130));
    // x 478 lies between the bars at 468 and 473 and the right edge, so only horizontal lines are
    // white there: 13 of them, from y 3 to 123.
    EXPECT_EQ(ColumnOf(picAnalog, 478, white), Span(3, 123, 10));
    std::vector<LONG> ayGuides;
    for (LONG j = 0; j < 8; j++) {
        ayGuides.push_back(18 * j + 3);
        ayGuides.push_back(18 * j + 10);
    }
    EXPECT_EQ(ColumnOf(picDigital, 478, white), ayGuides);
    EXPECT_EQ(RowOf(picDigital, 136, white), Span(3, 482));
    EXPECT_EQ(RowOf(picAnalog, 123, white), Span(3, 483));
}

// Bars mark multiples of the spacing in sample numbers, not screen positions. Starting at sample
// 25, sample 30 is at offset 5 and x 8. Row 5 is used because no horizontal line crosses it.
TEST_F(PaneTest, BarsStayWithTheirSamples)
{
    std::vector<LONG> axZoom20 = Span(3, 22);
    for (LONG x : Span(203, 222))
        axZoom20.push_back(x);
    for (LONG x : Span(403, 422))
        axZoom20.push_back(x);
    std::vector<LONG> axZoom20View5 = Span(103, 122);
    for (LONG x : Span(303, 322))
        axZoom20View5.push_back(x);
    struct {
        LONG lZoom, lViewStart;
        std::vector<LONG> axWhite;
    } const cases[] = {
        {1, 25, Span(8, 478, 10)},  // the first bar marks sample 30
        {20, 0, axZoom20},
        {20, 5, axZoom20View5},  // samples 10 and 20 at offsets 5 and 15
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.lZoom << ", view " << c.lViewStart);
        appstate.lZoom = c.lZoom;
        appstate.lViewStart = c.lViewStart;
        EXPECT_EQ(RowOf(DigitalPass(), 5, Rgb(CLR_WHITE)), c.axWhite);
        EXPECT_EQ(RowOf(AnalogPass(), 5, Rgb(CLR_WHITE)), c.axWhite);
    }
}

TEST_F(PaneTest, AnalogLevelsOfExtremeValues)
{
    struct {
        BYTE b;
        // The level is b / 2 + 3, so neighbouring values share a row: 254 and 255 both give 130,
        // while 128 gives 67.
        LONG y;
    } const cases[] = {{0, 3}, {1, 3}, {2, 4}, {128, 67}, {254, 130}, {255, 130}};
    GuardedBytes bytes(1024);
    appstate.lGridDx = 0;
    appstate.lGridDy = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << (int)c.b);
        std::fill(bytes.Data(), bytes.Data() + 1024, c.b);
        appstate.pbBuffer = bytes.Data();
        appstate.cbBuffer = 1024;
        Picture pic = AnalogPass();
        EXPECT_EQ(RowOf(pic, c.y, Rgb(CLR_BLACK)), Span(3, 482));
        LONG cBlack = (LONG)std::count(pic.aPixels.begin(), pic.aPixels.end(), Rgb(CLR_BLACK));
        // One black pixel for each of 480 columns: together with the row check, this rules out
        // black anywhere else.
        EXPECT_EQ(cBlack, 480);
    }
}

// A screen of one value: each trace is one unbroken line on its level, at every
// zoom of the menu, and nothing on the other level.
TEST_F(PaneTest, OneValueGivesOneLinePerTrace)
{
    const BYTE b = 0x5A;
    GuardedBytes bytes(2048);
    std::fill(bytes.Data(), bytes.Data() + 2048, b);
    appstate.pbBuffer = bytes.Data();
    appstate.cbBuffer = 2048;
    for (LONG lZoom : MENU_ZOOMS) {
        SCOPED_TRACE(testing::Message() << "zoom " << lZoom);
        appstate.lZoom = lZoom;
        Picture pic = DigitalPass();
        for (LONG j = 0; j < 8; j++) {
            // 0x5A has bits 1, 3, 4 and 6 set, so bit 1 is expected at y 28 and bit 0 at y 3.
            LONG yOn = (b >> j & 1) ? 18 * j + 10 : 18 * j + 3;
            LONG yOff = (b >> j & 1) ? 18 * j + 3 : 18 * j + 10;
            EXPECT_EQ(RowOf(pic, yOn, Rgb(CLR_BLACK)), Span(3, 482)) << "bit " << j;
            EXPECT_EQ(RowOf(pic, yOff, Rgb(CLR_BLACK)), std::vector<LONG>()) << "bit " << j;
        }
    }
}

// The data end inside the screen: both panes stop at the last sample, and the
// page after the buffer faults on any read.
TEST_F(PaneTest, DataEndingInsideTheScreen)
{
    struct {
        LONG lZoom, cbLeft;
    } const cases[] = {{1, 100}, {4, 24}, {5, 1}, {20, 23}, {1, 1}};
    GuardedBytes bytes(1024);
    FillSamples(bytes.Data(), 1024, CONSTANT);
    appstate.pbBuffer = bytes.Data();
    appstate.cbBuffer = 1024;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.lZoom << ", " << c.cbLeft << " samples left");
        appstate.lZoom = c.lZoom;
        appstate.lViewStart = 1024 - c.cbLeft;
        // The last sample's right edge: 23 samples at zoom 20 end at x 462, one column short of
        // the full screen.
        LONG xLast = c.cbLeft * c.lZoom + 2;
        Picture picDigital = DigitalPass();
        for (LONG j = 0; j < 8; j++) {
            LONG y = (0xA5 >> j & 1) ? 18 * j + 10 : 18 * j + 3;
            EXPECT_EQ(RowOf(picDigital, y, Rgb(CLR_BLACK)), Span(3, xLast)) << "bit " << j;
        }
        EXPECT_EQ(RowOf(AnalogPass(), 0xA5 / 2 + 3, Rgb(CLR_BLACK)), Span(3, xLast));
    }
}

// At zoom 7 the Digital pane shows lPage = 68 samples, the Analog pane 69.
TEST_F(PaneTest, Zoom7Shows68And69Samples)
{
    GuardedBytes bytes(1024);
    FillSamples(bytes.Data(), 1024, CONSTANT);
    appstate.pbBuffer = bytes.Data();
    appstate.cbBuffer = 1024;
    appstate.lZoom = 7;
    EXPECT_EQ(RowOf(DigitalPass(), 18 * 7 + 10, Rgb(CLR_BLACK)), Span(3, 478));  // bit 7 of 0xA5 is 1
    EXPECT_EQ(RowOf(AnalogPass(), 0xA5 / 2 + 3, Rgb(CLR_BLACK)), Span(3, 485));
}

// Each cursor bar inverts exactly its column, from y 3 to the pane rectangle's
// height, and a second one restores the picture.
TEST_F(PaneTest, CursorBarTwiceRestoresThePicture)
{
    // The bar is also drawn without a buffer. The last two offsets are far off screen, but a
    // 32-bit product would wrap: 5 * 0xCCCCCCCD becomes 1 and would put a bar at x 4 to 8.
    struct {
        LONG lZoom;
        ULONG ulOffset;
        LONG cb;
        LONG xFirst, xLast;  // xFirst > xLast: nothing to draw
    } const cases[] = {
        {1, 0, 4096, 3, 3}, {20, 23, 4096, 463, 482},    {5, 10, 4096, 53, 57},        {7, 68, 4096, 479, 485},
        {3, 5, 0, 18, 20},  {5, 0xCCCCCCCD, 4096, 1, 0}, {20, 0xFFFFFFFF, 4096, 1, 0},
    };
    GuardedBytes bytes(4096);
    FillSamples(bytes.Data(), 4096, NOISE);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.lZoom << ", offset " << c.ulOffset);
        appstate.lZoom = c.lZoom;
        appstate.pbBuffer = c.cb ? bytes.Data() : nullptr;
        appstate.cbBuffer = c.cb;
        Picture picDigital = DigitalPass();
        Picture picAnalog = AnalogPass();
        // The expected flag is taken relative to its value before the call; it flips even when the
        // bar is off screen.
        BYTE fShownBefore = appstate.fCursorShown;

        ToggleCursor(c.ulOffset);
        EXPECT_EQ(appstate.fCursorShown, 1 - fShownBefore);
        EXPECT_EQ(appstate.lCursor, c.ulOffset);
        for (auto [hwnd, ppic, yTop] :
             {std::tuple{appstate.hwndDigital, &picDigital, 159}, std::tuple{appstate.hwndAnalog, &picAnalog, 131}}) {
            // Works on a copy, because the untouched picture is needed again after the second
            // toggle. The tops, 159 and 131, are one row above the grid bars.
            Picture picExpected = *ppic;
            for (LONG x = c.xFirst; x <= c.xLast; x++)
                for (LONG y = 3; y <= yTop; y++)
                    picExpected.At(x, y) ^= 0xFFFFFF;
            EXPECT_EQ(disptest::Differences(disptest::ReadWindow(hwnd), picExpected), "") << "bar shown, top " << yTop;
        }

        // The same offset must be passed again: inverting the same pixels twice is what brings the
        // old colours back, with no new pass in between.
        ToggleCursor(c.ulOffset);
        EXPECT_EQ(appstate.fCursorShown, fShownBefore);
        EXPECT_EQ(disptest::Differences(disptest::ReadWindow(appstate.hwndDigital), picDigital), "");
        EXPECT_EQ(disptest::Differences(disptest::ReadWindow(appstate.hwndAnalog), picAnalog), "");
    }
}

}  // namespace
