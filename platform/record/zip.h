// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP archives as sigrok session files use them: written with stored or
// deflated entries, read with stored or deflated ones, ZIP64 where sizes,
// offsets or the number of entries do not fit the 32-bit fields.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct ZipEntry {
    std::string strName;
    size_t cb;
    const BYTE *pb;                        // the entry's bytes, or null where fill makes them
    std::function<void(BYTE *pbTo)> fill;  // writes the cb bytes at pbTo; may run on another thread
};

// Writes an archive of the entries to fd, a new empty file open for
// writing: each entry deflated at iLevel (libdeflate's 1 to 12) where that
// makes it smaller, else stored; iLevel 0 stores them all, and so do the
// entries not yet begun once *pfStoreRest is true. Large entries are
// prepared on other threads while the writing goes on. False with the
// reason on a fault.
bool ZipWrite(int fd, const std::vector<ZipEntry> &entries, int iLevel, std::string *pstrWhy,
              const std::atomic<bool> *pfStoreRest = nullptr);

// Every entry and the end written in their ZIP64 form, as an archive past
// 4 GB has them, however small the archive; for tests.
void ZipUseZip64Always(bool fAlways);

// One entry of an archive held in memory, as its directory record and its
// local header agree on it.
struct ZipItem {
    std::string strName;
    uint16_t uMethod;  // 0 stored, 8 deflated
    uint32_t uCrc;
    uint64_t cbPacked;  // its data in the archive
    uint64_t cbSize;    // unpacked, as declared
    uint64_t iData;     // where its data begins
};

// The entries of an archive held in memory, none of them unpacked yet: each
// directory record has a local header of the same name and method, its data
// lies within the archive and overlaps no other entry's, no name is given
// twice, and a deflated entry's declared size is one its data can hold. So
// what unpacking takes is known, and can be refused, before it is done.
// The listing may take cbRoom bytes of memory: a directory whose entries
// would take more is refused before they are listed.
bool ZipList(const BYTE *pbArchive, size_t cbArchive, uint64_t cbRoom, std::vector<ZipItem> *pitems,
             std::string *pstrWhy);

// An entry's data unpacked into pbOut, which has room for item.cbSize
// bytes; its checksum is checked. The reason names no entry.
bool ZipExtract(const BYTE *pbArchive, const ZipItem &item, BYTE *pbOut, std::string *pstrWhy);

}  // namespace plat
