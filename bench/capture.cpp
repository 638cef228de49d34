// CaptureSamples from a file device into buffers of 64 kB and 7680 kB,
// against memcpy of as many bytes. Each run reports its time over memcpy's
// as the counter "x_memcpy".
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "capture/capture.h"
#include "common/state.h"
#include "platform/io/bus.h"

namespace {

const USHORT PORT = 0x300;

// A recording of 64 kB of noise on PORT; the buffer as the Configure dialog
// allocates it.
void SetUpCapture(LONG cb)
{
    static bool fBench = false;
    if (!fBench) {
        std::vector<BYTE> ab(64 * 1024);
        uint32_t ul = 1;
        for (BYTE &b : ab) {
            ul = ul * 1664525 + 1013904223;
            b = (BYTE)(ul >> 24);
        }
        plat::IoBench bench;
        bench.devices.emplace_back(PORT, plat::IoMakeFileDevice(ab));
        plat::IoBusUseBench(std::move(bench));
        GetDataSelector(&appstate.selData);
        DosCreateMutexSem(nullptr, &appstate.hmtxBuffer, 0, FALSE);
        appstate.usIoPort = PORT;
        fBench = true;
    }
    if (appstate.pbBuffer)
        DosFreeMem(appstate.pbBuffer);
    PVOID pv = nullptr;
    DosAllocMem(&pv, (ULONG)cb, PAG_READ | PAG_WRITE | PAG_COMMIT);
    appstate.pbBuffer = (PBYTE)pv;
    appstate.cbBuffer = cb;
}

void BM_CaptureSamples(benchmark::State &state)
{
    const LONG cb = (LONG)state.range(0);
    SetUpCapture(cb);
    PBYTE pbSource = (PBYTE)malloc((size_t)cb);
    PBYTE pbTarget = (PBYTE)malloc((size_t)cb);
    memset(pbSource, 0x5A, (size_t)cb);
    memset(pbTarget, 0, (size_t)cb);
    std::chrono::steady_clock::duration dCapture{}, dMemcpy{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CaptureSamples();
        benchmark::DoNotOptimize(appstate.pbBuffer[cb - 1]);
        auto t1 = std::chrono::steady_clock::now();
        memcpy(pbTarget, pbSource, (size_t)cb);
        benchmark::DoNotOptimize(pbTarget[cb - 1]);
        dCapture += t1 - t0;
        dMemcpy += std::chrono::steady_clock::now() - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["x_memcpy"] = (double)dCapture.count() / (double)dMemcpy.count();
    state.SetBytesProcessed((int64_t)state.iterations() * cb);
    free(pbSource);
    free(pbTarget);
}

// The time reported is the capture's alone; memcpy's runs beside it uncounted.
BENCHMARK(BM_CaptureSamples)->Arg(64 * 1024)->Arg(7680 * 1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
