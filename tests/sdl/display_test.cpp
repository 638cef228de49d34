// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend under the window system, on a private X server: what the
// host window shows, and what the user's mouse and keys and the window
// manager's requests become.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "hostcheck.h"
#include "platform/fb/framebuffer.h"
#include "platform/pm/busy.h"
#include "platform/pm/services.h"
#include "tests/support/pmtest.h"
#include "xhost.h"

using namespace plat;

namespace {

// Runs the window system on its SDL backend once for the whole suite and checks it from outside
// with a separate X client, xhost. Output tests draw into the desktop or call a Display function,
// then wait for the host window, its properties or the X server to show the result. Input tests
// have xhost send pointer, key or window manager events, pump messages on the test thread and read
// what a test window received from pmtest's log. That log is shared, so each input test empties it
// before sending anything. Host positions count from the top left, desktop ones from the bottom
// left; HostX and HostY convert between them.
long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Dispatches the test thread's messages until fnDone holds or time runs out.
bool PumpUntil(const std::function<bool()> &fnDone, int msTimeout = 10000)
{
    // The condition is tested after each 20 ms slice of dispatching and not before the first, so
    // messages already waiting are handled before it is asked. The deadline is looked at only
    // between slices, so a wait can overrun it slightly.
    for (long msEnd = NowMs() + msTimeout; NowMs() <= msEnd;) {
        TestRunUntilIdle(20);
        if (fnDone()) return true;
    }
    return false;
}

// Returns copies in log order, so back() is the newest message of that kind and a later Clear does
// not touch the result.
std::vector<pmtest::MSGREC> Received(HWND hwnd, ULONG msg)
{
    std::vector<pmtest::MSGREC> am;
    for (const pmtest::MSGREC &m : pmtest::Log())
        if (m.hwnd == hwnd && m.msg == msg) am.push_back(m);
    return am;
}

// The server, window system and host window are made once and kept in statics, so the tests share
// one desktop and each must set up the pixels or focus it relies on.
class SdlDisplay : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These must go before Init opens the backend: an inherited value could send SDL to
        // another video driver, and PM_SCALE would override the scale that follows from the
        // screen.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("PM_SCALE");
        s_fOwnServer = xhost::ServerStart(1280, 1024);
        // Without a private server the tests use the display named in DISPLAY. With neither, this
        // return leaves s_fReady false and SetUp skips the tests.
        if (!s_fOwnServer && getenv("DISPLAY") == nullptr) return;
        setenv("PM_DISPLAY", "sdl", 1);
        s_hab = pmtest::Init();
        s_fReady = xhost::ClientOpen() && xhost::FindWindow(&s_win, 10000);
        s_iScale = s_win.cx / DESKTOP_CX;
    }

    static void TearDownTestSuite()
    {
        // The window system ends first, while its X server still runs. A server the suite did not
        // start is left alone.
        if (s_hab != 0) WinTerminate(s_hab);
        xhost::ClientClose();
        if (s_fOwnServer) xhost::ServerStop();
    }

    void SetUp() override
    {
        if (!s_fReady) GTEST_SKIP() << "no X server: neither Xvfb nor DISPLAY";
        // Pending messages are dispatched before the log is emptied; otherwise leftovers of the
        // previous test would be logged during this one.
        TestRunUntilIdle();
        pmtest::Clear();
    }

    // The host pixel in the middle of a desktop pixel's block.
    static int HostX(LONG x) { return x * s_iScale + s_iScale / 2; }
    // Row 0 is at the bottom of the desktop but at the top of the host window. At scale 2, desktop
    // row 69 gives (479 - 69) * 2 + 1 = 821.
    static int HostY(LONG y) { return (DESKTOP_CY - 1 - y) * s_iScale + s_iScale / 2; }

    static inline bool s_fOwnServer = false;
    static inline bool s_fReady = false;
    static inline HAB s_hab = 0;
    static inline xhost::HOSTWIN s_win{};
    static inline int s_iScale = 1;
};

// The box is half open, as the filled RECTL is: columns 10 to 109 and rows 20 to 69 are red, so
// row 70 has the pattern again.
uint32_t PatternWithRedBox(LONG x, LONG y)
{
    return x >= 10 && x < 110 && y >= 20 && y < 70 ? 0xFF0000 : hostcheck::Pattern(x, y);
}

}  // namespace

TEST_F(SdlDisplay, ShowsTheDesktopScaledUp)
{
    // Only the private server has a known screen size; on a user's display the scale may differ.
    if (s_fOwnServer) {
        EXPECT_EQ(s_iScale, 2) << "a 1280 x 1024 screen holds the doubled desktop";
    }
    hostcheck::FillDesktop(hostcheck::Pattern);
    EXPECT_EQ(hostcheck::WaitForDesktop(s_win, s_iScale), "");
}

TEST_F(SdlDisplay, ShowsWhatAnotherThreadDrawsWhileTheMainThreadWaits)
{
    hostcheck::FillDesktop(hostcheck::Pattern);
    ASSERT_EQ(hostcheck::WaitForDesktop(s_win, s_iScale), "");
    std::thread painter([] {
        HPS hps = WinGetPS(HWND_DESKTOP);
        RECTL rcl = {10, 20, 110, 70};
        WinFillRect(hps, &rcl, CLR_RED);
        WinReleasePS(hps);
    });
    painter.join();
    ASSERT_EQ(TestPixel(10, 20), 0xFF0000u);
    ASSERT_EQ(TestPixel(110, 70), hostcheck::Pattern(110, 70));
    // This wait sleeps and dispatches no messages, so the red box has to reach the host window
    // without help from the main thread's message loop.
    EXPECT_EQ(hostcheck::WaitForDesktop(s_win, s_iScale), "");
    std::vector<uint32_t> aul = xhost::ReadPixels(s_win);
    // The box's top right pixel, then the one above it: red must end exactly between desktop rows
    // 69 and 70.
    EXPECT_EQ(aul[(size_t)HostY(69) * s_win.cx + HostX(109)], 0xFF0000u);
    EXPECT_EQ(aul[(size_t)HostY(70) * s_win.cx + HostX(109)], PatternWithRedBox(109, 70));
}

TEST_F(SdlDisplay, RedrawsWhatAnotherWindowUncovers)
{
    hostcheck::FillDesktop(hostcheck::Pattern);
    ASSERT_EQ(hostcheck::WaitForDesktop(s_win, s_iScale), "");
    // The test draws nothing between the two waits, so the second one passes only if the host
    // window again matches an unchanged framebuffer.
    ASSERT_TRUE(xhost::Cover(s_win, 40, 30, 300, 200, 0x00FF00));
    EXPECT_EQ(hostcheck::WaitForDesktop(s_win, s_iScale), "");
}

TEST_F(SdlDisplay, ClicksArriveInDesktopCoordinates)
{
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 100, 50, 200, 100);
    ASSERT_TRUE(TestRunUntilIdle());
    pmtest::Clear();
    // One point inside the window and its two extreme corners: it covers columns 100 to 299 and
    // rows 50 to 149, so (299, 149) must arrive as (199, 99).
    const struct {
        LONG x, y;  // on the desktop
    } apt[] = {{150, 80}, {100, 50}, {299, 149}};
    for (const auto &pt : apt) {
        xhost::MovePointer(s_win, HostX(pt.x), HostY(pt.y));
        xhost::LeftButton(true);
        xhost::LeftButton(false);
    }
    EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_BUTTON1UP).size() == 3; }));
    std::vector<pmtest::MSGREC> amDown = Received(hwnd, WM_BUTTON1DOWN), amUp = Received(hwnd, WM_BUTTON1UP);
    ASSERT_EQ(amDown.size(), 3u);
    ASSERT_EQ(amUp.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        MPARAM mpWant = MPFROM2SHORT(apt[i].x - 100, apt[i].y - 50);
        EXPECT_EQ(amDown[i].mp1, mpWant) << i;
        EXPECT_EQ(amUp[i].mp1, mpWant) << i;
    }
    // Column 99 is just left of the window. The move to (120, 60) afterwards serves as a marker:
    // once it arrives as (20, 10), the click before it has been dealt with and the count of three
    // is final.
    xhost::MovePointer(s_win, HostX(99), HostY(50));
    xhost::LeftButton(true);
    xhost::LeftButton(false);
    xhost::MovePointer(s_win, HostX(120), HostY(60));
    EXPECT_TRUE(PumpUntil([&] {
        return !Received(hwnd, WM_MOUSEMOVE).empty() && Received(hwnd, WM_MOUSEMOVE).back().mp1 == MPFROM2SHORT(20, 10);
    }));
    EXPECT_EQ(Received(hwnd, WM_BUTTON1DOWN).size(), 3u) << "a click beside the window reached it";
    WinDestroyWindow(hwnd);
}

TEST_F(SdlDisplay, KeysArriveAsCharacterMessages)
{
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 50, 50);
    WinSetFocus(HWND_DESKTOP, hwnd);
    ASSERT_TRUE(TestRunUntilIdle());
    pmtest::Clear();
    // Two focuses are needed: the X server must send keys to the host window, and the window
    // system must pass them on to hwnd.
    xhost::Focus(s_win);
    struct KEYCASE {
        const char *pszName;
        std::vector<const char *> apszPress;  // held in turn, let go in reverse
        USHORT fs, ch, vk;                    // the WM_CHAR: flags, character, virtual key
    };
    // Each row expects a single WM_CHAR, so modifiers pressed on the way must add none. Alt alone
    // is the one reported as a key-up, because it counts only when released without another key.
    const KEYCASE akc[] = {
        {"Enter", {"Return"}, KC_VIRTUALKEY, 0, VK_ENTER},
        {"Shift+Tab", {"Shift_L", "Tab"}, KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB},
        {"Space", {"space"}, KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE},
        {"a", {"a"}, KC_CHAR, 'a', 0},
        {"Shift+a", {"Shift_L", "a"}, KC_CHAR, 'A', 0},
        {"o-slash", {"oslash"}, KC_CHAR, 0x9B, 0},
        {"Alt+f", {"Alt_L", "f"}, KC_CHAR | KC_ALT, 'f', 0},
        {"Ctrl+c", {"Control_L", "c"}, KC_CHAR | KC_CTRL, 'c', 0},
        {"Alt alone", {"Alt_L"}, KC_VIRTUALKEY | KC_KEYUP, 0, VK_ALT},
        {"F10", {"F10"}, KC_VIRTUALKEY, 0, VK_F10},
        {"Left", {"Left"}, KC_VIRTUALKEY, 0, VK_LEFT},
        {"Delete", {"Delete"}, KC_VIRTUALKEY, 0, VK_DELETE},
    };
    for (const KEYCASE &kc : akc) {
        SCOPED_TRACE(kc.pszName);
        // SDL takes a key let go and pressed again within 2 ms for the
        // keyboard's own repeat, and the last case's Escape may still be on
        // its way up: this case's comes well after it.
        usleep(10000);
        pmtest::Clear();
        for (const char *psz : kc.apszPress)
            xhost::Key(psz, true);
        // The index is tested before it is decremented, so it runs from size - 1 down to 0 without
        // the unsigned value wrapping.
        for (size_t i = kc.apszPress.size(); i-- > 0;)
            xhost::Key(kc.apszPress[i], false);
        // A key that follows shows that nothing more came of this one.
        xhost::Tap("Escape");
        ASSERT_TRUE(PumpUntil([&] {
            std::vector<pmtest::MSGREC> am = Received(hwnd, WM_CHAR);
            return !am.empty() && SHORT2FROMMP(am.back().mp2) == VK_ESC;
        }));
        std::vector<pmtest::MSGREC> am = Received(hwnd, WM_CHAR);
        // Exactly two: the key under test and the Escape that marks the end.
        ASSERT_EQ(am.size(), 2u);
        EXPECT_EQ(SHORT1FROMMP(am[0].mp1), kc.fs);
        EXPECT_EQ(SHORT1FROMMP(am[0].mp2), kc.ch);
        EXPECT_EQ(SHORT2FROMMP(am[0].mp2), kc.vk);
    }
    WinDestroyWindow(hwnd);
}

TEST_F(SdlDisplay, TitleInUtf8)
{
    // The title is given in code page 865, where 86, 9B and F3 are å, ø and ≤; the property must
    // hold the same characters in UTF-8.
    DisplaySetTitle("M\x86linger \x9B \xF3 10");
    std::string strWant = "M\xC3\xA5linger \xC3\xB8 \xE2\x89\xA4 10";
    long msEnd = NowMs() + 10000;
    while (xhost::Utf8Property(s_win, "_NET_WM_NAME") != strWant && NowMs() <= msEnd)
        TestRunUntilIdle(20);
    EXPECT_EQ(xhost::Utf8Property(s_win, "_NET_WM_NAME"), strWant);
}

TEST_F(SdlDisplay, IconFromTheLargestImage)
{
    // 32 x 32: light grey, the top-left pixel clear, the one beside it brown,
    // the bottom-right one white; 16 x 16: all red.
    static BYTE abColor32[16 * 32], abAnd32[4 * 32], abXor32[4 * 32];
    // Colour rows take 4 bits a pixel and mask rows 1 bit, padded to 4 bytes, so a 16 pixel mask
    // row still uses 4. Static arrays start as zeroes, which makes unset AND bits opaque.
    static BYTE abColor16[8 * 16], abAnd16[4 * 16], abXor16[4 * 16];
    memset(abColor32, 0x77, sizeof abColor32);
    // The high half of a byte is the left pixel, so 0x76 changes only the second pixel of the top
    // row.
    abColor32[31 * 16] = 0x76;  // the top row is stored last
    abColor32[15] = 0x7F;
    abAnd32[31 * 4] = 0x80;
    memset(abColor16, 0xCC, sizeof abColor16);
    // The smaller image comes first, so taking simply the first one would fail the test.
    static const ICONIMAGE aImages[] = {{16, 16, abColor16, abAnd16, abXor16}, {32, 32, abColor32, abAnd32, abXor32}};
    static const ICONTEMPLATE icon = {2, aImages};
    DisplaySetIcon(&icon);
    std::vector<unsigned long> aul;
    for (long msEnd = NowMs() + 10000; aul.size() < 2 && NowMs() <= msEnd;) {
        TestRunUntilIdle(20);
        aul = xhost::CardinalProperty(s_win, "_NET_WM_ICON");
    }
    // The property holds width, height and then ARGB pixels from the top row down, 1026 values for
    // one 32 x 32 image. An added 16 x 16 image would make it longer.
    ASSERT_EQ(aul.size(), 2u + 32 * 32);
    EXPECT_EQ(aul[0], 32u);
    EXPECT_EQ(aul[1], 32u);
    EXPECT_EQ(aul[2] >> 24, 0u) << "clear where AND is 1 and XOR 0";
    EXPECT_EQ(aul[3], 0xFF808000u);
    EXPECT_EQ(aul[4], 0xFFC0C0C0u);
    EXPECT_EQ(aul[2 + 32 * 32 - 1], 0xFFFFFFFFu);
}

TEST_F(SdlDisplay, MinimizeAsksTheWindowManager)
{
    // Watching starts before the call, since X delivers events only to clients that have already
    // asked for them.
    xhost::WatchRoot();
    DisplayMinimize();
    EXPECT_TRUE(xhost::WaitIconifyRequest(s_win, 10000));
}

// WinAlarm rings the X server's bell once.
TEST_F(SdlDisplay, AlarmRingsTheBell)
{
    ASSERT_TRUE(xhost::WatchBell()) << "the X server has no XKB";
    // No bell may be counted beforehand, so the one found afterwards is WinAlarm's.
    EXPECT_EQ(xhost::CountBells(0), 0);
    WinAlarm(HWND_DESKTOP, 0);
    EXPECT_EQ(xhost::CountBells(10000), 1);
}

// The pointer over the host window is the wait pointer while the program
// (the test thread) has been away from its messages for a while, and the
// host's usual one again once it takes them: the one it shows over the root
// window beside the host window.
TEST_F(SdlDisplay, TheWaitPointerShowsWhileTheProgramIsBusy)
{
    if (s_win.y < 8) GTEST_SKIP() << "the host window leaves no root window above it";
    xhost::MovePointer(s_win, 10, -4);
    const std::vector<unsigned long> aulUsual = xhost::PointerShape();
    ASSERT_FALSE(aulUsual.empty()) << "the X server has no XFixes";
    xhost::MovePointer(s_win, 100, 100);
    EXPECT_TRUE(PumpUntil([&] { return xhost::PointerShape() == aulUsual; }));
    // Away from its messages from now on. SDL hides the pointer for a moment
    // as it changes it: the wait pointer is another that shows.
    auto FShows = [](const std::vector<unsigned long> &aul) {
        return std::any_of(aul.begin() + 4, aul.end(), [](unsigned long ul) { return (ul >> 24) != 0; });
    };
    bool fWait = false;
    for (long msEnd = NowMs() + 10000; !fWait && NowMs() <= msEnd; usleep(1000)) {
        const std::vector<unsigned long> aul = xhost::PointerShape();
        fWait = aul != aulUsual && FShows(aul);
    }
    EXPECT_TRUE(fWait);
    EXPECT_TRUE(BusyShown());
    EXPECT_TRUE(PumpUntil([&] { return xhost::PointerShape() == aulUsual; }));
}

TEST_F(SdlDisplay, CloseButtonAsksTheActiveWindow)
{
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 300, 300, 100, 100);
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
    ASSERT_TRUE(TestRunUntilIdle());
    pmtest::Clear();
    xhost::SendDelete(s_win);
    ASSERT_TRUE(PumpUntil([&] { return !Received(hwnd, WM_SYSCOMMAND).empty(); }));
    std::vector<pmtest::MSGREC> am = Received(hwnd, WM_SYSCOMMAND);
    // SDL can report one close request both as a window event and as SDL_QUIT; the active window
    // must still be asked only once.
    EXPECT_EQ(am.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(am[0].mp1), SC_CLOSE);
    EXPECT_TRUE(xhost::HasWindow()) << "the host window stays until the program ends";
    WinDestroyWindow(hwnd);
}
