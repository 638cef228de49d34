// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on the VNC display, run as a child of a test: started
// with settings of the test's own, what it said on standard error, how it
// ended; and a piece of a test run as the user nobody.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vnctest {

struct CHILD {
    pid_t pid = -1;
    std::string strErr;  // the file its stderr goes to
};

// Starts it with PM_DISPLAY=vnc and no VNC setting but those in astrEnv
// ("NAME=value").
CHILD Start(const std::vector<std::string> &astrEnv);

// What it said on standard error so far.
std::string Said(const CHILD &c);

// The exit status, or 128 + the signal; -1 if it still runs after 20 s.
int Wait(const CHILD &c);

// Waits until the program says where it serves the display; false if it ends first.
bool Serving(const CHILD &c);

// SIGTERM, and the status 0 it must end with.
void Stop(const CHILD &c);

// Runs fn in a child process of the test that has become the user nobody;
// its result (0 to 255), or -1 if the child could not become nobody.
int AsNobody(const std::function<int()> &fn);

}  // namespace vnctest
