// SPDX-License-Identifier: GPL-3.0-or-later
// CaptureSamples from the demo device, the wave device and a file device (a
// recording of 64 kB) into buffers of 64 kB and 7680 kB, each against the
// reference that does the same work at the machine's limit, in the same
// buffer, flushed from the caches before each (both cold):
// - the demo and wave devices only write their bytes: memset of as many
//   bytes ("x_memset");
// - the file device copies its recording, which stays in the cache, again
//   and again: memcpy from that recording ("x_memcpy").
// Each round runs the capture and its reference side by side; a run's
// figure is the median ratio of its rounds.
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "capture/capture.h"
#include "common/state.h"
#include "perf/reference.h"
#include "platform/bus/bus.h"

namespace {

enum { FILE_DEVICE, DEMO_DEVICE, WAVE_DEVICE };
constexpr USHORT PORT = 0x300;
constexpr size_t CB_RECORDING = 64 * 1024;

std::vector<BYTE> &Recording()
{
    static std::vector<BYTE> *pab = [] {
        auto *pabNew = new std::vector<BYTE>(CB_RECORDING);
        uint32_t ul = 1;
        for (BYTE &b : *pabNew) {
            ul = ul * 1664525 + 1013904223;
            b = (BYTE)(ul >> 24);
        }
        return pabNew;
    }();
    return *pab;
}

std::unique_ptr<plat::IoDevice> MakeDevice(int iDevice)
{
    if (iDevice == DEMO_DEVICE) return plat::IoMakeDemoDevice();
    if (iDevice == WAVE_DEVICE) return plat::IoMakeWaveDevice();
    return plat::IoMakeFileDevice(Recording());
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

// The file device's work at the limit: its recording copied over and over.
double RecordingCopiesCold(PBYTE pb, size_t cb)
{
    const std::vector<BYTE> &ab = Recording();
    perfref::Flush(pb, cb);
    auto t0 = perfref::CLOCK::now();
    for (size_t i = 0; i < cb; i += ab.size())
        memcpy(pb + i, ab.data(), std::min(ab.size(), cb - i));
    benchmark::ClobberMemory();
    return perfref::Seconds(perfref::CLOCK::now() - t0);
}

void BM_CaptureSamples(benchmark::State &state)
{
    const int iDevice = (int)state.range(0);
    const LONG cb = (LONG)state.range(1) * 1024;
    SetUpCapture(iDevice, cb);
    perfref::SAMPLES ratios, captures, references;
    for (auto _ : state) {
        perfref::Flush(appstate.pbBuffer, (size_t)cb);
        auto t0 = perfref::CLOCK::now();
        CaptureSamples();
        benchmark::DoNotOptimize(appstate.pbBuffer[cb - 1]);
        double sCapture = perfref::Seconds(perfref::CLOCK::now() - t0);
        double sReference = iDevice == FILE_DEVICE ? RecordingCopiesCold(appstate.pbBuffer, (size_t)cb)
                                                   : perfref::MemsetCold(appstate.pbBuffer, (size_t)cb);
        ratios.Add(sCapture / sReference);
        captures.Add(sCapture * 1e6);
        references.Add(sReference * 1e6);
        state.SetIterationTime(sCapture);
    }
    state.counters[iDevice == FILE_DEVICE ? "x_memcpy" : "x_memset"] = ratios.Median();
    state.counters["capture_us"] = captures.Median();
    state.counters["reference_us"] = references.Median();
    state.SetBytesProcessed((int64_t)state.iterations() * cb);
}

// The time reported is the capture's alone; the reference runs beside it.
BENCHMARK(BM_CaptureSamples)
    ->ArgNames({"device", "kB"})
    ->ArgsProduct({{FILE_DEVICE, DEMO_DEVICE, WAVE_DEVICE}, {64, 7680}})
    ->Apply(perfref::Runs)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

PERF_MAIN();
