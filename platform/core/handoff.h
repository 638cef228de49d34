// SPDX-License-Identifier: GPL-3.0-or-later
// A thread's own wake-up, and where it lands. A thread that blocks under the
// platform's lock sleeps on its own WAITER; whoever changes what it waits for
// marks it woken under the lock and makes the wake-up itself (a system call)
// once the lock is given back, so that the woken thread never wakes only to
// wait for the lock.
//
// A wake-up follows its waker: the woken thread is bound to the core the
// waker runs on, as the program's threads hand their work to one another one
// at a time (the input to the main thread, the main thread to the painters,
// one painter to the other, the last back to whoever waits for idle), and a
// wake-up on the same core costs a switch where one on an idle core of a
// busy or virtual machine costs a wake of that core. A thread that finds its
// core taken by others when it wakes (it ran late) lets the binding go and
// is not bound again for a while, so that the kernel's balancing has its say.
// Unbound means the cores the process started with; a process that started
// on one core (taskset) is never bound.
#pragma once

#include <chrono>

namespace plat {

struct WAITER;

// The calling thread runs on the cores the process started with, whatever
// binding it inherited from the thread that made it (a thread that never
// waits on a WAITER, and so is never unbound, calls it when it starts).
void LeaveInheritedBinding();

// The calling thread's WAITER. Never freed: a waker may still hold it after
// the thread has ended (it then wakes no one).
WAITER &OwnWaiter();

// With the platform's lock held by the caller: w is to run again. The wake-up
// is made when this thread next gives the lock back.
void WakeLocked(WAITER &w);

// Called by the lock right after it is given back: the wake-ups marked.
void MakeWakeups();

// The sleep of SleepLocked (sync.h), between giving the lock back and taking
// it again: until woken or tpEnd. True if woken.
bool SleepUnlocked(WAITER &w, std::chrono::steady_clock::time_point tpEnd);

// With the lock held, before sleeping: w counts as not woken from now on.
void ArmLocked(WAITER &w);

// With the lock held again, after the sleep: lets the binding go if the
// thread ran late after its wake-up.
void AfterSleepLocked(WAITER &w, bool fWoken);

// For tests: whether wake-ups follow their wakers (they do unless turned off).
void TestFollowWakers(bool fFollow);

}  // namespace plat
