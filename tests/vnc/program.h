// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on the VNC display, run as a child of a test: started
// with settings of the test's own, what it said on standard error, how it
// ended; and a piece of a test run as the user nobody.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace vnctest {

// The child and a folder of its own, which holds its stderr and is its
// TMPDIR, so that the password folder it makes for its run is in it too. A
// child still running when this goes is killed, and the folder removed with
// whatever it left, whether the test passed or failed.
struct CHILD {
    pid_t pid = -1;
    bool fEnded = false;  // waited for, and then how it ended:
    int iStatus = -1;     // the exit status, or 128 + the signal; -1 killed by Wait
    pmtest::TempDir dir{"vnc"};
    std::string strErr;  // the file its stderr goes to
    CHILD() = default;
    CHILD(CHILD &&other) noexcept;
    CHILD &operator=(CHILD &&) = delete;
    ~CHILD();
};

// Starts it with PM_DISPLAY=vnc and no VNC setting but those in astrEnv
// ("NAME=value"), nor XDG_RUNTIME_DIR unless astrEnv gives it.
CHILD Start(const std::vector<std::string> &astrEnv);

// What it said on standard error so far.
std::string Said(const CHILD &c);

// The exit status, or 128 + the signal; -1 if it still runs after 20 s,
// when it is killed.
int Wait(CHILD &c);

// Waits until the program says where it serves the display; false if it ends first.
bool Serving(CHILD &c);

// SIGTERM, and the status 0 it must end with.
void Stop(CHILD &c);

// Runs fn in a child process of the test that has become the user nobody;
// its result (0 to 255), or -1 if the child could not become nobody.
int AsNobody(const std::function<int()> &fn);

}  // namespace vnctest
