// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the address space that blocks are mapped in: below 2 GB, so
// that a block's flat address survives being taken as a 32-bit number.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace plat {

struct SPAN {
    uintptr_t ulStart;
    size_t cb;
};

// The most a new block may take so that it fits in the window now, and so
// that it still fits there in place of any one of the blocks given once that
// one is freed (with the room the window has besides). Reads /proc/self/maps;
// UINT64_MAX where it cannot be read.
uint64_t WindowRoom(const std::vector<SPAN> &aspanBlocks);

}  // namespace plat
