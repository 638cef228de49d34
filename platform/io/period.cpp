// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/io/period.h"

#include <string.h>

namespace plat {
namespace {

// A whole block, a length the compiler can vectorise at any optimisation
// level without a remainder loop.
void OrBlock(BYTE *__restrict pbTo, const BYTE *__restrict pbFrom)
{
    for (size_t k = 0; k < IO_BLOCK; ++k)
        pbTo[k] |= pbFrom[k];
}

void FillBlock(BYTE *pbTo, const IoPeriodTable *const *aptab, const uint64_t *aiAt, size_t ctab)
{
    memcpy(pbTo, aptab[0]->ab.data() + aiAt[0], IO_BLOCK);
    for (size_t t = 1; t < ctab; ++t)
        OrBlock(pbTo, aptab[t]->ab.data() + aiAt[t]);
}

}  // namespace

void IoFillFromTables(IoClock clock, BYTE *pb, size_t cb, const IoPeriodTable *const *aptab, size_t ctab)
{
    if (ctab == 0) {
        memset(pb, 0, cb);
        return;
    }
    std::vector<uint64_t> aiAt(ctab);
    for (size_t t = 0; t < ctab; ++t)
        aiAt[t] = clock.ullReads % aptab[t]->cReads;
    size_t i = 0;
    for (; cb - i >= IO_BLOCK; i += IO_BLOCK) {
        FillBlock(pb + i, aptab, aiAt.data(), ctab);
        for (size_t t = 0; t < ctab; ++t)
            aiAt[t] = (aiAt[t] + IO_BLOCK) % aptab[t]->cReads;
    }
    // The last, shorter block is made whole aside and the part that fits copied.
    if (i < cb) {
        BYTE abBlock[IO_BLOCK];
        FillBlock(abBlock, aptab, aiAt.data(), ctab);
        memcpy(pb + i, abBlock, cb - i);
    }
}

}  // namespace plat
