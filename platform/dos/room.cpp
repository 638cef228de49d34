// SPDX-License-Identifier: GPL-3.0-or-later
// The limits a block must stay within, read from /proc and the cgroup files
// at every call: a session may be moved between cgroups or have its limits
// changed while it runs; the limits themselves and the cgroups the process
// is in, which change seldom, are read at most every LIMITS_FRESH_MS.
// AllocationRoom (memory.cpp) keeps a whole reading for a short time.
#include "platform/dos/room.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {
namespace {

constexpr uint64_t BYTES_PER_MB = 1 << 20;

// The files are kept open and read again from their start, which the kernel
// answers with what they hold now: a reading then costs a system call a
// file rather than four. A file found missing stays so until ForgetFiles.
// A child of fork opens its own: /proc/self was the parent.
struct SLOWFILE {
    bool fRead;
    std::string str;
    std::chrono::steady_clock::time_point tp;
};

struct KEPTFILES {
    std::mutex mtx;
    std::map<std::string, int> mpfd;  // -1: missing
    std::map<std::string, SLOWFILE> mpSlow;
};

KEPTFILES &Kept()
{
    static KEPTFILES *pk = [] {
        KEPTFILES *pkNew = new KEPTFILES;
        pthread_atfork([] { Kept().mtx.lock(); }, [] { Kept().mtx.unlock(); },
                       [] {
                           for (const auto &[str, fd] : Kept().mpfd)
                               if (fd >= 0) close(fd);
                           Kept().mpfd.clear();
                           Kept().mpSlow.clear();
                           Kept().mtx.unlock();
                       });
        return pkNew;
    }();
    return *pk;
}

void ForgetFiles()
{
    KEPTFILES &k = Kept();
    std::lock_guard<std::mutex> lock(k.mtx);
    for (const auto &[str, fd] : k.mpfd)
        if (fd >= 0) close(fd);
    k.mpfd.clear();
    k.mpSlow.clear();
}

}  // namespace

int KeptFile(const std::string &strPath)
{
    KEPTFILES &k = Kept();
    std::lock_guard<std::mutex> lock(k.mtx);
    auto it = k.mpfd.find(strPath);
    if (it != k.mpfd.end()) return it->second;
    int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno == ENOENT) k.mpfd[strPath] = fd;
    return fd;
}

namespace {

bool ReadSmallFile(const std::string &strPath, std::string *pstr)
{
    int fd = KeptFile(strPath);
    if (fd < 0) return false;
    pstr->clear();
    // A read short of the buffer is the end: these files give all they hold
    // to one read that has room for it.
    char ach[16384];
    for (off_t off = 0; pstr->size() < (1u << 20);) {
        ssize_t cb = pread(fd, ach, sizeof ach, off);
        if (cb < 0 && errno == EINTR) continue;
        if (cb < 0) return false;
        pstr->append(ach, (size_t)cb);
        off += cb;
        if ((size_t)cb < sizeof ach) break;
    }
    return true;
}

// A file that changes seldom (a limit, the cgroups the process is in): read
// again once its last reading is LIMITS_FRESH_MS old.
bool ReadSlowFile(const std::string &strPath, std::string *pstr)
{
    KEPTFILES &k = Kept();
    auto tpNow = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(k.mtx);
        auto it = k.mpSlow.find(strPath);
        if (it != k.mpSlow.end() && tpNow - it->second.tp < std::chrono::milliseconds(LIMITS_FRESH_MS)) {
            *pstr = it->second.str;
            return it->second.fRead;
        }
    }
    bool fRead = ReadSmallFile(strPath, pstr);
    std::lock_guard<std::mutex> lock(k.mtx);
    k.mpSlow[strPath] = SLOWFILE{fRead, *pstr, tpNow};
    return fRead;
}

// The number after "key" at the start of a line of a "key value" file.
bool FieldOf(std::string_view sv, std::string_view svKey, uint64_t *pull)
{
    for (size_t ich = 0; ich < sv.size();) {
        size_t ichEnd = sv.find('\n', ich);
        if (ichEnd == std::string_view::npos) ichEnd = sv.size();
        std::string_view svLine = sv.substr(ich, ichEnd - ich);
        if (svLine.size() > svKey.size() && svLine.substr(0, svKey.size()) == svKey &&
            strchr(" \t:", svLine[svKey.size()]) != nullptr) {
            *pull = strtoull(std::string(svLine.substr(svKey.size() + 1)).c_str(), nullptr, 10);
            return true;
        }
        ich = ichEnd + 1;
    }
    return false;
}

// A cgroup limit file: false if absent; "max" (and v1's page-rounded
// LLONG_MAX) is no limit.
bool LimitFile(const std::string &strPath, uint64_t *pull, bool fSlow = false)
{
    std::string str;
    if (!(fSlow ? ReadSlowFile(strPath, &str) : ReadSmallFile(strPath, &str)) || str.empty()) return false;
    if (str.compare(0, 3, "max") == 0) return false;
    *pull = strtoull(str.c_str(), nullptr, 10);
    return *pull < (1ull << 62);
}

// What a limit leaves free: what it allows, less what is in use, less a
// margin for everything else the process and its neighbours still need.
void Tighten(uint64_t *pcbRoom, uint64_t cbLimit, uint64_t cbUsed)
{
    uint64_t cbMargin = std::clamp<uint64_t>(cbLimit / 8, 16 * BYTES_PER_MB, 256 * BYTES_PER_MB);
    uint64_t cbFree = cbUsed + cbMargin >= cbLimit ? 0 : cbLimit - cbUsed - cbMargin;
    *pcbRoom = std::min(*pcbRoom, cbFree);
}

void TightenByHost(uint64_t *pcbRoom)
{
    std::string str;
    uint64_t ckbTotal, ckbAvailable;
    if (ReadSmallFile("/proc/meminfo", &str) && FieldOf(str, "MemTotal", &ckbTotal) &&
        FieldOf(str, "MemAvailable", &ckbAvailable) && ckbAvailable <= ckbTotal)
        Tighten(pcbRoom, ckbTotal * 1024, (ckbTotal - ckbAvailable) * 1024);
}

// One memory cgroup hierarchy: the files of a version, and where the
// process's cgroup sits in it.
struct HIERARCHY {
    bool fV2;
    std::string strMount;  // the mount point
    std::string strDir;    // the process's cgroup under it
};

// Each cgroup from the process's own up to the top of the mount. The page
// cache counts as free where the kernel can drop it before it kills.
void TightenByCgroups(uint64_t *pcbRoom, const HIERARCHY &hier)
{
    std::string strDir = hier.strDir;
    for (;;) {
        std::string strStat;
        uint64_t cbLimit = UINT64_MAX, cbOne, cbUsed, cbCache = 0;
        bool fHasUsage;
        // The usage of a cgroup without a limit does not matter.
        if (hier.fV2) {
            if (LimitFile(strDir + "/memory.max", &cbOne, true)) cbLimit = cbOne;
            if (LimitFile(strDir + "/memory.high", &cbOne, true)) cbLimit = std::min(cbLimit, cbOne);
            fHasUsage = cbLimit != UINT64_MAX && LimitFile(strDir + "/memory.current", &cbUsed);
            if (fHasUsage && ReadSmallFile(strDir + "/memory.stat", &strStat))
                FieldOf(strStat, "inactive_file", &cbCache);
        } else {
            if (LimitFile(strDir + "/memory.limit_in_bytes", &cbOne, true)) cbLimit = cbOne;
            fHasUsage = cbLimit != UINT64_MAX && LimitFile(strDir + "/memory.usage_in_bytes", &cbUsed);
            if (fHasUsage && ReadSmallFile(strDir + "/memory.stat", &strStat))
                FieldOf(strStat, "total_inactive_file", &cbCache);
        }
        if (fHasUsage) Tighten(pcbRoom, cbLimit, cbUsed - std::min(cbUsed, cbCache));
        if (strDir.size() <= hier.strMount.size()) break;
        strDir.erase(strDir.rfind('/'));
    }
}

// The mounts of the unified hierarchy and of version 1's memory controller,
// joined with the process's path in each.
void FindHierarchies(const std::string &strCgroups, HIERARCHY *phierV2, HIERARCHY *phierV1)
{
    std::string strMounts;
    if (!ReadSmallFile("/proc/self/mountinfo", &strMounts)) return;
    std::string strRootV2, strRootV1;
    for (size_t ich = 0; ich < strMounts.size();) {
        size_t ichEnd = strMounts.find('\n', ich);
        std::string strLine = strMounts.substr(ich, ichEnd - ich);
        ich = ichEnd == std::string::npos ? strMounts.size() : ichEnd + 1;
        // id parent dev root mountpoint options... - fstype source superoptions
        char szRoot[1024], szMount[1024];
        size_t ichSep = strLine.find(" - ");
        if (ichSep == std::string::npos || sscanf(strLine.c_str(), "%*s %*s %*s %1023s %1023s", szRoot, szMount) != 2)
            continue;
        char szType[64], szSuper[1024];
        if (sscanf(strLine.c_str() + ichSep + 3, "%63s %*s %1023s", szType, szSuper) != 2) continue;
        std::string strSuper = std::string(",") + szSuper + ",";
        if (strcmp(szType, "cgroup2") == 0 && phierV2->strMount.empty()) {
            phierV2->strMount = szMount;
            strRootV2 = szRoot;
        } else if (strcmp(szType, "cgroup") == 0 && strSuper.find(",memory,") != std::string::npos &&
                   phierV1->strMount.empty()) {
            phierV1->strMount = szMount;
            strRootV1 = szRoot;
        }
    }
    // hierarchy-id:controllers:path
    for (size_t ich = 0; ich < strCgroups.size();) {
        size_t ichEnd = strCgroups.find('\n', ich);
        std::string strLine = strCgroups.substr(ich, ichEnd - ich);
        ich = ichEnd == std::string::npos ? strCgroups.size() : ichEnd + 1;
        size_t ich1 = strLine.find(':'), ich2 = strLine.find(':', ich1 + 1);
        if (ich1 == std::string::npos || ich2 == std::string::npos) continue;
        // Appended rather than "," + ..., on which GCC 12 at -O3 reports a false -Wrestrict.
        std::string strControllers = std::string(",").append(strLine, ich1 + 1, ich2 - ich1 - 1).append(",");
        std::string strPath = strLine.substr(ich2 + 1);
        bool fV2 = strLine.compare(0, ich1, "0") == 0 && ich2 == ich1 + 1;
        HIERARCHY *phier = fV2 ? phierV2 : strControllers.find(",memory,") != std::string::npos ? phierV1 : nullptr;
        const std::string &strRoot = fV2 ? strRootV2 : strRootV1;
        if (phier == nullptr || phier->strMount.empty()) continue;
        // A mount of a subtree shows the path below its own root.
        if (strRoot != "/") {
            if (strPath.compare(0, strRoot.size(), strRoot) != 0) continue;
            strPath.erase(0, strRoot.size());
        }
        if (strPath == "/") strPath.clear();
        phier->strDir = phier->strMount + strPath;
    }
}

void TightenByRlimits(uint64_t *pcbRoom)
{
    struct rlimit rlAs, rlData;
    getrlimit(RLIMIT_AS, &rlAs);
    getrlimit(RLIMIT_DATA, &rlData);
    if (rlAs.rlim_cur == RLIM_INFINITY && rlData.rlim_cur == RLIM_INFINITY) return;
    std::string str;
    uint64_t ckb;
    if (!ReadSmallFile("/proc/self/status", &str)) return;
    if (rlAs.rlim_cur != RLIM_INFINITY && FieldOf(str, "VmSize", &ckb)) Tighten(pcbRoom, rlAs.rlim_cur, ckb * 1024);
    if (rlData.rlim_cur != RLIM_INFINITY && FieldOf(str, "VmData", &ckb)) Tighten(pcbRoom, rlData.rlim_cur, ckb * 1024);
}

// The hierarchies as found for the cgroups the process was in when last
// asked: the mounts are looked up again only when it moves.
struct FOUND {
    std::mutex mtx;
    std::string strCgroups;
    HIERARCHY hierV2{true, "", ""}, hierV1{false, "", ""};
};

void FindHierarchiesOnce(HIERARCHY *phierV2, HIERARCHY *phierV1)
{
    static FOUND *pfound = new FOUND;
    std::string strCgroups;
    if (!ReadSlowFile("/proc/self/cgroup", &strCgroups)) return;
    std::lock_guard<std::mutex> lock(pfound->mtx);
    if (strCgroups != pfound->strCgroups) {
        // Moved: the files of the cgroups it was in are not its own any more.
        if (!pfound->strCgroups.empty()) ForgetFiles();
        pfound->hierV2 = HIERARCHY{true, "", ""};
        pfound->hierV1 = HIERARCHY{false, "", ""};
        FindHierarchies(strCgroups, &pfound->hierV2, &pfound->hierV1);
        pfound->strCgroups = strCgroups;
    }
    *phierV2 = pfound->hierV2;
    *phierV1 = pfound->hierV1;
}

}  // namespace

uint64_t MemoryRoom()
{
    uint64_t cbRoom = UINT64_MAX;
    TightenByHost(&cbRoom);
    HIERARCHY hierV2{true, "", ""}, hierV1{false, "", ""};
    FindHierarchiesOnce(&hierV2, &hierV1);
    if (!hierV2.strDir.empty()) TightenByCgroups(&cbRoom, hierV2);
    if (!hierV1.strDir.empty()) TightenByCgroups(&cbRoom, hierV1);
    return cbRoom;
}

uint64_t MappingRoom()
{
    uint64_t cbRoom = UINT64_MAX;
    TightenByRlimits(&cbRoom);
    return cbRoom;
}

}  // namespace plat
