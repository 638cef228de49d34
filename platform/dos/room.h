// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory a new block may still take.
#pragma once

#include <stdint.h>

#include <string>

namespace plat {

// Bytes that can still be committed without passing the tightest memory
// limit that applies to this process (the host's available memory, the
// memory cgroups up the hierarchy), each less a safety margin. Past them the
// kernel does not fail a commit: it calls the out-of-memory killer.
// UINT64_MAX when nothing tells. Reads /proc and the cgroup files.
uint64_t MemoryRoom();

// Bytes that new mappings may still take under the address-space and data
// rlimits, each less a margin for what the rest of the program maps.
// UINT64_MAX without such limits. Reads /proc/self/status where they apply.
uint64_t MappingRoom();

// What a new allocation of this process may still take: the least of the
// two rooms above (and of a limit a test set), as DosAllocMem measures a
// block against it. Whatever else must not take the machine's memory (a
// file read in whole, an inflated archive) is measured against this too.
// The files are read again once the last reading is ROOM_FRESH_MS old, and
// the blocks DosAllocMem has committed and freed since are counted in, so
// that a dialog's question and the allocation that follows read them once.
uint64_t AllocationRoom();

constexpr int ROOM_FRESH_MS = 50;
// The limits and the cgroups the process is in are read again this often.
constexpr int LIMITS_FRESH_MS = 500;

// A file under /proc or /sys kept open for reading again (pread from 0, which
// these files answer with what they hold now); -1 if it cannot be opened.
// Never closed but by a fork, in the child.
int KeptFile(const std::string &strPath);

}  // namespace plat
