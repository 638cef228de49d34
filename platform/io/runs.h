// SPDX-License-Identifier: GPL-3.0-or-later
// Filling a burst from a signal that holds its level for whole quanta of bus
// time: the level is worked out once per quantum, not once per read.
#pragma once

#include "platform/io/device.h"

namespace plat {

// ORs level(u) into every read made during quantum u (of Q nanoseconds).
template <uint64_t Q, class Level>
inline void IoOrRuns(IoClock clock, BYTE *pb, size_t cb, Level level)
{
    const uint64_t ullNs = clock.ulNsPerRead;
    uint64_t t = clock.ullReads * ullNs;
    size_t i = 0;
    while (i < cb) {
        const uint64_t u = t / Q;
        const uint64_t tEnd = (u + 1) * Q;
        const BYTE b = level(u);
        do {
            pb[i++] |= b;
            t += ullNs;
        } while (i < cb && t < tEnd);
    }
}

}  // namespace plat
