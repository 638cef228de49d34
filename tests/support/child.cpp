// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/child.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace pmtest {

// Forks a child that runs fnPrepare and then starts this same binary again, filtered to the one
// named test, while the parent waits and returns the raw wait status.
int RunDisabledTest(const char *pszName, const std::function<bool()> &fnPrepare)
{
    const std::string strFilter = std::string("--gtest_filter=") + pszName;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (!fnPrepare()) _exit(125);
        execl("/proc/self/exe", program_invocation_short_name, strFilter.c_str(), "--gtest_also_run_disabled_tests",
              (char *)nullptr);
        // Reached only when execl fails.
        _exit(127);
    }
    int iStatus = 0;
    return waitpid(pid, &iStatus, 0) == pid ? iStatus : -1;
}

}  // namespace pmtest
