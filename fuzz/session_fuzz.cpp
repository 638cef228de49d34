// SPDX-License-Identifier: GPL-3.0-or-later
// The session-file reader (the ZIP archive and the srzip layout inside it)
// on any bytes: it refuses with a reason or gives samples, and never reads
// outside what it was given.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/record/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pbData, size_t cbData)
{
    const std::vector<BYTE> abFile(pbData, pbData + cbData);
    std::vector<BYTE> abSamples;
    std::string strWhy;
    if (plat::IoParseSessionFile(abFile, &abSamples, &strWhy) ? abSamples.empty() : strWhy.empty()) {
        fprintf(stderr, "session_fuzz: %s\n", abSamples.empty() ? "accepted without samples" : "refused silently");
        abort();
    }
    return 0;
}
