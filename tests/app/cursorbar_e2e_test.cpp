// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor bar stays true to the screen: after any sequence of actions at
// most one bar stands in the panes, and it stands where lCursor says while
// fCursorShown is 1. Checked against a fresh repaint of the panes.
#include <gtest/gtest.h>

#include <string>

#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/driver.h"
#include "tests/app/mainwindow.h"
#include "tests/app/panecheck.h"

namespace {

using apptest::DeskX;
using apptest::DeskY;

void Key(const char *psz)
{
    plat::TestKey(psz);
    apptest::Idle();
}

void Click(LONG xFrame, LONG yFrame)
{
    plat::TestClick(DeskX(xFrame), DeskY(yFrame));
    apptest::Idle();
}

// The slider's increment k at zoom 1 lies at frame x 143 + k.
void ClickSlider(LONG k) { Click(143 + k, 187); }

void Configure(const char *pszKb)
{
    Key("Alt+C");
    if (pszKb) {
        Key("Tab");
        Key("Tab");
        plat::TestType(pszKb);
        apptest::Idle();
    }
}

class CursorBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strError;
        ASSERT_TRUE(plat::TestUseBenchText("0x300 file ramp.bin\n", "ramp.bench", TEST_DATA_DIR "/app", &strError))
            << strError;
        apptest::StartMainWindow();
        apptest::InstallPaneCheck();
    }
};

// The dialog takes the focus from the slider and gives it back when it
// closes; meanwhile the main window is disabled, enabled again and partly
// uncovered, and on OK the panes are repainted (and a refused size changes
// the title).
TEST_F(CursorBar, ConfigureClosedEitherWayLeavesOneBar)
{
    const struct {
        const char *pszWhat;
        const char *pszKb;  // typed over the size, or nothing
        const char *pszKey;
    } acase[] = {
        {"Esc", nullptr, "Esc"},
        {"Esc after typing a size", "128", "Esc"},
        {"OK", nullptr, "Enter"},
        {"OK with a new size", "32", "Enter"},
        {"OK with the same size", "64", "Enter"},
        {"OK with a size that is refused", "3000000", "Enter"},
    };
    apptest::RunWithDriver([&] {
        Configure("64");
        Key("Enter");
        Key("Alt+S");
        for (const auto &c : acase) {
            SCOPED_TRACE(c.pszWhat);
            ClickSlider(100);
            ASSERT_EQ(appstate.fCursorShown, 1);
            EXPECT_EQ(apptest::PanesDisagree(), "");
            Configure(c.pszKb);
            Key(c.pszKey);
            EXPECT_EQ(apptest::PanesDisagree(), "");
            ClickSlider(300);
            EXPECT_EQ(appstate.lCursor, 300u);
            EXPECT_EQ(apptest::PanesDisagree(), "");
            Key("Left");
            EXPECT_EQ(apptest::PanesDisagree(), "");
        }
    });
}

// Input comes before a pending paint: a slider click handled after a scroll
// has asked for a repaint but before the panes are drawn again.
TEST_F(CursorBar, ASliderClickBeforeThePendingRepaint)
{
    apptest::RunWithDriver([&] {
        Configure("64");
        Key("Enter");
        Key("Alt+S");
        ClickSlider(50);
        const struct {
            const char *pszWhat;
            LONG x, y;  // what is clicked first, in frame coordinates
        } afirst[] = {
            {"right arrow", 620, 10},
            {"page right", 550, 10},
            {"left arrow", 149, 10},
            {"the Sample button", 50, 225},
        };
        for (const auto &f : afirst) {
            SCOPED_TRACE(f.pszWhat);
            plat::TestClick(DeskX(f.x), DeskY(f.y));
            plat::TestClick(DeskX(143 + 200), DeskY(187));
            apptest::Idle();
            EXPECT_EQ(appstate.lCursor, 200u);
            EXPECT_EQ(apptest::PanesDisagree(), "");
            ClickSlider(120);
            EXPECT_EQ(apptest::PanesDisagree(), "");
        }
    });
}

}  // namespace
