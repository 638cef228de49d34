// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/text/font.h"

using namespace plat;

// Checks the code page 865 tables in both directions and the UTF-8 reader. Known pairs pin single
// characters, the round trip covers all 256 bytes, and codes outside the page must give 0.
TEST(Cp865, KnownCharacters)
{
    static const struct {
        BYTE b;
        ULONG ulCode;
    } s_acases[] = {
        {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302},  // ASCII and the house sign
        {0x80, 0x00C7}, {0x86, 0x00E5}, {0x8F, 0x00C5}, {0x91, 0x00E6}, {0x92, 0x00C6}, {0x9B, 0x00F8},
        {0x9C, 0x00A3}, {0x9D, 0x00D8}, {0x9E, 0x20A7}, {0x9F, 0x0192},  // where 865 differs from 437
        {0xAE, 0x00AB}, {0xAF, 0x00A4}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC5, 0x253C}, {0xDB, 0x2588},
        {0xDF, 0x2580}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xEA, 0x03A9}, {0xF2, 0x2265},
        {0xF3, 0x2264}, {0xF8, 0x00B0}, {0xFD, 0x00B2}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const auto &c : s_acases) {
        EXPECT_EQ(Cp865ToUnicode(c.b), c.ulCode) << std::hex << "byte 0x" << (int)c.b;
        EXPECT_EQ(UnicodeToCp865(c.ulCode), c.b) << std::hex << "U+" << c.ulCode;
    }
}

TEST(Cp865, EveryByteRoundTripsThroughADistinctCode)
{
    std::set<ULONG> setCodes;
    // An int, because a BYTE would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; b++) {
        ULONG ulCode = Cp865ToUnicode((BYTE)b);
        // Code 0 is excused only for bytes below 0x20, though these must round-trip too.
        if (b >= 0x20) {
            EXPECT_NE(ulCode, 0u) << std::hex << "byte 0x" << b;
        }
        EXPECT_EQ(UnicodeToCp865(ulCode), b) << std::hex << "byte 0x" << b;
        setCodes.insert(ulCode);
    }
    EXPECT_EQ(setCodes.size(), 256u);
}

TEST(Cp865, CharactersOutsideThePageHaveNoByte)
{
    // The 437 signs that 865 replaced, the delete control, and codes beyond.
    static const ULONG s_aulCodes[] = {0x00A2, 0x00A5, 0x00BB, 0x007F, 0x00C0, 0x20AC, 0xFFFD, 0x10000, 0xFFFFFFFF};
    // 0 stands for "no byte". 0x007F is among these because byte 0x7F is the house sign, 0x2302.
    for (ULONG ulCode : s_aulCodes)
        EXPECT_EQ(UnicodeToCp865(ulCode), 0) << std::hex << "U+" << ulCode;
}

namespace {

// UTF-8 decoding for typed text: each character once, malformed sequences
// reported and stepped over.
TEST(Utf8, NextCharacterAndMalformedSequences)
{
    // The first case has characters of one to four bytes: C3 B8 gives (3 << 6) + 0x38 = 0xF8.
    // After a lead byte without its continuation, the "(" is still read as itself, and a sequence
    // cut short by the end of the text is reported once.
    struct CASE {
        const char *psz;
        std::vector<ULONG> aul;
    } acase[] = {
        {"a\xC3\xB8\xE2\x89\xA4\xF0\x9F\x98\x80", {'a', 0xF8, 0x2264, 0x1F600}},
        {"\x80x", {plat::UTF8_BAD, 'x'}},
        {"\xC3(", {plat::UTF8_BAD, '('}},
        {"\xE2\x89", {plat::UTF8_BAD}},
        {"\xFFz", {plat::UTF8_BAD, 'z'}},
    };
    for (const CASE &c : acase) {
        std::vector<ULONG> aul;
        // Utf8Next moves p itself, so the loop ends only if every call advances and none steps
        // past the terminating zero.
        for (const char *p = c.psz; *p;)
            aul.push_back(plat::Utf8Next(&p));
        EXPECT_EQ(aul, c.aul) << c.psz;
    }
}

}  // namespace
