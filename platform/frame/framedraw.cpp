// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/frame/framedraw.h"

#include <algorithm>

#include "platform/gpi/helpers.h"
#include "platform/text/font.h"

namespace plat {

namespace {

// The standard 16 colours of icon images as the layer's colour indexes.
const LONG alIconColor[16] = {
    CLR_BLACK,    CLR_DARKBLUE, CLR_DARKGREEN, CLR_DARKCYAN, CLR_DARKRED, CLR_DARKPINK, CLR_BROWN,  CLR_PALEGRAY,
    CLR_DARKGRAY, CLR_BLUE,     CLR_GREEN,     CLR_CYAN,     CLR_RED,     CLR_PINK,     CLR_YELLOW, CLR_WHITE,
};

// Bitmap rows are padded to whole 32-bit words.
ULONG RowBytes(ULONG cx, ULONG cBits) { return (cx * cBits + 31) / 32 * 4; }

// The highest bit of a byte is its leftmost pixel: x = 10 reads byte 1 of the row, shifted right
// by 5.
bool Bit(const BYTE *pb, ULONG cbRow, ULONG x, ULONG y) { return (pb[y * cbRow + x / 8] >> (7 - x % 8)) & 1; }

// Where AND is 1 and XOR 0 the ground shows through.
bool Clear(const ICONIMAGE *pImg, ULONG cbMask, ULONG x, ULONG y)
{
    return Bit(pImg->pbAnd, cbMask, x, y) && !Bit(pImg->pbXor, cbMask, x, y);
}

// The smallest rectangle of the image that holds every pixel it draws.
RECTL InkBox(const ICONIMAGE *pImg)
{
    ULONG cbMask = RowBytes(pImg->cx, 1);
    // The box starts inside out, its low edges at the image's far sides and its high edges at 0,
    // so the first drawn pixel sets all four.
    RECTL rcl = {(LONG)pImg->cx, (LONG)pImg->cy, 0, 0};
    for (ULONG y = 0; y < pImg->cy; y++)
        for (ULONG x = 0; x < pImg->cx; x++) {
            if (Clear(pImg, cbMask, x, y)) continue;
            rcl.xLeft = std::min(rcl.xLeft, (LONG)x);
            rcl.yBottom = std::min(rcl.yBottom, (LONG)y);
            // The right and top edges are exclusive: a lone pixel at (3, 5) gives the box 3, 5, 4,
            // 6.
            rcl.xRight = std::max(rcl.xRight, (LONG)x + 1);
            rcl.yTop = std::max(rcl.yTop, (LONG)y + 1);
        }
    // An image that draws nothing leaves the box inside out; the whole cell then stands in for it.
    return rcl.xRight > rcl.xLeft ? rcl : RECTL{0, 0, (LONG)pImg->cx, (LONG)pImg->cy};
}

}  // namespace

void PaintButtonFace(HPS hps, const RECTL &r, bool fPressed)
{
    if (fPressed) {
        GpiFrameRect(hps, r, SYSCLR_BUTTONDARK, SYSCLR_BUTTONLIGHT);
    } else {
        GpiFrameRect(hps, r, SYSCLR_BUTTONLIGHT, CLR_BLACK);
        GpiFrameRect(hps, RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, SYSCLR_BUTTONMIDDLE,
                     SYSCLR_BUTTONDARK);
    }
    // The raised face has two one-pixel frames around its fill, the pressed one a single frame.
    LONG d = fPressed ? 1 : 2;
    GpiFillBox(hps, r.xLeft + d, r.yBottom + d, r.xRight - d, r.yTop - d, SYSCLR_BUTTONMIDDLE);
}

void PaintEtchedHorz(HPS hps, LONG xLeft, LONG xRight, LONG y)
{
    // y is the dark row; y grows upwards, so the light row below it is y - 1.
    GpiFillBox(hps, xLeft, y, xRight, y + 1, SYSCLR_BUTTONDARK);
    GpiFillBox(hps, xLeft, y - 1, xRight, y, SYSCLR_BUTTONLIGHT);
}

void PaintEtchedVert(HPS hps, LONG x, LONG yBottom, LONG yTop)
{
    GpiFillBox(hps, x, yBottom, x + 1, yTop, SYSCLR_BUTTONDARK);
    GpiFillBox(hps, x + 1, yBottom, x + 2, yTop, SYSCLR_BUTTONLIGHT);
}

void PaintEmbossedText(HPS hps, LONG x, LONG yBaseline, const std::string &str, bool fMnemonic)
{
    // The light copy goes first, so that the grey one wins where the two overlap.
    LookText(hps, x + 1, yBaseline - 1, str, fMnemonic, SYSCLR_BUTTONLIGHT);
    LookText(hps, x, yBaseline, str, fMnemonic, SYSCLR_DISABLEDTEXT);
}

LONG PaintTextWidth(const std::string &str, bool fMnemonic)
{
    return FontTextWidth(str.data(), (LONG)str.size(), fMnemonic);
}

const ICONIMAGE *PaintPickImage(const ICONTEMPLATE *pIcon, LONG cx, LONG cy)
{
    if (!pIcon) return nullptr;
    const ICONIMAGE *pFit = nullptr, *pSmallest = nullptr;
    for (ULONG i = 0; i < pIcon->cImages; i++) {
        const ICONIMAGE *p = &pIcon->aImages[i];
        // PaintIcon reads all three pixel arrays, so an image that lacks one is passed over.
        if (!p->pbColor || !p->pbAnd || !p->pbXor) continue;
        // With images of 16 and 32 pixels square, room for 20 x 20 picks 16, and room for 10 x 10
        // falls back to 16 as the smallest. Of equal sizes the first is kept.
        if (p->cx <= cx && p->cy <= cy && (!pFit || p->cx * p->cy > pFit->cx * pFit->cy)) pFit = p;
        if (!pSmallest || p->cx * p->cy < pSmallest->cx * pSmallest->cy) pSmallest = p;
    }
    return pFit ? pFit : pSmallest;
}

// What the image draws is centred, not its whole cell: an image with clear
// margins may be larger than rcl and still show all it draws inside rcl.
void PaintIcon(HPS hps, const ICONTEMPLATE *pIcon, const RECTL &rcl)
{
    const ICONIMAGE *pImg = PaintPickImage(pIcon, rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom);
    if (!pImg) return;
    RECTL ri = InkBox(pImg);
    // Taking off the box's own offset centres the drawn part: in 20 pixels of room, a box from 2
    // to 14 gives x0 = 4 - 2 = 2, and drawing starts at 4.
    LONG x0 = rcl.xLeft + (rcl.xRight - rcl.xLeft - (ri.xRight - ri.xLeft)) / 2 - ri.xLeft;
    LONG y0 = rcl.yBottom + (rcl.yTop - rcl.yBottom - (ri.yTop - ri.yBottom)) / 2 - ri.yBottom;
    // Colour rows take 4 bits a pixel and mask rows 1: for 16 pixels that is 8 and 4 bytes.
    ULONG cbColor = RowBytes(pImg->cx, 4), cbMask = RowBytes(pImg->cx, 1);
    for (ULONG y = 0; y < pImg->cy; y++) {
        for (ULONG x = 0; x < pImg->cx; x++) {
            if (Clear(pImg, cbMask, x, y)) continue;
            // Two pixels share a byte, the even x in its high half: x = 5 is the low half of byte
            // 2.
            BYTE b = pImg->pbColor[y * cbColor + x / 2];
            LONG lColor = alIconColor[x % 2 == 0 ? b >> 4 : b & 0x0F];
            GpiFillBox(hps, x0 + (LONG)x, y0 + (LONG)y, x0 + (LONG)x + 1, y0 + (LONG)y + 1, lColor);
        }
    }
}

}  // namespace plat
