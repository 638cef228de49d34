// SPDX-License-Identifier: GPL-3.0-or-later
// The typed-number conversion and the unsigned decimal printing.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include "common/number.h"

namespace {

struct NumberCase {
    const char *pszText;
    ULONG ulExpected;
};

constexpr NumberCase CASES[] = {
    {"0x41", 65},
    {"0101", 65},
    {"65", 65},
    {"0X41", 65},
    {"0x4g", 4},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+", 0},
    {" ", 0},
    {"x1", 0},
    {"0", 0},
    {"0x", 0},
    {"0xg", 0},
    {"0X", 0},
    {"-0x", 0},
    {"00", 0},
    {"08", 0},
    {"018", 1},
    {"09", 0},
    {"0b1", 0},
    {"1e3", 1},
    {"12abc", 12},
    {" \t\n\v\f\r42", 42},
    {"+42", 42},
    {"-42", 4294967254u},
    {"- 1", 0},
    {"+-1", 0},
    {"-1", 4294967295u},
    {"-0", 0},
    {"-4294967295", 1},
    {"4294967295", 4294967295u},
    {"4294967296", 4294967295u},
    {"-4294967296", 4294967295u},
    {"99999999999999999999999", 4294967295u},
    {"-99999999999999999999999", 4294967295u},
    {"0xFFFFFFFF", 4294967295u},
    {"0x100000000", 4294967295u},
    {"-0x80000000", 2147483648u},
    {"037777777777", 4294967295u},
    {"040000000000", 4294967295u},
    {"0x0000000000000000000001", 1},
    {"0000000000000000000000010", 8},
    {"0x378", 888},
    {"01000", 512},
    {"65536", 65536},
    {"0xfF", 255},
};

TEST(ParseNumber, Table)
{
    for (const NumberCase &c : CASES)
        EXPECT_EQ(ParseNumber(c.pszText), c.ulExpected) << "text \"" << c.pszText << "\"";
}

// The library's 64-bit conversion, brought to 32 bits: saturation on the
// magnitude, then the sign modulo 2^32.
ULONG Oracle(const std::string &str)
{
    size_t i = str.find_first_not_of(" \t\n\v\f\r");
    bool fNegative = i != std::string::npos && str[i] == '-';
    errno = 0;
    unsigned long long ull = strtoull(str.c_str(), NULL, 0);
    if (errno == ERANGE) return 0xFFFFFFFFu;
    unsigned long long ullMagnitude = fNegative ? 0 - ull : ull;
    if (ullMagnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return (ULONG)ull;
}

TEST(ParseNumber, AgreesWithTheLibraryOnGeneratedTexts)
{
    // Characters chosen so that prefixes, signs, every base's digits and the
    // characters just outside each base come up often. No "b" after a 0:
    // some libraries read "0b" as a binary prefix.
    static const char szAlphabet[] = "000011789aAfFgGxXzZ+- \t";
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> len(0, 24);
    std::uniform_int_distribution<int> pick(0, (int)sizeof szAlphabet - 2);
    std::uniform_int_distribution<int> digit(0, 15);
    for (int n = 0; n < 200000; n++) {
        std::string str;
        int cch = len(rng);
        for (int k = 0; k < cch; k++) {
            // Digit runs make long numbers, so overflow is tried as well.
            str += (k % 3 == 0) ? szAlphabet[pick(rng)] : "0123456789abcdef"[digit(rng)];
        }
        size_t i = str.find_first_not_of(" \t+-");
        if (i != std::string::npos && i + 1 < str.size() && str[i] == '0' && str[i + 1] == 'b') continue;
        ASSERT_EQ(ParseNumber(str.c_str()), Oracle(str)) << "text \"" << str << "\"";
    }
}

TEST(ParseNumber, ReadsOnlyTheTextBeforeItsZero)
{
    // The search reads at most four characters of an entry field.
    char ach[5];
    strncpy(ach, "0x1FF", 4);
    ach[4] = 0;
    EXPECT_EQ(ParseNumber(ach), 31u);
}

TEST(FormatNumber, UnsignedDecimal)
{
    const struct {
        ULONG ul;
        const char *psz;
    } aformat[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {888, "888"}, {4294934528u, "4294934528"}, {4294967295u, "4294967295"},
    };
    for (const auto &f : aformat) {
        char ach[CCH_NUMBER + 4];
        memset(ach, 'z', sizeof ach);
        FormatNumber(f.ul, ach);
        EXPECT_STREQ(ach, f.psz);
        EXPECT_EQ(ParseNumber(ach), f.ul);
    }
}

}  // namespace
