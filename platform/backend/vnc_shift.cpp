// SPDX-License-Identifier: GPL-3.0-or-later
// The sideways shift between two frames: shifts that key pieces of a few
// rows suggest, each judged on a sample of the rows; the residue of the one
// taken, over every row.
#include "platform/backend/vnc_shift.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <utility>

namespace plat {

namespace {

// A narrower rectangle is not worth a copy.
constexpr int CX_MIN = 32;
// A key: this many pixels of a row of the new frame, around an edge, looked
// for in the same row of the old one.
constexpr int CX_KEY = 16;
constexpr int C_KEY_ROWS = 8;
// Shifts judged besides none: those the most keys suggest.
constexpr size_t C_CANDIDATES = 4;
// Every ROW_STEP-th row judges a shift.
constexpr int ROW_STEP = 8;
// No shift is looked for where at most one in FEW of the sampled pixels differs unshifted.
constexpr long FEW = 8;

// Four pixels at once, in the compiler's vectors (SSE2, NEON, or words).
typedef uint32_t V4 __attribute__((vector_size(16)));

inline V4 Load(const uint32_t *pul)
{
    V4 v;
    memcpy(&v, pul, sizeof v);
    return v;
}

inline void Store(uint32_t *pul, V4 v) { memcpy(pul, &v, sizeof v); }

inline bool Any(V4 v)
{
    uint64_t aq[2];
    memcpy(aq, &v, sizeof aq);
    return (aq[0] | aq[1]) != 0;
}

// The columns [*pxa, *pxb) of rc whose source at shift dx lies in the frame.
void Sourced(int cxFrame, SHIFTRECT rc, int dx, int *pxa, int *pxb)
{
    *pxa = std::max(rc.x0, dx);
    *pxb = std::max(*pxa, std::min(rc.x1, cxFrame + dx));
}

// How much of rc's row y differs at shift dx: pixels whose source lies
// outside the frame, and each four pixels of which one differs as four.
long CountRow(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc, int y, int dx)
{
    int xa, xb;
    Sourced(fNew.cx, rc, dx, &xa, &xb);
    long c = (xa - rc.x0) + (rc.x1 - xb);
    const uint32_t *pulNew = fNew.Row(y), *pulOld = fOld.Row(y);
    int x = xa;
    for (; x + 4 <= xb; x += 4)
        c += Any(Load(pulNew + x) ^ Load(pulOld + (x - dx))) ? 4 : 0;
    for (; x < xb; x++)
        c += pulNew[x] != pulOld[x - dx];
    return c;
}

// The differing pixels of the sampled rows at shift dx; the count stops
// once it is past cMax.
long CountSampled(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc, int dx, long cMax)
{
    long c = 0;
    for (int y = rc.y0 + std::min(rc.y1 - rc.y0, ROW_STEP) / 2; y < rc.y1 && c <= cMax; y += ROW_STEP)
        c += CountRow(fOld, fNew, rc, y, dx);
    return c;
}

// Adds a vote for each shift at which a key of row y is found.
void Suggest(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc, int y,
             std::vector<std::pair<int, int>> *pavote)
{
    const uint32_t *pulNew = fNew.Row(y), *pulOld = fOld.Row(y);
    // An edge, from the middle on, else from the left: a row of one colour fits any shift.
    int xMid = (rc.x0 + rc.x1) / 2, xEdge = -1;
    for (int x = xMid; x < rc.x1 && xEdge < 0; x++)
        if (pulNew[x] != pulNew[x - 1]) xEdge = x;
    for (int x = rc.x0 + 1; x < xMid && xEdge < 0; x++)
        if (pulNew[x] != pulNew[x - 1]) xEdge = x;
    if (xEdge < 0) return;
    int xKey = std::clamp(xEdge - CX_KEY / 2, rc.x0, rc.x1 - CX_KEY);
    for (int x = 0; x + CX_KEY <= fOld.cx; x++)
        if (pulOld[x] == pulNew[xKey] && x != xKey && memcmp(pulOld + x, pulNew + xKey, CX_KEY * sizeof(uint32_t)) == 0)
            pavote->push_back({xKey - x, 1});
}

}  // namespace

int ShiftFind(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc)
{
    int cy = rc.y1 - rc.y0;
    if (rc.x1 - rc.x0 < CX_MIN || cy <= 0) return 0;
    // Where little differs unshifted, a shift cannot save much.
    long cNone = CountSampled(fOld, fNew, rc, 0, LONG_MAX), cBest = cNone;
    long cSampled = (long)(rc.x1 - rc.x0) * ((cy - std::min(cy, ROW_STEP) / 2 + ROW_STEP - 1) / ROW_STEP);
    if (cNone * FEW <= cSampled) return 0;
    std::vector<std::pair<int, int>> avote;
    for (int i = 0; i < C_KEY_ROWS; i++)
        Suggest(fOld, fNew, rc, rc.y0 + (2 * i + 1) * cy / (2 * C_KEY_ROWS), &avote);
    // Votes for the same shift summed; the most voted first, then the smallest.
    std::sort(avote.begin(), avote.end());
    std::vector<std::pair<int, int>> acand;
    for (const auto &vote : avote)
        if (!acand.empty() && acand.back().first == vote.first)
            acand.back().second++;
        else
            acand.push_back(vote);
    std::sort(acand.begin(), acand.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : abs(a.first) < abs(b.first);
    });
    acand.resize(std::min(acand.size(), C_CANDIDATES));
    int dxBest = 0;
    for (const auto &cand : acand) {
        long c = CountSampled(fOld, fNew, rc, cand.first, cBest);
        if (c < cBest) {
            cBest = c;
            dxBest = cand.first;
        }
    }
    return 2 * cBest <= cNone ? dxBest : 0;
}

void ShiftResidue(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc, int dx, std::vector<SHIFTRECT> *parc)
{
    int cx = rc.x1 - rc.x0;
    if (cx <= 0 || rc.y1 <= rc.y0) return;
    int xa, xb;
    Sourced(fNew.cx, rc, dx, &xa, &xb);
    bool fUnsourced = xa > rc.x0 || xb < rc.x1;
    // For each column of a band, the bits in which it differs in any row.
    std::vector<uint32_t> aulDiffer(cx);
    // The rectangles that reach down to the band's first row: a run of the
    // same columns there goes on in them.
    std::vector<size_t> aiOpen, aiNext;
    for (int yBand = rc.y0; yBand < rc.y1; yBand += SHIFT_BAND) {
        int yEnd = std::min(yBand + SHIFT_BAND, rc.y1);
        std::fill(aulDiffer.begin(), aulDiffer.end(), 0);
        // The band's rows from the first to the last that differs.
        int yFirst = fUnsourced ? yBand : -1, yLast = fUnsourced ? yEnd - 1 : -1;
        for (int y = yBand; y < yEnd; y++) {
            const uint32_t *pulNew = fNew.Row(y), *pulOld = fOld.Row(y);
            uint32_t *pulDiffer = aulDiffer.data() - rc.x0;
            V4 vAny = {0, 0, 0, 0};
            int x = xa;
            for (; x + 4 <= xb; x += 4) {
                V4 v = Load(pulNew + x) ^ Load(pulOld + (x - dx));
                vAny |= v;
                Store(pulDiffer + x, Load(pulDiffer + x) | v);
            }
            uint32_t ulAny = 0;
            for (; x < xb; x++) {
                pulDiffer[x] |= pulNew[x] ^ pulOld[x - dx];
                ulAny |= pulNew[x] ^ pulOld[x - dx];
            }
            if (!Any(vAny) && ulAny == 0) continue;
            if (yFirst < 0) yFirst = y;
            yLast = std::max(yLast, y);
        }
        if (yFirst < 0) {
            aiOpen.clear();
            continue;
        }
        auto add = [&](int x0, int x1) {
            SHIFTRECT r{x0, yFirst, x1, yLast + 1};
            size_t iAt = parc->size();
            for (size_t i : aiOpen)
                if (r.y0 == yBand && (*parc)[i].x0 == r.x0 && (*parc)[i].x1 == r.x1) iAt = i;
            if (iAt == parc->size())
                parc->push_back(r);
            else
                (*parc)[iAt].y1 = r.y1;
            if (r.y1 == yEnd) aiNext.push_back(iAt);
        };
        int xRun = -1, xRunEnd = -1;
        for (int x = rc.x0; x < rc.x1; x++) {
            if (aulDiffer[x - rc.x0] == 0 && x >= xa && x < xb) continue;
            if (xRun >= 0 && x - xRunEnd < SHIFT_GAP) {
                xRunEnd = x + 1;
                continue;
            }
            if (xRun >= 0) add(xRun, xRunEnd);
            xRun = x;
            xRunEnd = x + 1;
        }
        if (xRun >= 0) add(xRun, xRunEnd);
        aiOpen.swap(aiNext);
        aiNext.clear();
    }
}

}  // namespace plat
