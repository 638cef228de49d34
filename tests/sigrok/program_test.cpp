// SPDX-License-Identifier: GPL-3.0-or-later
// The program run headless on a sigrok line: the panes show what the
// same bytes show from a file, and a faulty line stops start-up.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "tests/app/run_program.h"
#include "tests/sigrok/tools.h"
#include "tests/support/tempdir.h"

namespace {

// Configure 64 kB from port 0x378, Sample, and a screenshot.
constexpr char SAMPLE_SCRIPT[] =
    "key Alt+C\nkey Tab\nkey Tab\ntype 64\nkey Tab\nkey Tab\ntype 0x378\nkey Enter\nkey Alt+S\nshot panes.png\nclose\n";

apptest::SHOT ShotOf(const std::string &strBench)
{
    const pmtest::TempDir dir("sigrok"), runDir("run");
    const std::string strBenchPath = dir / "ports.bench";
    srtest::WriteAll(strBenchPath, std::vector<BYTE>(strBench.begin(), strBench.end()));
    const apptest::RUN run = apptest::RunProgram("sample", SAMPLE_SCRIPT, {"PM_PORTS=" + strBenchPath}, runDir.Path());
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    return apptest::ReadShot(runDir / "panes.png");
}

TEST(SigrokProgram, ThePanesShowTheDevicesSamples)
{
    SKIP_WITHOUT_SIGROK();
    // The incremental pattern counts 0, 1, ... 255 over and over: a ramp.
    const apptest::SHOT sigrok = ShotOf("0x378 sigrok demo pattern=incremental\n");
    const apptest::SHOT file = ShotOf("0x378 file " TEST_DATA_DIR "/app/ramp.bin\n");
    const apptest::SHOT blank = ShotOf("0x378 const 0\n");
    ASSERT_EQ(sigrok.cx, 640);
    ASSERT_EQ(sigrok.apix.size(), file.apix.size());
    EXPECT_TRUE(sigrok.apix == file.apix);
    EXPECT_FALSE(sigrok.apix == blank.apix);
}

// A burst whose trigger never fires fails at its time-out: the panes show
// the samples of the burst before, and standard error says why.
TEST(SigrokProgram, ATriggerThatDoesNotFireLeavesThePanesAsTheyWere)
{
    SKIP_WITHOUT_SIGROK();
    const pmtest::TempDir dir("sigrok"), runDir("run");
    const std::string strBench = dir / "ports.bench";
    const std::string strText = "0x378 sigrok demo samplerate=1k trigger=D7=e timeout=0.3\n0x379 wave\n";
    srtest::WriteAll(strBench, std::vector<BYTE>(strText.begin(), strText.end()));
    // 64 kB of the sine, then the same buffer from the port whose trigger waits.
    const std::string strScript =
        "key Alt+C\nkey Tab\nkey Tab\ntype 64\nkey Tab\nkey Tab\ntype 0x379\nkey Enter\nkey Alt+S\nshot before.png\n"
        "key Alt+C\nkey Tab\nkey Tab\nkey Tab\nkey Tab\ntype 0x378\nkey Enter\nkey Alt+S\nshot after.png\nclose\n";
    const apptest::RUN run = apptest::RunProgram("sample", strScript, {"PM_PORTS=" + strBench}, runDir.Path());
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    EXPECT_NE(
        run.strStderr.find("port bus: sigrok demo: 0 of 65536 samples read: the trigger did not fire within 0.3 s\n"),
        std::string::npos)
        << run.strStderr;
    const apptest::SHOT before = apptest::ReadShot(runDir / "before.png");
    const apptest::SHOT after = apptest::ReadShot(runDir / "after.png");
    const apptest::SHOT blank = ShotOf("0x379 const 0\n");
    ASSERT_EQ(before.cx, 640);
    EXPECT_TRUE(before.apix == after.apix);
    EXPECT_FALSE(before.apix == blank.apix);
}

// libsigrok starts threads of its own (libusb's event thread) when the
// bench is read, before the window system takes SIGTERM over; SIGTERM still
// closes the program its own way rather than killing it.
TEST(SigrokProgram, SigtermEndsARunOnASigrokLineItsOwnWay)
{
    SKIP_WITHOUT_SIGROK();
    const pmtest::TempDir dir("sigrok");
    const std::string strBench = dir / "ports.bench";
    const std::string strText = "0x378 sigrok demo\n";
    srtest::WriteAll(strBench, std::vector<BYTE>(strText.begin(), strText.end()));
    for (int iRun = 0; iRun < 3; iRun++) {
        const apptest::RUN run = apptest::EndBySigterm("sample", {"PM_PORTS=" + strBench});
        EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    }
}

// A bench of more sigrok lines than it may hold stops start-up at the first
// line past the bound.
TEST(SigrokProgram, ABenchOfTooManySigrokLinesStopsStartUp)
{
    SKIP_WITHOUT_SIGROK();
    const pmtest::TempDir dir("sigrok");
    const std::string strBench = dir / "ports.bench";
    std::string strText;
    for (int i = 0; i < 65; ++i)
        strText += std::to_string(0x378 + i) + " sigrok demo\n";
    srtest::WriteAll(strBench, std::vector<BYTE>(strText.begin(), strText.end()));
    const apptest::RUN run = apptest::RunProgram("sample", "close\n", {"PM_PORTS=" + strBench});
    EXPECT_EQ(run.iStatus, 2);
    EXPECT_NE(run.strStderr.find(strBench + ":65: a bench holds at most 64 sigrok lines"), std::string::npos)
        << run.strStderr;
}

// With libsigrok or without it, in which case no sigrok line is taken.
TEST(SigrokProgram, AFaultyLineStopsStartUp)
{
    const pmtest::TempDir dir("sigrok");
    const std::string strBench = dir / "ports.bench";
    const std::string strText = "bus-ns 10\n0x378 sigrok nosuch\n";
    srtest::WriteAll(strBench, std::vector<BYTE>(strText.begin(), strText.end()));
    const apptest::RUN run = apptest::RunProgram("sample", "close\n", {"PM_PORTS=" + strBench});
    EXPECT_EQ(run.iStatus, 2);
    const std::string strWhy = srtest::HaveLibsigrok()
                                   ? "libsigrok has no such driver"
                                   : "this build has no libsigrok (install libsigrok-dev and build again)";
    EXPECT_NE(run.strStderr.find("ports.bench:2: sigrok nosuch: " + strWhy), std::string::npos) << run.strStderr;
}

}  // namespace
