// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel places a MAP_32BIT mapping of x86-64 in [1 GB, 2 GB), and moves
// the start of its search up by a random amount of less than 32 MB at every
// call: only the free spans above 1 GB + 32 MB can be counted on.
#include "platform/dos/window.h"

#include <stdio.h>

#include <algorithm>

namespace plat {
namespace {

constexpr uintptr_t WINDOW_START = 0x40000000u + 0x02000000u;
constexpr uintptr_t WINDOW_END = 0x80000000u;

// The mappings that reach into the window, clipped to it, in address order.
bool MappingsInWindow(std::vector<SPAN> *paspan)
{
    FILE *pf = fopen("/proc/self/maps", "re");
    if (pf == nullptr) return false;
    char szLine[512];
    while (fgets(szLine, sizeof szLine, pf) != nullptr) {
        unsigned long ulStart, ulEnd;
        if (sscanf(szLine, "%lx-%lx", &ulStart, &ulEnd) != 2) continue;
        uintptr_t ulLow = std::max<uintptr_t>(ulStart, WINDOW_START), ulHigh = std::min<uintptr_t>(ulEnd, WINDOW_END);
        if (ulLow < ulHigh) paspan->push_back(SPAN{ulLow, ulHigh - ulLow});
    }
    fclose(pf);
    std::sort(paspan->begin(), paspan->end(), [](const SPAN &a, const SPAN &b) { return a.ulStart < b.ulStart; });
    return true;
}

}  // namespace

uint64_t WindowRoom(const std::vector<SPAN> &aspanBlocks)
{
    std::vector<SPAN> aspanUsed;
    if (!MappingsInWindow(&aspanUsed)) return UINT64_MAX;
    // The free spans between them.
    std::vector<SPAN> aspanFree;
    uintptr_t ulAt = WINDOW_START;
    for (const SPAN &s : aspanUsed) {
        if (s.ulStart > ulAt) aspanFree.push_back(SPAN{ulAt, s.ulStart - ulAt});
        ulAt = std::max(ulAt, s.ulStart + s.cb);
    }
    if (ulAt < WINDOW_END) aspanFree.push_back(SPAN{ulAt, WINDOW_END - ulAt});
    size_t cbLargest = 0;
    for (const SPAN &s : aspanFree)
        cbLargest = std::max(cbLargest, s.cb);
    uint64_t cbRoom = cbLargest;
    // A freed block joins the free spans on either side of it; whatever else
    // is free stays as it is. Its whole length is counted as what the caller
    // gives back, also where part of it lies below the window's counted start.
    for (const SPAN &b : aspanBlocks) {
        uintptr_t ulLow = std::max<uintptr_t>(b.ulStart, WINDOW_START),
                  ulHigh = std::min<uintptr_t>(b.ulStart + b.cb, WINDOW_END);
        size_t cbJoined = ulLow < ulHigh ? ulHigh - ulLow : 0, cbOther = 0;
        for (const SPAN &s : aspanFree) {
            if (cbJoined != 0 && (s.ulStart + s.cb == ulLow || s.ulStart == ulHigh))
                cbJoined += s.cb;
            else
                cbOther = std::max(cbOther, s.cb);
        }
        size_t cbAfter = std::max(cbJoined, cbOther);
        cbRoom = std::min<uint64_t>(cbRoom, cbAfter - std::min(cbAfter, b.cb));
    }
    return cbRoom;
}

}  // namespace plat
