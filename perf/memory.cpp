// SPDX-License-Identifier: GPL-3.0-or-later
// Committing a buffer as Configure OK does (DosAllocMem with PAG_COMMIT)
// against memset of the same block: each round commits a fresh block, then
// writes it once with memset, already faulted in and cold, as the commit
// left it but with the caches filled by other bytes first (the kernel's
// zeroing would otherwise leave a small block cache-resident). Each run
// reports the commit's time over memset's as "x_memset".
#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>

#include "platform/dos.h"

namespace {

// More than the last-level cache of any machine this runs on.
constexpr size_t CB_EVICT = 256u << 20;

void EvictCaches()
{
    static PBYTE pbEvict = NULL;

    if (pbEvict == NULL) pbEvict = new BYTE[CB_EVICT];
    memset(pbEvict, 0xA5, CB_EVICT);
    benchmark::DoNotOptimize(pbEvict);
}

void BM_CommitBuffer(benchmark::State &state)
{
    ULONG cb = (ULONG)state.range(0) * 1024;
    std::chrono::steady_clock::duration dCommit{}, dMemset{};

    for (auto _ : state) {
        PVOID pv = NULL;
        auto t0 = std::chrono::steady_clock::now();
        APIRET rc = DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT);
        auto t1 = std::chrono::steady_clock::now();
        if (rc != NO_ERROR) {
            state.SkipWithError("DosAllocMem refused the size");
            break;
        }
        EvictCaches();
        auto t2 = std::chrono::steady_clock::now();
        memset(pv, 0x5A, cb);
        benchmark::ClobberMemory();
        auto t3 = std::chrono::steady_clock::now();
        DosFreeMem(pv);
        dCommit += t1 - t0;
        dMemset += t3 - t2;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["x_memset"] = (double)dCommit.count() / (double)dMemset.count();
    state.counters["memset_ms"] =
        std::chrono::duration<double, std::milli>(dMemset).count() / (double)state.iterations();
    state.SetBytesProcessed((int64_t)state.iterations() * cb);
}

// The argument is the size in kB, as typed into the dialog: the most the
// scroll bar maps one to one at zoom 1, and 256 MB.
BENCHMARK(BM_CommitBuffer)->Arg(7680)->Arg(262144)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
