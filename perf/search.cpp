// SPDX-License-Identifier: GPL-3.0-or-later
// The three scans of the search against memchr, over a buffer whose hit is
// its last sample: at the most scroll units the scroll bar maps one to one
// at zoom 1 (7680 kB) and at the largest size the Configure dialog can give a
// buffer whose length is still a positive LONG (2097151 kB); and with a hit
// 100 samples after the cursor (an early hit), timed 1000 scans at a time
// (the counter scan_ns gives one).
// The range and pattern scans run with AVX2 vectors (width 32) where the
// processor has them, and with SSE2 (width 16) as a processor without AVX2
// runs them. Each run reports its time over memchr's on the same bytes
// (from the cursor to the hit) as the counter "x_memchr".
#include <stdlib.h>
#include <string.h>

#include <chrono>

#include "common/state.h"
#include "perf/reference.h"
#include "view/view.h"

namespace {

constexpr LONG CB_7680 = 7680L * 1024;
constexpr LONG CB_LARGEST = 2097151L * 1024;
constexpr BYTE B_HIT = 0xC0;
constexpr LONG C_EARLY = 100;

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
    pb[cb - 1] = B_HIT;
    pb[C_EARLY] = B_HIT;
    return pb;
}

PBYTE BufferOf(LONG cb)
{
    static PBYTE pb7680 = NULL;
    static PBYTE pbLargest = NULL;
    PBYTE *ppb = cb == CB_7680 ? &pb7680 : &pbLargest;

    if (*ppb == NULL) *ppb = MakeBuffer(cb);
    return *ppb;
}

void SetUpSearch(LONG cb, LONG lCursor)
{
    ResetAppState();
    appstate.pbBuffer = BufferOf(cb);
    appstate.cbBuffer = cb;
    appstate.lCursor = (ULONG)lCursor;
    appstate.bSearchA = B_HIT;
    appstate.bSearchB = 0xFF;
    appstate.flCare = 0x80;
    appstate.flPattern = 0x80;
}

typedef void (*PFNSCAN)(void);

// Arguments: the buffer's size, the vector width, and whether the hit is
// the early one (the cursor at 0) or the last sample (the cursor just after
// the early hit).
void RunScan(benchmark::State &state, PFNSCAN pfnScan)
{
    const LONG cb = (LONG)state.range(0);
    const LONG lWidest = lSearchVectorWidth;
    const bool fEarly = state.range(2) != 0;
    const ULONG lHit = fEarly ? (ULONG)C_EARLY : (ULONG)cb - 1;
    const int cRepeat = fEarly ? 1000 : 1;
    std::chrono::steady_clock::duration dScan{}, dMemchr{};

    if (state.range(1) > lWidest) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    lSearchVectorWidth = (LONG)state.range(1);
    SetUpSearch(cb, fEarly ? 0 : C_EARLY);
    const BYTE *pbFrom = appstate.pbBuffer + appstate.lCursor + 1;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < cRepeat; i++) {
            appstate.lFound = 0;
            pfnScan();
            benchmark::DoNotOptimize(appstate.lFound);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < cRepeat; i++) {
            const void *pv = memchr(pbFrom, B_HIT, (size_t)(appstate.pbBuffer + cb - pbFrom));
            benchmark::DoNotOptimize(pv);
        }
        dScan += t1 - t0;
        dMemchr += std::chrono::steady_clock::now() - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    lSearchVectorWidth = lWidest;
    if (appstate.lFound != lHit) state.SkipWithError("the scan missed the hit");
    state.counters["x_memchr"] = (double)dScan.count() / (double)dMemchr.count();
    state.counters["scan_ns"] =
        std::chrono::duration<double, std::nano>(dScan).count() / (double)state.iterations() / cRepeat;
    state.SetBytesProcessed((int64_t)state.iterations() * cRepeat * (int64_t)(lHit - appstate.lCursor));
}

void BM_SearchEqual(benchmark::State &state) { RunScan(state, SearchEqual); }

void BM_SearchRange(benchmark::State &state) { RunScan(state, SearchRange); }

void BM_SearchPattern(benchmark::State &state) { RunScan(state, SearchPattern); }

// The time reported is the scan's alone; memchr's runs beside it uncounted.
// The equal search is memchr itself, so it has no vector width of its own.
BENCHMARK(BM_SearchEqual)
    ->ArgNames({"cb", "width", "early"})
    ->Args({CB_7680, 32, 0})
    ->Args({CB_LARGEST, 32, 0})
    ->Args({CB_7680, 32, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(perfref::Runs);
BENCHMARK(BM_SearchRange)
    ->ArgNames({"cb", "width", "early"})
    ->ArgsProduct({{CB_7680, CB_LARGEST}, {32, 16}, {0}})
    ->ArgsProduct({{CB_7680}, {32, 16}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(perfref::Runs);
BENCHMARK(BM_SearchPattern)
    ->ArgNames({"cb", "width", "early"})
    ->ArgsProduct({{CB_7680, CB_LARGEST}, {32, 16}, {0}})
    ->ArgsProduct({{CB_7680}, {32, 16}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(perfref::Runs);

}  // namespace

PERF_MAIN();
