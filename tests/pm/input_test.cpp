// SPDX-License-Identifier: GPL-3.0-or-later
// The input queue's bounds: what one remote source (a VNC viewer) may have
// queued, its pointer motion coalesced, and the close that goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pm/backend.h"
#include "tests/support/pmtest.h"

using namespace plat;

namespace {

// Posts raw input under source ids while the test's own thread takes none of it, then runs the
// platform until idle and compares what one focused window received. The fixture makes that window
// anew for each test and empties the log; Received() turns the log into a short string, so that
// order and count are checked together. It leaves the log as it is, so a test that looks twice
// calls pmtest::Clear() in between. Ids come from InputNewSource() and are given back with
// InputEndSource().
class InputQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        pmtest::Init();
        // At the desktop's origin, so the points posted come out unchanged in the expected
        // strings; Raw()'s default of 10,10 lies inside.
        hwnd = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 100, 100);
        // Characters go to the window with the focus; without it no WM_CHAR would arrive here.
        WinSetFocus(HWND_DESKTOP, hwnd);
        ASSERT_TRUE(TestRunUntilIdle());
        // Creating and focusing the window sends messages of its own; they are dropped so that the
        // log starts with the test's input.
        pmtest::Clear();
    }
    void TearDown() override
    {
        WinDestroyWindow(hwnd);
        TestRunUntilIdle();
    }
    // The input messages the window received, as letters: m move, d down,
    // u up, c a character; with the point of each move.
    std::string Received()
    {
        std::string s;
        for (const pmtest::MSGREC &m : pmtest::Log())
            if (m.hwnd == hwnd) switch (m.msg) {
                    case WM_MOUSEMOVE:
                        s += "m" + std::to_string(SHORT1FROMMP(m.mp1)) + "," + std::to_string(SHORT2FROMMP(m.mp1));
                        break;
                    case WM_BUTTON1DOWN:
                        s += "d";
                        break;
                    case WM_BUTTON1UP:
                        s += "u";
                        break;
                    case WM_CHAR:
                        // Without KC_CHAR the message carries no character, so it is left out of
                        // the count.
                        if (SHORT1FROMMP(m.mp1) & KC_CHAR) s += "c";
                        break;
                }
        return s;
    }
    HWND hwnd = 0;
};

RAWINPUT Raw(RAWKIND kind, LONG x = 10, LONG y = 10)
{
    RAWINPUT ri{};
    ri.kind = kind;
    ri.x = x;
    ri.y = y;
    ri.ch = 'x';
    return ri;
}

TEST_F(InputQueue, EachSourcesMotionCoalescesAsWindowSystemsDo)
{
    const ULONG idA = InputNewSource(), idB = InputNewSource();
    const struct CASE {
        const char *pszWhat;
        std::vector<std::pair<ULONG, RAWINPUT>> aPost;
        const char *pszReceived;
    } acase[] = {
        {"a run of moves is its last",
         {{idA, Raw(RAW_MOUSEMOVE, 1, 1)}, {idA, Raw(RAW_MOUSEMOVE, 2, 2)}, {idA, Raw(RAW_MOUSEMOVE, 3, 4)}},
         "m3,4"},
        {"a press between moves keeps them apart",
         {{idA, Raw(RAW_MOUSEMOVE, 1, 1)},
          {idA, Raw(RAW_BUTTONDOWN, 1, 1)},
          {idA, Raw(RAW_MOUSEMOVE, 5, 5)},
          {idA, Raw(RAW_MOUSEMOVE, 6, 6)},
          {idA, Raw(RAW_BUTTONUP, 6, 6)}},
         "m1,1dm6,6u"},
        {"another source's move keeps them apart",
         {{idA, Raw(RAW_MOUSEMOVE, 1, 1)}, {idB, Raw(RAW_MOUSEMOVE, 2, 2)}, {idA, Raw(RAW_MOUSEMOVE, 3, 3)}},
         "m1,1m2,2m3,3"},
        {"the host's moves are each delivered",
         {{0, Raw(RAW_MOUSEMOVE, 1, 1)}, {0, Raw(RAW_MOUSEMOVE, 2, 2)}},
         "m1,1m2,2"},
    };
    for (const CASE &c : acase) {
        // The whole case is queued before anything is delivered, since moves can merge only while
        // they wait. In the second case five events come out as four: the move to 5,5 gives way to
        // the one to 6,6.
        for (const auto &[id, ri] : c.aPost)
            if (id == 0)
                InputPost(ri);
            else
                EXPECT_TRUE(InputPostFrom(ri, id)) << c.pszWhat;
        ASSERT_TRUE(TestRunUntilIdle());
        EXPECT_EQ(Received(), c.pszReceived) << c.pszWhat;
        pmtest::Clear();
    }
    InputEndSource(idA);
    InputEndSource(idB);
}

TEST_F(InputQueue, ASourceThatFloodsLosesWhatIsBeyondItsBoundAndNoOtherDoes)
{
    const ULONG idFlood = InputNewSource(), idOther = InputNewSource();
    // Clicks while nothing takes them: the first ones fill the bound, the
    // rest go, a press with its release.
    size_t cTaken = 0;
    for (int i = 0; i < 200; i++) {
        cTaken += InputPostFrom(Raw(RAW_BUTTONDOWN), idFlood);
        cTaken += InputPostFrom(Raw(RAW_BUTTONUP), idFlood);
    }
    // The 400 events offered must outnumber the bound, or this would count the loop and not the
    // limit.
    EXPECT_EQ(cTaken, INPUT_QUEUED_MAX);
    EXPECT_TRUE(InputPostFrom(Raw(RAW_CHAR), idOther)) << "another source has room of its own";
    ASSERT_TRUE(TestRunUntilIdle());
    std::string str = Received();
    // Presses and releases alternate from the start, so the places taken split evenly between
    // them; a bound of 10 would let five whole clicks through.
    EXPECT_EQ(std::count(str.begin(), str.end(), 'd'), (long)INPUT_QUEUED_MAX / 2) << str;
    EXPECT_EQ(std::count(str.begin(), str.end(), 'u'), (long)INPUT_QUEUED_MAX / 2) << "every press taken is released";
    // The other source's character was posted last and is delivered last.
    EXPECT_EQ(str.back(), 'c');
    pmtest::Clear();
    // Once taken, the queue has room again.
    EXPECT_TRUE(InputPostFrom(Raw(RAW_CHAR), idFlood));
    ASSERT_TRUE(TestRunUntilIdle());
    EXPECT_EQ(Received(), "c");
    InputEndSource(idFlood);
    InputEndSource(idOther);
}

TEST_F(InputQueue, TheReleaseOfAPressTakenIsTakenAtTheBound)
{
    const ULONG id = InputNewSource();
    // Stops one short of the bound, so that the press below gets the last place.
    for (size_t i = 0; i + 1 < INPUT_QUEUED_MAX; i++)
        ASSERT_TRUE(InputPostFrom(Raw(RAW_CHAR), id));
    EXPECT_TRUE(InputPostFrom(Raw(RAW_BUTTONDOWN), id)) << "the last place";
    EXPECT_FALSE(InputPostFrom(Raw(RAW_CHAR), id)) << "beyond the bound";
    EXPECT_TRUE(InputPostFrom(Raw(RAW_BUTTONUP), id)) << "the button must not stay down";
    EXPECT_FALSE(InputPostFrom(Raw(RAW_BUTTONDOWN), id));
    // This release has no press in the queue to match, as the second press was refused, so it gets
    // no place beyond the bound.
    EXPECT_FALSE(InputPostFrom(Raw(RAW_BUTTONUP), id)) << "the release of a press dropped";
    ASSERT_TRUE(TestRunUntilIdle());
    // One event more than the bound: the characters, the press in the last place and its release
    // past it.
    EXPECT_EQ(Received(), std::string(INPUT_QUEUED_MAX - 1, 'c') + "du");
    InputEndSource(id);
}

TEST_F(InputQueue, WhatIsPostedFirstComesBeforeEverythingQueued)
{
    const ULONG id = InputNewSource();
    for (size_t i = 0; i < INPUT_QUEUED_MAX / 2; i++) {
        ASSERT_TRUE(InputPostFrom(Raw(RAW_BUTTONDOWN), id));
        ASSERT_TRUE(InputPostFrom(Raw(RAW_BUTTONUP), id));
    }
    // Posted with the queue already holding a full bound of clicks, yet it must overtake them all.
    InputPostFirst(Raw(RAW_CHAR));
    ASSERT_TRUE(TestRunUntilIdle());
    std::string str = Received();
    ASSERT_FALSE(str.empty());
    EXPECT_EQ(str[0], 'c') << str;
    InputEndSource(id);
}

}  // namespace
