// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text/quote.h"

#include <stdio.h>

#include "platform/text/font.h"

namespace plat {
namespace {

// The characters of str that start before ibStop, printable.
std::string Escape(const std::string &str, size_t ibStop)
{
    std::string strOut;
    const char *pchEnd = str.c_str() + str.size();
    // The limit is tested only where a character starts, so one that straddles ibStop is kept
    // whole: a two-byte character at offset 63 with a limit of 64 is copied in full.
    for (const char *pch = str.c_str(); pch < pchEnd && (size_t)(pch - str.c_str()) < ibStop;) {
        const char *pchStart = pch;
        const ULONG ul = Utf8Next(&pch);
        const bool fAscii = ul >= 0x20 && ul < 0x7F && pch == pchStart + 1;
        // UTF8_BAD is also above 0xA0, hence its own test; U+0085 (C2 85) fails the range and
        // becomes \xC2\x85.
        const bool fWide = ul != UTF8_BAD && ul >= 0xA0 && pch > pchStart + 1;
        if (fAscii || fWide) {
            strOut.append(pchStart, pch);
            continue;
        }
        for (const char *pb = pchStart; pb < pch; pb++) {
            char ach[8];
            // Without the cast a byte such as 0xE9 could sign-extend and print as FFFFFFE9.
            snprintf(ach, sizeof ach, "\\x%02X", (unsigned char)*pb);
            strOut += ach;
        }
    }
    return strOut;
}

}  // namespace

std::string Printable(const std::string &str) { return Escape(str, str.size()); }

// Appended rather than "'" + ..., on which GCC 12 at -O3 reports a false -Wrestrict.
std::string Quoted(const std::string &str, size_t cbMax)
{
    std::string strOut = std::string("'").append(Escape(str, cbMax));
    // Both sizes count bytes of str before escaping, so the quoted text can be longer than cbMax.
    if (str.size() <= cbMax) return strOut.append("'");
    return strOut.append("...' (").append(std::to_string(str.size())).append(" bytes)");
}

std::string ListedWithOr(const std::vector<std::string> &astr)
{
    std::string strOut;
    // Testing i == 0 first keeps a single name free of " or ".
    for (size_t i = 0; i < astr.size(); i++)
        strOut.append(i == 0 ? "" : i + 1 == astr.size() ? " or " : ", ").append(astr[i]);
    return strOut;
}

}  // namespace plat
