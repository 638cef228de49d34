// SPDX-License-Identifier: GPL-3.0-or-later
// sigrok session files (srzip, version 2): what the recorder writes (one
// port's reads as eight logic channels, one analog channel, or both) and the
// sr line reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/record/signal_info.h"
#include "platform/record/zip.h"
#include "platform/types.h"

namespace plat {

// Writes the samples as a session file to fd, a new empty file open for
// writing, with the channels and the rate that info gives; its entries
// deflated at iLevel (libdeflate's 1 to 12) or stored (0), those not yet
// begun stored once *pfStoreRest is true. False with the reason on a fault.
bool IoWriteSession(int fd, const BYTE *pb, size_t cb, const IoSignalInfo &info, int iLevel, std::string *pstrWhy,
                    const std::atomic<bool> *pfStoreRest = nullptr);

// What a port plays of a session file: eight of its logic channels, or one
// of its analog channels.
struct IoSessionChoice {
    unsigned uByte = 0;            // byte K of each sample unit: logic channels 8K to 8K + 7
    std::string strAnalog;         // not empty: this analog channel instead
    uint64_t cbRoom = UINT64_MAX;  // the memory that listing the archive may take
};

// A session file looked over, nothing of its samples unpacked yet: what the
// port would play, and what unpacking it takes.
struct IoSessionPlan {
    uint64_t cSamples = 0;  // bytes the port plays
    uint64_t cbMemory = 0;  // memory unpacking takes, the samples included
    IoSignalInfo info;      // the file's rate (0 where it gives none) and the chosen channels' names
    // How the samples are unpacked.
    std::vector<ZipItem> chunks;
    size_t cbUnit = 1;  // bytes per sample in the chunks
    unsigned uByte = 0;
};

// Reads a session file's directory and metadata (version 1 or 2, the srzip
// layout) and finds the chunks that hold the chosen channels. Refused with
// the reason: a damaged archive, a chunk missing between others, a unit size
// or a rate that is no number, a byte past the file's logic channels, an
// analog channel it does not have.
bool IoPlanSession(const std::vector<BYTE> &abFile, const IoSessionChoice &choice, IoSessionPlan *pplan,
                   std::string *pstrWhy);

// The lowest and the highest of an analog channel's values (not a number
// left out; 0 and 0 if there is none).
bool IoSessionExtent(const std::vector<BYTE> &abFile, const IoSessionPlan &plan, double *pdLow, double *pdHigh,
                     std::string *pstrWhy);

// Turns cf analog values into the bytes a port reads.
using IoLevels = std::function<void(const float *pf, size_t cf, BYTE *pb)>;

// Unpacks the plan's samples, each chunk straight into its place: the chosen
// byte of each logic unit, or each analog value through levels. *pab holds
// plan.cSamples bytes after.
bool IoReadSession(const std::vector<BYTE> &abFile, const IoSessionPlan &plan, const IoLevels &levels,
                   std::vector<BYTE> *pab, std::string *pstrWhy);

}  // namespace plat
