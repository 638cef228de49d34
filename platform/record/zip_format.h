// SPDX-License-Identifier: GPL-3.0-or-later
// The ZIP records' signatures, sizes and field layout, shared by the writer
// and the reader.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/types.h"

namespace plat {

inline constexpr uint32_t ZIP_LOCAL_SIG = 0x04034B50, ZIP_CENTRAL_SIG = 0x02014B50, ZIP_END_SIG = 0x06054B50;
inline constexpr size_t ZIP_LOCAL_SIZE = 30, ZIP_CENTRAL_SIZE = 46, ZIP_END_SIZE = 22;
inline constexpr uint16_t ZIP_VERSION = 20;           // 2.0: stored and deflated entries
inline constexpr uint16_t ZIP_MADE_BY = 3 << 8 | 20;  // on Unix
inline constexpr uint32_t ZIP_FILE_MODE = 0100644u << 16;
inline constexpr uint64_t ZIP_MAX_FIELD = 0xFFFFFFFFu;
inline constexpr size_t ZIP_LOCAL_CRC_AT = 14;  // where a local header holds its checksum

inline void ZipPut16(std::string *ps, uint16_t u)
{
    ps->push_back((char)(u & 0xFF));
    ps->push_back((char)(u >> 8));
}

inline void ZipPut32(std::string *ps, uint32_t u)
{
    ZipPut16(ps, (uint16_t)(u & 0xFFFF));
    ZipPut16(ps, (uint16_t)(u >> 16));
}

inline uint16_t ZipGet16(const BYTE *pb) { return (uint16_t)(pb[0] | pb[1] << 8); }

inline uint32_t ZipGet32(const BYTE *pb) { return (uint32_t)ZipGet16(pb) | (uint32_t)ZipGet16(pb + 2) << 16; }

}  // namespace plat
