// SPDX-License-Identifier: GPL-3.0-or-later
// A memory cgroup of the test's own, for running a child process under a
// memory limit as a desktop session's scope would.
#pragma once

#include <stdint.h>

#include <string>

namespace pmtest {

class MemoryCgroup {
public:
    // Makes a cgroup limited to cbLimit bytes of memory (no swap), under the
    // test's own cgroup or beside it, in the unified hierarchy or in version
    // 1's memory hierarchy. Made() is false, and Why() says why, where this
    // machine does not let the test make one (not root, no memory controller).
    explicit MemoryCgroup(uint64_t cbLimit);
    ~MemoryCgroup();
    bool Made() const { return !strDir.empty(); }
    const std::string &Why() const { return strWhy; }
    // The file a process writes its pid to to join.
    std::string ProcsFile() const { return strDir + "/cgroup.procs"; }
    // How many processes the kernel's out-of-memory killer ended in it.
    uint64_t OomKills() const;

private:
    std::string strDir, strWhy;
    bool fV2 = false;
};

// Writes the calling process's pid into the file; for a forked child before exec.
bool JoinCgroup(const std::string &strProcsFile);

}  // namespace pmtest
