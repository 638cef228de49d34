// DosAllocMem and DosFreeMem: every block is its own anonymous mapping.
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/dos.h"
#include "platform/dos/internal.h"
#include "platform/testapi.h"

namespace plat {
namespace {

struct Blocks {
    std::mutex mtx;  // its own lock: populating a large block takes a while
    std::map<uintptr_t, size_t> mpcb;  // base address -> mapped length
    ULONG cFailLeft = 0;
};

Blocks &Blk() {
    static Blocks *pblk = new Blocks;
    return *pblk;
}

constexpr ULONG kKnownFlags = PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_COMMIT;

// What the system can still commit without pushing anything out, in bytes:
// committing more would call the out-of-memory killer instead of failing.
// SIZE_MAX when the system does not tell.
size_t AvailableBytes() {
    FILE *pf = fopen("/proc/meminfo", "r");
    if (pf == nullptr)
        return SIZE_MAX;
    size_t cb = SIZE_MAX;
    char achLine[128];
    unsigned long long ckb;
    while (fgets(achLine, sizeof achLine, pf) != nullptr) {
        if (sscanf(achLine, "MemAvailable: %llu kB", &ckb) == 1) {
            cb = (size_t)ckb * 1024;
            break;
        }
    }
    fclose(pf);
    return cb;
}

}  // namespace

void TestFailAllocation(ULONG n) {
    std::lock_guard<std::mutex> lock(Blk().mtx);
    Blk().cFailLeft = n;
}

}  // namespace plat

using namespace plat;

// Committed at once (MAP_POPULATE), so that no page fault interrupts a later
// capture burst; below 2 GB (MAP_32BIT), so that the flat address survives
// being taken as a 32-bit number.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
    if (ppb == nullptr || cb == 0 || (flag & ~kKnownFlags) != 0 ||
        (flag & (PAG_READ | PAG_WRITE)) == 0)
        return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        if (FaultDue(Blk().cFailLeft))
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    size_t cbMap = ((size_t)cb + cbPage - 1) / cbPage * cbPage;
    if (cbMap > AvailableBytes())
        return ERROR_NOT_ENOUGH_MEMORY;
    int prot = PROT_READ;
    if (flag & PAG_WRITE)
        prot |= PROT_WRITE;
    if (flag & PAG_EXECUTE)
        prot |= PROT_EXEC;
    void *pv = mmap(nullptr, cbMap, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_POPULATE,
                    -1, 0);
    if (pv == MAP_FAILED)
        return ERROR_NOT_ENOUGH_MEMORY;
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        Blk().mpcb[(uintptr_t)pv] = cbMap;
    }
    *ppb = pv;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
    size_t cbMap;
    {
        std::lock_guard<std::mutex> lock(Blk().mtx);
        auto it = Blk().mpcb.find((uintptr_t)pb);
        if (it == Blk().mpcb.end())
            return ERROR_INVALID_ADDRESS;
        cbMap = it->second;
        Blk().mpcb.erase(it);
    }
    munmap(pb, cbMap);
    return NO_ERROR;
}
