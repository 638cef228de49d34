// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace vnctest {

// The moved-from object is left with pid -1, so its destructor neither kills nor reaps a process
// the new object now owns.
CHILD::CHILD(CHILD &&other) noexcept
    : pid(std::exchange(other.pid, -1)),
      fEnded(other.fEnded),
      iStatus(other.iStatus),
      dir(std::move(other.dir)),
      strErr(std::move(other.strErr))
{
}

CHILD::~CHILD()
{
    // A pid of -1 passed to kill would signal every process the test may signal, and a pid already
    // waited for may since belong to another process.
    if (pid <= 0 || fEnded) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

CHILD Start(const std::vector<std::string> &astrEnv)
{
    CHILD c;
    c.strErr = c.dir / "stderr.txt";
    std::string strExe = std::string(SAMPLE_BIN_DIR) + "/sample";
    c.pid = fork();
    if (c.pid == 0) {
        // A signal mask survives both fork and exec, so a SIGTERM blocked in the test would stay
        // pending in the program and Stop would wait in vain.
        sigset_t set;
        sigemptyset(&set);
        sigprocmask(SIG_SETMASK, &set, nullptr);
        int fd = open(c.strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("PM_DISPLAY", "vnc", 1);
        unsetenv("PM_SCRIPT");
        unsetenv("PM_VNC_LISTEN");
        unsetenv("PM_VNC_PASSWORD_FILE");
        unsetenv("PM_VNC_DISPLAY");
        unsetenv("PM_VNC_AUTH");
        unsetenv("PM_VNC_ORIGINS");
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", c.dir.Path().c_str(), 1);
        // Applied last, so a test can set again what was just cleared. putenv keeps the pointer
        // itself, which stays valid until exec.
        for (const std::string &s : astrEnv)
            putenv(const_cast<char *>(s.c_str()));
        execl(strExe.c_str(), strExe.c_str(), (char *)nullptr);
        // Reached only if exec failed; it skips the test process's exit handlers, and Wait then
        // returns 127.
        _exit(127);
    }
    return c;
}

std::string Said(const CHILD &c)
{
    std::ifstream in(c.strErr);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Whether it has ended, and then its status in c.iStatus.
bool Ended(CHILD &c)
{
    int status = 0;
    // WNOHANG gives 0 while the child runs. A child can be reaped only once, hence the check of
    // fEnded first.
    if (!c.fEnded && waitpid(c.pid, &status, WNOHANG) == c.pid) {
        c.fEnded = true;
        // Death by SIGKILL (9), for example, gives 137.
        c.iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return c.fEnded;
}

}  // namespace

int Wait(CHILD &c)
{
    for (int i = 0; i < 2000; i++) {
        if (Ended(c)) return c.iStatus;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // iStatus is still -1 here, so a later Wait returns -1 as well.
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.fEnded = true;
    return -1;
}

bool Serving(CHILD &c)
{
    for (int i = 0; i < 2000; i++) {
        // Output is checked before the end, so a program that announced itself and then ended
        // still counts as serving.
        if (Said(c).find("VNC display on") != std::string::npos) return true;
        if (Ended(c)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Stop(CHILD &c)
{
    kill(c.pid, SIGTERM);
    EXPECT_EQ(Wait(c), 0) << "SIGTERM ends it its own way";
}

int AsNobody(const std::function<int()> &fn)
{
    constexpr uid_t NOBODY = 65534;
    pid_t pid = fork();
    if (pid == 0) {
        // The user goes last: once setuid has given up root, the groups could no longer be
        // changed.
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(255);
        _exit(fn() & 0xFF);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

}  // namespace vnctest
