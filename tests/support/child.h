// SPDX-License-Identifier: GPL-3.0-or-later
// A disabled test of this test binary run in a child process that fnPrepare
// sets up first (a cgroup joined, a limit set): for what must not be done to
// the test process itself.
#pragma once

#include <functional>

namespace pmtest {

// The child's wait status, or -1 where it could not be started or waited
// for; a child whose fnPrepare failed exits with 125.
int RunDisabledTest(const char *pszName, const std::function<bool()> &fnPrepare);

}  // namespace pmtest
