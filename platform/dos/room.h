// How much memory a new block may still commit.
#pragma once

#include <stdint.h>

namespace plat {

// Bytes that can still be committed without passing the tightest of the
// limits that apply to this process (the host's available memory, the memory
// cgroups up the hierarchy, the address-space and data rlimits), each less a
// safety margin. Past any of them the kernel does not fail a commit: it calls
// the out-of-memory killer, or (the rlimits) leaves the rest of the program no
// room. UINT64_MAX when nothing tells.
uint64_t CommitRoom();

}  // namespace plat
