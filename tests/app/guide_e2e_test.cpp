// SPDX-License-Identifier: GPL-3.0-or-later
// The user guide's example script, as a newcomer copies it: it runs, and its
// screenshot is the guide's picture (also at the top of the README), pixel
// for pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/run_program.h"
#include "tests/support/tempdir.h"

namespace {

const std::string SOURCE_DIR = TEST_DATA_DIR "/../..";

// The lines of the guide's code block from "cat > demo.script <<'EOF'" to
// the command that runs it, without the block's indent.
std::string ScriptBlock(std::string *pstrCommand)
{
    std::ifstream in(SOURCE_DIR + "/docs/usage.md");
    std::string strLine, strScript;
    bool fIn = false;
    while (std::getline(in, strLine)) {
        if (strLine == "    cat > demo.script <<'EOF'") {
            fIn = true;
        } else if (fIn && strLine == "    EOF") {
            std::getline(in, *pstrCommand);
            return strScript;
        } else if (fIn) {
            strScript += strLine.substr(strLine.rfind("    ", 0) == 0 ? 4 : 0) + "\n";
        }
    }
    return std::string();
}

TEST(UsageGuide, TheExampleScriptTakesTheGuidesPicture)
{
    std::string strCommand;
    const std::string strScript = ScriptBlock(&strCommand);
    ASSERT_FALSE(strScript.empty()) << "docs/usage.md has no demo.script block";
    EXPECT_EQ(strCommand, "    PM_DISPLAY=headless PM_SCRIPT=demo.script build/sample");

    const pmtest::TempDir dir("run");
    const std::string &strDir = dir.Path();
    apptest::RUN run = apptest::RunProgram("sample", strScript, {}, strDir);
    ASSERT_EQ(run.iStatus, 0) << run.strStderr;
    apptest::SHOT shot = apptest::ReadShot(strDir + "/screenshot.png");
    apptest::SHOT picture = apptest::ReadShot(SOURCE_DIR + "/docs/screenshot.png");
    ASSERT_EQ(shot.cx, 640);
    ASSERT_EQ(shot.cy, 480);
    ASSERT_EQ(picture.cx, shot.cx);
    ASSERT_EQ(picture.cy, shot.cy);
    size_t cDiffer = 0;
    for (size_t i = 0; i < shot.apix.size(); i++)
        cDiffer += shot.apix[i] != picture.apix[i];
    EXPECT_EQ(cDiffer, 0u) << "pixels differ; docs/screenshot.png is made by the demo.script of docs/usage.md";
}

}  // namespace
