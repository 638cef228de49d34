// SPDX-License-Identifier: GPL-3.0-or-later
// The built program given CAP_SYS_RAWIO as the README sets it up (setcap on
// the executable) and run by an ordinary user: no thread of it holds the
// capability, a library it loads cannot raise it, the port reader holds it
// alone, and a burst the kernel refuses is told and keeps the samples.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/capability.h>
#include <sys/io.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/port/hardware.h"
#include "tests/support/tempdir.h"

namespace {

// Serves as user and as group ID alike; the reader's "Uid:" line is later compared with the same
// number written out.
constexpr uid_t UID_NOBODY = 65534;
// CAP_SYS_RAWIO's number in the kernel's capability list. A set that holds nothing else reads 1 <<
// 17, or 20000 in the hexadecimal of a status file.
constexpr unsigned RAWIO_BIT = 17;

std::string ReadAll(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool CopyFile(const std::string &strFrom, const std::string &strTo, mode_t mode)
{
    std::ifstream in(strFrom, std::ios::binary);
    std::ofstream out(strTo, std::ios::binary);
    out << in.rdbuf();
    out.close();
    // The close comes before this test so that a failed final flush shows in the stream state. An
    // empty source counts as a failure too, because inserting no characters sets the failbit. The
    // explicit chmod makes the mode independent of the umask.
    return in && out && chmod(strTo.c_str(), mode) == 0;
}

// A folder that the ordinary user may write, with a copy of the program in
// it; empty when this machine cannot make one.
std::string MakeFolder(std::string *pstrWhyNot)
{
    if (geteuid() != 0) {
        *pstrWhyNot = "needs root, to give a copy of the program the capability and to run it as another user";
        return "";
    }
    // mkdtemp writes the chosen name over the X's in place, so strDir holds the real path from
    // here on. Its folder belongs to root with mode 0700; the chown is what lets the program leave
    // its screen shots there.
    std::string strDir = pmtest::TempBase() + "/sample-rawio-XXXXXX";
    if (!mkdtemp(strDir.data()) || chown(strDir.c_str(), UID_NOBODY, UID_NOBODY) != 0 ||
        chmod(strDir.c_str(), 0755) != 0) {
        *pstrWhyNot = std::string("cannot make a folder for the user nobody: ") + strerror(errno);
        return "";
    }
    return strDir;
}

std::string CopyWithCapability(const std::string &strDir, std::string *pstrWhyNot)
{
    const std::string strExe = strDir + "/sample";
    if (!CopyFile(SAMPLE_BIN_DIR "/sample", strExe, 0755)) {
        *pstrWhyNot = "cannot copy the program";
        return "";
    }
    // Set on the finished copy, since the kernel drops a file's capabilities when the file is
    // written to or changes owner. With "ep" the program has the capability permitted and
    // effective right after execve, even when an ordinary user starts it.
    cap_t caps = cap_from_text("cap_sys_rawio+ep");
    const int iSet = cap_set_file(strExe.c_str(), caps);
    // Kept at once, as cap_free may change errno before the message is made.
    const int iErrno = errno;
    cap_free(caps);
    if (iSet != 0) {
        *pstrWhyNot = std::string("setcap on a copy of the program: ") + strerror(iErrno);
        return "";
    }
    return strExe;
}

// Starts the program as the user nobody, with just these environment
// entries and its standard error in the folder's stderr.txt.
pid_t StartAsNobody(const std::string &strExe, const std::string &strDir, std::vector<std::string> astrEnv)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Opened while the child is still root, and truncated so that each run's messages stand alone.
    // Descriptor 2 stays open across execve.
    const int fd = open((strDir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A signal mask survives both fork and execve. Were SIGTERM blocked in the test process,
    // WaitRunning would take the program for ready before it had blocked the signal itself.
    sigset_t set;
    sigemptyset(&set);
    sigprocmask(SIG_SETMASK, &set, nullptr);
    // The groups go first: once setresuid has given up root, the process may no longer change
    // them. Giving up root also clears the child's permitted and effective capabilities, so what
    // the program starts with comes from its file. Status 126 means this preparation failed, 127
    // that execve did.
    if (fd < 0 || dup2(fd, 2) != 2 || chdir(strDir.c_str()) != 0 || setgroups(0, nullptr) != 0 ||
        setresgid(UID_NOBODY, UID_NOBODY, UID_NOBODY) != 0 || setresuid(UID_NOBODY, UID_NOBODY, UID_NOBODY) != 0)
        _exit(126);
    // The pointers lead into astrEnv, which is this function's own copy and outlives the execve
    // call. The list must end in a null pointer.
    std::vector<char *> apszEnv;
    for (std::string &str : astrEnv)
        apszEnv.push_back(str.data());
    apszEnv.push_back(nullptr);
    char *apszArgv[] = {const_cast<char *>(strExe.c_str()), nullptr};
    execve(strExe.c_str(), apszArgv, apszEnv.data());
    _exit(127);
}

int WaitStatus(pid_t pid)
{
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    // Folds both ways of ending into one number, as a shell does: exit(2) gives 2, death by
    // SIGKILL (9) gives 137.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

// The value of one hexadecimal field ("CapPrm:") of a status file.
unsigned long long Field(const std::string &strStatus, const char *pszField)
{
    // The newline in front ties the match to the start of a line. Counting from it, one more than
    // the name's length leads to the tab, which strtoull skips: "\nCapPrm:\t0000000000020000"
    // gives 0x20000. An absent field gives all ones, so a check for a clear bit fails instead of
    // passing on an unreadable file.
    const size_t i = strStatus.find(std::string("\n") + pszField);
    return i == std::string::npos ? ~0ull : strtoull(strStatus.c_str() + i + strlen(pszField) + 1, nullptr, 16);
}

std::vector<std::string> Tasks(pid_t pid)
{
    std::vector<std::string> astr;
    const std::string strDir = "/proc/" + std::to_string(pid) + "/task";
    DIR *pdir = opendir(strDir.c_str());
    // A process that has gone has no task folder; pdir is then null and the list comes back empty.
    while (const dirent *pent = pdir ? readdir(pdir) : nullptr)
        if (pent->d_name[0] != '.') astr.push_back(strDir + "/" + pent->d_name);
    if (pdir) closedir(pdir);
    return astr;
}

// The headless program without a script runs until a signal; it is ready
// once it has its painters and has taken SIGTERM over.
bool WaitRunning(pid_t pid)
{
    const std::string strStatus = "/proc/" + std::to_string(pid) + "/status";
    // 3000 rounds with 10 ms of sleep make a limit of about 30 seconds.
    for (int i = 0; i < 3000; i++) {
        const std::string str = ReadAll(strStatus);
        // Signal n is bit n - 1 of the mask, so SIGTERM (15) is bit 14, or 0x4000. The status file
        // read here is the main thread's.
        if (Tasks(pid).size() >= 4 && Field(str, "SigBlk:") >> (SIGTERM - 1) & 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Separation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strWhyNot;
        m_strDir = MakeFolder(&strWhyNot);
        if (!m_strDir.empty()) m_strExe = CopyWithCapability(m_strDir, &strWhyNot);
        // One test covers both steps, because a failed MakeFolder leaves m_strExe empty as well.
        // Skipping here keeps the test body from running, while TearDown still removes a folder
        // that was made.
        if (m_strExe.empty()) GTEST_SKIP() << strWhyNot;
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
    }

    std::string m_strDir, m_strExe;
};

TEST_F(Separation, NoThreadOfTheProgramHoldsTheCapabilityAndOnlyTheReaderDoes)
{
    // The reader comes to this process once the program is gone.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    // SECRET is a marker to look for in the reader's environment further down.
    const pid_t pid = StartAsNobody(m_strExe, m_strDir, {"PM_DISPLAY=headless", "PM_PORTS=hw", "SECRET=hunter2"});
    ASSERT_TRUE(WaitRunning(pid)) << ReadAll(m_strDir + "/stderr.txt");
    // Linux keeps capabilities per thread, so the process's own status file would speak for the
    // main thread alone.
    for (const std::string &strTask : Tasks(pid)) {
        const std::string str = ReadAll(strTask + "/status");
        for (const char *pszSet : {"CapPrm:", "CapEff:", "CapInh:", "CapAmb:"})
            EXPECT_EQ(Field(str, pszSet) >> RAWIO_BIT & 1, 0u) << strTask << " " << pszSet << "\n" << str;
        EXPECT_EQ(Field(str, "NoNewPrivs:"), 1u) << strTask;
    }
    const std::string strChildren =
        ReadAll("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    // The children file lists process IDs separated by spaces, and atoi takes the first. An empty
    // file gives 0, which is reported after the program has been stopped.
    const pid_t pidReader = (pid_t)atoi(strChildren.c_str());
    // Read while the program still runs, since the reader ends along with it and its /proc entries
    // would then be of no use.
    const std::string strReader = pidReader > 0 ? ReadAll("/proc/" + std::to_string(pidReader) + "/status") : "";
    // The environment it was started with lies wiped where /proc shows it.
    const std::string strEnviron = pidReader > 0 ? ReadAll("/proc/" + std::to_string(pidReader) + "/environ") : "";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitStatus(pid), 0) << ReadAll(m_strDir + "/stderr.txt");
    // Asserted only now so that a failure does not leave the program running.
    ASSERT_GT(pidReader, 0) << "no port reader";
    // Compares the whole set, not just one bit: any further capability would fail here. The
    // effective set must be empty at the same time, so the reader at rest has the capability in
    // reserve but not raised.
    EXPECT_EQ(Field(strReader, "CapPrm:"), 1ull << RAWIO_BIT) << strReader;
    EXPECT_EQ(Field(strReader, "CapEff:"), 0u) << strReader;
    EXPECT_EQ(Field(strReader, "CapInh:") | Field(strReader, "CapAmb:"), 0u) << strReader;
    EXPECT_NE(strReader.find("Uid:\t65534\t65534"), std::string::npos) << strReader;
    // An unreadable file would also come back empty and pass both searches below, so emptiness is
    // ruled out first.
    EXPECT_FALSE(strEnviron.empty()) << "its environment cannot be read";
    EXPECT_EQ(strEnviron.find("hunter2"), std::string::npos) << strEnviron;
    EXPECT_EQ(strEnviron.find_first_not_of('\0'), std::string::npos) << strEnviron;
    // The reader sees its socket close, or the kernel ends it with its parent.
    const int iReader = WaitStatus(pidReader);
    // The reader is the program's child, not this process's. It can be waited for here because the
    // subreaper setting at the start hands it over once its parent has died.
    EXPECT_TRUE(iReader == 0 || iReader == 128 + SIGKILL) << iReader;
}

// Pixels of a PNG as 0x00RRGGBB, top row first, with its width.
std::vector<uint32_t> ReadPng(const std::string &strPath, int *pcx)
{
    png_image img = {};
    // libpng's simplified interface wants the version set before the first call. That call fills
    // in the size from the file; the format set after it asks for three bytes per pixel whatever
    // the file holds.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, strPath.c_str())) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> ab(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means rows packed without padding, top row first. On either failure *pcx
    // is left alone, so a caller that starts it at 0 can tell.
    if (!png_image_finish_read(&img, nullptr, ab.data(), 0, nullptr)) return {};
    std::vector<uint32_t> aul(ab.size() / 3);
    // Three bytes make one pixel: FF 80 00 becomes 0x00FF8000.
    for (size_t i = 0; i < aul.size(); i++)
        aul[i] = (uint32_t)ab[3 * i] << 16 | (uint32_t)ab[3 * i + 1] << 8 | ab[3 * i + 2];
    *pcx = (int)img.width;
    return aul;
}

TEST_F(Separation, ABurstThisKernelRefusesIsToldAndKeepsTheSamples)
{
    // What this kernel answers a holder of the capability.
    plat::IoSetRawioEffective(true);
    const bool fGranted = ioperm(0x378, 1, 1) == 0;
    // Taken before another call can change errno. It has meaning only if ioperm failed, and the
    // test is skipped otherwise.
    const std::string strReason = strerror(errno);
    // Gives the probe's port back, so the test process does not go on with access to it.
    if (fGranted) ioperm(0x378, 1, 0);
    plat::IoSetRawioEffective(false);
    if (fGranted) GTEST_SKIP() << "this machine grants port access";
    // A 1 kB buffer on port 0x378, shown fresh, then sampled.
    std::ofstream(m_strDir + "/run.script") << "key Alt+C\nkey Tab\nkey Tab\ntype 1\nkey Tab\nkey Tab\n"
                                               "type 0x378\nkey Enter\nshot before.png\nkey Alt+S\n"
                                               "shot after.png\n";
    // The script's relative name, and those of the shots in it, resolve in m_strDir, because
    // StartAsNobody changes to that folder before it runs the program.
    const pid_t pid = StartAsNobody(m_strExe, m_strDir, {"PM_DISPLAY=headless", "PM_PORTS=hw", "PM_SCRIPT=run.script"});
    const int iStatus = WaitStatus(pid);
    const std::string strErr = ReadAll(m_strDir + "/stderr.txt");
    EXPECT_EQ(iStatus, 0) << strErr;
    // The program has to pass on the kernel's own reason, the same text the probe above received.
    EXPECT_NE(strErr.find("no access to I/O port 0x0378: ioperm: " + strReason), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("The samples stay as they were."), std::string::npos) << strErr;
    int cxBefore = 0, cxAfter = 0;
    const std::vector<uint32_t> aulBefore = ReadPng(m_strDir + "/before.png", &cxBefore);
    const std::vector<uint32_t> aulAfter = ReadPng(m_strDir + "/after.png", &cxAfter);
    // This width and the equal sizes are what make the index y * 640 + x below valid for both
    // pictures. A picture that could not be read leaves the width 0 and stops the test here.
    ASSERT_EQ(cxBefore, 640);
    ASSERT_EQ(aulAfter.size(), aulBefore.size());
    // Both panes, in desktop rows counted from the top (the frame stands 10
    // pixels above the desktop's bottom edge).
    size_t cDiffer = 0;
    // Rows 104 to 446 and columns 143 to 623. Heights above the frame's bottom edge are subtracted
    // from 470, since PNG rows count downwards.
    for (int y = 480 - 10 - 366; y < 480 - 10 - 23; y++)
        for (int x = 143; x < 624; x++)
            cDiffer += aulBefore[(size_t)y * 640 + x] != aulAfter[(size_t)y * 640 + x];
    EXPECT_EQ(cDiffer, 0u);
}

TEST_F(Separation, ALibraryLoadedFromTheUsersGlDriverPathCannotRaiseIt)
{
    const std::string strDri = m_strDir + "/dri";
    mkdir(strDri.c_str(), 0755);
    // The same library goes in under two of Mesa's driver file names, so that it is found
    // whichever of them the loader asks for.
    for (const char *pszDriver : {"/swrast_dri.so", "/kms_swrast_dri.so"})
        ASSERT_TRUE(CopyFile(SAMPLE_BIN_DIR "/modules/raise_rawio.so", strDri + pszDriver, 0755));
    const std::string strReport = m_strDir + "/report.txt";
    // Made empty beforehand and writable by everyone, because the library writes it as the user
    // nobody. If it is still empty at the end, the library never ran and the test is skipped.
    std::ofstream(strReport).close();
    chmod(strReport.c_str(), 0666);
    std::ofstream(m_strDir + "/run.script").close();
    int afd[2];
    ASSERT_EQ(pipe(afd), 0);
    const pid_t pidServer = fork();
    if (pidServer == 0) {
        close(afd[0]);
        const std::string strFd = std::to_string(afd[1]);
        // With -displayfd the server picks a free display and writes its number to the pipe once
        // it is ready, so the read below also waits for the start. -ac lets a client of another
        // user connect.
        execlp("Xvfb", "Xvfb", "-displayfd", strFd.c_str(), "-ac", "-nolisten", "tcp", "-screen", "0", "800x600x24",
               (char *)nullptr);
        _exit(127);
    }
    // Without this the parent would itself hold the write end open, and read would wait forever if
    // Xvfb could not be started.
    close(afd[1]);
    char szDisplay[16] = "";
    // One byte less than the array, which is zeroed, so the text is always terminated.
    const ssize_t cb = read(afd[0], szDisplay, sizeof szDisplay - 1);
    close(afd[0]);
    if (cb <= 0) {
        waitpid(pidServer, nullptr, 0);
        GTEST_SKIP() << "no Xvfb to run the SDL display on";
    }
    // Cuts the newline off: "99\n" becomes "99" and the entry below "DISPLAY=:99". With no newline
    // it overwrites the terminator with itself.
    szDisplay[strcspn(szDisplay, "\n")] = 0;
    const pid_t pid =
        StartAsNobody(m_strExe, m_strDir,
                      {"DISPLAY=:" + std::string(szDisplay), "PM_DISPLAY=sdl", "PM_PORTS=hw", "PM_SCRIPT=run.script",
                       "SDL_RENDER_DRIVER=opengl", "LIBGL_DRIVERS_PATH=" + strDri, "SAMPLE_TEST_REPORT=" + strReport});
    // The exit status is not judged; this only waits until the report is complete. The X server is
    // stopped afterwards, as the program needs it until then.
    WaitStatus(pid);
    kill(pidServer, SIGTERM);
    waitpid(pidServer, nullptr, 0);
    const std::string strSaid = ReadAll(strReport);
    if (strSaid.empty())
        GTEST_SKIP() << "the GL loader loaded no driver from LIBGL_DRIVERS_PATH (is Mesa's libGL installed?)\n"
                     << ReadAll(m_strDir + "/stderr.txt");
    EXPECT_NE(strSaid.find("threads holding it before: 0\n"), std::string::npos) << strSaid;
    EXPECT_NE(strSaid.find("capset: Operation not permitted\n"), std::string::npos) << strSaid;
    EXPECT_NE(strSaid.find("ambient: refused\n"), std::string::npos) << strSaid;
    EXPECT_NE(strSaid.find("threads holding it after: 0\n"), std::string::npos) << strSaid;
}

// Set-ID bits would lend the program another user's rights over files.
TEST(SetId, StartsWithAnotherEffectiveUserOrGroupAreRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make set-ID copies owned by another user";
    // Each case makes one effective ID differ from the real one: the first runs with effective
    // user 65534 under real user 0, the second does the same with the group.
    const struct {
        const char *pszCase;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {{"set-user-ID", UID_NOBODY, 0, 04755}, {"set-group-ID", 0, UID_NOBODY, 02755}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        const pmtest::TempDir dir("setid");
        const std::string strDir = dir.Path(), strExe = dir / "sample";
        ASSERT_TRUE(CopyFile(SAMPLE_BIN_DIR "/sample", strExe, 0755));
        ASSERT_EQ(chown(strExe.c_str(), c.uid, c.gid), 0);
        // Must follow the chown, which clears set-ID bits on an executable file.
        ASSERT_EQ(chmod(strExe.c_str(), c.mode), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open((strDir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            char *apszArgv[] = {const_cast<char *>(strExe.c_str()), nullptr};
            // Were it to run, the script would end it at once.
            char szDisplay[] = "PM_DISPLAY=headless", szScript[] = "PM_SCRIPT=/dev/null";
            char *apszEnv[] = {szDisplay, szScript, nullptr};
            execve(strExe.c_str(), apszArgv, apszEnv);
            _exit(127);
        }
        // Status 2 is the program's own refusal; a failed execve would show as 127.
        EXPECT_EQ(WaitStatus(pid), 2);
        const std::string strErr = ReadAll(strDir + "/stderr.txt");
        EXPECT_NE(strErr.find("sample: started set-user-ID or set-group-ID"), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("refuses to run"), std::string::npos) << strErr;
    }
}

}  // namespace
