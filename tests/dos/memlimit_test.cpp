// SPDX-License-Identifier: GPL-3.0-or-later
// DosAllocMem in a memory-limited session, as a desktop user gets one from
// a 300 MB scope: sizes past the limit are refused and the process lives on.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/dos/room.h"
#include "tests/support/cgroup.h"
#include "tests/support/child.h"

namespace {

constexpr ULONG FL_COMMITTED = PAG_READ | PAG_WRITE | PAG_COMMIT;
constexpr ULONG CB_KB = 1024;

TEST(LimitedMemory, SizesPastTheLimitAreRefusedNotKilled)
{
    pmtest::MemoryCgroup cg(300u << 20);
    if (!cg.Made()) GTEST_SKIP() << "no memory cgroup: " << cg.Why();
    const int status = pmtest::RunDisabledTest("LimitedMemory.DISABLED_InTheCgroup",
                                               [&] { return pmtest::JoinCgroup(cg.ProcsFile()); });
    ASSERT_NE(status, -1) << "the child could not be started or waited for";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(cg.OomKills(), 0u);
}

// Run by the test above, in the cgroup.
TEST(LimitedMemory, DISABLED_InTheCgroup)
{
    PVOID pv = nullptr, pvOld = nullptr;
    EXPECT_EQ(DosAllocMem(&pv, 500000 * CB_KB, FL_COMMITTED), ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_EQ(DosAllocMem(&pvOld, 200000 * CB_KB, FL_COMMITTED), NO_ERROR);
    // 150000 kB more would pass the limit; in place of the old block it fits.
    ULONG cbRoom = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom), NO_ERROR);
    EXPECT_LT(cbRoom, 150000 * CB_KB);
    EXPECT_GE(cbRoom + 200000 * CB_KB, 150000 * CB_KB);
    EXPECT_EQ(DosAllocMem(&pv, 150000 * CB_KB, FL_COMMITTED), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(DosFreeMem(pvOld), NO_ERROR);
    ASSERT_EQ(DosAllocMem(&pv, 150000 * CB_KB, FL_COMMITTED), NO_ERROR);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
}

// The limit files are kept open between readings: a limit changed while the
// program runs is seen at the next reading all the same.
TEST(LimitedMemory, TheRoomFollowsALimitChangedMeanwhile)
{
    pmtest::MemoryCgroup cg(300u << 20);
    if (!cg.Made()) GTEST_SKIP() << "no memory cgroup: " << cg.Why();
    std::string strDir = cg.ProcsFile().substr(0, cg.ProcsFile().rfind('/'));
    std::string strLimit = strDir + "/memory.max";
    if (access(strLimit.c_str(), F_OK) != 0) strLimit = strDir + "/memory.limit_in_bytes";
    // Version 1 holds memory and swap together at least as high.
    std::string strWithSwap = strDir + "/memory.memsw.limit_in_bytes";
    const int status = pmtest::RunDisabledTest("LimitedMemory.DISABLED_ALimitChangedMeanwhile", [&] {
        if (!pmtest::JoinCgroup(cg.ProcsFile())) return false;
        setenv("TEST_LIMIT_FILE", strLimit.c_str(), 1);
        if (access(strWithSwap.c_str(), F_OK) == 0) setenv("TEST_SWAP_LIMIT_FILE", strWithSwap.c_str(), 1);
        return true;
    });
    ASSERT_NE(status, -1) << "the child could not be started or waited for";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Run by the test above, in the cgroup.
TEST(LimitedMemory, DISABLED_ALimitChangedMeanwhile)
{
    const char *pszLimit = getenv("TEST_LIMIT_FILE");
    ASSERT_NE(pszLimit, nullptr);
    uint64_t cbBefore = plat::AllocationRoom();
    EXPECT_LT(cbBefore, 300u << 20);
    for (const char *psz : {(const char *)getenv("TEST_SWAP_LIMIT_FILE"), pszLimit}) {
        if (psz == nullptr) continue;
        std::ofstream out(psz);
        out << (600u << 20) << "\n";
        out.close();
        ASSERT_TRUE(out) << psz;
    }
    usleep((plat::LIMITS_FRESH_MS + 20) * 1000);
    uint64_t cbAfter = plat::AllocationRoom();
    EXPECT_GT(cbAfter, cbBefore + (200u << 20));
    EXPECT_LT(cbAfter, 600u << 20);
}

// A "Vm..." line of /proc/self/status, in bytes.
uint64_t StatusBytes(const char *pszKey)
{
    std::ifstream in("/proc/self/status");
    std::string strKey;
    uint64_t ckb = 0;
    while (in >> strKey) {
        if (strKey == pszKey && in >> ckb) return ckb * 1024;
    }
    return 0;
}

// The rlimits count a block whole as soon as it is mapped, so a block that
// fits is not refused halfway through its commit; one that does not fit is
// refused at once.
TEST(LimitedMemory, RlimitsOnAddressSpaceAndData)
{
    struct CASE {
        int iResource;
        const char *pszKey;
    } acase[] = {{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}};
    for (const CASE &c : acase) {
        SCOPED_TRACE(c.pszKey);
        struct rlimit rlOld;
        ASSERT_EQ(getrlimit(c.iResource, &rlOld), 0);
        struct rlimit rl = {StatusBytes(c.pszKey) + (600u << 20), rlOld.rlim_max};
        if (rl.rlim_cur > rlOld.rlim_cur) GTEST_SKIP() << "the hard limit is lower already";
        ASSERT_EQ(setrlimit(c.iResource, &rl), 0);
        PVOID pvFits = nullptr, pvPast = nullptr;
        APIRET rcFits = DosAllocMem(&pvFits, 300u << 20, FL_COMMITTED);
        if (rcFits == NO_ERROR) DosFreeMem(pvFits);
        APIRET rcPast = DosAllocMem(&pvPast, 550u << 20, FL_COMMITTED);
        setrlimit(c.iResource, &rlOld);
        EXPECT_EQ(rcFits, NO_ERROR);
        EXPECT_EQ(rcPast, ERROR_NOT_ENOUGH_MEMORY);
    }
}

// The room is read from the files at most every few milliseconds; in between,
// the blocks committed and freed are counted in at once, so that a second
// block is not measured against room the first one took.
TEST(LimitedMemory, TheRoomCountsEachBlockAtOnce)
{
    struct rlimit rlOld;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &rlOld), 0);
    struct rlimit rl = {StatusBytes("VmSize:") + (600u << 20), rlOld.rlim_max};
    if (rl.rlim_cur > rlOld.rlim_cur) GTEST_SKIP() << "the hard limit is lower already";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &rl), 0);
    const uint64_t cbBlock = 64u << 20, cbSlack = 16u << 20;
    uint64_t cbBefore = plat::AllocationRoom();
    PVOID pv = nullptr;
    APIRET rc = DosAllocMem(&pv, (ULONG)cbBlock, FL_COMMITTED);
    uint64_t cbWith = plat::AllocationRoom();
    if (rc == NO_ERROR) DosFreeMem(pv);
    uint64_t cbAfter = plat::AllocationRoom();
    setrlimit(RLIMIT_AS, &rlOld);
    ASSERT_EQ(rc, NO_ERROR);
    ASSERT_LT(cbBefore, 600u << 20);
    EXPECT_GE(cbBefore - cbWith, cbBlock);
    EXPECT_LE(cbBefore - cbWith, cbBlock + cbSlack);
    EXPECT_GE(cbAfter + cbSlack, cbBefore);
    EXPECT_LE(cbAfter, cbBefore + cbSlack);
}

// Blocks live in the window below 2 GB, which holds about 1 GB: the room
// counts it, also for a block that takes the place of one given back.
TEST(LimitedMemory, TheRoomFitsTheWindowBelow2GB)
{
    const ULONG flRead = PAG_READ | PAG_COMMIT;  // read-only: committed without taking memory
    ULONG cbRoom = 0, cbBeside = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom), NO_ERROR);
    if (plat::AllocationRoom() < (2ull << 30)) GTEST_SKIP() << "less than 2 GB of memory may be taken here";
    EXPECT_LE(cbRoom, 1u << 30);
    EXPECT_GE(cbRoom, 900u << 20);
    PVOID pv = nullptr, pvNew = nullptr;
    ASSERT_EQ(DosAllocMem(&pv, cbRoom, flRead), NO_ERROR);
    ASSERT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbBeside, sizeof cbBeside), NO_ERROR);
    EXPECT_LT(cbBeside, 64u << 20);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    ASSERT_EQ(DosAllocMem(&pvNew, cbRoom + cbBeside, flRead), NO_ERROR);
    EXPECT_EQ(DosFreeMem(pvNew), NO_ERROR);
}

}  // namespace
