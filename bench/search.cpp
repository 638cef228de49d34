// The three scans of the search against memchr, over a buffer whose only hit
// is its last sample: at the most scroll units the scroll bar maps one to one
// at zoom 1 (7680 kB) and at the largest size the Configure dialog can give a
// buffer whose length is still a positive LONG (2097151 kB). Each run reports
// its time over memchr's on the same bytes as the counter "x_memchr".
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <chrono>

#include "common/state.h"
#include "view/view.h"

namespace {

const LONG kCb7680 = 7680L * 1024;
const LONG kCbLargest = 2097151L * 1024;
const BYTE kHit = 0xC0;

// Bytes 0 to 0x3F, which none of the three tests below accepts, then the hit.
PBYTE MakeBuffer(LONG cb)
{
    PBYTE pb = (PBYTE)malloc((size_t)cb);
    uint64_t ull = 0x9E3779B97F4A7C15ull;

    for (LONG i = 0; i + 8 <= cb; i += 8) {
        ull ^= ull << 13;
        ull ^= ull >> 7;
        ull ^= ull << 17;
        uint64_t ullBytes = ull & 0x3F3F3F3F3F3F3F3Full;
        memcpy(pb + i, &ullBytes, 8);
    }
    pb[cb - 1] = kHit;
    return pb;
}

PBYTE BufferOf(LONG cb)
{
    static PBYTE pb7680 = NULL;
    static PBYTE pbLargest = NULL;
    PBYTE *ppb = cb == kCb7680 ? &pb7680 : &pbLargest;

    if (*ppb == NULL)
        *ppb = MakeBuffer(cb);
    return *ppb;
}

void SetUpSearch(LONG cb)
{
    appstate.pbBuffer = BufferOf(cb);
    appstate.cbBuffer = cb;
    appstate.lZoom = 1;
    appstate.lViewStart = 0;
    appstate.lCursor = 0;
    appstate.bSearchA = kHit;
    appstate.bSearchB = 0xFF;
    appstate.flCare = 0x80;
    appstate.flPattern = 0x80;
}

typedef void (*PFNSCAN)(void);

void RunScan(benchmark::State &state, PFNSCAN pfnScan)
{
    LONG cb = (LONG)state.range(0);
    std::chrono::steady_clock::duration dScan{}, dMemchr{};

    SetUpSearch(cb);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        appstate.lFound = 0;
        pfnScan();
        benchmark::DoNotOptimize(appstate.lFound);
        auto t1 = std::chrono::steady_clock::now();
        const void *pv = memchr(appstate.pbBuffer + 1, kHit, (size_t)cb - 1);
        benchmark::DoNotOptimize(pv);
        dScan += t1 - t0;
        dMemchr += std::chrono::steady_clock::now() - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (appstate.lFound != (ULONG)cb - 1)
        state.SkipWithError("the scan missed the hit");
    state.counters["x_memchr"] = (double)dScan.count() / (double)dMemchr.count();
    state.SetBytesProcessed((int64_t)state.iterations() * cb);
}

void BM_SearchEqual(benchmark::State &state)
{
    RunScan(state, SearchEqual);
}

void BM_SearchRange(benchmark::State &state)
{
    RunScan(state, SearchRange);
}

void BM_SearchPattern(benchmark::State &state)
{
    RunScan(state, SearchPattern);
}

// The time reported is the scan's alone; memchr's runs beside it uncounted.
BENCHMARK(BM_SearchEqual)->Arg(kCb7680)->Arg(kCbLargest)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRange)->Arg(kCb7680)->Arg(kCbLargest)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPattern)->Arg(kCb7680)->Arg(kCbLargest)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
