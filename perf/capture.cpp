// SPDX-License-Identifier: GPL-3.0-or-later
// CaptureSamples from a file device (a recording of 64 kB), the demo device
// and the wave device into buffers of 64 kB and 7680 kB, against memcpy of as
// many bytes from a cold source of as many bytes: before each capture its
// buffer, and before each memcpy its source and target, are flushed from the
// caches. Each run reports its time over memcpy's as the counter "x_memcpy".
#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "capture/capture.h"
#include "common/state.h"
#include "platform/bus/bus.h"

namespace {

enum { FILE_DEVICE, DEMO_DEVICE, WAVE_DEVICE };
const USHORT PORT = 0x300;

void Flush(const BYTE *pb, size_t cb)
{
    for (size_t i = 0; i < cb; i += 64)
        _mm_clflush(pb + i);
    _mm_mfence();
}

std::unique_ptr<plat::IoDevice> MakeDevice(int iDevice)
{
    if (iDevice == DEMO_DEVICE) return plat::IoMakeDemoDevice();
    if (iDevice == WAVE_DEVICE) return plat::IoMakeWaveDevice();
    std::vector<BYTE> ab(64 * 1024);
    uint32_t ul = 1;
    for (BYTE &b : ab) {
        ul = ul * 1664525 + 1013904223;
        b = (BYTE)(ul >> 24);
    }
    return plat::IoMakeFileDevice(ab);
}

// The device alone on PORT at the default read time; the buffer as the
// Configure dialog allocates it.
void SetUpCapture(int iDevice, LONG cb)
{
    static bool fStarted = false;
    if (!fStarted) {
        GetDataSelector(&appstate.selData);
        DosCreateMutexSem(nullptr, &appstate.hmtxBuffer, 0, FALSE);
        appstate.usIoPort = PORT;
        fStarted = true;
    }
    plat::IoBench bench;
    bench.devices.emplace_back(PORT, MakeDevice(iDevice));
    plat::IoBusUseBench(std::move(bench));
    if (appstate.pbBuffer) DosFreeMem(appstate.pbBuffer);
    PVOID pv = nullptr;
    DosAllocMem(&pv, (ULONG)cb, PAG_READ | PAG_WRITE | PAG_COMMIT);
    appstate.pbBuffer = (PBYTE)pv;
    appstate.cbBuffer = cb;
}

void BM_CaptureSamples(benchmark::State &state)
{
    const int iDevice = (int)state.range(0);
    const LONG cb = (LONG)state.range(1) * 1024;
    SetUpCapture(iDevice, cb);
    PBYTE pbSource = (PBYTE)malloc((size_t)cb);
    PBYTE pbTarget = (PBYTE)malloc((size_t)cb);
    memset(pbSource, 0x5A, (size_t)cb);
    memset(pbTarget, 0, (size_t)cb);
    std::chrono::steady_clock::duration dCapture{}, dMemcpy{};
    for (auto _ : state) {
        Flush(appstate.pbBuffer, (size_t)cb);
        auto t0 = std::chrono::steady_clock::now();
        CaptureSamples();
        benchmark::DoNotOptimize(appstate.pbBuffer[cb - 1]);
        auto t1 = std::chrono::steady_clock::now();
        Flush(pbSource, (size_t)cb);
        Flush(pbTarget, (size_t)cb);
        auto t2 = std::chrono::steady_clock::now();
        memcpy(pbTarget, pbSource, (size_t)cb);
        benchmark::DoNotOptimize(pbTarget[cb - 1]);
        dCapture += t1 - t0;
        dMemcpy += std::chrono::steady_clock::now() - t2;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["x_memcpy"] = (double)dCapture.count() / (double)dMemcpy.count();
    state.counters["memcpy_us"] =
        std::chrono::duration<double, std::micro>(dMemcpy).count() / (double)state.iterations();
    state.SetBytesProcessed((int64_t)state.iterations() * cb);
    free(pbSource);
    free(pbTarget);
}

// The time reported is the capture's alone; memcpy's runs beside it uncounted.
BENCHMARK(BM_CaptureSamples)
    ->ArgNames({"device", "kB"})
    ->ArgsProduct({{FILE_DEVICE, DEMO_DEVICE, WAVE_DEVICE}, {64, 7680}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
