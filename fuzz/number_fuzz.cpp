// SPDX-License-Identifier: GPL-3.0-or-later
// ParseNumber against the C library's own conversion, and FormatNumber read
// back: any text, any number.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "common/number.h"

namespace {

// ParseNumber's rule told with strtoull, which is 64 bits wide here: a plain
// cast of strtoul would wrap "4294967296" to 0 instead of saturating it.
// - White space: strtoull skips isspace(), which in the C locale this program
//   runs in is the same six characters.
// - Sign: strtoull returns the magnitude negated modulo 2^64, so the magnitude
//   is its negation again; ERANGE (beyond 64 bits) or a magnitude beyond 32
//   bits saturates to 4294967295 whatever the sign.
// - "0x" with no hexadecimal digit after it: strtoull reads the 0 and stops
//   at the x, which is the 0 of the rule's octal reading.
// - "0b": C libraries that follow C23 take it as a binary prefix in base 0;
//   the rule has no binary, so it is an octal 0 that the b ends.
ULONG Oracle(const char *psz)
{
    const char *pch = psz;
    while (*pch == ' ' || (*pch >= '\t' && *pch <= '\r'))
        pch++;
    const bool fNegative = *pch == '-';
    if (*pch == '-' || *pch == '+') pch++;
    if (pch[0] == '0' && (pch[1] == 'b' || pch[1] == 'B')) return 0;
    errno = 0;
    const unsigned long long ull = strtoull(psz, nullptr, 0);
    if (errno == ERANGE) return 0xFFFFFFFFu;
    const unsigned long long ullMagnitude = fNegative ? 0 - ull : ull;
    if (ullMagnitude > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    return fNegative ? (ULONG)0 - (ULONG)ullMagnitude : (ULONG)ullMagnitude;
}

void Fail(const std::string &strText, const char *pszWhat, ULONG ulGot, ULONG ulWant)
{
    fprintf(stderr, "number_fuzz: %s: got %u, want %u; text:", pszWhat, ulGot, ulWant);
    for (unsigned char ch : strText)
        fprintf(stderr, " %02X", ch);
    fprintf(stderr, "\n");
    abort();
}

// FormatNumber writes what printf's %u writes, and ParseNumber reads it back.
void CheckFormat(ULONG ul)
{
    char achNumber[CCH_NUMBER];
    char achWant[16];
    FormatNumber(ul, achNumber);
    snprintf(achWant, sizeof achWant, "%u", ul);
    if (strcmp(achNumber, achWant) != 0) Fail(achNumber, "FormatNumber differs from %u", ul, ul);
    const ULONG ulBack = ParseNumber(achNumber);
    if (ulBack != ul) Fail(achNumber, "FormatNumber does not read back", ulBack, ul);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pbData, size_t cbData)
{
    // The text ends at its first zero byte, for both conversions alike.
    const std::string strText(reinterpret_cast<const char *>(pbData), cbData);
    const ULONG ulGot = ParseNumber(strText.c_str());
    const ULONG ulWant = Oracle(strText.c_str());
    if (ulGot != ulWant) Fail(strText, "ParseNumber differs from strtoull", ulGot, ulWant);
    CheckFormat(ulGot);
    if (cbData >= 4) {
        ULONG ul;
        memcpy(&ul, pbData, sizeof ul);
        CheckFormat(ul);
    }
    return 0;
}
