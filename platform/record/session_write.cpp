// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a session file in the srzip layout: "version" holds 2, "metadata"
// an ini text naming the rate, the channels and the sample unit, and
// "logic-1-1" the samples.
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

}  // namespace

bool IoWriteSessionFile(const std::string &strPath, const BYTE *pb, size_t cb, uint64_t ullRateHz,
                        const std::vector<std::string> &astrBits, std::string *pstrWhy)
{
    std::string strMeta = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=" +
                          std::to_string(astrBits.size()) + "\nsamplerate=" + RateText(ullRateHz) +
                          "\ntotal analog=0\n";
    for (size_t i = 0; i < astrBits.size(); ++i)
        strMeta += "probe" + std::to_string(i + 1) + "=" + astrBits[i] + "\n";
    strMeta += "unitsize=1\n";
    const std::string strVersion = "2";
    // The archive is written under a temporary name beside the final one
    // and renamed once whole.
    std::string strTemp = strPath + ".XXXXXX";
    const int fd = mkstemp(strTemp.data());
    if (fd < 0) return Fail(pstrWhy, "cannot write '" + strPath + "': " + strerror(errno));
    std::string strWhy;
    bool fOk = fchmod(fd, 0644) == 0;
    if (!fOk) strWhy = strerror(errno);
    fOk = fOk && ZipWrite(fd,
                          {{"version", reinterpret_cast<const BYTE *>(strVersion.data()), strVersion.size()},
                           {"metadata", reinterpret_cast<const BYTE *>(strMeta.data()), strMeta.size()},
                           {"logic-1-1", pb, cb}},
                          &strWhy);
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
