// SPDX-License-Identifier: GPL-3.0-or-later
// What a layer above (the test interface) may make the DOS calls do that the
// system seldom does: refuse a request, or leave less memory than there is.
#pragma once

#include <atomic>

#include "platform/types.h"

namespace plat {

enum DOSREQUEST { DOSREQ_ALLOCATION, DOSREQ_THREAD, DOSREQ_SEMAPHORE };

// Asked, with the call's own lock held, before DosAllocMem, DosCreateThread,
// DosCreateEventSem or DosCreateMutexSem takes anything: true makes that call
// fail as the system does when it has no room. Null, as in the program:
// nothing fails.
typedef bool (*PFNDOSFAULT)(DOSREQUEST req);
inline std::atomic<PFNDOSFAULT> g_pfnDosFault{nullptr};

inline bool DosFaultDue(DOSREQUEST req)
{
    const PFNDOSFAULT pfn = g_pfnDosFault.load(std::memory_order_acquire);
    return pfn != nullptr && pfn(req);
}

// From now on DosAllocMem behaves as if the system could commit only cb bytes
// more than the live blocks hold (each rounded up to pages); a freed block
// gives its room back. 0 lifts the limit.
void DosLimitMemory(ULONG cb);

}  // namespace plat
