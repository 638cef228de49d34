// SPDX-License-Identifier: GPL-3.0-or-later
// The UI font: DejaVu Sans on a 10-pixel em, a little narrower (9.5 pixels)
// so that short captions fit 40-pixel push buttons; autohinted and rendered
// in monochrome for crisp small text. All 256 characters of code page 865 are
// rendered once into an immutable cache, so drawing needs no FreeType and no
// lock on any thread.
#include "platform/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat {

namespace {

constexpr FT_F26Dot6 EM_HEIGHT_26_6 = 640;
constexpr FT_F26Dot6 EM_WIDTH_26_6 = 608;
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
constexpr const char *FONT_PACKAGE = "fonts-dejavu-core";

// The mnemonic underline lies this many rows below the baseline row, leaving
// one empty row under the letter.
constexpr LONG UNDERLINE_DROP = 2;

// One character: its advance, and the ink kept inside its cell, stored top row
// first as coverage bytes. xInk is from the pen, yTop is the top ink row above
// the baseline row (0 is the row the baseline sits on).
struct GLYPH {
    LONG cxAdvance;
    LONG xInk;
    LONG yTop;
    LONG cxInk;
    LONG cyInk;
    size_t ofInk;
};

struct FONTDATA {
    bool fOk;
    LONG lAscent;
    LONG lDescent;
    LONG lAvgCharWidth;
    GLYPH ag[256];
    std::vector<BYTE> abInk;
};

// A glyph as FreeType rendered it, in pixels from the pen on the baseline row.
struct PIXEL {
    LONG x;
    LONG y;
    BYTE bCov;
};
struct RAWGLYPH {
    LONG cxAdvance;
    std::vector<PIXEL> apx;
};

FONTDATA s_font;
std::once_flag s_onceFont;

// Box drawing and block elements tile with their neighbours: their ink is cut
// to the cell. Every other glyph keeps all its ink and its cell grows instead.
bool IsTiling(ULONG ulCode) { return ulCode >= 0x2500 && ulCode <= 0x259F; }

// The line box holds every letter and digit, accents and descenders included;
// signs that reach further (underscore, bar, integral halves, box drawing)
// are fitted into it.
bool IsLetterOrDigit(ULONG ulCode)
{
    return (ulCode >= '0' && ulCode <= '9') || (ulCode >= 'A' && ulCode <= 'Z') || (ulCode >= 'a' && ulCode <= 'z') ||
           (ulCode >= 0xC0 && ulCode <= 0x24F && ulCode != 0xD7 && ulCode != 0xF7) ||
           (ulCode >= 0x391 && ulCode <= 0x3C9);
}

void FailLoad(PCSZ pszPath, PCSZ pszWhy)
{
    fprintf(stderr, "sample: cannot load the UI font %s: %s (it comes with the Debian package %s)\n", pszPath, pszWhy,
            FONT_PACKAGE);
}

void TakeGlyph(FT_GlyphSlot slot, RAWGLYPH *prg)
{
    const FT_Bitmap &bm = slot->bitmap;
    prg->cxAdvance = (LONG)((slot->advance.x + 32) >> 6);
    for (unsigned r = 0; r < bm.rows; r++) {
        const unsigned char *pbRow = bm.buffer + (ptrdiff_t)r * bm.pitch;
        for (unsigned c = 0; c < bm.width; c++) {
            BYTE bCov;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                bCov = (pbRow[c / 8] >> (7 - c % 8)) & 1 ? 255 : 0;
            else
                bCov = pbRow[c];
            if (bCov != 0) prg->apx.push_back({slot->bitmap_left + (LONG)c, slot->bitmap_top - 1 - (LONG)r, bCov});
        }
    }
}

// Fits a glyph into its cell and the line box. A tiling glyph is cut to
// both; any other is moved up or down into the line box (cut only where it is
// taller) and widens its cell to hold all its ink.
void StoreGlyph(FONTDATA *pfd, BYTE b, ULONG ulCode, const RAWGLYPH &rg)
{
    LONG dy = 0;
    if (!IsTiling(ulCode) && !rg.apx.empty()) {
        LONG yLow = rg.apx[0].y, yHigh = rg.apx[0].y;
        for (const PIXEL &px : rg.apx) {
            yLow = std::min(yLow, px.y);
            yHigh = std::max(yHigh, px.y);
        }
        if (yLow < -pfd->lDescent)
            dy = -pfd->lDescent - yLow;
        else if (yHigh >= pfd->lAscent)
            dy = pfd->lAscent - 1 - yHigh;
    }
    std::vector<PIXEL> apx;
    for (PIXEL px : rg.apx) {
        px.y += dy;
        if (px.y >= pfd->lAscent || px.y < -pfd->lDescent) continue;
        if (IsTiling(ulCode) && (px.x < 0 || px.x >= rg.cxAdvance)) continue;
        apx.push_back(px);
    }

    GLYPH &g = pfd->ag[b];
    g = GLYPH{rg.cxAdvance, 0, 0, 0, 0, pfd->abInk.size()};
    if (apx.empty()) return;
    LONG xMin = apx[0].x, xMax = apx[0].x, yMin = apx[0].y, yMax = apx[0].y;
    for (const PIXEL &px : apx) {
        xMin = std::min(xMin, px.x);
        xMax = std::max(xMax, px.x);
        yMin = std::min(yMin, px.y);
        yMax = std::max(yMax, px.y);
    }
    LONG dxShift = std::max<LONG>(0, -xMin);
    g.cxAdvance = std::max(rg.cxAdvance, xMax + dxShift + 1);
    g.xInk = xMin + dxShift;
    g.yTop = yMax;
    g.cxInk = xMax - xMin + 1;
    g.cyInk = yMax - yMin + 1;
    pfd->abInk.resize(g.ofInk + (size_t)(g.cxInk * g.cyInk), 0);
    for (const PIXEL &px : apx)
        pfd->abInk[g.ofInk + (size_t)((yMax - px.y) * g.cxInk + (px.x - xMin))] = px.bCov;
}

// Renders the 256 characters; control codes have neither ink nor width.
bool RenderAll(FT_Face face, std::vector<RAWGLYPH> *parg)
{
    if (FT_Set_Char_Size(face, EM_WIDTH_26_6, EM_HEIGHT_26_6, 72, 72) != 0) return false;
    parg->assign(256, RAWGLYPH{});
    for (int b = 0; b < 256; b++) {
        ULONG ulCode = Cp865ToUnicode((BYTE)b);
        if (ulCode < 0x20) continue;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ulCode), LOAD_FLAGS) != 0) return false;
        TakeGlyph(face->glyph, &(*parg)[b]);
    }
    return true;
}

bool LoadFont(PCSZ pszPath, FONTDATA *pfd)
{
    *pfd = FONTDATA{};
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        FailLoad(pszPath, "FreeType does not start");
        return false;
    }
    FT_Face face;
    FT_Error err = FT_New_Face(lib, pszPath, 0, &face);
    if (err != 0) {
        FailLoad(pszPath, err == FT_Err_Cannot_Open_Resource ? "the file is missing or unreadable"
                                                             : "the file is not a font FreeType can read");
        FT_Done_FreeType(lib);
        return false;
    }
    std::vector<RAWGLYPH> arg;
    bool fOk = RenderAll(face, &arg);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!fOk) {
        FailLoad(pszPath, "its glyphs cannot be rendered");
        return false;
    }

    pfd->lDescent = UNDERLINE_DROP;
    for (int b = 0; b < 256; b++)
        if (IsLetterOrDigit(Cp865ToUnicode((BYTE)b)))
            for (const PIXEL &px : arg[b].apx) {
                pfd->lAscent = std::max(pfd->lAscent, px.y + 1);
                pfd->lDescent = std::max(pfd->lDescent, -px.y);
            }
    for (int b = 0; b < 256; b++)
        StoreGlyph(pfd, (BYTE)b, Cp865ToUnicode((BYTE)b), arg[b]);
    // This face's blank is half a digit wide, too narrow for texts that are
    // spaced out with blanks to stand over columns, such as headings over
    // rows of buttons: the blanks (0xFF is the no-break space) are made as
    // wide as a digit.
    for (BYTE b : {(BYTE)' ', (BYTE)0xFF})
        pfd->ag[b].cxAdvance = std::max(pfd->ag[b].cxAdvance, pfd->ag[(BYTE)'0'].cxAdvance);

    LONG cxLetters = 0;
    for (int i = 0; i < 26; i++)
        cxLetters += pfd->ag['a' + i].cxAdvance + pfd->ag['A' + i].cxAdvance;
    pfd->lAvgCharWidth = (cxLetters + 26) / 52;
    pfd->fOk = true;
    return true;
}

const FONTDATA *Font()
{
    std::call_once(s_onceFont, [] { LoadFont(SAMPLE_FONT, &s_font); });
    return s_font.fOk ? &s_font : nullptr;
}

// Steps through text as it is shown: with fMnemonic "~x" shows an underlined
// x, "~~" a plain "~", and a "~" at the end nothing.
struct CHARSTEP {
    PCSZ pch;
    LONG cch;
    bool fMnemonic;
    LONG i;
};

bool NextChar(CHARSTEP *pcs, BYTE *pb, bool *pfUnderline)
{
    *pfUnderline = false;
    if (pcs->i >= pcs->cch) return false;
    *pb = (BYTE)pcs->pch[pcs->i++];
    if (!pcs->fMnemonic || *pb != '~') return true;
    if (pcs->i == pcs->cch) return false;
    *pb = (BYTE)pcs->pch[pcs->i++];
    *pfUnderline = *pb != '~';
    return true;
}

BYTE LowerCp865(BYTE b)
{
    ULONG ulCode = Cp865ToUnicode(b);
    if ((ulCode >= 'A' && ulCode <= 'Z') || (ulCode >= 0xC0 && ulCode <= 0xDE && ulCode != 0xD7)) {
        BYTE bLower = UnicodeToCp865(ulCode + 0x20);
        if (bLower != 0) return bLower;
    }
    return b;
}

}  // namespace

bool FontInit() { return Font() != nullptr; }

bool FontCanLoad(PCSZ pszPath)
{
    FONTDATA fd;
    return LoadFont(pszPath, &fd);
}

LONG FontHeight()
{
    const FONTDATA *pfd = Font();
    return pfd ? pfd->lAscent + pfd->lDescent : 0;
}

LONG FontAscent()
{
    const FONTDATA *pfd = Font();
    return pfd ? pfd->lAscent : 0;
}

LONG FontDescent()
{
    const FONTDATA *pfd = Font();
    return pfd ? pfd->lDescent : 0;
}

LONG FontAvgCharWidth()
{
    const FONTDATA *pfd = Font();
    return pfd ? pfd->lAvgCharWidth : 0;
}

LONG FontTextWidth(PCSZ pch, LONG cch, bool fMnemonic)
{
    const FONTDATA *pfd = Font();
    if (!pfd || !pch) return 0;
    CHARSTEP cs{pch, cch, fMnemonic, 0};
    BYTE b;
    bool fUnderline;
    LONG cx = 0;
    while (NextChar(&cs, &b, &fUnderline))
        cx += pfd->ag[b].cxAdvance;
    return cx;
}

void FontDrawText(LONG x, LONG yBaseline, PCSZ pch, LONG cch, bool fMnemonic, PFNPLOT pfnPlot, void *pv)
{
    const FONTDATA *pfd = Font();
    if (!pfd || !pch || !pfnPlot) return;
    CHARSTEP cs{pch, cch, fMnemonic, 0};
    BYTE b;
    bool fUnderline;
    const LONG yUnderline = yBaseline - UNDERLINE_DROP;
    while (NextChar(&cs, &b, &fUnderline)) {
        const GLYPH &g = pfd->ag[b];
        const BYTE *pbInk = pfd->abInk.data() + g.ofInk;
        for (LONG r = 0; r < g.cyInk; r++) {
            LONG y = yBaseline + g.yTop - r;
            // The underline covers this row of the letter; each pixel is
            // plotted once so that XOR drawing stays right.
            if (fUnderline && y == yUnderline) continue;
            for (LONG c = 0; c < g.cxInk; c++) {
                BYTE bCov = pbInk[r * g.cxInk + c];
                if (bCov != 0) pfnPlot(pv, x + g.xInk + c, y, bCov);
            }
        }
        if (fUnderline)
            for (LONG c = 0; c < g.cxAdvance; c++)
                pfnPlot(pv, x + c, yUnderline, 255);
        x += g.cxAdvance;
    }
}

CHAR FontMnemonic(PCSZ psz)
{
    if (!psz) return 0;
    CHARSTEP cs{psz, (LONG)strlen(psz), true, 0};
    BYTE b;
    bool fUnderline;
    while (NextChar(&cs, &b, &fUnderline))
        if (fUnderline) return (CHAR)LowerCp865(b);
    return 0;
}

}  // namespace plat
