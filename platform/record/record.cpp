// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/record/record.h"

#include <stdio.h>

#include <string>

#include "platform/record/session.h"

namespace plat {
namespace {

struct Recorder {
    std::string strDir;
    ULONG cBursts = 0;
};

Recorder &TheRecorder()
{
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

bool IoRecording() { return !TheRecorder().strDir.empty(); }

void IoRecordBurst(const BYTE *pb, size_t cb, const IoSignalInfo &info)
{
    Recorder &rec = TheRecorder();
    if (rec.strDir.empty()) return;
    const std::string strPath = rec.strDir + "/burst-" + std::to_string(++rec.cBursts) + ".sr";
    std::string strWhy;
    if (!IoWriteSessionFile(strPath, pb, cb, info, &strWhy))
        fprintf(stderr, "port bus: PM_RECORD: %s\n", strWhy.c_str());
}

}  // namespace plat
