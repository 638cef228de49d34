// SPDX-License-Identifier: GPL-3.0-or-later
// The built program driven by a script in a child process, as a user would
// drive it: start, press buttons, close it, and look at the screen.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/app/run_program.h"
#include "tests/support/tempdir.h"

namespace {

using apptest::ReadShot;
using apptest::RunProgram;

TEST(EndToEnd, SampleWithoutABufferChangesNothing)
{
    const pmtest::TempDir dir("run");
    apptest::RUN run = RunProgram("sample", "shot before.png\nclick 50 235\nshot after.png\n", {}, dir.Path());
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    apptest::SHOT a = ReadShot(dir / "before.png"), b = ReadShot(dir / "after.png");
    ASSERT_EQ(a.cx, 640);
    ASSERT_EQ(a.cy, 480);
    ASSERT_EQ(b.apix.size(), a.apix.size());
    size_t cDiffer = 0;
    for (size_t i = 0; i < a.apix.size(); i++)
        cDiffer += a.apix[i] != b.apix[i];
    // Only the push button's focus mark may differ; the panes stay empty.
    for (int x = 143; x < 624; x++)
        for (int y = 10 + 23; y < 10 + 154; y++)
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
    EXPECT_LT(cDiffer, 200u);
}

// The close request ends the program with status 0; a command after that
// cannot run, which is a script error naming its line.
TEST(EndToEnd, TheCloseRequestEndsTheProgramWithStatusZero)
{
    struct CASE {
        const char *pszProgram, *pszScript;
        int iStatus;
        const char *pszSaid;
    } acase[] = {
        {"sample", "close\n", 0, ""},
        {"sample", "close\nshot never.png\n", 2,
         "run.script:2: 'shot': the program has ended, so this command and those after it cannot run\n"},
        // The system-menu button at the left of the title bar, then "Close".
        {"sample", "click 10 430\nclick 30 369\n\nshot never.png\nclick 1 1\n", 2, "run.script:4: 'shot': "},
        {"sample-no", "click 10 430\nclick 30 369\nshot never.png\n", 2, "run.script:3: 'shot': "},
    };
    for (const CASE &c : acase) {
        SCOPED_TRACE(std::string(c.pszProgram) + ": " + c.pszScript);
        const pmtest::TempDir dir("run");
        apptest::RUN run = RunProgram(c.pszProgram, c.pszScript, {}, dir.Path());
        EXPECT_EQ(run.iStatus, c.iStatus) << run.strStderr;
        EXPECT_EQ(run.strStderr.rfind(c.pszSaid, 0), 0u) << run.strStderr;
        EXPECT_NE(access((dir / "never.png").c_str(), F_OK), 0);
    }
}

// A script error, whether a command is left when the program has ended or
// a command fails while it runs, ends the run with status 2, but the program
// still ends its own way: the burst it took is recorded.
TEST(EndToEnd, AScriptErrorLosesNoRecording)
{
    // A burst of 64 MB, whose file is still being written when the error comes.
    const std::string strCapture =
        "key Alt+C\nkey Tab\nkey Tab\ntype 65536\nkey Tab\nkey Tab\ntype 0x378\nkey Enter\nkey Alt+S\n";
    const struct {
        const char *pszEnd, *pszSaid;
    } acase[] = {
        {"close\nshot never.png\n", "run.script:11: 'shot': the program has ended, so this command and those after "
                                    "it cannot run\n"},
        {"shot /nonexistent/shot.png\n", "run.script:10: cannot write '/nonexistent/shot.png': No such file or "
                                         "directory\n"},
    };
    for (const auto &c : acase) {
        const pmtest::TempDir rec("rec");
        apptest::RUN run = RunProgram("sample", strCapture + c.pszEnd, {"PM_RECORD=" + rec.Path()});
        EXPECT_EQ(run.iStatus, 2) << c.pszEnd;
        EXPECT_EQ(run.strStderr, c.pszSaid);
        struct stat st;
        EXPECT_EQ(stat((rec / "burst-1.sr").c_str(), &st), 0) << c.pszEnd << ": the burst was not recorded";
    }
}

// '#' begins a comment only as a line's first character after blanks.
TEST(EndToEnd, AHashInsideALineIsPartOfTheCommand)
{
    const pmtest::TempDir dir("run");
    apptest::RUN run = RunProgram("sample", "  # a comment\nshot a#b.png\n\t# shot c.png\n", {}, dir.Path());
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    EXPECT_EQ(access((dir / "a#b.png").c_str(), F_OK), 0);
    EXPECT_NE(access((dir / "a").c_str(), F_OK), 0);
    EXPECT_NE(access((dir / "c.png").c_str(), F_OK), 0);
}

// A shot that cannot be written whole (a full disk; here a file-size limit)
// leaves the file it would replace as it was, and nothing else behind.
TEST(EndToEnd, AShotThatCannotBeWrittenWholeLeavesNoPartOfIt)
{
    const pmtest::TempDir dir("shots");
    const std::string &strDir = dir.Path();
    const std::string strShot = dir / "shot.png";
    std::ofstream(strShot) << "the shot before";
    struct rlimit rlOld;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &rlOld), 0);
    struct rlimit rl = {4096, rlOld.rlim_max};
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rl), 0);
    apptest::RUN run = RunProgram("sample", "shot " + strShot + "\n", {});
    setrlimit(RLIMIT_FSIZE, &rlOld);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(run.iStatus, 2);
    EXPECT_EQ(run.strStderr, "run.script:1: cannot write '" + strShot + "': File too large\n");
    std::stringstream ss;
    ss << std::ifstream(strShot).rdbuf();
    EXPECT_EQ(ss.str(), "the shot before");
    DIR *pdir = opendir(strDir.c_str());
    ASSERT_NE(pdir, nullptr);
    std::set<std::string> setNames;
    while (const dirent *pent = readdir(pdir))
        setNames.insert(pent->d_name);
    closedir(pdir);
    EXPECT_EQ(setNames, (std::set<std::string>{".", "..", "shot.png"}));
}

// A faulty bench file or an unknown display stops start-up with a message.
TEST(EndToEnd, BadPlatformSettingsStopStartUp)
{
    struct CASE {
        const char *pszEnv;
        const char *pszSaid;
    } acase[] = {
        {"PM_PORTS=" TEST_DATA_DIR "/app/faulty.bench", "faulty.bench:2: unknown device 'blink'"},
        {"PM_PORTS=" TEST_DATA_DIR "/app/none.bench", "cannot read bench file"},
        {"PM_DISPLAY=nowhere", "PM_DISPLAY=nowhere: unknown display (use sdl, vnc or headless)"},
    };
    for (const CASE &c : acase) {
        apptest::RUN run = RunProgram("sample", "", {c.pszEnv});
        EXPECT_EQ(run.iStatus, 2) << c.pszEnv;
        EXPECT_NE(run.strStderr.find(c.pszSaid), std::string::npos) << run.strStderr;
    }
}

// The bench file and the script must be regular files: a device, a FIFO, a
// directory or an endless file under /proc stops start-up at once.
TEST(EndToEnd, FilesThatAreNotFilesStopStartUp)
{
    const pmtest::TempDir dir("notfiles");
    const std::string &strDir = dir.Path();
    const std::string strFifo = dir / "fifo";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    struct CASE {
        std::string strEnv, strSaid;
    } acase[] = {
        {"PM_PORTS=/dev/zero", "cannot read bench file '/dev/zero': not a regular file (a character device)"},
        {"PM_PORTS=/dev/urandom", "cannot read bench file '/dev/urandom': not a regular file (a character device)"},
        {"PM_PORTS=" + strFifo, "cannot read bench file '" + strFifo + "': not a regular file (a FIFO)"},
        {"PM_PORTS=" + strDir, "cannot read bench file '" + strDir + "': not a regular file (a directory)"},
        {"PM_PORTS=/proc/self/pagemap", "cannot read bench file '/proc/self/pagemap': larger than 64 MiB"},
        {"PM_SCRIPT=" + strDir, strDir + ": not a regular file (a directory)\n"},
        {"PM_SCRIPT=/dev/zero", "/dev/zero: not a regular file (a character device)\n"},
        {"PM_SCRIPT=" + strFifo, strFifo + ": not a regular file (a FIFO)\n"},
        {"PM_SCRIPT=/proc/self/pagemap", "/proc/self/pagemap: larger than 64 MiB\n"},
    };
    for (const CASE &c : acase) {
        apptest::RUN run = RunProgram("sample", "", {c.strEnv});
        EXPECT_EQ(run.iStatus, 2) << c.strEnv;
        EXPECT_NE(run.strStderr.find(c.strSaid), std::string::npos) << c.strEnv << ": " << run.strStderr;
    }
}

TEST(EndToEnd, AScriptQuotesWhatItFoundPrintableAndCut)
{
    apptest::RUN run = RunProgram("sample", "key \x1B[2J" + std::string(1 << 20, 'k') + "\n", {});
    EXPECT_EQ(run.iStatus, 2);
    EXPECT_EQ(run.strStderr,
              "run.script:1: unknown key name '\\x1B[2J" + std::string(60, 'k') + "...' (1048580 bytes)\n");
}

// A NUL byte would cut a command's text where it is handed on (a shot's
// file name, the text typed), so a line that holds one is a script error.
TEST(EndToEnd, ANulByteInAScriptLineIsAScriptError)
{
    using namespace std::string_literals;
    const struct {
        std::string strScript, strSaid;
    } acase[] = {
        {"# \0 in a comment\nshot a\0b.png\n"s,
         "run.script:2: 'shot a\\x00b.png' holds a NUL byte, which no command takes\n"},
        {"type 6\0004\n"s, "run.script:1: 'type 6\\x004' holds a NUL byte, which no command takes\n"},
    };
    for (const auto &c : acase) {
        const pmtest::TempDir dir("run");
        apptest::RUN run = RunProgram("sample", c.strScript, {}, dir.Path());
        EXPECT_EQ(run.iStatus, 2);
        EXPECT_EQ(run.strStderr, c.strSaid);
        EXPECT_NE(access((dir / "a").c_str(), F_OK), 0) << "the shot went to the name's start";
    }
}

TEST(EndToEnd, AScriptErrorNamesTheLineAndFails)
{
    apptest::RUN run = RunProgram("sample", "# a comment\nclick 10\n", {});
    EXPECT_NE(run.iStatus, 0);
    EXPECT_NE(run.strStderr.find("run.script:2:"), std::string::npos) << run.strStderr;
}

// Without a script the headless display runs until a signal, and says so
// at once; the signal ends the program its own way: the main window closes
// and main returns 0.
TEST(EndToEnd, SigtermEndsAHeadlessRunWithStatusZero)
{
    const apptest::RUN run = apptest::EndBySigterm("sample", {});
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    EXPECT_NE(run.strStderr.find("sample: PM_DISPLAY=headless without PM_SCRIPT: nothing shows the window or drives "
                                 "it, so the program waits for SIGTERM or SIGINT"),
              std::string::npos)
        << run.strStderr;
}

}  // namespace
