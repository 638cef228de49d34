// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a session file in the srzip layout as libsigrok writes it:
// "version" holds 2, "metadata" an ini text naming the rate, the channels
// and the sample unit, "logic-1-K" the logic samples and "analog-1-N-K" the
// analog channel N's values as 32-bit floats, both in chunks of up to 4 MB.
// Analog channels are numbered on after the logic ones, as libsigrok reads
// them.
#include <string.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/record/session.h"
#include "platform/record/zip.h"

namespace plat {
namespace {

// Chunks of at most 4 MB, as libsigrok writes them, and at least four of
// them where they can be 256 kB or more, so that a burst of a few MB is
// deflated by four threads.
constexpr size_t CB_CHUNK_MAX = 4 << 20, CB_CHUNK_MIN = 256 << 10, CB_CHUNK_STEP = 64 << 10;

size_t ChunkSize(size_t cb)
{
    const size_t cbQuarter = (cb / 4 + CB_CHUNK_STEP - 1) / CB_CHUNK_STEP * CB_CHUNK_STEP;
    return std::clamp(cbQuarter, CB_CHUNK_MIN, CB_CHUNK_MAX);
}

// As libsigrok writes rates: "1 MHz", "250 kHz", "333333 Hz".
std::string RateText(uint64_t ullHz)
{
    static const struct {
        uint64_t ullUnit;
        const char *pszUnit;
    } aunit[] = {{1000000000, " GHz"}, {1000000, " MHz"}, {1000, " kHz"}, {1, " Hz"}};
    for (const auto &u : aunit)
        if (ullHz >= u.ullUnit && ullHz % u.ullUnit == 0) return std::to_string(ullHz / u.ullUnit) + u.pszUnit;
    return "0 Hz";
}

std::string MetadataText(const IoSignalInfo &info, std::string *pstrAnalogBase)
{
    // libsigrok takes the keys in this order: the logic channels' count
    // before the analog ones are numbered.
    std::string strDevice;
    if (info.fLogic) strDevice += "capturefile=logic-1\ntotal probes=" + std::to_string(info.astrBits.size()) + "\n";
    strDevice += "samplerate=" + RateText(info.ullRateHz) + "\ntotal analog=" + (info.fAnalog ? "1" : "0") + "\n";
    if (info.fLogic)
        for (size_t i = 0; i < info.astrBits.size(); ++i)
            strDevice += "probe" + std::to_string(i + 1) + "=" + info.astrBits[i] + "\n";
    if (info.fAnalog) {
        const std::string strNumber = std::to_string(info.fLogic ? info.astrBits.size() + 1 : 1);
        strDevice += "analog" + strNumber + "=" + info.strAnalog + "\n";
        *pstrAnalogBase = "analog-1-" + strNumber;
    }
    if (info.fLogic) strDevice += "unitsize=1\n";
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\n" + strDevice;
}

}  // namespace

bool IoWriteSession(int fd, const BYTE *pb, size_t cb, const IoSignalInfo &info, int iLevel, std::string *pstrWhy,
                    const std::atomic<bool> *pfStoreRest)
{
    static const std::string strVersion = "2";
    std::string strAnalogBase;
    const std::string strMeta = MetadataText(info, &strAnalogBase);
    std::vector<ZipEntry> entries = {
        {"version", strVersion.size(), reinterpret_cast<const BYTE *>(strVersion.data()), nullptr},
        {"metadata", strMeta.size(), reinterpret_cast<const BYTE *>(strMeta.data()), nullptr}};
    if (info.fLogic) {
        const size_t cbChunk = ChunkSize(cb);
        for (size_t i = 0, k = 1; i < cb || k == 1; i += cbChunk, ++k)
            entries.push_back({"logic-1-" + std::to_string(k), std::min(cbChunk, cb - i), pb + i, nullptr});
    }
    if (info.fAnalog) {
        // Each byte's value, made a chunk at a time from a table of all 256.
        auto pafLevel = std::make_shared<std::array<float, 256>>();
        for (unsigned u = 0; u < 256; ++u)
            (*pafLevel)[u] = (float)(info.dOffset + info.dScale * u);
        const size_t cPerChunk = ChunkSize(cb * sizeof(float)) / sizeof(float);
        for (size_t i = 0, k = 1; i < cb || k == 1; i += cPerChunk, ++k) {
            const size_t c = std::min(cPerChunk, cb - i);
            const BYTE *pbFrom = pb + i;
            entries.push_back({strAnalogBase + "-" + std::to_string(k), c * sizeof(float), nullptr,
                               [pafLevel, pbFrom, c](BYTE *pbTo) {
                                   for (size_t j = 0; j < c; ++j)
                                       memcpy(pbTo + j * sizeof(float), &(*pafLevel)[pbFrom[j]], sizeof(float));
                               }});
        }
    }
    return ZipWrite(fd, entries, iLevel, pstrWhy, pfStoreRest);
}

}  // namespace plat
