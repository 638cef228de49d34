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
inline constexpr uint64_t ZIP_MAX_COUNT = 0xFFFF;
inline constexpr size_t ZIP_LOCAL_CRC_AT = 14;  // where a local header holds its checksum

// ZIP64: a size, an offset or a count that does not fit its field holds the
// field's largest value there, and its true value in the ZIP64 record: for
// an entry, an extra field of the 64-bit values in the order uncompressed
// size, deflated size, local header's offset (in a local header both sizes,
// always); for the archive, an end record of its own, found by a locator
// just before the ordinary end record.
inline constexpr uint16_t ZIP64_VERSION = 45;  // 4.5: ZIP64
inline constexpr uint16_t ZIP64_MADE_BY = 3 << 8 | 45;
inline constexpr uint16_t ZIP64_EXTRA_ID = 0x0001;
inline constexpr uint32_t ZIP64_END_SIG = 0x06064B50, ZIP64_LOCATOR_SIG = 0x07064B50;
inline constexpr size_t ZIP64_END_SIZE = 56, ZIP64_LOCATOR_SIZE = 20, ZIP_EXTRA_HEADER_SIZE = 4;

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

inline void ZipPut64(std::string *ps, uint64_t u)
{
    ZipPut32(ps, (uint32_t)(u & 0xFFFFFFFFu));
    ZipPut32(ps, (uint32_t)(u >> 32));
}

inline uint16_t ZipGet16(const BYTE *pb) { return (uint16_t)(pb[0] | pb[1] << 8); }

inline uint32_t ZipGet32(const BYTE *pb) { return (uint32_t)ZipGet16(pb) | (uint32_t)ZipGet16(pb + 2) << 16; }

inline uint64_t ZipGet64(const BYTE *pb) { return (uint64_t)ZipGet32(pb) | (uint64_t)ZipGet32(pb + 4) << 32; }

}  // namespace plat
