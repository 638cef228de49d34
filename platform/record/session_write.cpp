// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a session file in the srzip layout: "version" holds 2, "metadata"
// an ini text naming the rate, the channels and the sample unit,
// "logic-1-1" the logic samples and "analog-1-N-1" the analog channel N's
// values as 32-bit floats. Analog channels are numbered on after the logic
// ones, as libsigrok reads them.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/record/session.h"
#include "platform/record/zip.h"

namespace plat {
namespace {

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

bool Fail(std::string *pstrWhy, const std::string &strWhy)
{
    *pstrWhy = strWhy;
    return false;
}

std::string MetadataText(const IoSignalInfo &info, std::string *pstrAnalogEntry)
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
        *pstrAnalogEntry = "analog-1-" + strNumber + "-1";
    }
    if (info.fLogic) strDevice += "unitsize=1\n";
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\n" + strDevice;
}

}  // namespace

bool IoWriteSessionFile(const std::string &strPath, const BYTE *pb, size_t cb, const IoSignalInfo &info,
                        std::string *pstrWhy)
{
    std::string strAnalogEntry;
    const std::string strMeta = MetadataText(info, &strAnalogEntry);
    std::vector<float> afLevel;
    if (info.fAnalog) {
        float afByte[256];
        for (unsigned u = 0; u < 256; ++u)
            afByte[u] = (float)(info.dOffset + info.dScale * u);
        afLevel.resize(cb);
        for (size_t i = 0; i < cb; ++i)
            afLevel[i] = afByte[pb[i]];
    }
    const std::string strVersion = "2";
    // The archive is written under a temporary name beside the final one
    // and renamed once whole.
    std::string strTemp = strPath + ".XXXXXX";
    const int fd = mkstemp(strTemp.data());
    if (fd < 0) return Fail(pstrWhy, "cannot write '" + strPath + "': " + strerror(errno));
    std::string strWhy;
    bool fOk = fchmod(fd, 0644) == 0;
    if (!fOk) strWhy = strerror(errno);
    std::vector<ZipEntry> entries = {{"version", reinterpret_cast<const BYTE *>(strVersion.data()), strVersion.size()},
                                     {"metadata", reinterpret_cast<const BYTE *>(strMeta.data()), strMeta.size()}};
    if (info.fLogic) entries.push_back({"logic-1-1", pb, cb});
    if (info.fAnalog)
        entries.push_back(
            {strAnalogEntry, reinterpret_cast<const BYTE *>(afLevel.data()), afLevel.size() * sizeof(float)});
    fOk = fOk && ZipWrite(fd, entries, &strWhy);
    if (close(fd) != 0 && fOk) {
        fOk = false;
        strWhy = strerror(errno);
    }
    if (fOk && rename(strTemp.c_str(), strPath.c_str()) != 0) {
        fOk = false;
        strWhy = strerror(errno);
    }
    if (!fOk) {
        unlink(strTemp.c_str());
        return Fail(pstrWhy, "cannot write '" + strPath + "': " + strWhy);
    }
    return true;
}

}  // namespace plat
