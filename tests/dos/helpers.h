// SPDX-License-Identifier: GPL-3.0-or-later
// Small tools of the Control Program tests.
#pragma once

#include <functional>

#include "platform/dos.h"

// Runs fn on a thread started with DosCreateThread; 0 if none could be started.
TID StartThread(std::function<void()> fn, ULONG cbStack = 8192);

// Waits until every DosCreateThread thread has ended or is blocked; false if
// that takes longer than ulMs.
bool WaitThreadsIdle(ULONG ulMs = 10000);

// Waits until cThreads DosCreateThread threads are blocked in a wait on h;
// false if that takes longer than ulMs.
bool WaitThreadsBlockedOn(LHANDLE h, size_t cThreads = 1, ULONG ulMs = 10000);
