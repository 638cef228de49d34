// SPDX-License-Identifier: GPL-3.0-or-later
// Where a woken thread runs: on the core of the thread that woke it, unless
// following is turned off or it found that core busy the last time it woke
// (then it is left to the kernel a while).
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/handoff.h"
#include "platform/dos.h"
#include "tests/dos/helpers.h"

namespace {

// The cores this process may use, in order, as it started: its threads may
// be bound to one by now.
const cpu_set_t SET_AT_START = [] {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return set;
}();

std::vector<int> Cores()
{
    const cpu_set_t &set = SET_AT_START;
    std::vector<int> acpu;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &set)) acpu.push_back(cpu);
    return acpu;
}

cpu_set_t One(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return set;
}

bool RealTime(bool fOn)
{
    struct sched_param sp = {};
    sp.sched_priority = fOn ? 1 : 0;
    return pthread_setschedparam(pthread_self(), fOn ? SCHED_FIFO : SCHED_OTHER, &sp) == 0;
}

// A thread blocked on an event, which notes where it ran after each post and
// the affinity it had then. A real-time one takes its core from whatever
// else runs there the moment it is woken, so that it is never late.
class SLEEPER {
public:
    explicit SLEEPER(bool fRealTime)
    {
        DosCreateEventSem(nullptr, &m_hev, 0, FALSE);
        DosCreateEventSem(nullptr, &m_hevDone, 0, FALSE);
        StartThread([this, fRealTime] {
            m_fRealTime = !fRealTime || RealTime(true);
            for (;;) {
                DosWaitEventSem(m_hev, SEM_INDEFINITE_WAIT);
                ULONG ul;
                DosResetEventSem(m_hev, &ul);
                m_cpuRan = sched_getcpu();
                sched_getaffinity(0, sizeof m_setAfter, &m_setAfter);
                if (m_fEnd) break;
                DosPostEventSem(m_hevDone);
            }
            DosPostEventSem(m_hevDone);
        });
        WaitThreadsBlockedOn(m_hev);
    }
    ~SLEEPER()
    {
        m_fEnd = true;
        DosPostEventSem(m_hev);
        WaitThreadsIdle();
        DosCloseEventSem(m_hev);
        DosCloseEventSem(m_hevDone);
    }
    // Posts from the calling thread and waits until the sleeper has run.
    void Wake()
    {
        ULONG ul;
        DosPostEventSem(m_hev);
        DosWaitEventSem(m_hevDone, SEM_INDEFINITE_WAIT);
        DosResetEventSem(m_hevDone, &ul);
        WaitThreadsBlockedOn(m_hev);
    }
    bool Made() const { return m_fRealTime; }
    HEV Event() const { return m_hev; }
    HEV Done() const { return m_hevDone; }
    int Ran() const { return m_cpuRan; }
    int CoresAfter() const { return CPU_COUNT(&m_setAfter); }

private:
    HEV m_hev = NULLHANDLE, m_hevDone = NULLHANDLE;
    std::atomic<bool> m_fEnd{false}, m_fRealTime{false};
    std::atomic<int> m_cpuRan{-1};
    cpu_set_t m_setAfter;
};

// The calling thread on one core until the end of the scope.
class BOUND {
public:
    explicit BOUND(int cpu)
    {
        sched_getaffinity(0, sizeof m_setOld, &m_setOld);
        cpu_set_t set = One(cpu);
        sched_setaffinity(0, sizeof set, &set);
    }
    ~BOUND() { sched_setaffinity(0, sizeof m_setOld, &m_setOld); }

private:
    cpu_set_t m_setOld;
};

TEST(Handoff, AWakeUpLandsOnTheWakersCore)
{
    const std::vector<int> acpu = Cores();
    if (acpu.size() < 3) GTEST_SKIP() << "fewer than 3 cores";
    SLEEPER sleeper(true);
    if (!sleeper.Made()) GTEST_SKIP() << "no real-time scheduling here";
    for (int cpu : {acpu[1], acpu[2], acpu[1]}) {
        BOUND bound(cpu);
        sleeper.Wake();
        EXPECT_EQ(sleeper.Ran(), cpu);
        EXPECT_EQ(sleeper.CoresAfter(), 1);
    }
}

// A thread made by a bound one starts unbound; with following off, a
// wake-up binds no one.
TEST(Handoff, NotWithFollowingOffNorByInheritance)
{
    const std::vector<int> acpu = Cores();
    if (acpu.size() < 3) GTEST_SKIP() << "fewer than 3 cores";
    plat::TestFollowWakers(false);
    {
        BOUND bound(acpu[1]);
        SLEEPER sleeper(false);
        sleeper.Wake();
        EXPECT_EQ(sleeper.CoresAfter(), (int)acpu.size());
    }
    plat::TestFollowWakers(true);
}

// The waker keeps its core (a real-time thread, which the woken one cannot
// take it from) for longer than a hand-off should take: the woken thread
// runs late, lets the binding go and is not bound again at once.
TEST(Handoff, AThreadThatRanLateIsLeftToTheKernel)
{
    const std::vector<int> acpu = Cores();
    if (acpu.size() < 3) GTEST_SKIP() << "fewer than 3 cores";
    SLEEPER sleeper(false);
    bool fRealTime = false;
    std::thread waker([&] {
        BOUND bound(acpu[1]);
        fRealTime = RealTime(true);
        if (!fRealTime) return;
        DosPostEventSem(sleeper.Event());
        auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
        while (std::chrono::steady_clock::now() < tpEnd) {
        }
        RealTime(false);
    });
    waker.join();
    if (!fRealTime) GTEST_SKIP() << "no real-time scheduling here";
    ULONG ul;
    DosWaitEventSem(sleeper.Done(), SEM_INDEFINITE_WAIT);
    DosResetEventSem(sleeper.Done(), &ul);
    ASSERT_TRUE(WaitThreadsBlockedOn(sleeper.Event()));
    EXPECT_EQ(sleeper.CoresAfter(), (int)acpu.size());
    BOUND bound(acpu[2]);
    sleeper.Wake();
    EXPECT_EQ(sleeper.CoresAfter(), (int)acpu.size());
}

}  // namespace
