// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder, each figure the median of rounds that ran beside their
// reference, under the load perf/reference.h puts on the other cores
// (PERF_LOAD=0: none), as the median, min and max of five runs.
//   BM_HandOff      what the window waits for a recorded burst (the hand-off
//                   to the recorder) over memcpy of as many bytes from a cold
//                   source into a cold target (x_memcpy); queued 1 is a second
//                   burst handed over while the first is still being written.
//   BM_Write        the recorder writing a burst of the demo bench (deflated
//                   at the level given, 0 stored) over one write() of the same
//                   bytes to a new file in the same folder (x_write), and the
//                   file's size over the burst's (x_size). The folder is in
//                   memory where /dev/shm is.
//   BM_BackToBack   sixteen 7680 kB bursts taken back to back from the demo
//                   bench as fast as the bus gives them, recorded at the level
//                   given: the time until all are on disk over the time the
//                   same bursts take unrecorded (x_pace; 1 keeps up), and the
//                   window's time over the unrecorded bursts' (x_taken).
//   BM_Size         a 7680 kB burst's recording (the default level) over what
//                   sigrok-cli -i burst.sr -o resaved.sr writes (x_sigrok).
// And a burst from libsigrok's demo driver at several rates against the time
// its samples span (x_span: the burst's time over count / rate).
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "perf/reference.h"
#include "platform/bus/bus.h"
#include "platform/io.h"
#include "platform/record/record.h"
#include "platform/record/session.h"

namespace {

using Clock = perfref::CLOCK;

// Interrupts stay off for the whole transfer. The target is usSel:ulOffset with a 32-bit offset,
// so a caller must pass memory that lies below 4 GB.
IOPL_CODE void Burst(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

double Seconds(Clock::time_point t0, Clock::time_point t1) { return std::chrono::duration<double>(t1 - t0).count(); }

// Memory below 2 GB, written once, as the program's buffer is.
BYTE *LowBlock(size_t cb)
{
    void *pv = mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (pv == MAP_FAILED) abort();
    memset(pv, 0, cb);
    return static_cast<BYTE *>(pv);
}

// A folder of its own for the recordings, removed with what is in it; in
// memory (/dev/shm) where there is such a file system, so that the writes
// measured are the program's work and not the disk's write-back, which
// throttles whichever write comes second.
class Folder {
public:
    Folder()
    {
        char ach[] = "/dev/shm/perf-record-XXXXXX", achTmp[] = "/tmp/perf-record-XXXXXX";
        const char *psz = mkdtemp(ach);
        if (!psz) psz = mkdtemp(achTmp);
        if (!psz) abort();
        m_str = psz;
    }
    ~Folder()
    {
        plat::IoRecordFlush();
        if (system(("rm -rf " + m_str).c_str()) != 0) abort();
    }
    // Without a shell: a fork would make every page of the process
    // copy-on-write, and the next writes would fault.
    void Empty() const
    {
        DIR *pdir = opendir(m_str.c_str());
        while (const dirent *pent = pdir ? readdir(pdir) : nullptr)
            if (pent->d_name[0] != '.') unlinkat(dirfd(pdir), pent->d_name, 0);
        if (pdir) closedir(pdir);
    }
    const std::string &Path() const { return m_str; }

private:
    std::string m_str;
};

std::vector<BYTE> DemoBytes(size_t cb)
{
    std::vector<BYTE> ab(cb);
    plat::IoMakeDemoDevice()->ReadBurst(plat::IoClock{0, 1000}, ab.data(), cb);
    return ab;
}

plat::IoSignalInfo Logic()
{
    plat::IoSignalInfo info;
    info.ullRateHz = 1000000;
    return info;
}

void RecordTo(const Folder &folder, const char *pszLevel)
{
    std::string strWhy;
    if (!plat::IoRecordTo(folder.Path().c_str(), nullptr, pszLevel, &strWhy)) abort();
}

void StopRecording()
{
    std::string strWhy;
    plat::IoRecordTo(nullptr, nullptr, nullptr, &strWhy);
}

void BM_HandOff(benchmark::State &state)
{
    const size_t cb = (size_t)state.range(0) * 1024;
    const bool fQueued = state.range(1) != 0;
    Folder folder;
    RecordTo(folder, nullptr);
    const std::vector<BYTE> abDemo = DemoBytes(cb);
    BYTE *pbSource = LowBlock(cb);
    BYTE *pbTarget = LowBlock(cb);
    memcpy(pbSource, abDemo.data(), cb);
    const plat::IoSignalInfo info = Logic();
    // The first hand-offs map the memory that the next ones reuse.
    plat::IoRecordBurst(pbSource, cb, info);
    plat::IoRecordBurst(pbSource, cb, info);
    plat::IoRecordFlush();
    perfref::SAMPLES ratios;
    for (auto _ : state) {
        const double sMemcpy = perfref::MemcpyCold(pbTarget, pbSource, cb);
        if (fQueued) plat::IoRecordBurst(pbSource, cb, info);
        perfref::Flush(pbSource, cb);
        const auto t0 = Clock::now();
        plat::IoRecordBurst(pbSource, cb, info);
        const auto t1 = Clock::now();
        state.PauseTiming();
        plat::IoRecordFlush();
        folder.Empty();
        state.ResumeTiming();
        ratios.Add(Seconds(t0, t1) / sMemcpy);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["x_memcpy"] = ratios.Median();
    munmap(pbSource, cb);
    munmap(pbTarget, cb);
    StopRecording();
}

BENCHMARK(BM_HandOff)
    ->ArgNames({"kB", "queued"})
    ->ArgsProduct({{7680, 256 * 1024}, {0, 1}})
    ->Apply(perfref::Runs)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_Write(benchmark::State &state)
{
    const size_t cb = (size_t)state.range(0) * 1024;
    const int iLevel = (int)state.range(1);
    Folder folder;
    const std::vector<BYTE> ab = DemoBytes(cb);
    const std::string strRecord = folder.Path() + "/burst-1.sr", strPlain = folder.Path() + "/plain.bin";
    const plat::IoSignalInfo info = Logic();
    perfref::SAMPLES ratios;
    off_t cbFile = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::string strWhy;
        const int fdRecord = open(strRecord.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fdRecord < 0 || !plat::IoWriteSession(fdRecord, ab.data(), cb, info, iLevel, &strWhy) ||
            close(fdRecord) != 0)
            state.SkipWithError(strWhy.c_str());
        const auto t1 = Clock::now();
        const int fd = open(strPlain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, ab.data(), cb) != (ssize_t)cb || close(fd) != 0)
            state.SkipWithError("the plain write failed");
        const auto t2 = Clock::now();
        state.PauseTiming();
        struct stat st;
        if (stat(strRecord.c_str(), &st) == 0) cbFile = st.st_size;
        unlink(strRecord.c_str());
        unlink(strPlain.c_str());
        state.ResumeTiming();
        ratios.Add(Seconds(t0, t1) / Seconds(t1, t2));
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * cb));
    state.counters["x_write"] = ratios.Median();
    state.counters["x_size"] = (double)cbFile / (double)cb;
}

BENCHMARK(BM_Write)
    ->ArgNames({"kB", "level"})
    ->ArgsProduct({{7680, 256 * 1024}, {0, 1, 3, 6}})
    ->Apply(perfref::Runs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BackToBack(benchmark::State &state)
{
    const size_t cb = 7680 * 1024;
    const int cBursts = 16;
    const std::string strLevel = std::to_string(state.range(0));
    Folder folder;
    // The bench first: installing one takes the recording settings again.
    plat::IoBusUseBench(plat::IoBench{});
    plat::IoBusAttach(0x378, plat::IoMakeDemoDevice());
    RecordTo(folder, strLevel.c_str());
    // The reference: the same device filling the same bursts unrecorded. It
    // is not asked through the bus, which would have to stop recording and
    // so let the recorder's memory go.
    std::unique_ptr<plat::IoDevice> pdevAlone = plat::IoMakeDemoDevice();
    BYTE *pb = LowBlock(cb);
    const USHORT usSel = IoQueryDataSelector();
    perfref::SAMPLES paces, takens;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < cBursts; ++i)
            pdevAlone->ReadBurst(plat::IoClock{(uint64_t)i * cb, plat::IO_DEFAULT_NS_PER_READ}, pb, cb);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int i = 0; i < cBursts; ++i)
            Burst(0x378, usSel, (ULONG)(uintptr_t)pb, (ULONG)cb);
        const auto t2 = Clock::now();
        plat::IoRecordFlush();
        const auto t3 = Clock::now();
        state.PauseTiming();
        folder.Empty();
        state.ResumeTiming();
        paces.Add(Seconds(t1, t3) / Seconds(t0, t1));
        takens.Add(Seconds(t1, t2) / Seconds(t0, t1));
        state.SetIterationTime(Seconds(t1, t3));
    }
    state.counters["x_pace"] = paces.Median();
    state.counters["x_taken"] = takens.Median();
    munmap(pb, cb);
    plat::IoBusUseBench(plat::IoBench{});
    StopRecording();
}

BENCHMARK(BM_BackToBack)
    ->ArgName("level")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Apply(perfref::Runs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum { DEMO, WAVE, RANDOM };

void BM_Size(benchmark::State &state)
{
    const size_t cb = 7680 * 1024;
    Folder folder;
    std::vector<BYTE> ab(cb);
    plat::IoSignalInfo info = Logic();
    if (state.range(0) == RANDOM) {
        std::mt19937 rng(1);
        for (BYTE &b : ab)
            b = (BYTE)rng();
    } else {
        auto pdev = state.range(0) == DEMO ? plat::IoMakeDemoDevice() : plat::IoMakeWaveDevice();
        pdev->ReadBurst(plat::IoClock{0, 1000}, ab.data(), cb);
        info = pdev->SignalInfo();
        info.ullRateHz = 1000000;
    }
    RecordTo(folder, nullptr);
    double dRatio = 0;
    for (auto _ : state) {
        plat::IoRecordBurst(ab.data(), cb, info);
        plat::IoRecordFlush();
        const std::string strOurs = folder.Path() + "/burst-1.sr", strTheirs = folder.Path() + "/resaved.sr";
        if (system(("sigrok-cli -i " + strOurs + " -o " + strTheirs + " 2>/dev/null").c_str()) != 0) {
            state.SkipWithError("sigrok-cli could not resave the recording");
            break;
        }
        struct stat stOurs, stTheirs;
        if (stat(strOurs.c_str(), &stOurs) != 0 || stat(strTheirs.c_str(), &stTheirs) != 0) abort();
        dRatio = (double)stOurs.st_size / (double)stTheirs.st_size;
        state.counters["ours_kB"] = (double)stOurs.st_size / 1024;
        state.counters["sigrok_kB"] = (double)stTheirs.st_size / 1024;
        folder.Empty();
        RecordTo(folder, nullptr);
    }
    state.counters["x_sigrok"] = dRatio;
}

BENCHMARK(BM_Size)->ArgName("data")->Arg(DEMO)->Arg(WAVE)->Arg(RANDOM)->Iterations(1)->Unit(benchmark::kMillisecond);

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
        const auto t0 = Clock::now();
        Burst(0x300, usSel, (ULONG)(uintptr_t)pv, (ULONG)cSamples);
        const auto t1 = Clock::now();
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

PERF_MAIN();
