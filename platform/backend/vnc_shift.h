// SPDX-License-Identifier: GPL-3.0-or-later
// The sideways shift between the frame a viewer has and the new one: a
// scroll moves the panes' pixels, which a viewer can copy within its own
// frame, so that only what the shift does not explain is sent as pixels.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace plat {

// Part of a frame, rows counted from the top: [x0, x1) × [y0, y1).
struct SHIFTRECT {
    int x0, y0, x1, y1;
};

// A frame of cx × cy pixels whose row y (from the top) starts at
// pul + y * cxStride.
struct SHIFTFRAME {
    const uint32_t *pul;
    ptrdiff_t cxStride;
    int cx, cy;
    const uint32_t *Row(int y) const { return pul + y * cxStride; }
};

// The shift dx for which most of rc's pixels in fNew are fOld's pixels dx
// to their left (dx < 0: to their right), if it clearly pays: it leaves at
// most half the differing pixels that no shift leaves. Else 0.
int ShiftFind(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc);

// Where in rc fNew differs from fOld shifted by dx (a pixel whose source
// lies outside the frame differs), appended to *parc: in each band of
// SHIFT_BAND rows, runs of differing columns (gaps of fewer than SHIFT_GAP
// columns taken in), each over the band's rows from the first to the last
// that differs; a run over the same columns as one reaching down to it goes
// on in that one. Every differing pixel is in one of them.
constexpr int SHIFT_GAP = 64, SHIFT_BAND = 16;
void ShiftResidue(const SHIFTFRAME &fOld, const SHIFTFRAME &fNew, SHIFTRECT rc, int dx, std::vector<SHIFTRECT> *parc);

}  // namespace plat
