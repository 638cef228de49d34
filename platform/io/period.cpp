// SPDX-License-Identifier: GPL-3.0-or-later
// The tables are ORed together a chunk of 64 reads at a time, in vectors of
// 32 bytes where the processor has AVX2 and of 16 bytes (SSE2) where not.
#include "platform/io/period.h"

#include <immintrin.h>
#include <string.h>

#include <numeric>

namespace plat {
namespace {

// From this size on a burst is written past the caches, as memset writes a
// large block: the stores need not read each line first, and a burst that
// large is read back a screen at a time anyway.
constexpr size_t CB_STREAM = 32u << 10;
constexpr size_t CB_CHUNK = 64;

// The OR of the tables' stretches from k on, CB_CHUNK reads, into ab.
void OrChunk16(const BYTE *const *apbFrom, size_t ctab, size_t k, __m128i *av)
{
    for (int j = 0; j < 4; ++j)
        av[j] = _mm_loadu_si128((const __m128i *)(apbFrom[0] + k) + j);
    for (size_t t = 1; t < ctab; ++t) {
        for (int j = 0; j < 4; ++j)
            av[j] = _mm_or_si128(av[j], _mm_loadu_si128((const __m128i *)(apbFrom[t] + k) + j));
    }
}

__attribute__((target("avx2"))) void OrChunk32(const BYTE *const *apbFrom, size_t ctab, size_t k, __m256i *av)
{
    for (int j = 0; j < 2; ++j)
        av[j] = _mm256_loadu_si256((const __m256i *)(apbFrom[0] + k) + j);
    for (size_t t = 1; t < ctab; ++t) {
        for (int j = 0; j < 2; ++j)
            av[j] = _mm256_or_si256(av[j], _mm256_loadu_si256((const __m256i *)(apbFrom[t] + k) + j));
    }
}

// The whole chunks of a block from k on; fStream stores them past the
// caches, which needs pbTo + k on a 32-byte boundary. Returns where they end.
size_t FillChunks16(BYTE *pbTo, size_t k, size_t cb, const BYTE *const *apbFrom, size_t ctab, bool fStream)
{
    for (; cb - k >= CB_CHUNK; k += CB_CHUNK) {
        __m128i av[4];
        OrChunk16(apbFrom, ctab, k, av);
        __m128i *pv = (__m128i *)(pbTo + k);
        for (int j = 0; j < 4; ++j) {
            if (fStream)
                _mm_stream_si128(pv + j, av[j]);
            else
                _mm_storeu_si128(pv + j, av[j]);
        }
    }
    return k;
}

__attribute__((target("avx2"))) size_t FillChunks32(BYTE *pbTo, size_t k, size_t cb, const BYTE *const *apbFrom,
                                                    size_t ctab, bool fStream)
{
    for (; cb - k >= CB_CHUNK; k += CB_CHUNK) {
        __m256i av[2];
        OrChunk32(apbFrom, ctab, k, av);
        __m256i *pv = (__m256i *)(pbTo + k);
        for (int j = 0; j < 2; ++j) {
            if (fStream)
                _mm256_stream_si256(pv + j, av[j]);
            else
                _mm256_storeu_si256(pv + j, av[j]);
        }
    }
    return k;
}

const bool g_fAvx2 = __builtin_cpu_supports("avx2");

// Fewer than CB_CHUNK reads from k on, through a chunk made aside: the
// tables hold a whole chunk beyond every read of a block.
void FillPart(BYTE *pbTo, size_t k, size_t cb, const BYTE *const *apbFrom, size_t ctab)
{
    __m128i av[4];
    OrChunk16(apbFrom, ctab, k, av);
    memcpy(pbTo + k, av, cb);
}

// One block of reads (cb at most IO_BLOCK) in one pass over the tables.
void FillBlock(BYTE *pbTo, size_t cb, const BYTE *const *apbFrom, size_t ctab, bool fStream)
{
    size_t k = 0;
    // Streaming stores start at a boundary: the reads before it are stored
    // as usual.
    size_t cbHead = fStream ? (32 - ((uintptr_t)pbTo & 31)) & 31 : 0;
    if (cbHead != 0 && cb > cbHead) {
        FillPart(pbTo, 0, cbHead, apbFrom, ctab);
        k = cbHead;
    }
    k = g_fAvx2 ? FillChunks32(pbTo, k, cb, apbFrom, ctab, fStream) : FillChunks16(pbTo, k, cb, apbFrom, ctab, fStream);
    if (k < cb) FillPart(pbTo, k, cb - k, apbFrom, ctab);
}

}  // namespace

std::vector<IoPeriodTable> IoMergeTables(const std::vector<const IoPeriodTable *> &aptab, uint64_t cMaxReads)
{
    std::vector<IoPeriodTable> atabMerged;
    for (const IoPeriodTable *ptab : aptab) {
        if (ptab->cReads == 0) continue;
        IoPeriodTable *ptabInto = nullptr;
        for (IoPeriodTable &tab : atabMerged) {
            if (tab.fFromBurst == ptab->fFromBurst && std::lcm(tab.cReads, ptab->cReads) <= cMaxReads) {
                ptabInto = &tab;
                break;
            }
        }
        if (ptabInto == nullptr) {
            atabMerged.push_back(*ptab);
            continue;
        }
        // Both tables repeat over the common period; each is read round its own.
        const uint64_t cReads = std::lcm(ptabInto->cReads, ptab->cReads);
        std::vector<BYTE> ab(cReads + IO_TABLE_SLACK);
        for (uint64_t i = 0; i < ab.size(); ++i)
            ab[i] = ptabInto->ab[i % ptabInto->cReads] | ptab->ab[i % ptab->cReads];
        ptabInto->cReads = cReads;
        ptabInto->ab = std::move(ab);
    }
    return atabMerged;
}

void IoFillFromTables(IoClock clock, BYTE *pb, size_t cb, const IoPeriodTable *const *aptab, size_t ctab)
{
    if (ctab == 0) {
        memset(pb, 0, cb);
        return;
    }
    const bool fStream = cb >= CB_STREAM;
    std::vector<uint64_t> aiAt(ctab);
    std::vector<const BYTE *> apbFrom(ctab);
    for (size_t t = 0; t < ctab; ++t)
        aiAt[t] = (aptab[t]->fFromBurst ? 0 : clock.ullReads) % aptab[t]->cReads;
    for (size_t i = 0; i < cb; i += IO_BLOCK) {
        for (size_t t = 0; t < ctab; ++t) {
            apbFrom[t] = aptab[t]->ab.data() + aiAt[t];
            aiAt[t] = (aiAt[t] + IO_BLOCK) % aptab[t]->cReads;
        }
        FillBlock(pb + i, std::min(IO_BLOCK, cb - i), apbFrom.data(), ctab, fStream);
    }
    if (fStream) _mm_sfence();
}

}  // namespace plat
