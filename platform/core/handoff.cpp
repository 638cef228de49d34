// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/handoff.h"

#include <errno.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace plat {

using Clock = std::chrono::steady_clock;

namespace {

// A wake-up this late after it was made means the core it was bound to is
// busy with others; the thread is then not bound again for a while.
constexpr auto LATE = std::chrono::microseconds(500);
constexpr auto UNBOUND_FOR = std::chrono::milliseconds(100);

std::atomic<bool> g_fFollow{true};

// The cores the process may use as it started, before any thread of it was
// bound: a thread made by a bound one inherits that binding, which is not its
// own.
const cpu_set_t SET_PROCESS = [] {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
    return set;
}();

}  // namespace

struct WAITER {
    std::atomic<uint32_t> uWoken{0};   // the futex word: 1 once woken
    std::atomic<bool> fAsleep{false};  // in the futex wait, or about to be
    pid_t tid = 0;
    // Under the platform's lock:
    int cpuBound = -1;                  // the core its wake-ups land on; -1: where the kernel puts them
    Clock::time_point tpUnboundUntil;   // not bound again before then
    std::atomic<int64_t> llWokenNs{0};  // when the last wake-up was marked, on the steady clock
};

namespace {

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

long Futex(std::atomic<uint32_t> *pu, int op, uint32_t u, const struct timespec *pts)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t *>(pu), op, u, pts, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// A wake-up marked under the lock, to be made once it is given back, and the
// core to bind its thread to first (-1: none).
struct WAKEUP {
    WAITER *pw;
    int cpuBind;
};

std::vector<WAKEUP> &Pending()
{
    thread_local std::vector<WAKEUP> aw;
    return aw;
}

void Bind(pid_t tid, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(tid, sizeof set, &set);
}

}  // namespace

void LeaveInheritedBinding()
{
    cpu_set_t set;
    if (CPU_COUNT(&SET_PROCESS) > 1 && sched_getaffinity(0, sizeof set, &set) == 0 && !CPU_EQUAL(&set, &SET_PROCESS))
        sched_setaffinity(0, sizeof SET_PROCESS, &SET_PROCESS);
}

WAITER &OwnWaiter()
{
    // Every WAITER made, kept so that none is ever freed (nor reported as lost).
    static std::mutex *pmtx = new std::mutex;
    static std::vector<WAITER *> *papw = new std::vector<WAITER *>;
    thread_local WAITER *pw = [] {
        WAITER *pwNew = new WAITER;
        pwNew->tid = (pid_t)syscall(SYS_gettid);
        LeaveInheritedBinding();
        std::lock_guard<std::mutex> lock(*pmtx);
        papw->push_back(pwNew);
        return pwNew;
    }();
    return *pw;
}

void WakeLocked(WAITER &w)
{
    if (w.uWoken.load(std::memory_order_relaxed) != 0) return;
    w.uWoken.store(1);
    if (&w == &OwnWaiter()) return;
    int cpuBind = -1;
    const int cpu = sched_getcpu();
    if (g_fFollow.load(std::memory_order_relaxed) && cpu >= 0 && cpu != w.cpuBound && CPU_ISSET(cpu, &SET_PROCESS) &&
        CPU_COUNT(&SET_PROCESS) > 1 && Clock::now() >= w.tpUnboundUntil) {
        w.cpuBound = cpuBind = cpu;
    }
    w.llWokenNs.store(NowNs(), std::memory_order_relaxed);
    Pending().push_back(WAKEUP{&w, cpuBind});
}

void MakeWakeups()
{
    std::vector<WAKEUP> &aw = Pending();
    // Each wake-up in turn: a wake-up may not take the lock, so none is added meanwhile.
    for (const WAKEUP &wu : aw) {
        if (wu.cpuBind >= 0) Bind(wu.pw->tid, wu.cpuBind);
        if (wu.pw->fAsleep.load()) Futex(&wu.pw->uWoken, FUTEX_WAKE_PRIVATE, 1, nullptr);
    }
    aw.clear();
}

void ArmLocked(WAITER &w) { w.uWoken.store(0); }

bool SleepUnlocked(WAITER &w, Clock::time_point tpEnd)
{
    struct timespec ts;
    const bool fTimed = tpEnd != Clock::time_point::max();
    if (fTimed) {
        int64_t llNs = std::chrono::duration_cast<std::chrono::nanoseconds>(tpEnd.time_since_epoch()).count();
        ts.tv_sec = (time_t)(llNs / 1000000000);
        ts.tv_nsec = (long)(llNs % 1000000000);
    }
    w.fAsleep.store(true);
    // The steady clock is CLOCK_MONOTONIC, which an absolute FUTEX_WAIT_BITSET times against.
    while (w.uWoken.load() == 0) {
        if (Futex(&w.uWoken, FUTEX_WAIT_BITSET_PRIVATE, 0, fTimed ? &ts : nullptr) != 0 && errno == ETIMEDOUT) break;
    }
    w.fAsleep.store(false);
    return w.uWoken.load() != 0;
}

void AfterSleepLocked(WAITER &w, bool fWoken)
{
    if (!fWoken || w.cpuBound < 0) return;
    if (NowNs() - w.llWokenNs.load(std::memory_order_relaxed) <
        std::chrono::duration_cast<std::chrono::nanoseconds>(LATE).count())
        return;
    w.cpuBound = -1;
    w.tpUnboundUntil = Clock::now() + UNBOUND_FOR;
    sched_setaffinity(0, sizeof SET_PROCESS, &SET_PROCESS);
}

void TestFollowWakers(bool fFollow) { g_fFollow = fFollow; }

}  // namespace plat
