// SPDX-License-Identifier: GPL-3.0-or-later
// The slider: the arm position it reports (pixels from the home end, so that
// position / zoom is the increment), its notifications, keys and buttons.
#include "platform/controls/classes.h"
#include "tests/controls/fixture.h"

namespace ctltest {
namespace {

using plat::REPEAT_DELAY_MS;
using plat::REPEAT_RATE_MS;
using plat::TestClick;
using plat::TestKey;
using plat::TestMouseMove;
using plat::TestPixel;
using plat::TestPress;
using plat::TestRelease;

// Checks the slider's arm in three ways: by the notes its owner receives, by the increment it
// returns when asked, and by the pixels on the screen. MakeSlider creates a slider for a given
// zoom and drops the notes of its creation; the tests then work it by mouse, keys, held buttons or
// messages. Notes give the arm's place in pixels from HOME_X while SetIncrement and Increment
// count increments, so expected values are multiplied by the zoom.
constexpr USHORT ID_SLD = 163;
// The program's slider: x 122, y 180, 507 x 15, buttons at the left. Its
// increment 0 lies at x 143, over the first sample column of the panes, and
// the arm's middle row is y 188.
constexpr LONG HOME_X = 143, Y = 188;
constexpr LONG BACK_X = 126, FORWARD_X = 134;  // the two arrow buttons

class SliderTest : public ControlTest {
protected:
    HWND MakeSlider(LONG lZoom)
    {
        // The range of 480 pixels is divided by the zoom to get the number of increments. Zoom 4
        // gives 120 of them, 0 to 119, so the arm's last place is 119 * 4 = 476 pixels and not
        // 480.
        SLDCDATA sldcd = {12, (USHORT)(480 / lZoom), 0, 5, 5};
        HWND hwnd = Make(WC_SLIDER, "sld", 0x80000018, 122, 180, 507, 15, ID_SLD, &sldcd);
        Idle();
        TakeNotes();
        return hwnd;
    }
    static LONG Increment(HWND hwnd)
    {
        return (LONG)LONGFROMMR(
            WinSendMsg(hwnd, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID));
    }
    static void SetIncrement(HWND hwnd, LONG l)
    {
        WinSendMsg(hwnd, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(l));
    }
};

// For SLN_SLIDERTRACK and SLN_CHANGE mp2 is the arm's pixel position; for the focus notes it is
// the slider's window handle.
NOTE Sln(USHORT usCode, ULONG mp2) { return Control(ID_SLD, usCode, mp2); }

// The arm's face is grey where the sunken shaft shows white.
bool IsArmAt(LONG x) { return TestPixel(x, Y) == 0xC0C0C0; }
bool IsShaftAt(LONG x) { return TestPixel(x, Y) == 0xFFFFFF; }

TEST_F(SliderTest, ArmPositionIsTheIncrementTimesTheZoom)
{
    // Each of these divides 480 without a remainder, so the increments fill the range exactly.
    const LONG alZoom[] = {1, 3, 4, 5, 8, 20};
    for (LONG lZoom : alZoom) {
        const LONG cInc = 480 / lZoom;
        const LONG alInc[] = {1, 7, cInc / 2, cInc - 1};
        for (LONG k : alInc) {
            // Both ways of moving the arm must end at the same place. The shaft click is left out
            // for increment 1 at zooms 1 and 3, where the target is only 1 or 3 pixels from the
            // arm's middle.
            for (bool fDrag : {true, false}) {
                // A click within the arm's width grabs the arm instead.
                if (!fDrag && k * lZoom <= 3) continue;
                std::string strScenario = "zoom " + std::to_string(lZoom) + ", increment " + std::to_string(k) +
                                          (fDrag ? ", arm dragged" : ", shaft clicked");
                HWND hwnd = MakeSlider(lZoom);
                ULONG ulPos = (ULONG)(k * lZoom);
                // The slider is new and has no focus, so the first press reports SLN_SETFOCUS
                // before anything else.
                std::vector<NOTE> expected = {Sln(SLN_SETFOCUS, hwnd)};
                if (fDrag) {
                    TestPress(HOME_X, Y);
                    TestMouseMove(HOME_X + k * lZoom, Y);
                    TestRelease(HOME_X + k * lZoom, Y);
                    // Only a drag gives a track note, for its one move; the SLN_CHANGE added below
                    // ends both ways.
                    expected.push_back(Sln(SLN_SLIDERTRACK, ulPos));
                } else {
                    TestClick(HOME_X + k * lZoom, Y);
                }
                expected.push_back(Sln(SLN_CHANGE, ulPos));
                Idle();
                std::vector<NOTE> notes = TakeNotes();
                EXPECT_NOTES(strScenario, notes, expected);
                ASSERT_FALSE(notes.empty());
                EXPECT_EQ((LONG)notes.back().mp2 / lZoom, k) << strScenario;
                EXPECT_EQ(Increment(hwnd), k) << strScenario;
                EXPECT_TRUE(IsArmAt(HOME_X + k * lZoom)) << strScenario;
                // The probe lies 8 pixels from the arm on the side towards the middle. At zoom 1
                // and increment 479 the arm is at x 622, and 8 pixels further right would be past
                // the slider's last pixel, 628; near the home end, 8 to the left would reach the
                // buttons.
                EXPECT_TRUE(IsShaftAt(HOME_X + k * lZoom + (k > cInc / 2 ? -8 : 8))) << strScenario;
                WinDestroyWindow(hwnd);
            }
        }
    }
}

TEST_F(SliderTest, DragsBeyondTheEndsStopAtTheFirstAndLastIncrement)
{
    HWND hwnd = MakeSlider(4);
    TestPress(HOME_X, Y);
    TestMouseMove(HOME_X + 30, Y);
    TestMouseMove(639, 300);
    TestMouseMove(HOME_X + 479, Y);
    TestMouseMove(0, Y);
    // The arm is back at increment 0, where the drag began, so the release adds no SLN_CHANGE. Of
    // the moves before it, 30 pixels is nearest to increment 8, or 32 pixels, and the one to 479
    // is still held to 476, so it gives no second note.
    TestRelease(0, 0);
    Idle();
    EXPECT_NOTES("drag right, out past the end, back in, out past the start", TakeNotes(),
                 (std::vector<NOTE>{Sln(SLN_SETFOCUS, hwnd), Sln(SLN_SLIDERTRACK, 32), Sln(SLN_SLIDERTRACK, 476),
                                    Sln(SLN_SLIDERTRACK, 0)}));
    EXPECT_EQ(Increment(hwnd), 0);
}

TEST_F(SliderTest, ButtonsAndKeysMoveOneIncrement)
{
    struct STEP {
        const char *pszInput;  // a key name, or "back" / "forward" for the buttons
        std::vector<NOTE> notes;
    };
    HWND hwnd = MakeSlider(4);
    // The steps share one slider, and each starts where the last one ended. An input that cannot
    // move the arm, at increment 0 or 119, must give no note at all, and SLN_SETFOCUS comes only
    // with the first click.
    const STEP aSteps[] = {
        {"forward", {Sln(SLN_SETFOCUS, hwnd), Sln(SLN_CHANGE, 4)}},
        {"forward", {Sln(SLN_CHANGE, 8)}},
        {"back", {Sln(SLN_CHANGE, 4)}},
        {"back", {Sln(SLN_CHANGE, 0)}},
        {"back", {}},
        {"Right", {Sln(SLN_CHANGE, 4)}},
        {"End", {Sln(SLN_CHANGE, 476)}},
        {"Right", {}},
        {"forward", {}},
        {"Left", {Sln(SLN_CHANGE, 472)}},
        {"Home", {Sln(SLN_CHANGE, 0)}},
        {"Left", {}},
    };
    for (const STEP &s : aSteps) {
        std::string str = s.pszInput;
        if (str == "back" || str == "forward")
            TestClick(str == "back" ? BACK_X : FORWARD_X, Y);
        else
            TestKey(s.pszInput);
        Idle();
        EXPECT_NOTES(str, TakeNotes(), s.notes);
    }
    TestKey("Tab");
    Idle();
    // The loop's last TakeNotes emptied the log, so the keys played before Tab are not counted
    // here.
    EXPECT_EQ(BubbledKeys().size(), 1u) << "Tab goes on to the owner";
}

TEST_F(SliderTest, ProgramMovesTheArmWithoutANotification)
{
    HWND hwnd = MakeSlider(5);
    struct CASE {
        LONG lSet, lExpected;
    };
    // Zoom 5 gives 96 increments, 0 to 95, so 96 and 1000 are held to 95 and -3 to 0.
    const CASE aCases[] = {{5, 5}, {0, 0}, {95, 95}, {96, 95}, {-3, 0}, {1000, 95}};
    for (const CASE &c : aCases) {
        SetIncrement(hwnd, c.lSet);
        Idle();
        EXPECT_EQ(Increment(hwnd), c.lExpected) << "set " << c.lSet;
        EXPECT_TRUE(IsArmAt(HOME_X + c.lExpected * 5)) << "set " << c.lSet;
    }
    EXPECT_TRUE(TakeNotes().empty());
    MRESULT mr = WinSendMsg(hwnd, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPVOID);
    // The last case left the arm at increment 95, so its position equals the length of the range:
    // 475 pixels, measured to the last increment.
    EXPECT_EQ(LONGFROMMR(mr) & 0xFFFF, 95u * 5) << "the arm's pixel position";
    EXPECT_EQ(LONGFROMMR(mr) >> 16, 95u * 5) << "the length of the range";
}

TEST_F(SliderTest, FocusNotifications)
{
    HWND hwnd = MakeSlider(1);
    HWND hwndOther = Make(WC_BUTTON, "Search", 0x80020000, 93, 210, 40, 30, 150);
    Idle();
    TakeNotes();
    struct STEP {
        const char *pszScenario;
        void (*pfn)(HWND hwnd, HWND hwndOther);
        std::vector<NOTE> notes;
    };
    // A click on the arm where it stands moves nothing, so only the change of focus is heard, and
    // the second click is silent. The last step clicks inside the button, which covers x 93 to 132
    // and y 210 to 239; the slider must lose the focus before the button's command arrives.
    const STEP aSteps[] = {
        {"click on the arm", [](HWND, HWND) { TestClick(HOME_X, Y); }, {Sln(SLN_SETFOCUS, hwnd)}},
        {"second click", [](HWND, HWND) { TestClick(HOME_X, Y); }, {}},
        {"focus elsewhere", [](HWND, HWND h) { WinSetFocus(HWND_DESKTOP, h); }, {Sln(SLN_KILLFOCUS, hwnd)}},
        {"focus back", [](HWND h, HWND) { WinSetFocus(HWND_DESKTOP, h); }, {Sln(SLN_SETFOCUS, hwnd)}},
        {"click on another control",
         [](HWND, HWND) { TestClick(110, 225); },
         {Sln(SLN_KILLFOCUS, hwnd), Command(150, true)}},
    };
    for (const STEP &s : aSteps) {
        s.pfn(hwnd, hwndOther);
        Idle();
        EXPECT_NOTES(s.pszScenario, TakeNotes(), s.notes);
    }
}

// A held button moves on by itself after a first delay, then at a steady
// rate, while the pointer stays on it, and stops at the end or the release.
TEST_F(SliderTest, HeldButtonsRepeatUntilTheEndOrTheRelease)
{
    // A step hears the increments of the SLN_CHANGEs.
    const struct {
        const char *pszScenario;
        LONG iStart, iEnd;  // of 120 increments
        // The slider moves its own arm, so unlike the scroll bar's table this one needs no SETPOS
        // steps. The press itself moves one increment at once: from 116 it gives 117, the delay
        // gives 118, and one more repeat reaches the last, 119.
        std::vector<HELDSTEP> asteps;
    } aCases[] = {
        {"forward held to the end",
         116,
         119,
         {{PRESS, FORWARD_X, {117}},
          {WAIT, REPEAT_DELAY_MS - 1, {}},
          {WAIT, 1, {118}},
          {WAIT, REPEAT_RATE_MS - 1, {}},
          {WAIT, 1, {119}},
          {WAIT, 10 * REPEAT_RATE_MS, {}},
          {RELEASE, FORWARD_X, {}}}},
        {"back let go after one repeat",
         10,
         8,
         {{PRESS, BACK_X, {9}}, {WAIT, REPEAT_DELAY_MS, {8}}, {RELEASE, BACK_X, {}}, {WAIT, 10 * REPEAT_DELAY_MS, {}}}},
        {"back pauses off the button",
         10,
         8,
         {{PRESS, BACK_X, {9}},
          {MOVE, 300, {}},
          {WAIT, REPEAT_DELAY_MS, {}},
          {MOVE, BACK_X, {}},
          {WAIT, REPEAT_RATE_MS, {8}},
          {RELEASE, BACK_X, {}}}},
        {"pressed at the end: no repeat",
         0,
         0,
         {{PRESS, BACK_X, {}}, {WAIT, 10 * REPEAT_DELAY_MS, {}}, {RELEASE, BACK_X, {}}}},
    };
    for (const auto &c : aCases) {
        HWND hwnd = MakeSlider(4);
        SetIncrement(hwnd, c.iStart);
        // Taking the focus beforehand puts SLN_SETFOCUS among the notes dropped below; otherwise
        // the first press of each case would report it.
        WinSetFocus(HWND_DESKTOP, hwnd);
        Idle();
        TakeNotes();
        // An empty setpos is allowed because no step here is a SETPOS; calling it would throw.
        PlayHeld(c.pszScenario, Y, c.asteps, nullptr, [](const std::vector<LONG> &aInc) {
            std::vector<NOTE> notes;
            for (LONG k : aInc)
                notes.push_back(Sln(SLN_CHANGE, (ULONG)(4 * k)));
            return notes;
        });
        EXPECT_EQ(Increment(hwnd), c.iEnd) << c.pszScenario;
        WinDestroyWindow(hwnd);
    }
}

}  // namespace
}  // namespace ctltest
