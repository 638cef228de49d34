// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's queue and its thread. A burst is copied into memory of its
// own (the memory of the last few copies written is kept a while for the next
// ones, so that a copy costs about a memcpy) and queued; the thread writes
// the queue in order. Where the memory for a copy cannot be spared, the
// burst is written from the caller's bytes, in its turn, before the call
// returns. At exit the queue is written out before the process ends.
#include "platform/record/record.h"

#include <ctype.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/handoff.h"
#include "platform/dos/room.h"
#include "platform/record/folder.h"
#include "platform/record/session.h"

namespace plat {
namespace {

// libdeflate's level 3: the smallest level whose files of the demo bench
// stay within a quarter of what the sigrok tools write.
constexpr int DEFAULT_LEVEL = 3;
constexpr int MAX_LEVEL = 12;
constexpr int RECORDER_NICE = 10;
// How long the copies' memory is kept for the next bursts, and how much:
// a few blocks, or more of them while they take no more than a quarter of a
// GB, so that a train of bursts taken back to back finds memory faulted in
// already (new memory costs several times the copy itself).
constexpr auto SPARE_KEPT = std::chrono::seconds(2);
constexpr size_t MAX_SPARES = 4;
constexpr uint64_t CB_SPARES = 256u << 20;
// At exit: after this the wait is told, and after the bound what is left
// is told as lost.
constexpr auto EXIT_TOLD_AFTER = std::chrono::seconds(1);
constexpr auto EXIT_BOUND = std::chrono::seconds(60);

// Memory of its own for a copy, a mapping of whole pages. Not asked to be
// backed by huge pages: on a virtual machine a fresh huge page took 2.2 ms to
// fault in, 8 MB of small pages 3.1 ms.
class Block {
public:
    Block() = default;
    Block(Block &&other) noexcept { *this = std::move(other); }
    Block &operator=(Block &&other) noexcept
    {
        std::swap(m_pb, other.m_pb);
        std::swap(m_cbMap, other.m_cbMap);
        return *this;
    }
    ~Block()
    {
        if (m_pb) munmap(m_pb, m_cbMap);
    }

    // cb bytes, or an empty block where they cannot be mapped.
    static Block Make(size_t cb)
    {
        Block block;
        const size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
        const size_t cbMap = (std::max<size_t>(cb, 1) + cbPage - 1) / cbPage * cbPage;
        void *pv = mmap(nullptr, cbMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pv == MAP_FAILED) return block;
        block.m_pb = static_cast<BYTE *>(pv);
        block.m_cbMap = cbMap;
        return block;
    }

    BYTE *Data() const { return m_pb; }
    size_t Size() const { return m_cbMap; }
    explicit operator bool() const { return m_pb != nullptr; }

private:
    BYTE *m_pb = nullptr;
    size_t m_cbMap = 0;
};

// A copy that goes past the caches: the copy's memory was last read by the
// writing threads on other cores, and ordinary stores would first fetch each
// line from them (twice memcpy's time), where streaming stores write it
// outright and leave the caches to the program.
void CopyStreaming(BYTE *pbTo, const BYTE *pbFrom, size_t cb)
{
#if defined(__SSE2__)
    size_t i = 0;
    for (; i + 64 <= cb; i += 64) {
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pbFrom + i));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pbFrom + i + 16));
        const __m128i m2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pbFrom + i + 32));
        const __m128i m3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pbFrom + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i *>(pbTo + i), m0);
        _mm_stream_si128(reinterpret_cast<__m128i *>(pbTo + i + 16), m1);
        _mm_stream_si128(reinterpret_cast<__m128i *>(pbTo + i + 32), m2);
        _mm_stream_si128(reinterpret_cast<__m128i *>(pbTo + i + 48), m3);
    }
    memcpy(pbTo + i, pbFrom + i, cb - i);
    _mm_sfence();
#else
    memcpy(pbTo, pbFrom, cb);
#endif
}

enum class RecordAs { LOGIC, ANALOG, BOTH };

struct Job {
    ULONG ulBurst;  // its number in this run
    std::shared_ptr<RecordFolder> pfolder;
    IoSignalInfo info;
    int iLevel;
    const BYTE *pb = nullptr;  // the copy's bytes, or the caller's
    size_t cb = 0;
    Block copy;
    bool fDone = false;
};

struct Recorder {
    std::mutex mtx;
    std::condition_variable cv;  // a job queued, a job done
    // In order; the first is being written.
    std::deque<std::shared_ptr<Job>> jobs;
    bool fThread = false;
    // The process is ending: the rest is written stored, and the burst being
    // written (which reads it outside the lock) stores what it has not begun
    // to deflate.
    std::atomic<bool> fEnding{false};
    std::chrono::steady_clock::time_point tEnding;
    bool fAbandoned = false;  // it ends at once: nothing more is written
    std::shared_ptr<RecordFolder> pfolder;
    bool fNamedTemp = false;
    RecordAs as = RecordAs::BOTH;
    int iLevel = DEFAULT_LEVEL;
    ULONG cBursts = 0;
    uint64_t cbQueued = 0;      // the memory of the copies in the queue
    std::vector<Block> spares;  // memory of copies written, mapped and faulted in already
};

// Never destroyed, so that bursts still queued at exit find it.
Recorder &TheRecorder()
{
    static Recorder *prec = new Recorder;
    return *prec;
}

void Tell(const Job &job, const std::string &strWhy)
{
    fprintf(stderr, "port bus: PM_RECORD: burst %lu not recorded: %s\n", (unsigned long)job.ulBurst, strWhy.c_str());
}

void Write(const Job &job, int iLevel)
{
    RecordFolder &folder = *job.pfolder;
    int fd;
    std::string strWhy, strName;
    if (!folder.Begin(&fd, &strWhy)) return Tell(job, strWhy);
    if (!IoWriteSession(fd, job.pb, job.cb, job.info, iLevel, &strWhy, &TheRecorder().fEnding)) {
        folder.Abandon(fd);
        return Tell(job, "cannot write into '" + folder.Path() + "': " + strWhy);
    }
    // Named under the lock, so that a burst told as lost by a process ending
    // at once is not named after all.
    Recorder &rec = TheRecorder();
    std::lock_guard<std::mutex> lock(rec.mtx);
    if (rec.fAbandoned)
        folder.Abandon(fd);
    else if (!folder.Finish(fd, &strName, &strWhy))
        Tell(job, strWhy);
}

void Loop()
{
    // A batch thread does not take the core of a thread that wakes it, and a
    // nice one (the threads it starts are both too) gives way to the window:
    // where every other core is busy, the window that hands a burst over
    // would otherwise share its core with the writing it just woke.
    const sched_param param = {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    // Nor does it keep the core of the window that started it (bound there
    // by a wake-up): its deflating threads, which start from it, would all
    // share that one core.
    LeaveInheritedBinding();
    setpriority(PRIO_PROCESS, (id_t)gettid(), RECORDER_NICE);
    Recorder &rec = TheRecorder();
    std::unique_lock<std::mutex> lock(rec.mtx);
    for (;;) {
        if (rec.jobs.empty() && !rec.spares.empty()) {
            if (!rec.cv.wait_for(lock, SPARE_KEPT, [&] { return !rec.jobs.empty(); })) {
                std::vector<Block> old = std::move(rec.spares);
                rec.spares.clear();
                lock.unlock();
                old.clear();
                lock.lock();
                continue;
            }
        }
        rec.cv.wait(lock, [&] { return !rec.jobs.empty(); });
        const std::shared_ptr<Job> pjob = rec.jobs.front();
        const int iLevel = rec.fEnding ? 0 : pjob->iLevel;
        lock.unlock();
        Write(*pjob, iLevel);
        // The folder is let go before the job is told done: whoever waits
        // for it may stop recording there and unmount it at once.
        pjob->pfolder.reset();
        Block old = std::move(pjob->copy);
        lock.lock();
        rec.cbQueued -= old.Size();
        // The smallest spare goes where there are enough already.
        if (old) {
            rec.spares.push_back(std::move(old));
            std::sort(rec.spares.begin(), rec.spares.end(),
                      [](const Block &a, const Block &b) { return a.Size() > b.Size(); });
            uint64_t cbSpares = 0;
            for (const Block &block : rec.spares)
                cbSpares += block.Size();
            if (rec.spares.size() > MAX_SPARES && cbSpares > CB_SPARES) {
                old = std::move(rec.spares.back());
                rec.spares.pop_back();
            }
        }
        if (!rec.jobs.empty() && rec.jobs.front() == pjob) rec.jobs.pop_front();
        pjob->fDone = true;
        rec.cv.notify_all();
        lock.unlock();
        old = Block();
        lock.lock();
    }
}

void FinishAtExit()
{
    Recorder &rec = TheRecorder();
    std::unique_lock<std::mutex> lock(rec.mtx);
    rec.fEnding = true;
    rec.tEnding = std::chrono::steady_clock::now();
    auto Idle = [&] { return rec.jobs.empty(); };
    if (rec.cv.wait_until(lock, rec.tEnding + EXIT_TOLD_AFTER, Idle)) return;
    uint64_t cb = 0;
    for (const std::shared_ptr<Job> &pjob : rec.jobs)
        cb += pjob->cb;
    fprintf(stderr, "port bus: PM_RECORD: writing %zu %s (%llu kB) before the program ends\n", rec.jobs.size(),
            rec.jobs.size() == 1 ? "burst" : "bursts", (unsigned long long)(cb + 1023) / 1024);
    if (rec.cv.wait_until(lock, rec.tEnding + EXIT_BOUND, Idle)) return;
    for (const std::shared_ptr<Job> &pjob : rec.jobs)
        Tell(*pjob, "the program ended before it was written");
    rec.jobs.clear();
    rec.fAbandoned = true;
    rec.cv.notify_all();
}

// A child of fork has no recorder thread: it starts its own if it records,
// and what the parent had queued stays the parent's to write.
void PrepareFork() { TheRecorder().mtx.lock(); }
void ParentAfterFork() { TheRecorder().mtx.unlock(); }
void ChildAfterFork()
{
    Recorder &rec = TheRecorder();
    rec.mtx.unlock();
    new (&rec.cv) std::condition_variable;
    rec.fThread = false;
    rec.jobs.clear();
    rec.cbQueued = 0;
}

bool StartLocked(Recorder &rec)
{
    if (rec.fThread) return true;
    static std::once_flag once;
    std::call_once(once, [] {
        atexit(FinishAtExit);
        pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
    });
    try {
        std::thread(Loop).detach();
    } catch (const std::system_error &) {
        return false;
    }
    rec.fThread = true;
    return true;
}

IoSignalInfo AsRecorded(IoSignalInfo info, RecordAs as)
{
    if (!info.fKindKnown) {
        info.fLogic = as != RecordAs::ANALOG;
        info.fAnalog = as != RecordAs::LOGIC;
    }
    return info;
}

}  // namespace

bool IoRecordTo(const char *pszDir, const char *pszAs, const char *pszLevel, std::string *pstrWhy)
{
    Recorder &rec = TheRecorder();
    std::vector<Block> spares;  // not recording: their memory goes, outside the lock
    std::lock_guard<std::mutex> lock(rec.mtx);
    if (!pszDir || !*pszDir) std::swap(spares, rec.spares);
    rec.pfolder.reset();
    rec.cBursts = 0;
    const std::string strAs = pszAs ? pszAs : "";
    if (strAs.empty() || strAs == "both")
        rec.as = RecordAs::BOTH;
    else if (strAs == "logic")
        rec.as = RecordAs::LOGIC;
    else if (strAs == "analog")
        rec.as = RecordAs::ANALOG;
    else {
        *pstrWhy = "PM_RECORD_AS: '" + strAs + "' is not logic, analog or both";
        return false;
    }
    const std::string strLevel = pszLevel ? pszLevel : "";
    rec.iLevel = DEFAULT_LEVEL;
    if (!strLevel.empty()) {
        char *pchEnd;
        const long l = strtol(strLevel.c_str(), &pchEnd, 10);
        if (*pchEnd || strLevel.size() > 2 || !isdigit((unsigned char)strLevel[0]) || l > MAX_LEVEL) {
            *pstrWhy = "PM_RECORD_LEVEL: '" + strLevel + "' is not a level from 0 (stored) to 12";
            return false;
        }
        rec.iLevel = (int)l;
    }
    if (pszDir && *pszDir) {
        rec.pfolder = std::make_shared<RecordFolder>(pszDir);
        rec.pfolder->UseNamedTemporaries(rec.fNamedTemp);
    }
    return true;
}

bool IoRecording()
{
    Recorder &rec = TheRecorder();
    std::lock_guard<std::mutex> lock(rec.mtx);
    return rec.pfolder != nullptr;
}

void IoRecordBurst(const BYTE *pb, size_t cb, const IoSignalInfo &info)
{
    Recorder &rec = TheRecorder();
    std::unique_lock<std::mutex> lock(rec.mtx);
    if (!rec.pfolder) return;
    // Counted, so that the bursts told keep the numbers of the run's bursts.
    const ULONG ulBurst = ++rec.cBursts;
    if (cb == 0) return;
    auto pjob = std::make_shared<Job>();
    pjob->ulBurst = ulBurst;
    pjob->pfolder = rec.pfolder;
    pjob->info = AsRecorded(info, rec.as);
    pjob->iLevel = rec.iLevel;
    pjob->cb = cb;
    pjob->pb = pb;
    if (!StartLocked(rec)) {
        lock.unlock();
        Write(*pjob, pjob->iLevel);
        return;
    }
    // The smallest spare that holds the burst.
    Block copy;
    for (size_t i = rec.spares.size(); i-- > 0 && !copy;)
        if (rec.spares[i].Size() >= cb) {
            copy = std::move(rec.spares[i]);
            rec.spares.erase(rec.spares.begin() + (ptrdiff_t)i);
        }
    // A reading of the room may be older than the copies queued since:
    // they are counted against it as well.
    const uint64_t cbQueued = rec.cbQueued;
    lock.unlock();
    if (!copy && cbQueued + cb <= AllocationRoom()) copy = Block::Make(cb);
    if (copy) {
        // The block starts on a page: every streaming store is aligned.
        CopyStreaming(copy.Data(), pb, cb);
        pjob->pb = copy.Data();
        pjob->copy = std::move(copy);
    }
    lock.lock();
    rec.cbQueued += pjob->copy.Size();
    rec.jobs.push_back(pjob);
    rec.cv.notify_all();
    // Without a copy the caller's bytes are written before it goes on.
    if (!pjob->copy) rec.cv.wait(lock, [&] { return pjob->fDone; });
}

void IoRecordFlush()
{
    Recorder &rec = TheRecorder();
    std::unique_lock<std::mutex> lock(rec.mtx);
    rec.cv.wait(lock, [&] { return rec.jobs.empty(); });
}

bool IoRecordEndWriting()
{
    Recorder &rec = TheRecorder();
    std::lock_guard<std::mutex> lock(rec.mtx);
    return rec.fEnding && !rec.jobs.empty();
}

void IoRecordAwaitEnd()
{
    Recorder &rec = TheRecorder();
    std::unique_lock<std::mutex> lock(rec.mtx);
    if (!rec.fEnding) return;
    // The end's own wait tells what is left as lost at its bound.
    rec.cv.wait_until(lock, rec.tEnding + EXIT_BOUND + EXIT_TOLD_AFTER, [&] { return rec.jobs.empty(); });
}

void IoRecordAbandon(const char *pszWhy)
{
    Recorder &rec = TheRecorder();
    // The process ends at once: if the lock does not come soon, not at all.
    int cTries = 0;
    while (!rec.mtx.try_lock())
        if (++cTries > 100)
            return;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const std::shared_ptr<Job> &pjob : rec.jobs)
        Tell(*pjob, pszWhy);
    rec.jobs.clear();
    rec.fAbandoned = true;
    rec.mtx.unlock();
}

void IoRecordUseNamedTemporaries(bool fNamed)
{
    Recorder &rec = TheRecorder();
    std::lock_guard<std::mutex> lock(rec.mtx);
    rec.fNamedTemp = fNamed;
    if (rec.pfolder) rec.pfolder->UseNamedTemporaries(fNamed);
}

}  // namespace plat
