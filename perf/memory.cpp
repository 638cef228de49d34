// SPDX-License-Identifier: GPL-3.0-or-later
// Committing a buffer as Configure OK does (DosAllocMem with PAG_COMMIT)
// against memset of the same block, already committed and flushed from every
// cache first: the commit's work at the limit, writing the block once, cold
// as the kernel's zeroing is. Each round commits a fresh block, then times
// that memset into it, then frees it. The counters: the commit's time over
// the memset's, the median of the rounds ("x_memset") and their 95th
// percentile ("x_memset_p95").
//
// And the room check a block is measured against: reading the limits afresh
// (the files under /proc and the cgroups), as the first allocation after a
// while does, against committing 7680 kB ("x_alloc"); the call while its
// reading is fresh; and the Configure dialog's question (QSV_MAXPRMEM, which
// looks at the window below 2 GB too) with a fresh reading, against the same
// commit ("x_alloc_question").
#include <string.h>

#include <chrono>
#include <thread>

#include "perf/reference.h"
#include "platform/dos.h"
#include "platform/dos/room.h"

namespace {

void BM_CommitBuffer(benchmark::State &state)
{
    ULONG cb = (ULONG)state.range(0) * 1024;
    perfref::SAMPLES ratios, commits;
    for (auto _ : state) {
        PVOID pv = NULL;
        auto t0 = perfref::CLOCK::now();
        APIRET rc = DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT);
        double sCommit = perfref::Seconds(perfref::CLOCK::now() - t0);
        if (rc != NO_ERROR) {
            state.SkipWithError("DosAllocMem refused the size");
            break;
        }
        double sMemset = perfref::MemsetCold(pv, cb);
        DosFreeMem(pv);
        ratios.Add(sCommit / sMemset);
        commits.Add(sCommit * 1e3);
        state.SetIterationTime(sCommit);
    }
    state.counters["x_memset"] = ratios.Median();
    state.counters["x_memset_p95"] = ratios.Quantile(0.95);
    state.counters["commit_ms"] = commits.Median();
    state.SetBytesProcessed((int64_t)state.iterations() * cb);
}

// The argument is the size in kB, as typed into the dialog: the most the
// scroll bar maps one to one at zoom 1, and 256 MB.
BENCHMARK(BM_CommitBuffer)
    ->Arg(7680)
    ->Arg(262144)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(perfref::Runs);

void BM_RoomCheck(benchmark::State &state)
{
    constexpr ULONG CB_BLOCK = 7680 * 1024;
    perfref::SAMPLES fresh, kept, allocs, questions;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(plat::ROOM_FRESH_MS + 1));
        ULONG cbRoom = 0;
        auto tq = perfref::CLOCK::now();
        DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom);
        questions.Add(perfref::Seconds(perfref::CLOCK::now() - tq));
        auto t0 = perfref::CLOCK::now();
        benchmark::DoNotOptimize(plat::MemoryRoom());
        benchmark::DoNotOptimize(plat::MappingRoom());
        auto t1 = perfref::CLOCK::now();
        benchmark::DoNotOptimize(plat::AllocationRoom());
        auto t2 = perfref::CLOCK::now();
        benchmark::DoNotOptimize(plat::AllocationRoom());
        auto t3 = perfref::CLOCK::now();
        PVOID pv = NULL;
        if (DosAllocMem(&pv, CB_BLOCK, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
            state.SkipWithError("DosAllocMem refused 7680 kB");
            break;
        }
        auto t4 = perfref::CLOCK::now();
        DosFreeMem(pv);
        fresh.Add(perfref::Seconds(t1 - t0));
        kept.Add(perfref::Seconds(t3 - t2));
        allocs.Add(perfref::Seconds(t4 - t3));
        state.SetIterationTime(perfref::Seconds(t1 - t0));
        (void)t2;
    }
    state.counters["x_alloc"] = fresh.Median() / allocs.Median();
    state.counters["x_alloc_question"] = questions.Median() / allocs.Median();
    state.counters["question_us"] = questions.Median() * 1e6;
    state.counters["fresh_us"] = fresh.Median() * 1e6;
    state.counters["kept_us"] = kept.Median() * 1e6;
    state.counters["alloc_us"] = allocs.Median() * 1e6;
}

BENCHMARK(BM_RoomCheck)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond)->Apply(perfref::Runs);

}  // namespace

PERF_MAIN();
