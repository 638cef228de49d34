// SPDX-License-Identifier: GPL-3.0-or-later
// DosAllocMem and DosFreeMem: every block is its own anonymous mapping.
#include <errno.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/faults.h"
#include "platform/dos/room.h"
#include "platform/dos/window.h"

namespace plat {
namespace {

// The last reading of the limits, and what this process's blocks held then.
struct READING {
    bool fValid = false;
    std::chrono::steady_clock::time_point tp;
    rlim_t rlimAs = 0, rlimData = 0;  // a change of either is read again at once
    uint64_t cbMemory = 0, cbMapping = 0;
    uint64_t cbCommitted = 0, cbMapped = 0;
};

struct BLOCKS {
    std::mutex mtx;                    // its own lock: populating a large block takes a while
    std::map<uintptr_t, size_t> mpcb;  // base address -> mapped length
    uint64_t cbMapped = 0;             // the sum of mpcb and of the blocks being committed
    uint64_t cbCommitted = 0;          // of that, what has been faulted in
    uint64_t cbLimit = 0;              // what cbCommitted may reach (DosLimitMemory); 0 for no limit
    READING rd;
};

BLOCKS &Blk()
{
    static BLOCKS *pblk = new BLOCKS;
    return *pblk;
}

constexpr ULONG KNOWN_FLAGS = PAG_READ | PAG_WRITE | PAG_COMMIT;
constexpr size_t CB_HUGE = 2u << 20;
// Between two steps of a commit the room is looked at again, so that memory
// taken meanwhile by others stops the commit before the kernel's killer would.
constexpr size_t CB_COMMIT_STEP = 64u << 20;

// A room read when this process held cbThen, now that it holds cbNow.
uint64_t Adjusted(uint64_t cbRead, uint64_t cbThen, uint64_t cbNow)
{
    if (cbRead == UINT64_MAX) return cbRead;
    if (cbNow >= cbThen) return cbRead - std::min(cbRead, cbNow - cbThen);
    return cbRead + std::min(UINT64_MAX - 1 - cbRead, cbThen - cbNow);
}

// What the memory limits leave, and with fMapping also the rlimits, which
// count a block whole from the moment it is mapped. What this process's own
// blocks took or gave back is counted in until the next reading: bytes
// committed while the files are read count twice, never not at all.
uint64_t Room(bool fMapping)
{
    BLOCKS &blk = Blk();
    struct rlimit rlAs, rlData;
    getrlimit(RLIMIT_AS, &rlAs);
    getrlimit(RLIMIT_DATA, &rlData);
    auto tpNow = std::chrono::steady_clock::now();
    READING rd;
    {
        std::lock_guard<std::mutex> lock(blk.mtx);
        rd = blk.rd;
    }
    if (!rd.fValid || tpNow - rd.tp >= std::chrono::milliseconds(ROOM_FRESH_MS) || rd.rlimAs != rlAs.rlim_cur ||
        rd.rlimData != rlData.rlim_cur) {
        {
            std::lock_guard<std::mutex> lock(blk.mtx);
            rd.cbCommitted = blk.cbCommitted;
            rd.cbMapped = blk.cbMapped;
        }
        rd.fValid = true;
        rd.tp = tpNow;
        rd.rlimAs = rlAs.rlim_cur;
        rd.rlimData = rlData.rlim_cur;
        rd.cbMemory = MemoryRoom();
        rd.cbMapping = MappingRoom();
    }
    std::lock_guard<std::mutex> lock(blk.mtx);
    if (!blk.rd.fValid || rd.tp > blk.rd.tp) blk.rd = rd;
    uint64_t cbRoom = Adjusted(rd.cbMemory, rd.cbCommitted, blk.cbCommitted);
    if (fMapping) cbRoom = std::min(cbRoom, Adjusted(rd.cbMapping, rd.cbMapped, blk.cbMapped));
    if (blk.cbLimit != 0) cbRoom = std::min(cbRoom, blk.cbLimit - std::min(blk.cbLimit, blk.cbCommitted));
    return cbRoom;
}

void CountMapped(int64_t cbMapped, int64_t cbCommitted)
{
    std::lock_guard<std::mutex> lock(Blk().mtx);
    Blk().cbMapped += (uint64_t)cbMapped;
    Blk().cbCommitted += (uint64_t)cbCommitted;
}

// Below 2 GB (MAP_32BIT), so that the flat address survives being taken as a
// 32-bit number; blocks of 2 MB and more start on a 2 MB boundary and run to
// one, so that the kernel backs them with huge pages all through, which
// commit at about the speed of a memset where small pages cost a fault each
// (the last part of a block that ends between two boundaries cost as much as
// all the rest). Where the rounded length does not fit, the block takes its
// own length, then no boundary. *pcbMap is the length mapped.
void *MapBlock(size_t cb, int prot, size_t *pcbMap)
{
    const int fl = MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT;
    if (cb >= CB_HUGE) {
        for (size_t cbMap : {(cb + CB_HUGE - 1) / CB_HUGE * CB_HUGE, cb}) {
            size_t cbSpan = cbMap + CB_HUGE - (size_t)sysconf(_SC_PAGESIZE);
            void *pv = mmap(nullptr, cbSpan, prot, fl, -1, 0);
            if (pv == MAP_FAILED) continue;
            uintptr_t ulSpan = (uintptr_t)pv;
            uintptr_t ulBase = (ulSpan + CB_HUGE - 1) & ~(uintptr_t)(CB_HUGE - 1);
            if (ulBase != ulSpan) munmap(pv, ulBase - ulSpan);
            if (ulSpan + cbSpan != ulBase + cbMap) munmap((void *)(ulBase + cbMap), ulSpan + cbSpan - (ulBase + cbMap));
            // Refused where the kernel has no huge pages: the block keeps small ones.
            madvise((void *)ulBase, cbMap, MADV_HUGEPAGE);
            *pcbMap = cbMap;
            return (void *)ulBase;
        }
    }
    *pcbMap = cb;
    return mmap(nullptr, cb, prot, fl, -1, 0);
}

// Faults every page of the range in, so that no page fault interrupts a later
// capture burst. False where the kernel refuses (ENOMEM, EFAULT).
bool Populate(BYTE *pb, size_t cb, bool fWrite)
{
    int iAdvice = fWrite ? MADV_POPULATE_WRITE : MADV_POPULATE_READ;
    int rc;
    while ((rc = madvise(pb, cb, iAdvice)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return true;
    if (errno != EINVAL) return false;
    // A kernel without the advice (before 5.14): touch every page.
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    volatile BYTE *pbTouch = pb;
    for (size_t ib = 0; ib < cb; ib += cbPage) {
        if (fWrite)
            pbTouch[ib] = 0;
        else
            (void)pbTouch[ib];
    }
    return true;
}

// The whole block in steps, each counted as committed once it is; before
// each step after the first, what is still to come must fit the room left.
// On failure what it counted is taken back.
bool Commit(BYTE *pb, size_t cbMap, bool fWrite)
{
    size_t ib = 0;
    bool fDone = true;
    for (; ib < cbMap && fDone; ib += CB_COMMIT_STEP) {
        size_t cbStep = std::min(CB_COMMIT_STEP, cbMap - ib);
        fDone = (ib == 0 || cbMap - ib <= Room(false)) && Populate(pb + ib, cbStep, fWrite);
        if (fDone) CountMapped(0, (int64_t)cbStep);
    }
    if (!fDone) CountMapped(0, -(int64_t)(ib - CB_COMMIT_STEP));
    return fDone;
}

}  // namespace

void DosLimitMemory(ULONG cb)
{
    std::lock_guard<std::mutex> lock(Blk().mtx);
    Blk().cbLimit = cb == 0 ? 0 : Blk().cbCommitted + cb;
}

uint64_t AllocationRoom() { return Room(true); }

}  // namespace plat

using namespace plat;

// A size that does not fit the room the system has left is refused, as is
// one the kernel cannot commit: both before the commit could call the
// out-of-memory killer, which no form of commit of anonymous memory avoids.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag)
{
    if (ppb == nullptr || cb == 0 || (flag & ~KNOWN_FLAGS) != 0 || (flag & (PAG_READ | PAG_WRITE)) == 0)
        return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        if (DosFaultDue(DOSREQ_ALLOCATION)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    size_t cbMap = ((size_t)cb + cbPage - 1) / cbPage * cbPage;
    if (cbMap > Room(true)) return ERROR_NOT_ENOUGH_MEMORY;
    int prot = PROT_READ;
    if (flag & PAG_WRITE) prot |= PROT_WRITE;
    if (flag & PAG_EXECUTE) prot |= PROT_EXEC;
    void *pv = MapBlock(cbMap, prot, &cbMap);
    if (pv == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    CountMapped((int64_t)cbMap, 0);
    if (!Commit(static_cast<BYTE *>(pv), cbMap, (flag & PAG_WRITE) != 0)) {
        munmap(pv, cbMap);
        CountMapped(-(int64_t)cbMap, 0);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        Blk().mpcb[(uintptr_t)pv] = cbMap;
    }
    *ppb = pv;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb)
{
    size_t cbMap;
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        auto it = Blk().mpcb.find((uintptr_t)pb);
        if (it == Blk().mpcb.end()) return ERROR_INVALID_ADDRESS;
        cbMap = it->second;
        Blk().mpcb.erase(it);
    }
    munmap(pb, cbMap);
    CountMapped(-(int64_t)cbMap, -(int64_t)cbMap);
    return NO_ERROR;
}

// The room is also measured against the window the blocks are mapped in, in
// place of any one block too: a caller that gives a block back to make room
// for a larger one learns whether the larger one can be had before it frees.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
{
    if (iStart != QSV_MAXPRMEM || iLast != QSV_MAXPRMEM || pBuf == nullptr || cbBuf < sizeof(ULONG))
        return ERROR_INVALID_PARAMETER;
    std::vector<SPAN> aspan;
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        for (const auto &[ulStart, cb] : Blk().mpcb)
            aspan.push_back(SPAN{ulStart, cb});
    }
    uint64_t cbRoom = std::min(Room(true), WindowRoom(aspan));
    *static_cast<PULONG>(pBuf) = (ULONG)std::min<uint64_t>(cbRoom, 0xFFFFFFFFu);
    return NO_ERROR;
}
