// SPDX-License-Identifier: GPL-3.0-or-later
// Found text in messages: control bytes and malformed UTF-8 escaped, long
// words cut with their length said, readable text kept as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/quote.h"

using namespace plat;

TEST(Quote, EscapesWhatATerminalWouldObey)
{
    static const struct {
        std::string strIn, strOut;
    } s_acases[] = {
        {"capture.bin", "capture.bin"},
        {"m\xC3\xA5linger \xE2\x82\xAC", "m\xC3\xA5linger \xE2\x82\xAC"},  // å and the euro sign
        {"\x1B[2J\x07", "\\x1B[2J\\x07"},                                  // clear screen, bell
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"\x7F", "\\x7F"},
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"},  // C1 control sequence introducer
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\xE2\x82", "\\xE2\\x82"},  // cut short at the end
        {"\xE2"
         "A",
         "\\xE2A"},
        {"\xC1\x81", "\\xC1\\x81"},  // an overlong 'A'
    };
    for (const auto &c : s_acases) {
        EXPECT_EQ(Printable(c.strIn), c.strOut) << c.strIn;
        EXPECT_EQ(Quoted(c.strIn), "'" + c.strOut + "'") << c.strIn;
    }
}

TEST(Quote, CutsALongWordAndSaysHowLongItWas)
{
    EXPECT_EQ(Quoted(std::string(64, 'x')), "'" + std::string(64, 'x') + "'");
    EXPECT_EQ(Quoted(std::string(10 << 20, 'x')), "'" + std::string(64, 'x') + "...' (10485760 bytes)");
    EXPECT_EQ(Quoted("abcdef\x01", 3), "'abc...' (7 bytes)");
    // A character is never split.
    EXPECT_EQ(Quoted("ab\xC3\xA5z", 3), "'ab\xC3\xA5...' (5 bytes)");
    EXPECT_EQ(Printable(std::string(100000, 'y')).size(), 100000u);
}
