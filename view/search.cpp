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
    if (fRange)
        return (BYTE)(s - b1) <= b2;
    return ((s ^ b1) & b2) == 0;
}

// The same tests for 32 samples at once, as a residue that is 0 in every
// lane whose sample passes: (s - a), less b - a but no lower than 0; or
// (s XOR pattern) AND care.
__attribute__((target("avx2"))) static inline __m256i Residues(BOOL fRange, __m256i v1, __m256i v2,
                                                               const BYTE *pb)
{
    __m256i v = _mm256_loadu_si256((const __m256i *)pb);

    if (fRange)
        return _mm256_subs_epu8(_mm256_sub_epi8(v, v1), v2);
    return _mm256_and_si256(_mm256_xor_si256(v, v1), v2);
}

// The first run of 128 samples from i on that holds a hit, tested by the
// least residue of each lane, or where fewer than 128 samples are left.
__attribute__((target("avx2"), always_inline)) static inline ULONG SkipRuns(BOOL fRange, BYTE b1, BYTE b2, ULONG i)
{
    const BYTE *pb = appstate.pbBuffer;
    ULONG cb = (ULONG)appstate.cbBuffer;
    __m256i v1 = _mm256_set1_epi8((char)b1);
    __m256i v2 = _mm256_set1_epi8((char)b2);
    __m256i vLeast;

    for (; cb - i >= 128; i += 128) {
        vLeast = _mm256_min_epu8(
            _mm256_min_epu8(Residues(fRange, v1, v2, pb + i), Residues(fRange, v1, v2, pb + i + 32)),
            _mm256_min_epu8(Residues(fRange, v1, v2, pb + i + 64), Residues(fRange, v1, v2, pb + i + 96)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(vLeast, _mm256_setzero_si256())) != 0)
            break;
    }
    return i;
}

// One copy of the loop per test, so that neither asks which test it runs.
__attribute__((target("avx2"))) static ULONG SkipRangeRuns(BYTE b1, BYTE b2, ULONG i)
{
    return SkipRuns(TRUE, b1, b2, i);
}

__attribute__((target("avx2"))) static ULONG SkipPatternRuns(BYTE b1, BYTE b2, ULONG i)
{
    return SkipRuns(FALSE, b1, b2, i);
}

// The first index from i up to cbBuffer whose sample passes the test, or
// cbBuffer when none does. Where the processor has AVX2, runs without a hit
// are skipped 128 samples at a time; the rest goes sample by sample.
static inline ULONG ScanBuffer(BOOL fRange, BYTE b1, BYTE b2, ULONG i)
{
    const BYTE *pb = appstate.pbBuffer;
    ULONG cb = (ULONG)appstate.cbBuffer;

    if (__builtin_cpu_supports("avx2"))
        i = fRange ? SkipRangeRuns(b1, b2, i) : SkipPatternRuns(b1, b2, i);
    for (; i < cb; i++) {
        if (TestSample(fRange, b1, b2, pb[i]))
            return i;
    }
    return cb;
}

void SearchEqual(void)
{
    ULONG i;
    const BYTE *pbHit;

    if (!ScanStart(&i))
        return;
    pbHit = (const BYTE *)memchr(appstate.pbBuffer + i, appstate.bSearchA, (ULONG)appstate.cbBuffer - i);
    if (pbHit)
        appstate.lFound = (ULONG)(pbHit - appstate.pbBuffer);
}

void SearchRange(void)
{
    ULONG i;

    // With a above b no sample lies in the range.
    if (!ScanStart(&i) || appstate.bSearchA > appstate.bSearchB)
        return;
    i = ScanBuffer(TRUE, appstate.bSearchA, (BYTE)(appstate.bSearchB - appstate.bSearchA), i);
    if (i != (ULONG)appstate.cbBuffer)
        appstate.lFound = i;
}

void SearchPattern(void)
{
    ULONG i;

    if (!ScanStart(&i))
        return;
    i = ScanBuffer(FALSE, (BYTE)appstate.flPattern, (BYTE)appstate.flCare, i);
    if (i != (ULONG)appstate.cbBuffer)
        appstate.lFound = i;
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
    if (appstate.lFound == 0)
        return;
    if (appstate.fCursorShown == 1)
        ToggleCursor(appstate.lCursor);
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
