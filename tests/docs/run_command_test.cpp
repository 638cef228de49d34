// SPDX-License-Identifier: GPL-3.0-or-later
// tools/run.sh in a scratch checkout whose deps.sh, cmake and programs only
// write down how they were called: what it installs and builds, the folder
// and edition it starts, and what it refuses before it installs anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Every test gets a throwaway checkout with a copy of the real tools/run.sh, beside stub scripts
// for deps.sh and cmake that append their arguments to one shared log. Run starts the copy through
// a shell with a bare environment and hands back exit status, log and stderr, so the log's lines
// show which steps ran and in what order. The stubs only append, so a test that compares the log
// of several runs removes it before each. The stub cmake writes the two programs as shell scripts,
// so nothing is compiled.
const std::string SOURCE_DIR = TEST_DATA_DIR "/../..";

// A file that cannot be opened reads as an empty string, so a run that logged nothing after the
// log was removed gives "".
std::string ReadAll(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteScript(const fs::path &p, const std::string &strBody)
{
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before anything can run it.
    std::ofstream(p) << "#!/bin/sh\n" << strBody;
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Makes one shell word of any text. A quote inside closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct RUN {
    // The exit status, or -1 if the command did not end by exiting.
    int iStatus;
    std::string strLog, strErr;
};

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_top / "checkout";
        m_user = m_top / "user";
        m_log = m_top / "log";
        fs::create_directories(m_user);
        fs::create_directories(m_root / "tools");
        // The script is copied, not called in place, so that the deps.sh and build folder it finds
        // are those of the scratch checkout.
        fs::copy_file(SOURCE_DIR + "/tools/run.sh", m_root / "tools/run.sh");
        const std::string strLog = Quote(m_log.string());
        // "$*" joins all arguments with spaces, so each call is one line of the log.
        WriteScript(m_root / "tools/deps.sh", "echo \"deps $*\" >> " + strLog + "\n");
        // cmake --build makes the two programs, which say where they run.
        const std::string strProgram =
            "echo \"ran $0 in $(pwd) script=$PM_SCRIPT ports=$PM_PORTS\" >> " + strLog + "\n";
        // A configure call (-S ...) is only logged. With --build, $2 is the build folder, and both
        // programs are written there. strProgram is quoted whole, so its $0, $(pwd) and PM_
        // variables are filled in when the program runs, not when this stub writes it.
        WriteScript(m_top / "bin/cmake", "echo \"cmake $*\" >> " + strLog +
                                             "\n"
                                             "if [ \"$1\" = --build ]; then mkdir -p \"$2\"\n"
                                             "  for e in sample sample-no; do printf '#!/bin/sh\\n%s' " +
                                             Quote(strProgram) + " > \"$2/$e\"; chmod +x \"$2/$e\"; done\nfi\n");
        m_bin = m_top / "bin";
    }

    // Runs tools/run.sh from the user's folder with only these variables set.
    RUN Run(const std::string &strArgs, const std::vector<std::string> &astrEnv, const std::string &strWrap = "")
    {
        // Appended word by word: GCC 12 warns wrongly of overlap on "literal" + a temporary.
        std::string strCmd = "cd ";
        // env -i drops the tester's own variables, so a PM_ setting or DISPLAY from outside cannot
        // change the result. The stub folder comes first in PATH, which makes a plain "cmake" find
        // the stub, while the ordinary tools still come from /usr/bin and /bin.
        for (const std::string &s :
             {Quote(m_user.string()), std::string(" && env -i PATH="), Quote(m_bin.string() + ":/usr/bin:/bin"),
              std::string(" HOME="), Quote(m_top.string())})
            strCmd += s;
        // Each entry is a NAME=value operand of env and is quoted, so its value reaches the script
        // unchanged.
        for (const std::string &s : astrEnv) {
            strCmd += ' ';
            strCmd += Quote(s);
        }
        // strWrap and strArgs go in unquoted so that the shell splits them: "sample sample-no"
        // arrives as two arguments, and "xvfb-run -a" as a command with its option. Empty ones
        // leave only a space.
        for (const std::string &s :
             {strWrap, Quote((m_root / "tools/run.sh").string()), strArgs,
              std::string("2>") + Quote((m_top / "stderr").string()), std::string(">/dev/null")}) {
            strCmd += ' ';
            strCmd += s;
        }
        const int iWait = std::system(strCmd.c_str());
        RUN r;
        r.iStatus = WIFEXITED(iWait) ? WEXITSTATUS(iWait) : -1;
        // The log still holds the lines of earlier runs in the same test unless it was removed;
        // stderr is overwritten by each run.
        r.strLog = ReadAll(m_log);
        r.strErr = ReadAll(m_top / "stderr");
        return r;
    }

    // Must stay declared before m_top, which is initialised from it.
    const pmtest::TempDir m_dir{"runcmd"};
    const fs::path m_top = m_dir.Path();
    fs::path m_root, m_user, m_log, m_bin;
};

TEST_F(RunCommand, BuildsTheTwoProgramsOnlyAndStartsOneWhereTheUserStands)
{
    struct CASE {
        const char *pszArgs;
        const char *pszEdition;
    };
    // No argument at all must start the same edition as "sample".
    for (const CASE &c : {CASE{"", "sample"}, CASE{"sample", "sample"}, CASE{"sample-no", "sample-no"}}) {
        SCOPED_TRACE(c.pszArgs);
        fs::remove(m_log);
        RUN r = Run(c.pszArgs, {"PM_SCRIPT=here.script", "PM_PORTS=my.bench"});
        ASSERT_EQ(r.iStatus, 0) << r.strErr;
        // The expected lines are built from paths with symbolic links resolved, so a temporary
        // folder reached through a link is compared by its real path.
        const std::string strRoot = fs::canonical(m_root).string();
        const std::string strUser = fs::canonical(m_user).string();
        std::istringstream in(r.strLog);
        std::string strDeps, strConfigure, strBuild, strRan, strMore;
        std::getline(in, strDeps);
        std::getline(in, strConfigure);
        std::getline(in, strBuild);
        std::getline(in, strRan);
        // A fifth line would mean a step too many, such as a second program started.
        EXPECT_FALSE(std::getline(in, strMore)) << r.strLog;
        EXPECT_EQ(strDeps, "deps --run");
        // rfind(..., 0) == 0 tests for a prefix. The space after "/build" makes the folder name
        // match whole, and the options that follow are left open.
        EXPECT_EQ(strConfigure.rfind("cmake -S " + strRoot + " -B " + strRoot + "/build ", 0), 0u) << strConfigure;
        EXPECT_EQ(strBuild.rfind("cmake --build " + strRoot + "/build ", 0), 0u) << strBuild;
        EXPECT_NE(strBuild.find(" --target sample sample-no"), std::string::npos) << strBuild;
        // Compared whole: the program stands in the user's folder, not the checkout, so relative
        // names like here.script must arrive as they were given.
        EXPECT_EQ(strRan, "ran " + strRoot + "/build/" + c.pszEdition + " in " + strUser +
                              " script=here.script ports=my.bench");
    }
}

TEST_F(RunCommand, RefusesAtOnceWhatCannotWork)
{
    struct CASE {
        const char *pszArgs;
        std::vector<std::string> astrEnv;
        const char *pszSays;
    };
    // An empty PM_SCRIPT is refused like a missing one. The last two cases are an unknown edition
    // and two editions at once.
    const CASE aCases[] = {
        {"", {"PM_DISPLAY=headless"}, "PM_DISPLAY=headless PM_SCRIPT=file tools/run.sh"},
        {"", {"PM_DISPLAY=headless", "PM_SCRIPT="}, "PM_DISPLAY=vnc tools/run.sh"},
        {"sample-en", {}, "usage: tools/run.sh [sample | sample-no]"},
        {"sample sample-no", {}, "usage: tools/run.sh [sample | sample-no]"},
    };
    for (const CASE &c : aCases) {
        SCOPED_TRACE(std::string(c.pszArgs) + " " + (c.astrEnv.empty() ? "" : c.astrEnv[0]));
        fs::remove(m_log);
        RUN r = Run(c.pszArgs, c.astrEnv);
        EXPECT_EQ(r.iStatus, 2);
        EXPECT_NE(r.strErr.find(c.pszSays), std::string::npos) << r.strErr;
        // Both stubs write to the log when called, so an empty one shows that the refusal came
        // before deps.sh and cmake.
        EXPECT_EQ(r.strLog, "") << "installed or built before refusing";
    }
    // The counterpart of the first case: headless with a script named is accepted. The stub
    // program never opens "s", so no such file is needed.
    RUN r = Run("", {"PM_DISPLAY=headless", "PM_SCRIPT=s"});
    EXPECT_EQ(r.iStatus, 0) << r.strErr;
}

// Under xvfb-run the window opens on a screen nobody sees: the command says so.
TEST_F(RunCommand, SaysWhenTheWindowGoesToAnUnseenScreen)
{
    if (std::system("command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (tools/deps.sh installs xvfb)";
    // The wrapper stands between env and the script, so the script sees the DISPLAY that xvfb-run
    // sets.
    RUN r = Run("", {}, "xvfb-run -a");
    ASSERT_EQ(r.iStatus, 0) << r.strErr;
    EXPECT_NE(r.strErr.find("is Xvfb, a virtual screen that nobody sees"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("PM_DISPLAY=vnc tools/run.sh"), std::string::npos) << r.strErr;

    r = Run("", {"PM_DISPLAY=vnc"}, "xvfb-run -a");
    ASSERT_EQ(r.iStatus, 0) << r.strErr;
    EXPECT_EQ(r.strErr.find("Xvfb"), std::string::npos) << "a VNC display is seen: " << r.strErr;
    // A DISPLAY set without xvfb-run around the script must not bring the notice. Only the message
    // is checked here, not the exit status.
    r = Run("", {"DISPLAY=:7391"});
    EXPECT_EQ(r.strErr.find("Xvfb"), std::string::npos) << r.strErr;
}

}  // namespace
