// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text/font.h"

namespace plat {

ULONG Utf8Next(const char **pp)
{
    // Unsigned, since with a signed char every byte from 0x80 up would pass the ASCII test below.
    const unsigned char *p = (const unsigned char *)*pp;
    ULONG ul;
    int cMore;
    if (*p < 0x80) {
        ul = *p;
        cMore = 0;
    } else if ((*p & 0xE0) == 0xC0) {
        ul = *p & 0x1F;
        cMore = 1;
    } else if ((*p & 0xF0) == 0xE0) {
        ul = *p & 0x0F;
        cMore = 2;
    } else if ((*p & 0xF8) == 0xF0) {
        ul = *p & 0x07;
        cMore = 3;
    } else {
        *pp = (const char *)(p + 1);
        return UTF8_BAD;
    }
    for (p++; cMore > 0; cMore--, p++) {
        // The byte that breaks a sequence is left for the next call. A terminating NUL fails this
        // test too, so a truncated sequence never reads past the end.
        if ((*p & 0xC0) != 0x80) {
            *pp = (const char *)p;
            return UTF8_BAD;
        }
        // C3 A6 gives 0x03 << 6 | 0x26, which is 0xE6.
        ul = ul << 6 | (*p & 0x3F);
    }
    *pp = (const char *)p;
    return ul;
}

std::string Cp865ToUtf8(PCSZ psz)
{
    std::string str;
    for (const BYTE *pb = (const BYTE *)psz; *pb != 0; pb++) {
        ULONG ul = Cp865ToUnicode(*pb);
        if (ul < 0x80) {
            str += (char)ul;
        } else if (ul < 0x800) {
            str += (char)(0xC0 | ul >> 6);
            str += (char)(0x80 | (ul & 0x3F));
        } else {
            // Three bytes are enough because code page 865 has no character above U+FFFF; U+2592
            // becomes E2 96 92.
            str += (char)(0xE0 | ul >> 12);
            str += (char)(0x80 | (ul >> 6 & 0x3F));
            str += (char)(0x80 | (ul & 0x3F));
        }
    }
    return str;
}

}  // namespace plat
