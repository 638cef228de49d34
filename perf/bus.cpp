// SPDX-License-Identifier: GPL-3.0-or-later
// The port bus's burst against the same work at the limit, into memory below
// 4 GB as the program's buffer is: a burst from a file device (a recording as
// long as the burst) against memcpy of it ("x_memcpy"), one from the demo
// device, which only writes, against memset of as many bytes ("x_memset").
// The reference runs interleaved with the bursts, into the same block, so
// both see the same caches.
#include <string.h>
#include <sys/mman.h>

#include <chrono>
#include <vector>

#include "perf/reference.h"
#include "platform/bus/bus.h"
#include "platform/io.h"

namespace {

IOPL_CODE void Burst(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

BYTE *LowBlock(size_t cb)
{
    void *pv = mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (pv == MAP_FAILED) abort();
    memset(pv, 0, cb);
    return static_cast<BYTE *>(pv);
}

enum { DEVICE_FILE, DEVICE_DEMO };

void BM_BusBurst(benchmark::State &state)
{
    const int iDevice = (int)state.range(0);
    const size_t cb = (size_t)state.range(1) * 1024;
    std::vector<BYTE> abSource(cb);
    for (size_t i = 0; i < cb; ++i)
        abSource[i] = (BYTE)(i * 13 + i / 4093);
    plat::IoBusUseBench(plat::IoBench{});
    plat::IoBusAttach(0x300, iDevice == DEVICE_FILE ? plat::IoMakeFileDevice(abSource) : plat::IoMakeDemoDevice());
    BYTE *pb = LowBlock(cb);
    const USHORT usSel = IoQueryDataSelector();
    const ULONG ulOffset = (ULONG)(uintptr_t)pb;
    double dBus = 0, dMemcpy = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Burst(0x300, usSel, ulOffset, (ULONG)cb);
        const auto t1 = std::chrono::steady_clock::now();
        if (iDevice == DEVICE_FILE)
            memcpy(pb, abSource.data(), cb);
        else
            memset(pb, 0x5A, cb);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        dBus += std::chrono::duration<double>(t1 - t0).count();
        dMemcpy += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * cb));
    state.counters[iDevice == DEVICE_FILE ? "x_memcpy" : "x_memset"] = dBus / dMemcpy;
    state.counters["reference_us"] = 1e6 * dMemcpy / (double)state.iterations();
    munmap(pb, cb);
}

BENCHMARK(BM_BusBurst)
    ->ArgNames({"device", "kB"})
    ->ArgsProduct({{DEVICE_FILE, DEVICE_DEMO}, {64, 7680}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(perfref::Runs);

}  // namespace

PERF_MAIN();
