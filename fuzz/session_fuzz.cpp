// SPDX-License-Identifier: GPL-3.0-or-later
// The session-file reader (the ZIP archive and the srzip layout inside it)
// on any bytes: it refuses with a reason or gives the samples it planned,
// never reads outside what it was given, and never unpacks more than it said
// it would take.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/record/session.h"

namespace {

// The fuzzer's memory is small; what the plan says is measured against it.
constexpr uint64_t CB_ROOM = 64 << 20;

[[noreturn]] void Abort(const char *psz)
{
    fprintf(stderr, "session_fuzz: %s\n", psz);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pbData, size_t cbData)
{
    const std::vector<BYTE> abFile(pbData, pbData + cbData);
    for (const plat::IoSessionChoice &choice :
         {plat::IoSessionChoice{0, ""}, plat::IoSessionChoice{1, ""}, plat::IoSessionChoice{0, "A0"}}) {
        plat::IoSessionPlan plan;
        std::string strWhy;
        if (!plat::IoPlanSession(abFile, choice, &plan, &strWhy)) {
            if (strWhy.empty()) Abort("refused silently");
            continue;
        }
        if (plan.cSamples == 0) Abort("planned without samples");
        if (plan.cbMemory > CB_ROOM) continue;
        std::vector<BYTE> abSamples;
        const plat::IoLevels levels = [](const float *, size_t cf, BYTE *pb) {
            for (size_t i = 0; i < cf; ++i)
                pb[i] = 0x80;
        };
        if (plat::IoReadSession(abFile, plan, levels, &abSamples, &strWhy)) {
            if (abSamples.size() != plan.cSamples) Abort("gave other samples than it planned");
        } else if (strWhy.empty()) {
            Abort("refused silently");
        }
    }
    return 0;
}
