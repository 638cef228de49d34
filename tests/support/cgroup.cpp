// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/cgroup.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace pmtest {
namespace {

std::string Slurp(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string &strPath, const std::string &str)
{
    int fd = open(strPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool f = write(fd, str.data(), str.size()) == (ssize_t)str.size();
    close(fd);
    return f;
}

bool HasWord(const std::string &strList, const char *pszWord)
{
    std::istringstream ss(strList);
    std::string strWord;
    while (ss >> strWord) {
        if (strWord == pszWord) return true;
    }
    return false;
}

// The mount point of a hierarchy (cgroup2, or cgroup with the memory option)
// and the test's own cgroup below it; empty if there is none.
std::string OwnCgroupDir(bool fV2, std::string *pstrMount)
{
    std::istringstream ssMounts(Slurp("/proc/self/mountinfo"));
    std::string strLine, strMount, strRoot;
    while (std::getline(ssMounts, strLine)) {
        size_t ichSep = strLine.find(" - ");
        if (ichSep == std::string::npos) continue;
        std::istringstream ssHead(strLine.substr(0, ichSep)), ssTail(strLine.substr(ichSep + 3));
        std::string strId, strParent, strDev, strR, strM, strType, strSource, strSuper;
        ssHead >> strId >> strParent >> strDev >> strR >> strM;
        ssTail >> strType >> strSource >> strSuper;
        if (fV2 ? strType == "cgroup2"
                : strType == "cgroup" && ("," + strSuper + ",").find(",memory,") != std::string::npos) {
            strMount = strM;
            strRoot = strR;
            break;
        }
    }
    if (strMount.empty()) return "";
    *pstrMount = strMount;
    std::istringstream ssCgroups(Slurp("/proc/self/cgroup"));
    while (std::getline(ssCgroups, strLine)) {
        size_t ich1 = strLine.find(':'), ich2 = strLine.find(':', ich1 + 1);
        if (ich2 == std::string::npos) continue;
        // Appended rather than "," + ..., on which GCC 12 at -O3 reports a false -Wrestrict.
        std::string strControllers = std::string(",").append(strLine, ich1 + 1, ich2 - ich1 - 1).append(",");
        bool fMatch =
            fV2 ? strLine.compare(0, ich2 + 1, "0::") == 0 : strControllers.find(",memory,") != std::string::npos;
        if (!fMatch) continue;
        std::string strPath = strLine.substr(ich2 + 1);
        if (strRoot != "/" && strPath.compare(0, strRoot.size(), strRoot) == 0) strPath.erase(0, strRoot.size());
        return strMount + (strPath == "/" ? "" : strPath);
    }
    return "";
}

}  // namespace

MemoryCgroup::MemoryCgroup(uint64_t cbLimit)
{
    if (geteuid() != 0) {
        strWhy = "making a cgroup needs root";
        return;
    }
    static int cMade = 0;
    std::string strName = "/sample-test-" + std::to_string(getpid()) + "-" + std::to_string(++cMade);
    std::string strLimit = std::to_string(cbLimit);
    // The unified hierarchy: a child where the own cgroup hands the memory
    // controller down, else a sibling, which the parent's controller covers.
    // At the top of the mount the controller can be handed down only where
    // the kernel allows it there (the real root; not a container's root that
    // holds processes).
    std::string strMount;
    std::string strOwn = OwnCgroupDir(true, &strMount);
    if (!strOwn.empty()) {
        std::string strParent;
        if (HasWord(Slurp(strOwn + "/cgroup.subtree_control"), "memory"))
            strParent = strOwn;
        else if (strOwn != strMount && access((strOwn + "/memory.max").c_str(), F_OK) == 0)
            strParent = strOwn.substr(0, strOwn.rfind('/'));
        else if (strOwn == strMount && HasWord(Slurp(strOwn + "/cgroup.controllers"), "memory") &&
                 WriteFile(strOwn + "/cgroup.subtree_control", "+memory"))
            strParent = strOwn;
        if (!strParent.empty() && mkdir((strParent + strName).c_str(), 0755) == 0) {
            strDir = strParent + strName;
            fV2 = true;
            WriteFile(strDir + "/memory.swap.max", "0");
            if (WriteFile(strDir + "/memory.max", strLimit)) return;
            strWhy = "cannot set memory.max in " + strDir;
            rmdir(strDir.c_str());
            strDir.clear();
            return;
        }
    }
    // Version 1: cgroups nest with no rule against processes in the parent.
    strOwn = OwnCgroupDir(false, &strMount);
    if (!strOwn.empty() && mkdir((strOwn + strName).c_str(), 0755) == 0) {
        strDir = strOwn + strName;
        if (WriteFile(strDir + "/memory.limit_in_bytes", strLimit)) {
            WriteFile(strDir + "/memory.memsw.limit_in_bytes", strLimit);
            return;
        }
        strWhy = "cannot set memory.limit_in_bytes in " + strDir;
        rmdir(strDir.c_str());
        strDir.clear();
        return;
    }
    strWhy = "no memory controller that a new cgroup can have here (none, or only at a cgroup that holds processes)";
}

MemoryCgroup::~MemoryCgroup()
{
    // The last process may take a moment to leave after it has been reaped.
    for (int i = 0; i < 1000 && Made() && rmdir(strDir.c_str()) != 0 && errno == EBUSY; i++)
        usleep(1000);
}

uint64_t MemoryCgroup::OomKills() const
{
    std::istringstream ss(Slurp(strDir + (fV2 ? "/memory.events" : "/memory.oom_control")));
    std::string strKey;
    uint64_t ull;
    while (ss >> strKey >> ull) {
        if (strKey == "oom_kill") return ull;
    }
    return 0;
}

bool JoinCgroup(const std::string &strProcsFile) { return WriteFile(strProcsFile, std::to_string(getpid())); }

}  // namespace pmtest
