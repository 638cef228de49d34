// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory a new block may still commit.
#pragma once

#include <stdint.h>

namespace plat {

// Bytes that can still be committed without passing the tightest memory
// limit that applies to this process (the host's available memory, the
// memory cgroups up the hierarchy), each less a safety margin. Past them the
// kernel does not fail a commit: it calls the out-of-memory killer.
// UINT64_MAX when nothing tells.
uint64_t MemoryRoom();

// Bytes that new mappings may still take under the address-space and data
// rlimits, each less a margin for what the rest of the program maps.
// UINT64_MAX without such limits.
uint64_t MappingRoom();

}  // namespace plat
