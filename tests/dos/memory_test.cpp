// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/mman.h>
#include <unistd.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/testapi.h"

namespace {

// Checks the memory calls through their results and through what the kernel reports about the
// pages behind them. A typical test allocates a block, looks at its address or contents and frees
// it again. Injected failures and the memory limit are state of the platform layer that outlives a
// call, so a test that sets one also sets it back to 0.
constexpr ULONG FL_COMMITTED = PAG_READ | PAG_WRITE | PAG_COMMIT;
// Stored in the pointer before a request that should fail; finding it unchanged shows that the
// call wrote nothing there.
const PVOID PV_SENTINEL = reinterpret_cast<PVOID>(0x5a5a5a5a);

bool AllZero(const BYTE *pb, size_t cb)
{
    for (size_t i = 0; i < cb; i++) {
        if (pb[i] != 0) return false;
    }
    return true;
}

bool AllResident(PVOID pv, size_t cb)
{
    // mincore fills one byte per page, so the vector's size rounds up: 4097 bytes on 4096-byte
    // pages give (4097 + 4095) / 4096 = 2. It fails for an address that is not on a page boundary,
    // which counts as not resident.
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> afIn((cb + cbPage - 1) / cbPage);
    if (mincore(pv, cb, afIn.data()) != 0) return false;
    for (unsigned char f : afIn) {
        if ((f & 1) == 0) return false;
    }
    return true;
}

TEST(DosAllocMem, GivesZeroedCommittedBlocksBelow4GB)
{
    for (ULONG cb : {1u, 4095u, 4096u, 4097u, 1u << 20, (3u << 20) + 5, (129u << 20) + 4097}) {
        SCOPED_TRACE(cb);
        // The second round gets memory that the first one dirtied and freed.
        for (int round = 0; round < 2; round++) {
            PVOID pv = nullptr;
            ASSERT_EQ(DosAllocMem(&pv, cb, FL_COMMITTED), NO_ERROR);
            ASSERT_NE(pv, nullptr);
            EXPECT_LE((uint64_t)(uintptr_t)pv + cb, 1ull << 32);
            // Residency must be looked at before AllZero, whose reads would themselves bring the
            // pages in.
            EXPECT_TRUE(AllResident(pv, cb));
            EXPECT_TRUE(AllZero(static_cast<BYTE *>(pv), cb));
            memset(pv, 0xa5, cb);
            EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
        }
    }
}

TEST(DosAllocMem, BlocksAreDistinct)
{
    PVOID apv[3];
    for (PVOID &pv : apv) {
        ASSERT_EQ(DosAllocMem(&pv, 100, FL_COMMITTED), NO_ERROR);
        memset(pv, 0xff, 100);
    }
    EXPECT_NE(apv[0], apv[1]);
    EXPECT_NE(apv[1], apv[2]);
    EXPECT_NE(apv[0], apv[2]);
    for (PVOID pv : apv)
        EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
}

TEST(DosAllocMem, ReadOnlyBlockIsZero)
{
    PVOID pv = nullptr;
    ASSERT_EQ(DosAllocMem(&pv, 8192, PAG_READ | PAG_COMMIT), NO_ERROR);
    EXPECT_TRUE(AllZero(static_cast<BYTE *>(pv), 8192));
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
}

TEST(DosAllocMem, RefusedRequestsLeaveThePointer)
{
    struct Case {
        ULONG cb;
        ULONG flag;
        APIRET rc;
    };
    // The refused flags lack both read and write access, or add 0x100 to a good set. 0xFFFFFFFF
    // would wrap to 0 if rounded up to 4096-byte pages in 32 bits.
    const Case acase[] = {
        {0, FL_COMMITTED, ERROR_INVALID_PARAMETER},
        {16, 0, ERROR_INVALID_PARAMETER},
        {16, PAG_COMMIT, ERROR_INVALID_PARAMETER},
        {16, PAG_EXECUTE | PAG_COMMIT, ERROR_INVALID_PARAMETER},
        {16, FL_COMMITTED | 0x100, ERROR_INVALID_PARAMETER},
        {0xFFFFFFFFu, FL_COMMITTED, ERROR_NOT_ENOUGH_MEMORY},
        {0x80000000u, FL_COMMITTED, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case &c : acase) {
        SCOPED_TRACE(testing::Message() << "cb " << c.cb << " flag " << c.flag);
        PVOID pv = PV_SENTINEL;
        EXPECT_EQ(DosAllocMem(&pv, c.cb, c.flag), c.rc);
        EXPECT_EQ(pv, PV_SENTINEL);
    }
    EXPECT_EQ(DosAllocMem(nullptr, 16, FL_COMMITTED), ERROR_INVALID_PARAMETER);
}

TEST(DosAllocMem, InjectedFailureHitsTheNthRequestOnly)
{
    for (ULONG n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        plat::TestFailAllocation(n);
        // Round n makes n + 1 requests: with n = 2 the first succeeds, the second fails and the
        // third succeeds, which shows that the failure is used up once it has struck.
        for (ULONG k = 1; k <= n + 1; k++) {
            PVOID pv = PV_SENTINEL;
            APIRET rc = DosAllocMem(&pv, 64, FL_COMMITTED);
            if (k == n) {
                EXPECT_EQ(rc, ERROR_NOT_ENOUGH_MEMORY) << "request " << k;
                EXPECT_EQ(pv, PV_SENTINEL);
            } else {
                ASSERT_EQ(rc, NO_ERROR) << "request " << k;
                EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
            }
        }
    }
    // The 0 cancels the failure armed just before; three requests go past the second, where it
    // would have struck.
    plat::TestFailAllocation(2);
    plat::TestFailAllocation(0);
    for (int k = 0; k < 3; k++) {
        PVOID pv = nullptr;
        ASSERT_EQ(DosAllocMem(&pv, 64, FL_COMMITTED), NO_ERROR);
        EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    }
}

// Huge pages can back a large block only where it starts on their boundary.
TEST(DosAllocMem, LargeBlocksStartOnA2MBBoundary)
{
    for (ULONG cb : {2u << 20, (2u << 20) + 1, 100u << 20}) {
        PVOID pv = nullptr;
        ASSERT_EQ(DosAllocMem(&pv, cb, FL_COMMITTED), NO_ERROR) << cb;
        EXPECT_EQ((uintptr_t)pv % (2u << 20), 0u) << cb;
        EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    }
}

// The huge pages of the mapping that holds pv, in kB, from /proc/self/smaps.
long HugeKb(const void *pv)
{
    FILE *pf = fopen("/proc/self/smaps", "re");
    if (!pf) return -1;
    char szLine[512];
    bool fIn = false;
    long ckb = -1;
    while (fgets(szLine, sizeof szLine, pf)) {
        unsigned long ulStart, ulEnd;
        // A mapping starts with a line holding its address range, end exclusive, and its fields
        // follow. A field line such as AnonHugePages yields fewer than two numbers here, so fIn
        // keeps its value until the next range.
        if (sscanf(szLine, "%lx-%lx ", &ulStart, &ulEnd) == 2)
            fIn = (uintptr_t)pv >= ulStart && (uintptr_t)pv < ulEnd;
        else if (fIn && sscanf(szLine, "AnonHugePages: %ld kB", &ckb) == 1)
            break;
    }
    fclose(pf);
    return ckb;
}

// A block that ends between two 2 MB boundaries has huge pages to its end:
// small pages for its last part would cost more to commit than the rest.
TEST(DosAllocMem, LargeBlocksHaveHugePagesToTheirEnd)
{
    PVOID pv = nullptr;
    ASSERT_EQ(DosAllocMem(&pv, 4u << 20, FL_COMMITTED), NO_ERROR);
    long ckbWhole = HugeKb(pv);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    // The 4 MB block is a probe: less than 4096 kB of huge pages, or -1 from HugeKb, means that
    // the sizes below would prove nothing on this system.
    if (ckbWhole < 4096) GTEST_SKIP() << "no huge pages here";
    for (ULONG ckb : {7680u, 2049u}) {
        ASSERT_EQ(DosAllocMem(&pv, ckb * 1024, FL_COMMITTED), NO_ERROR) << ckb;
        // Rounds up to whole 2048 kB pages: 7680 gives 4 of them, 8192 kB, and 2049 gives 2, 4096
        // kB.
        EXPECT_EQ(HugeKb(pv), (long)((ckb + 2047) / 2048 * 2048)) << ckb;
        EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    }
}

// With a limit on what the live blocks may hold together, a request is
// measured against what is left, and a freed block gives its room back.
TEST(DosAllocMem, RefusesWhatDoesNotFitTheRoomLeft)
{
    plat::TestLimitMemory(64 * 1024);
    ULONG cbRoom = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom), NO_ERROR);
    EXPECT_EQ(cbRoom, 64u * 1024);
    PVOID pvBig = nullptr, pv = PV_SENTINEL;
    ASSERT_EQ(DosAllocMem(&pvBig, 40 * 1024 + 1, FL_COMMITTED), NO_ERROR);  // takes 11 pages
    ASSERT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom), NO_ERROR);
    // 11 pages of 4 kB are 44 kB, which leaves 20 of the 64.
    EXPECT_EQ(cbRoom, 20u * 1024);
    EXPECT_EQ(DosAllocMem(&pv, 20 * 1024 + 1, FL_COMMITTED), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(pv, PV_SENTINEL);
    ASSERT_EQ(DosAllocMem(&pv, 20 * 1024, FL_COMMITTED), NO_ERROR);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    EXPECT_EQ(DosFreeMem(pvBig), NO_ERROR);
    // Takes the whole limit, so it succeeds only if both blocks gave back all their room.
    ASSERT_EQ(DosAllocMem(&pv, 64 * 1024, FL_COMMITTED), NO_ERROR);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    plat::TestLimitMemory(0);
}

TEST(DosQuerySysInfo, KnowsOnlyTheRoomForMemory)
{
    ULONG aul[2] = {7, 7};
    EXPECT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, aul, sizeof aul), NO_ERROR);
    EXPECT_GT(aul[0], 1u << 20);  // this machine has a megabyte to spare
    EXPECT_EQ(aul[1], 7u);
    EXPECT_EQ(DosQuerySysInfo(1, 1, aul, sizeof aul), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM + 1, aul, sizeof aul), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, aul, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST(DosFreeMem, RefusesWhatItDidNotGive)
{
    PVOID pv = nullptr;
    ASSERT_EQ(DosAllocMem(&pv, 3 * 4096, FL_COMMITTED), NO_ERROR);
    int iLocal = 0;
    // Besides null and a stack address, two addresses inside the live block: only its start may be
    // freed.
    PVOID apvBad[] = {nullptr, &iLocal, static_cast<BYTE *>(pv) + 4096, static_cast<BYTE *>(pv) + 1};
    for (PVOID pvBad : apvBad)
        EXPECT_EQ(DosFreeMem(pvBad), ERROR_INVALID_ADDRESS) << pvBad;
    // The refused calls left the block whole and in use.
    memset(pv, 1, 3 * 4096);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    // No allocation may come between the two frees, or the address could belong to a new block.
    EXPECT_EQ(DosFreeMem(pv), ERROR_INVALID_ADDRESS);
}

}  // namespace
