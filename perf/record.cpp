// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a burst as a sigrok session file against one write() of the
// same bytes to a new file in the same folder (x_write: the recording's
// time over the write's, both run interleaved); and a burst from libsigrok's
// demo driver at several rates against the time its samples span
// (x_span: the burst's time over count / rate).
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/bus/bus.h"
#include "platform/io.h"
#include "platform/record/session.h"

namespace {

IOPL_CODE void Burst(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

double Seconds(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
{
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_RecordBurst(benchmark::State &state)
{
    const size_t cb = (size_t)state.range(0) * 1024;
    std::vector<BYTE> ab(cb);
    std::mt19937 rng(1);
    for (BYTE &b : ab)
        b = (BYTE)rng();
    char achDir[] = "bench-record-XXXXXX";
    if (!mkdtemp(achDir)) abort();
    const std::string strDir = achDir, strRecord = strDir + "/burst-1.sr", strPlain = strDir + "/plain.bin";
    plat::IoSignalInfo info;
    info.ullRateHz = 1000000;
    double dRecord = 0, dWrite = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::string strWhy;
        if (!plat::IoWriteSessionFile(strRecord, ab.data(), cb, info, &strWhy)) state.SkipWithError(strWhy.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        const int fd = open(strPlain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, ab.data(), cb) != (ssize_t)cb || close(fd) != 0)
            state.SkipWithError("the plain write failed");
        const auto t2 = std::chrono::steady_clock::now();
        // A new file each time: truncating the old one would be timed too.
        state.PauseTiming();
        unlink(strRecord.c_str());
        unlink(strPlain.c_str());
        state.ResumeTiming();
        dRecord += Seconds(t0, t1);
        dWrite += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    rmdir(strDir.c_str());
    state.SetBytesProcessed((int64_t)(state.iterations() * cb));
    state.counters["x_write"] = dRecord / dWrite;
    state.counters["write_us"] = 1e6 * dWrite / (double)state.iterations();
}

BENCHMARK(BM_RecordBurst)->ArgName("kB")->Arg(7680)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SigrokDemoBurst(benchmark::State &state)
{
    const uint64_t ullRate = (uint64_t)state.range(0) * 1000000;
    const size_t cSamples = 1 << 20;
    std::string strError;
    if (!plat::IoBusUseBenchText("0x300 sigrok demo pattern=incremental samplerate=" + std::to_string(ullRate) + "\n",
                                 "bench", ".", &strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    void *pv = mmap(nullptr, cSamples, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (pv == MAP_FAILED) abort();
    const USHORT usSel = IoQueryDataSelector();
    double dBurst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Burst(0x300, usSel, (ULONG)(uintptr_t)pv, (ULONG)cSamples);
        const auto t1 = std::chrono::steady_clock::now();
        dBurst += Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
    }
    munmap(pv, cSamples);
    plat::IoBusUseBench(plat::IoBench{});
    const double dSpan = (double)cSamples / (double)ullRate;
    state.counters["x_span"] = dBurst / (double)state.iterations() / dSpan;
    state.counters["span_us"] = 1e6 * dSpan;
}

BENCHMARK(BM_SigrokDemoBurst)
    ->ArgName("MHz")
    ->Arg(1000)
    ->Arg(100)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
