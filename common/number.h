// SPDX-License-Identifier: GPL-3.0-or-later
// The one conversion of typed numbers, shared by the search and the Configure
// dialog, and its counterpart for showing a number.
#pragma once

#include "platform/os.h"

// The characters FormatNumber writes at most, its zero included.
#define CCH_NUMBER 11

// Reads a number as the C library's strtoul with base 0 does, but 32 bits
// wide: white space, a sign, 0x for hexadecimal, a leading 0 for octal, else
// decimal; the first character that is no digit of the base ends it. No digit
// gives 0, anything above 4294967295 gives 4294967295 whatever the sign, and
// a minus sign negates modulo 2^32.
ULONG ParseNumber(PCSZ pszText);

// Writes ul as unsigned decimal digits, without sign or leading zeros, into
// pchBuffer, which holds at least CCH_NUMBER characters.
void FormatNumber(ULONG ul, PCH pchBuffer);
