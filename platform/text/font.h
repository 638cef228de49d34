// SPDX-License-Identifier: GPL-3.0-or-later
// The UI font: one proportional face, rendered the same on every machine,
// drawing code page 865 text. "~" before a letter underlines that letter.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// Loads the font; false, with the reason on stderr, when it cannot.
bool FontInit();

// Whether a face file would load as FontInit loads the UI font; false, with
// the reason on stderr, when it would not. Nothing is kept.
bool FontCanLoad(PCSZ pszPath);

LONG FontHeight();  // line height in pixels (ascent + descent)
LONG FontAscent();
LONG FontDescent();
LONG FontAvgCharWidth();  // for dialog units

// Width in pixels of cch characters of text; with fMnemonic a "~" takes no room.
LONG FontTextWidth(PCSZ pch, LONG cch, bool fMnemonic);

// Draws text with its baseline at (x, yBaseline), y upwards: the baseline row
// yBaseline holds the bottom of the letters. Each glyph stays inside its
// advance, so nothing falls outside [x, x + width). pfnPlot receives every pixel
// that the glyphs cover, once, with its coverage 1..255. With fMnemonic, "~" is
// not drawn and the letter after it is underlined; "~~" shows one "~".
typedef void (*PFNPLOT)(void *pv, LONG x, LONG y, BYTE bCoverage);
void FontDrawText(LONG x, LONG yBaseline, PCSZ pch, LONG cch, bool fMnemonic, PFNPLOT pfnPlot, void *pv);

// The mnemonic letter of a text ("~F" gives 'f'), lower-cased, or 0.
CHAR FontMnemonic(PCSZ psz);

// Code page 865 to Unicode and back; 0 where the character has no counterpart.
ULONG Cp865ToUnicode(BYTE b);
BYTE UnicodeToCp865(ULONG ulCode);

// The next character of UTF-8 text, moving *pp past it; UTF8_BAD for a
// malformed sequence, of which it skips the bytes that belong to it.
constexpr ULONG UTF8_BAD = 0xFFFFFFFF;
ULONG Utf8Next(const char **pp);

// Code page 865 text as UTF-8, for host window titles and desktop names.
std::string Cp865ToUtf8(PCSZ psz);

}  // namespace plat
