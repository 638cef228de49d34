// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP archives as sigrok session files use them: written with stored
// entries, read with stored or deflated ones, no ZIP64.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct ZipEntry {
    std::string strName;
    const BYTE *pb;
    size_t cb;
};

// Writes an archive of the entries to fd, a new empty file open for writing
// (checksums may be put into its headers afterwards); false with the reason
// on a fault.
bool ZipWrite(int fd, const std::vector<ZipEntry> &entries, std::string *pstrWhy);

// Every entry of an archive held in memory, by name.
bool ZipRead(const std::vector<BYTE> &abArchive, std::map<std::string, std::vector<BYTE>> *pentries,
             std::string *pstrWhy);

}  // namespace plat
