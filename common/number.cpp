// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/number.h"

static int DigitValue(CHAR ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    return 99;
}

static BOOL IsSpace(CHAR ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; }

ULONG ParseNumber(PCSZ pszText)
{
    PCSZ pch = pszText;
    BOOL fNegative = FALSE;
    int iBase = 10;
    uint64_t ullValue = 0;

    while (IsSpace(*pch))
        pch++;
    if (*pch == '-' || *pch == '+') {
        fNegative = (*pch == '-');
        pch++;
    }
    // "0x" without a hexadecimal digit after it is the number 0 and an "x"
    // that ends it; skipping the prefix and finding no digit gives that 0 too.
    if (pch[0] == '0' && (pch[1] == 'x' || pch[1] == 'X')) {
        iBase = 16;
        pch += 2;
    } else if (pch[0] == '0') {
        iBase = 8;
    }
    while (DigitValue(*pch) < iBase) {
        ullValue = ullValue * (uint64_t)iBase + (uint64_t)DigitValue(*pch);
        // Beyond 32 bits the sign no longer matters.
        if (ullValue > 0xFFFFFFFFu) return 0xFFFFFFFFu;
        pch++;
    }
    if (fNegative) return (ULONG)0 - (ULONG)ullValue;
    return (ULONG)ullValue;
}

void FormatNumber(ULONG ul, PCH pchBuffer)
{
    CHAR achDigits[CCH_NUMBER];
    int cch = 0;

    do {
        achDigits[cch++] = (CHAR)('0' + ul % 10);
        ul /= 10;
    } while (ul != 0);
    while (cch > 0)
        *pchBuffer++ = achDigits[--cch];
    *pchBuffer = 0;
}
