// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/icon.h"

#include "platform/fb/framebuffer.h"

namespace plat {

const ICONIMAGE *IconLargestImage(const ICONTEMPLATE *pIcon)
{
    const ICONIMAGE *pBest = nullptr;
    if (pIcon == nullptr) return nullptr;
    for (ULONG i = 0; i < pIcon->cImages; i++) {
        const ICONIMAGE *p = &pIcon->aImages[i];
        // Only a strictly larger image replaces the best, so the first of equal size wins.
        if (pBest == nullptr || (ULONG)p->cx * p->cy > (ULONG)pBest->cx * pBest->cy) pBest = p;
    }
    return pBest;
}

namespace {

// Bitmap rows are padded to whole 32-bit words.
ULONG RowBytes(ULONG cx, ULONG cBits) { return (cx * cBits + 31) / 32 * 4; }

bool MaskBit(const BYTE *pb, ULONG cbRow, ULONG x, ULONG yFromBottom)
{
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row, shifted right by 5.
    return (pb[yFromBottom * cbRow + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

void IconImageToArgb(const ICONIMAGE *pImage, uint32_t *pulArgb)
{
    ULONG cbColorRow = RowBytes(pImage->cx, 4);
    ULONG cbMaskRow = RowBytes(pImage->cx, 1);
    for (ULONG yTop = 0; yTop < pImage->cy; yTop++) {
        // Image rows are stored bottom first, the output top first: with cy = 32, output row 0
        // reads stored row 31.
        ULONG y = pImage->cy - 1 - yTop;
        for (ULONG x = 0; x < pImage->cx; x++) {
            uint32_t &ul = pulArgb[yTop * pImage->cx + x];
            // Only AND 1 with XOR 0 is transparent; AND 1 with XOR 1 comes out as an opaque
            // palette colour.
            if (MaskBit(pImage->pbAnd, cbMaskRow, x, y) && !MaskBit(pImage->pbXor, cbMaskRow, x, y)) {
                ul = 0;
                continue;
            }
            BYTE b = pImage->pbColor[y * cbColorRow + x / 2];
            // Two pixels share a byte, the even x in its high half.
            BYTE iColor = x % 2 == 0 ? b >> 4 : b & 0x0F;
            ul = 0xFF000000u | g_aulPalette16[iColor];
        }
    }
}

}  // namespace plat
