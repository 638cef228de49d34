// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: the load they run under (a busy loop on every
// other core, as on a shared machine), the references at the machine's limit
// (memset and memcpy into a destination that is really cold, flushed from
// every cache, or warm, just written), and the min / median / max over runs
// of the ratios of rounds that ran side by side with their reference.
//
// PERF_LOAD=0 in the environment runs without the load; the context line
// "load" of the output says which it was.
#pragma once

#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace perfref {

using CLOCK = std::chrono::steady_clock;

inline double Seconds(CLOCK::duration d) { return std::chrono::duration<double>(d).count(); }

// A child process per other core the process may use, each pinned to its
// core and spinning on arithmetic alone (no memory traffic of its own).
class LOAD {
public:
    LOAD()
    {
        const char *psz = getenv("PERF_LOAD");
        if (psz != nullptr && strcmp(psz, "0") == 0) return;
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0) return;
        const int cpuOwn = sched_getcpu();
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
            if (!CPU_ISSET(cpu, &set) || cpu == cpuOwn) continue;
            pid_t pid = fork();
            if (pid == 0) Spin(cpu);
            if (pid > 0) m_apid.push_back(pid);
        }
    }
    ~LOAD()
    {
        for (pid_t pid : m_apid)
            kill(pid, SIGKILL);
        for (pid_t pid : m_apid)
            waitpid(pid, nullptr, 0);
    }
    std::string Describe() const
    {
        return m_apid.empty() ? std::string("none")
                              : "a busy loop on each of the " + std::to_string(m_apid.size()) + " other cores";
    }

private:
    [[noreturn]] static void Spin(int cpu)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        volatile uint64_t ull = 1;
        for (;;)
            ull = ull * 6364136223846793005ull + 1442695040888963407ull;
    }
    std::vector<pid_t> m_apid;
};

// Every line of [pb, pb + cb) out of every cache.
inline void Flush(const void *pv, size_t cb)
{
    const char *pb = static_cast<const char *>(pv);
    for (size_t i = 0; i < cb; i += 64)
        _mm_clflush(pb + i);
    _mm_mfence();
}

// memset of cb bytes at pb, into a destination flushed first (cold) or one
// written just before (warm); the time of the memset alone.
inline double MemsetCold(void *pv, size_t cb)
{
    Flush(pv, cb);
    auto t0 = CLOCK::now();
    memset(pv, 0x5A, cb);
    benchmark::ClobberMemory();
    return Seconds(CLOCK::now() - t0);
}

inline double MemsetWarm(void *pv, size_t cb)
{
    memset(pv, 0xA5, cb);
    benchmark::ClobberMemory();
    auto t0 = CLOCK::now();
    memset(pv, 0x5A, cb);
    benchmark::ClobberMemory();
    return Seconds(CLOCK::now() - t0);
}

// memcpy with source and destination flushed first.
inline double MemcpyCold(void *pvTo, const void *pvFrom, size_t cb)
{
    Flush(pvTo, cb);
    Flush(pvFrom, cb);
    auto t0 = CLOCK::now();
    memcpy(pvTo, pvFrom, cb);
    benchmark::ClobberMemory();
    return Seconds(CLOCK::now() - t0);
}

inline double QuantileOf(const std::vector<double> &ad, double q)
{
    std::vector<double> adSorted = ad;
    std::sort(adSorted.begin(), adSorted.end());
    return adSorted[(size_t)(q * (double)(adSorted.size() - 1) + 0.5)];
}
inline double MinOf(const std::vector<double> &ad) { return QuantileOf(ad, 0); }
inline double MaxOf(const std::vector<double> &ad) { return QuantileOf(ad, 1); }

// A set of samples (times or ratios) and its quantiles.
class SAMPLES {
public:
    void Add(double d) { m_ad.push_back(d); }
    size_t Count() const { return m_ad.size(); }
    double Quantile(double q) const { return m_ad.empty() ? 0 : QuantileOf(m_ad, q); }
    double Median() const { return Quantile(0.5); }

private:
    std::vector<double> m_ad;
};

// For ->Apply(perfref::Runs): the benchmark runs PERF_RUNS times (5 unless
// the environment says), shown as the median, min and max of the runs'
// figures (each run's own figure is the median of its rounds).
inline void Runs(benchmark::internal::Benchmark *pb)
{
    const char *psz = getenv("PERF_RUNS");
    pb->Repetitions(psz != nullptr && atoi(psz) > 0 ? atoi(psz) : 5)
        ->ComputeStatistics("min", MinOf)
        ->ComputeStatistics("max", MaxOf)
        ->DisplayAggregatesOnly(true);
}

}  // namespace perfref

// main for a benchmark program: the load runs while the benchmarks do.
#define PERF_MAIN()                                                       \
    int main(int argc, char **argv)                                       \
    {                                                                     \
        perfref::LOAD load;                                               \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::AddCustomContext("load", load.Describe());             \
        benchmark::RunSpecifiedBenchmarks();                              \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }
