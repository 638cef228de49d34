// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP archives taken apart and put together again entry by entry, so that a
// test can craft a damaged or hostile session file from a valid one: entries
// whose records disagree, that overlap, or that declare more than they hold.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace srtest {

// One entry as an archive holds it.
struct ZIPPART {
    std::string strName;       // in the directory
    std::string strLocalName;  // in its local header; empty: the same
    uint16_t uMethod = 0;      // 0 stored, 8 deflated
    uint32_t uCrc = 0;
    uint64_t cbSize = 0;       // unpacked, as both records declare it
    std::vector<BYTE> abData;  // as it lies in the archive
    // Its local header and data are not written after the previous entry's
    // but lie at the start of that entry's data (which the test makes so).
    bool fInPrevious = false;
};

ZIPPART Stored(const std::string &strName, const std::vector<BYTE> &ab);
ZIPPART Deflated(const std::string &strName, const std::vector<BYTE> &ab);

// The local header and the data of an entry.
std::vector<BYTE> LocalRecord(const ZIPPART &part);

// The archive of the parts, in order, with its directory.
std::vector<BYTE> Archive(const std::vector<ZIPPART> &parts);

// The entries of a well-formed archive, in the directory's order.
std::vector<ZIPPART> Parts(const std::vector<BYTE> &abArchive);

std::vector<BYTE> Bytes(const std::string &str);

}  // namespace srtest
