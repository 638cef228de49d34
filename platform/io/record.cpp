// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/io/record.h"

#include <stdio.h>

#include <string>

#include "platform/io/session.h"

namespace plat {
namespace {

// An empty strDir means that recording is off. cBursts is the number of the last file begun.
struct Recorder {
    std::string strDir;
    ULONG cBursts = 0;
};

Recorder &TheRecorder()
{
    // Never deleted, so no destructor at exit can take it from a burst still being recorded.
    static Recorder *prec = new Recorder;
    return *prec;
}

}  // namespace

void IoRecordTo(const char *pszDir)
{
    Recorder &rec = TheRecorder();
    rec.strDir = pszDir ? pszDir : "";
    rec.cBursts = 0;
}

void IoRecordBurst(const BYTE *pb, size_t cb, const IoDevice &dev, ULONG ulNsPerRead)
{
    Recorder &rec = TheRecorder();
    if (rec.strDir.empty()) return;
    // The number is used up even if the write then fails.
    const std::string strPath = rec.strDir + "/burst-" + std::to_string(++rec.cBursts) + ".sr";
    // 3000 ns per read gives 333333 Hz, rounded down. ulNsPerRead must not be 0 when the device
    // has no rate.
    const uint64_t ullRate = dev.SampleRateHz() ? dev.SampleRateHz() : 1000000000ull / ulNsPerRead;
    std::vector<std::string> astrBits;
    for (unsigned u = 0; u < 8; ++u)
        astrBits.push_back(dev.BitName(u));
    std::string strWhy;
    if (!IoWriteSessionFile(strPath, pb, cb, ullRate, astrBits, &strWhy))
        fprintf(stderr, "port bus: PM_RECORD: %s\n", strWhy.c_str());
}

}  // namespace plat
