// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the next sample after the cursor that equals a value, lies
// in a range or matches a bit pattern.
#include "view/view.h"

#include <immintrin.h>
#include <string.h>

#include "common/ids.h"
#include "common/number.h"
#include "common/state.h"
#include "common/zoom.h"
#include "display/display.h"

#define MODE_PATTERN 0
#define MODE_RANGE 1
#define MODE_EQUAL 2

// The number of characters of an entry field that the search reads, plus its zero.
#define CCH_SEARCH_VALUE 5

void SetPatternBit(USHORT id)
{
    ULONG k = (ULONG)id - IDC_PATTERN;
    ULONG c = k % 3;
    ULONG flBit = 1UL << (k / 3);

    if (c == 2)
        appstate.flCare &= ~flBit;
    else
        appstate.flCare |= flBit;
    if (c == 1)
        appstate.flPattern |= flBit;
    else
        appstate.flPattern &= ~flBit;
}

void SetSearchMode(USHORT id)
{
    switch (id) {
        case IDC_MODE_EQUAL:
            appstate.bSearchMode = MODE_EQUAL;
            break;
        case IDC_MODE_RANGE:
            appstate.bSearchMode = MODE_RANGE;
            break;
        case IDC_MODE_PATTERN:
            appstate.bSearchMode = MODE_PATTERN;
            break;
    }
}

BYTE ReadSearchValue(HWND hwnd)
{
    CHAR achText[CCH_SEARCH_VALUE] = {0};

    WinQueryWindowText(hwnd, CCH_SEARCH_VALUE, achText);
    return (BYTE)ParseNumber(achText);
}

// Sets *pi to the first sample a scan looks at, one after the cursor's;
// FALSE when that lies beyond the buffer. The sum wraps round as a ULONG.
static BOOL ScanStart(PULONG pi)
{
    *pi = (ULONG)appstate.lViewStart + appstate.lCursor + 1;
    return appstate.cbBuffer != 0 && *pi < (ULONG)appstate.cbBuffer;
}

// The range test (b1 = a, b2 = b - a) and the pattern test (b1 = the
// pattern, b2 = the care mask) of one sample.
static inline BOOL TestSample(BOOL fRange, BYTE b1, BYTE b2, BYTE s)
{
    if (fRange) return (BYTE)(s - b1) <= b2;
    return ((s ^ b1) & b2) == 0;
}

// The same tests for 32 samples at once (AVX2) or 16 (SSE2, which every
// x86-64 processor has), as a residue that is 0 in every lane whose sample
// passes: (s - a), less b - a but no lower than 0; or (s XOR pattern) AND care.
__attribute__((target("avx2"))) static inline __m256i Residues32(BOOL fRange, __m256i v1, __m256i v2, const BYTE *pb)
{
    __m256i v = _mm256_loadu_si256((const __m256i *)pb);

    if (fRange) return _mm256_subs_epu8(_mm256_sub_epi8(v, v1), v2);
    return _mm256_and_si256(_mm256_xor_si256(v, v1), v2);
}

static inline __m128i Residues16(BOOL fRange, __m128i v1, __m128i v2, const BYTE *pb)
{
    __m128i v = _mm_loadu_si128((const __m128i *)pb);

    if (fRange) return _mm_subs_epu8(_mm_sub_epi8(v, v1), v2);
    return _mm_and_si128(_mm_xor_si128(v, v1), v2);
}

// Bit k set where lane k of a residue is 0, that is where sample k passes.
__attribute__((target("avx2"))) static inline ULONG Hits32(__m256i vResidue)
{
    return (ULONG)_mm256_movemask_epi8(_mm256_cmpeq_epi8(vResidue, _mm256_setzero_si256()));
}

static inline ULONG Hits16(__m128i vResidue)
{
    return (ULONG)_mm_movemask_epi8(_mm_cmpeq_epi8(vResidue, _mm_setzero_si128()));
}

// The first index from i up to cb whose sample passes, or cb. Runs of four
// vectors without a hit are skipped by the least residue of each lane; in
// the run with the hit, the hit is the lowest bit of the vectors' masks. The
// rest goes a vector at a time, the last vector read up to the buffer's end
// and its lanes before i dropped, so that nothing beyond cb is read.
__attribute__((target("avx2"), always_inline)) static inline ULONG Scan32(BOOL fRange, BYTE b1, BYTE b2, ULONG i)
{
    const BYTE *pb = appstate.pbBuffer;
    ULONG cb = (ULONG)appstate.cbBuffer;
    __m256i v1 = _mm256_set1_epi8((char)b1);
    __m256i v2 = _mm256_set1_epi8((char)b2);
    __m256i vRes0, vRes1, vRes2, vRes3;
    uint64_t ullHits;
    ULONG flHits;

    for (; cb - i >= 128; i += 128) {
        vRes0 = Residues32(fRange, v1, v2, pb + i);
        vRes1 = Residues32(fRange, v1, v2, pb + i + 32);
        vRes2 = Residues32(fRange, v1, v2, pb + i + 64);
        vRes3 = Residues32(fRange, v1, v2, pb + i + 96);
        if (Hits32(_mm256_min_epu8(_mm256_min_epu8(vRes0, vRes1), _mm256_min_epu8(vRes2, vRes3))) != 0) {
            ullHits = Hits32(vRes0) | (uint64_t)Hits32(vRes1) << 32;
            if (ullHits != 0) return i + (ULONG)__builtin_ctzll(ullHits);
            ullHits = Hits32(vRes2) | (uint64_t)Hits32(vRes3) << 32;
            return i + 64 + (ULONG)__builtin_ctzll(ullHits);
        }
    }
    for (; cb - i >= 32; i += 32) {
        flHits = Hits32(Residues32(fRange, v1, v2, pb + i));
        if (flHits != 0) return i + (ULONG)__builtin_ctz(flHits);
    }
    if (i == cb) return cb;
    if (cb >= 32) {
        flHits = Hits32(Residues32(fRange, v1, v2, pb + cb - 32)) >> (32 - (cb - i));
        return flHits != 0 ? i + (ULONG)__builtin_ctz(flHits) : cb;
    }
    for (; i < cb; i++) {
        if (TestSample(fRange, b1, b2, pb[i])) return i;
    }
    return cb;
}

static inline ULONG Scan16(BOOL fRange, BYTE b1, BYTE b2, ULONG i)
{
    const BYTE *pb = appstate.pbBuffer;
    ULONG cb = (ULONG)appstate.cbBuffer;
    __m128i v1 = _mm_set1_epi8((char)b1);
    __m128i v2 = _mm_set1_epi8((char)b2);
    __m128i vRes0, vRes1, vRes2, vRes3;
    uint64_t ullHits;
    ULONG flHits;

    for (; cb - i >= 64; i += 64) {
        vRes0 = Residues16(fRange, v1, v2, pb + i);
        vRes1 = Residues16(fRange, v1, v2, pb + i + 16);
        vRes2 = Residues16(fRange, v1, v2, pb + i + 32);
        vRes3 = Residues16(fRange, v1, v2, pb + i + 48);
        if (Hits16(_mm_min_epu8(_mm_min_epu8(vRes0, vRes1), _mm_min_epu8(vRes2, vRes3))) != 0) {
            ullHits = Hits16(vRes0) | (uint64_t)Hits16(vRes1) << 16 | (uint64_t)Hits16(vRes2) << 32 |
                      (uint64_t)Hits16(vRes3) << 48;
            return i + (ULONG)__builtin_ctzll(ullHits);
        }
    }
    for (; cb - i >= 16; i += 16) {
        flHits = Hits16(Residues16(fRange, v1, v2, pb + i));
        if (flHits != 0) return i + (ULONG)__builtin_ctz(flHits);
    }
    if (i == cb) return cb;
    if (cb >= 16) {
        flHits = Hits16(Residues16(fRange, v1, v2, pb + cb - 16)) >> (16 - (cb - i));
        return flHits != 0 ? i + (ULONG)__builtin_ctz(flHits) : cb;
    }
    for (; i < cb; i++) {
        if (TestSample(fRange, b1, b2, pb[i])) return i;
    }
    return cb;
}

// One copy of each loop per test, so that none asks which test it runs.
__attribute__((target("avx2"))) static ULONG ScanRange32(BYTE b1, BYTE b2, ULONG i) { return Scan32(TRUE, b1, b2, i); }

__attribute__((target("avx2"))) static ULONG ScanPattern32(BYTE b1, BYTE b2, ULONG i)
{
    return Scan32(FALSE, b1, b2, i);
}

static ULONG ScanRange16(BYTE b1, BYTE b2, ULONG i) { return Scan16(TRUE, b1, b2, i); }

static ULONG ScanPattern16(BYTE b1, BYTE b2, ULONG i) { return Scan16(FALSE, b1, b2, i); }

static LONG WidestVectors(void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 32 : 16;
}

LONG lSearchVectorWidth = WidestVectors();

// The first index from i up to cbBuffer whose sample passes the test, or
// cbBuffer when none does.
static ULONG ScanBuffer(BOOL fRange, BYTE b1, BYTE b2, ULONG i)
{
    if (lSearchVectorWidth == 32) return fRange ? ScanRange32(b1, b2, i) : ScanPattern32(b1, b2, i);
    return fRange ? ScanRange16(b1, b2, i) : ScanPattern16(b1, b2, i);
}

void SearchEqual(void)
{
    ULONG i;
    const BYTE *pbHit;

    if (!ScanStart(&i)) return;
    pbHit = (const BYTE *)memchr(appstate.pbBuffer + i, appstate.bSearchA, (ULONG)appstate.cbBuffer - i);
    if (pbHit) appstate.lFound = (ULONG)(pbHit - appstate.pbBuffer);
}

void SearchRange(void)
{
    ULONG i;

    // With a above b no sample lies in the range.
    if (!ScanStart(&i) || appstate.bSearchA > appstate.bSearchB) return;
    i = ScanBuffer(TRUE, appstate.bSearchA, (BYTE)(appstate.bSearchB - appstate.bSearchA), i);
    if (i != (ULONG)appstate.cbBuffer) appstate.lFound = i;
}

void SearchPattern(void)
{
    ULONG i;

    if (!ScanStart(&i)) return;
    i = ScanBuffer(FALSE, (BYTE)appstate.flPattern, (BYTE)appstate.flCare, i);
    if (i != (ULONG)appstate.cbBuffer) appstate.lFound = i;
}

void RunSearch(void)
{
    LONG lLine;
    ULONG ulStart;

    appstate.lFound = 0;
    switch (appstate.bSearchMode) {
        case MODE_EQUAL:
            appstate.bSearchA = ReadSearchValue(appstate.hwndEntryA);
            SearchEqual();
            break;
        case MODE_RANGE:
            appstate.bSearchA = ReadSearchValue(appstate.hwndEntryA);
            appstate.bSearchB = ReadSearchValue(appstate.hwndEntryB);
            SearchRange();
            break;
        case MODE_PATTERN:
            SearchPattern();
            break;
    }
    if (appstate.lFound == 0) return;
    if (appstate.fCursorShown == 1) ToggleCursor(appstate.lCursor);
    // The hit comes to stand in the first scroll unit of the screen.
    lLine = ZoomLine(appstate.lZoom);
    appstate.lCursor = appstate.lFound % (ULONG)lLine;
    ulStart = appstate.lFound - appstate.lCursor;
    SetSliderArm((LONG)appstate.lCursor);
    if ((LONG)ulStart != appstate.lViewStart) {
        appstate.lViewStart = (LONG)ulStart;
        SetScrollPos(ScrollPosOfView((LONG)ulStart));
        RepaintPanes();
    }
}
