// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/cgroup.h"
#include "tests/support/tempdir.h"

namespace apptest {

namespace {

// A file that cannot be opened gives an empty string, so a child that ended before it made its
// stderr file reads the same as one that wrote nothing.
std::string ReadAll(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Blocks until the child ends and reaps it, so each forked child needs exactly one call. An exit
// code comes back as it is, a death by signal as 128 + its number: SIGTERM, 15, gives 143.
int StatusOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the process has taken SIGTERM over: its main thread blocks it and
// one of its threads waits for it. The mask alone is not enough: the thread
// sanitizer blocks every signal for a moment while it starts.
bool TakesSigterm(pid_t pid)
{
    const std::string strProc = "/proc/" + std::to_string(pid);
    std::ifstream in(strProc + "/status");
    std::string line;
    bool fBlocked = false;
    // The mask is hexadecimal with signal n at bit n - 1: SIGTERM is bit 14, so 0000000000004000
    // counts as blocked.
    while (std::getline(in, line))
        if (line.rfind("SigBlk:", 0) == 0) fBlocked = (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    if (!fBlocked) return false;
    DIR *pdir = opendir((strProc + "/task").c_str());
    if (!pdir) return false;
    bool fWaits = false;
    // A thread's syscall file begins with the number of the call it sleeps in. For a running
    // thread it holds a word instead, the read into lCall fails and the thread is passed over.
    while (const dirent *pent = readdir(pdir)) {
        long lCall = -1;
        if (pent->d_name[0] != '.' && (std::ifstream(strProc + "/task/" + pent->d_name + "/syscall") >> lCall))
            fWaits = fWaits || lCall == SYS_rt_sigtimedwait;
    }
    closedir(pdir);
    return fWaits;
}

}  // namespace

RUN RunProgram(const char *pszProgram, const std::string &strScript, const std::vector<std::string> &astrEnv,
               const std::string &strGiven, const std::string &strCgroupProcs)
{
    // Declared at function level so that a folder made here outlives the child and the reading of
    // its stderr.
    std::optional<pmtest::TempDir> dir;
    if (strGiven.empty()) dir.emplace("run");
    const std::string &strFolder = dir ? dir->Path() : strGiven;
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the fork.
    std::ofstream(strFolder + "/run.script") << strScript;
    std::string strErr = strFolder + "/stderr.txt";
    std::string strExe = std::string(SAMPLE_BIN_DIR) + "/" + pszProgram;
    pid_t pid = fork();
    // The child leaves by _exit, which neither runs the parent's exit handlers nor flushes its
    // copied buffers. 125, 126 and 127 tell a failed cgroup join, chdir and exec apart.
    if (pid == 0) {
        if (chdir(strFolder.c_str()) != 0) _exit(126);
        if (!strCgroupProcs.empty() && !pmtest::JoinCgroup(strCgroupProcs)) _exit(125);
        int fd = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("PM_DISPLAY", "headless", 1);
        setenv("PM_SCRIPT", "run.script", 1);
        unsetenv("PM_PORTS");
        // Applied last, so a caller's PM_PORTS survives the unsetenv above. putenv keeps the
        // pointer itself, which stays valid here until execl copies the environment.
        for (const std::string &s : astrEnv)
            putenv(const_cast<char *>(s.c_str()));
        execl(strExe.c_str(), strExe.c_str(), (char *)nullptr);
        _exit(127);
    }
    RUN run;
    run.iStatus = StatusOf(pid);
    run.strStderr = ReadAll(strErr);
    return run;
}

RUN EndBySigterm(const char *pszProgram, const std::vector<std::string> &astrEnv)
{
    const pmtest::TempDir dir("run");
    const std::string strErr = dir / "stderr.txt";
    const std::string strExe = std::string(SAMPLE_BIN_DIR) + "/" + pszProgram;
    // The exe link in /proc names the resolved file, so the path to compare with it must have its
    // symbolic links resolved too.
    char szReal[4096] = {0};
    if (!realpath(strExe.c_str(), szReal)) return RUN{127, strExe + ": not found"};
    pid_t pid = fork();
    if (pid == 0) {
        // The program starts with no signal blocked, whatever fork left.
        sigset_t set;
        sigemptyset(&set);
        sigprocmask(SIG_SETMASK, &set, nullptr);
        int fd = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("PM_DISPLAY", "headless", 1);
        unsetenv("PM_SCRIPT");
        unsetenv("PM_PORTS");
        for (const std::string &s : astrEnv)
            putenv(const_cast<char *>(s.c_str()));
        execl(strExe.c_str(), strExe.c_str(), (char *)nullptr);
        _exit(127);
    }
    const std::string strProc = "/proc/" + std::to_string(pid);
    bool fReady = false;
    for (int i = 0; i < 2000 && !fReady; i++) {
        char szExe[4096] = {0};
        // Until execl the child is still a copy of the test program, so its signal state counts
        // only once the link names the new program. readlink adds no terminator; the zeroed
        // buffer, filled to one byte less than its size, supplies it.
        fReady = readlink((strProc + "/exe").c_str(), szExe, sizeof szExe - 1) > 0 && strcmp(szExe, szReal) == 0 &&
                 TakesSigterm(pid);
        if (!fReady) usleep(10000);
    }
    // The pid cannot have passed to another process, as the child is not yet reaped. SIGKILL
    // cannot be blocked, so the wait below ends even for a program that never got ready.
    kill(pid, fReady ? SIGTERM : SIGKILL);
    RUN run;
    run.iStatus = StatusOf(pid);
    run.strStderr = ReadAll(strErr);
    if (!fReady) run.strStderr += "(never took SIGTERM over: killed)";
    return run;
}

SHOT ReadShot(const std::string &strPath)
{
    SHOT shot;
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, strPath.c_str())) return shot;
    // Has libpng convert whatever the file holds to three bytes a pixel, which the packing below
    // relies on.
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return shot;
    // The size is set only after a full decode, so a damaged file also gives an empty shot. Bytes
    // 12, 34, 56 (hex) pack to 0x123456.
    shot.cx = (int)img.width;
    shot.cy = (int)img.height;
    shot.apix.resize((size_t)shot.cx * shot.cy);
    for (size_t i = 0; i < shot.apix.size(); i++)
        shot.apix[i] = (uint32_t)buf[3 * i] << 16 | (uint32_t)buf[3 * i + 1] << 8 | buf[3 * i + 2];
    return shot;
}

}  // namespace apptest
