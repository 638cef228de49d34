// SPDX-License-Identifier: GPL-3.0-or-later
// sigrok session files (srzip, version 2): what the recorder writes (one
// port's reads as eight logic channels, one analog channel, or both) and the
// sr line reads.
#pragma once

#include <string>
#include <vector>

#include "platform/record/signal_info.h"
#include "platform/types.h"

namespace plat {

// Writes the samples as a session file at strPath with the channels and the
// rate that info gives, through a temporary file beside it, so that a file
// under that name is always whole. False with the reason on a fault.
bool IoWriteSessionFile(const std::string &strPath, const BYTE *pb, size_t cb, const IoSignalInfo &info,
                        std::string *pstrWhy);

// The logic samples of a session file held in memory: the first eight
// channels, byte 0 of each sample unit.
bool IoParseSessionFile(const std::vector<BYTE> &abFile, std::vector<BYTE> *pab, std::string *pstrWhy);

}  // namespace plat
