// SPDX-License-Identifier: GPL-3.0-or-later
// The threads' half of "is the platform idle?", asked by the window core.
#pragma once

namespace plat {

// With SyncMutex held: every thread started with DosCreateThread has ended or
// is blocked in a semaphore wait that cannot be satisfied now.
bool ThreadsIdleLocked();

}  // namespace plat
