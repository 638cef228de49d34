// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel places a MAP_32BIT mapping of x86-64 in [1 GB, 2 GB), and moves
// the start of its search up by a random amount of less than 32 MB at every
// call: only the free spans above 1 GB + 32 MB can be counted on.
#include "platform/dos/window.h"

#include <errno.h>
#include <stdio.h>
#include <sys/ioctl.h>

#include <algorithm>

#include "platform/dos/room.h"

namespace plat {
namespace {

constexpr uintptr_t WINDOW_START = 0x40000000u + 0x02000000u;
constexpr uintptr_t WINDOW_END = 0x80000000u;

// The kernel's query of one mapping of a process by address (Linux 6.11 on);
// older headers lack it, so its layout (fixed by the kernel's interface) is
// given here.
struct PROCMAPQUERY {
    uint64_t size, query_flags, query_addr, vma_start, vma_end, vma_flags, vma_page_size, vma_offset, inode;
    uint32_t dev_major, dev_minor, vma_name_size, build_id_size;
    uint64_t vma_name_addr, build_id_addr;
};
constexpr unsigned long PROCMAP_QUERY_IOCTL = _IOWR('f', 17, PROCMAPQUERY);
constexpr uint64_t QUERY_COVERING_OR_NEXT = 0x10;

// The mappings that reach into the window, clipped to it, in address order:
// asked for one by one from the window's start where the kernel answers
// that (a system call for each, and there are few), else read from the list.
bool MappingsInWindow(std::vector<SPAN> *paspan)
{
    int fd = KeptFile("/proc/self/maps");
    if (fd < 0) return false;
    auto Add = [paspan](uint64_t ulStart, uint64_t ulEnd) {
        uintptr_t ulLow = std::max<uintptr_t>(ulStart, WINDOW_START), ulHigh = std::min<uintptr_t>(ulEnd, WINDOW_END);
        if (ulLow < ulHigh) paspan->push_back(SPAN{ulLow, ulHigh - ulLow});
    };
    PROCMAPQUERY q = {};
    q.size = sizeof q;
    q.query_flags = QUERY_COVERING_OR_NEXT;
    q.query_addr = WINDOW_START;
    int rc;
    while ((rc = ioctl(fd, PROCMAP_QUERY_IOCTL, &q)) == 0 && q.vma_start < WINDOW_END) {
        Add(q.vma_start, q.vma_end);
        q = PROCMAPQUERY{sizeof q, QUERY_COVERING_OR_NEXT, q.vma_end, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    if (rc != 0 && errno != ENOENT) {
        paspan->clear();
        FILE *pf = fopen("/proc/self/maps", "re");
        if (pf == nullptr) return false;
        char szLine[512];
        while (fgets(szLine, sizeof szLine, pf) != nullptr) {
            unsigned long ulStart, ulEnd;
            if (sscanf(szLine, "%lx-%lx", &ulStart, &ulEnd) == 2) Add(ulStart, ulEnd);
        }
        fclose(pf);
    }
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
