// SPDX-License-Identifier: GPL-3.0-or-later
// Random input: clicks, drags and keys anywhere on the main window and its
// dialog, on a bench with varied data. After every step the program must
// become idle again, its state must hold what it always holds, and the panes
// must show what a fresh repaint shows, with the cursor bar where it is said
// to stand.
// MONKEY_STEPS and MONKEY_SEED choose a longer run or replay one;
// MONKEY_SHOT names a screenshot taken at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/client.h"
#include "common/state.h"
#include "display/display.h"
#include "platform/testapi.h"
#include "tests/app/driver.h"
#include "tests/app/mainwindow.h"
#include "tests/app/panecheck.h"

namespace {

// How long one step may take to settle, captures of large buffers included
// (sanitizer builds read a port many times slower).
constexpr ULONG STEP_TIMEOUT_MS = 60000;

// Typed sizes add up ("64" then "1024" is 641024 kB); above this size the
// monkey configures its buffer back down, as a user would, so that a capture
// stays quick in every build.
constexpr LONG CB_LARGEST = 64 * 1024 * 1024;

const char *const apszKeys[] = {"Tab",   "BackTab", "Enter", "Esc",    "Left",     "Right",     "Up",       "Down",
                                "Space", "Home",    "End",   "PageUp", "PageDown", "Backspace", "Delete",   "F10",
                                "Alt",   "Alt+F",   "Alt+C", "Alt+S",  "Alt+Z",    "Alt+H",     "Shift+Tab"};
const char *const apszTexts[] = {"1", "64", "0", "0x300", "-1", "abc", "12", "300", "7", "1024", "0x378", " "};

unsigned long EnvNumber(const char *pszName, unsigned long ulDefault)
{
    const char *psz = getenv(pszName);
    return psz && *psz ? strtoul(psz, nullptr, 0) : ulDefault;
}

// What must hold whenever the program is idle; empty if it does.
std::string Broken()
{
    LONG cb = appstate.cbBuffer;
    if (appstate.lZoom < 1 || appstate.lZoom > 20) return "lZoom " + std::to_string(appstate.lZoom);
    if (cb < 0 || cb % 1024 != 0) return "cbBuffer " + std::to_string(cb);
    if (cb != 0) {
        if (!appstate.pbBuffer) return "a buffer length without a block";
        volatile BYTE bFirst = appstate.pbBuffer[0], bLast = appstate.pbBuffer[cb - 1];
        (void)bFirst;
        (void)bLast;
        if (appstate.lViewStart < 0 || appstate.lViewStart >= cb)
            return "lViewStart " + std::to_string(appstate.lViewStart) + " outside " + std::to_string(cb);
    } else if (appstate.lViewStart != 0) {
        return "lViewStart " + std::to_string(appstate.lViewStart) + " without a buffer";
    }
    if ((appstate.flPattern & ~appstate.flCare) != 0) return "a pattern bit without its care bit";
    return "";
}

// Closes whatever menu or dialog is open, then sets a 64 kB buffer.
void ShrinkBuffer()
{
    for (const char *psz : {"Esc", "Esc", "Esc", "Alt+C", "Tab", "Tab"}) {
        plat::TestKey(psz);
        plat::TestWaitIdle(STEP_TIMEOUT_MS);
    }
    plat::TestType("64");
    plat::TestWaitIdle(STEP_TIMEOUT_MS);
    plat::TestKey("Enter");
}

// One random action. The title bar is left alone: its system menu and
// buttons would end or hide the run. Now and then two come so quickly that
// the second is handled before the first one's repaint.
void Act(std::mt19937 &rng)
{
    auto pick = [&rng](int n) { return (int)(rng() % (unsigned)n); };
    LONG x = pick(640), y = pick(415);
    switch (pick(11)) {
        case 10:
            Act(rng);
            Act(rng);
            break;
        case 0:
        case 1:
        case 2:
        case 3:
            plat::TestClick(x, y);
            break;
        case 4: {
            plat::TestPress(x, y);
            for (int i = 0, n = 1 + pick(4); i < n; i++)
                plat::TestMouseMove(pick(640), pick(415));
            plat::TestRelease(pick(640), pick(415));
            break;
        }
        case 5:
        case 6:
        case 7:
            plat::TestKey(apszKeys[pick(sizeof apszKeys / sizeof *apszKeys)]);
            break;
        default:
            plat::TestType(apszTexts[pick(sizeof apszTexts / sizeof *apszTexts)]);
            break;
    }
}

TEST(Monkey, RandomInputKeepsTheProgramSound)
{
    unsigned long ulSteps = EnvNumber("MONKEY_STEPS", 2000);
    unsigned long ulSeed = EnvNumber("MONKEY_SEED", std::random_device()());
    printf("monkey: %lu steps, seed %lu (MONKEY_SEED=%lu replays it)\n", ulSteps, ulSeed, ulSeed);
    fflush(stdout);

    std::string strError;
    ASSERT_TRUE(plat::TestUseBenchFile(TEST_DATA_DIR "/app/monkey.bench", &strError)) << strError;
    apptest::StartMainWindow();
    apptest::InstallPaneCheck();
    // Start with samples to look at; the monkey may configure others.
    ResizeBuffer(64 * 1024);
    RepaintPanes();
    appstate.usIoPort = 0x378;

    std::string strFailure;
    unsigned long ulStep = 0;
    apptest::RunWithDriver([&] {
        std::mt19937 rng((std::mt19937::result_type)ulSeed);
        for (ulStep = 0; ulStep < ulSteps; ulStep++) {
            if (!plat::TestWaitIdle(STEP_TIMEOUT_MS)) {
                strFailure = "no answer";
                break;
            }
            strFailure = Broken();
            if (strFailure.empty()) strFailure = apptest::PanesDisagree();
            if (!strFailure.empty()) break;
            if (appstate.cbBuffer > CB_LARGEST)
                ShrinkBuffer();
            else
                Act(rng);
        }
        plat::TestWaitIdle(STEP_TIMEOUT_MS);
        if (const char *pszShot = getenv("MONKEY_SHOT")) plat::TestShot(pszShot);
        printf("monkey: stopped after %lu steps: zoom %d, view %d, cursor %u, buffer %d bytes\n", ulStep,
               (int)appstate.lZoom, (int)appstate.lViewStart, (unsigned)appstate.lCursor, (int)appstate.cbBuffer);
    });
    EXPECT_EQ(strFailure, "") << "at step " << ulStep << " of seed " << ulSeed;
}

}  // namespace
