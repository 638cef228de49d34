// SPDX-License-Identifier: GPL-3.0-or-later
// The options of a bench line and the range that maps an analog channel onto
// bytes: what is taken, what is refused and why, and the mapping at its ends.
#include <locale.h>
#include <math.h>

#include <gtest/gtest.h>

#include "platform/io/options.h"

namespace {

// The first equals sign parts key from value, so "b=x=y" is key b with value "x=y". Key and value
// must both be non-empty.
TEST(BenchOptions, KeyValueWordsEachOnce)
{
    struct CASE {
        std::vector<std::string> astrWords;
        const char *pszWhy;  // null: taken
    } acase[] = {
        {{}, nullptr},
        {{"a=1", "b=x=y"}, nullptr},
        {{"a"}, "kind: 'a' is not KEY=VALUE"},
        {{"=1"}, "kind: '=1' is not KEY=VALUE"},
        {{"a="}, "kind: 'a=' is not KEY=VALUE"},
        {{"c=1"}, "kind: unknown option 'c' (a, b or range)"},
        {{"a=1", "a=2"}, "kind: a is given twice"},
    };
    for (const CASE &c : acase) {
        plat::IoOptions opt;
        std::string strWhy;
        // The list of accepted keys also words the refusal: {"a", "b", "range"} is told as "(a, b
        // or range)".
        const bool fTaken = plat::IoParseOptions("kind", c.astrWords, {"a", "b", "range"}, &opt, &strWhy);
        EXPECT_EQ(fTaken, c.pszWhy == nullptr) << strWhy;
        if (c.pszWhy) {
            EXPECT_EQ(strWhy, c.pszWhy);
        }
    }
    plat::IoOptions opt;
    std::string strWhy;
    ASSERT_TRUE(plat::IoParseOptions("kind", {"a=1", "b=x=y"}, {"a", "b"}, &opt, &strWhy));
    EXPECT_STREQ(opt.Get("a"), "1");
    EXPECT_STREQ(opt.Get("b"), "x=y");
    // A key that was not given reads as null, which is how a caller tells an absent option from a
    // given one.
    EXPECT_EQ(opt.Get("c"), nullptr);
}

// A range is LOW:HIGH with both ends finite, no blanks and LOW strictly below HIGH.
TEST(BenchOptions, RangesAreTwoFiniteNumbersLowFirst)
{
    // The last rows turn on the limits of single precision. 4e38 exceeds the largest float, about
    // 3.4e38. 1e-35 over 255 steps is about 3.9e-38, still above the smallest normal float of
    // about 1.18e-38, while 1e-40 over 255 steps lies far below it.
    struct CASE {
        const char *psz;
        double dLow, dHigh;  // when taken
        const char *pszWhy;  // null: taken
    } acase[] = {
        {"-2.5:2.5", -2.5, 2.5, nullptr},
        {"0:3.3", 0, 3.3, nullptr},
        {"+1:2", 1, 2, nullptr},
        {"1e-3:2E-3", 0.001, 0.002, nullptr},
        {"-10:10", -10, 10, nullptr},
        {"", 0, 0, "bad range ''"},
        {":", 0, 0, "bad range ':'"},
        {"1", 0, 0, "bad range '1'"},
        {"1:", 0, 0, "bad range '1:'"},
        {":1", 0, 0, "bad range ':1'"},
        {"a:b", 0, 0, "bad range 'a:b'"},
        {"1:2:3", 0, 0, "bad range '1:2:3'"},
        {"1,5:2", 0, 0, "bad range '1,5:2'"},
        {" 1:2", 0, 0, "bad range ' 1:2'"},
        {"+-1:2", 0, 0, "bad range '+-1:2'"},
        {"nan:1", 0, 0, "bad range 'nan:1'"},
        {"-inf:1", 0, 0, "bad range '-inf:1'"},
        {"1e999:2e999", 0, 0, "bad range '1e999:2e999'"},
        {"1:1", 0, 0, "range '1:1' is empty: LOW must lie below HIGH"},
        {"2:-2", 0, 0, "range '2:-2' is empty"},
        // A recording holds the values in single precision.
        {"-3e38:3e38", -3e38, 3e38, nullptr},
        {"0:1e-35", 0, 1e-35, nullptr},
        {"-1e308:1e308", 0, 0, "range '-1e308:1e308' does not fit a recording's single-precision values"},
        {"0:4e38", 0, 0, "range '0:4e38' does not fit"},
        {"-4e38:0", 0, 0, "range '-4e38:0' does not fit"},
        {"0:1e-40", 0, 0, "range '0:1e-40' does not fit"},
    };
    // A locale whose decimal point is a comma reads the same ranges.
    const bool fComma = setlocale(LC_NUMERIC, "nb_NO.UTF-8") != nullptr;
    for (const CASE &c : acase) {
        // Values that no row expects, so the check after a refusal can tell that the caller's
        // range was left alone.
        plat::IoRange range = {7, 8};
        std::string strWhy;
        const bool fTaken = plat::IoParseRange(c.psz, &range, &strWhy);
        EXPECT_EQ(fTaken, c.pszWhy == nullptr) << c.psz << ": " << strWhy;
        if (c.pszWhy) {
            // rfind from position 0 matches only at the start, so a row may give just the
            // beginning of a longer message.
            EXPECT_EQ(strWhy.rfind(c.pszWhy, 0), 0u) << strWhy;
            EXPECT_EQ(range.dLow, 7);
        } else {
            // Compared exactly: the parsed text must give the same double as the literal in the
            // table.
            EXPECT_EQ(range.dLow, c.dLow) << c.psz;
            EXPECT_EQ(range.dHigh, c.dHigh) << c.psz;
        }
    }
    // The locale belongs to the whole process and would carry over into later tests. Where nb_NO
    // is not installed, the table runs in the current locale alone.
    if (fComma) setlocale(LC_NUMERIC, "C");
}

TEST(BenchOptions, ARangeMapsOntoEveryByteAndClamps)
{
    // One byte step is 5/255, about 0.0196. The value 0 lies at 2.5/5 * 255 = 127.5 and rounds up
    // to 128.
    const plat::IoRange range = {-2.5, 2.5};
    struct CASE {
        double d;
        uint8_t b;
    } acase[] = {
        {-2.5, 0},
        {2.5, 255},
        {0, 128},
        {-2.5 + 5.0 / 255 * 0.49, 0},
        {-2.5 + 5.0 / 255 * 0.51, 1},
        {-3, 0},
        {-1e300, 0},
        {3, 255},
        {1e300, 255},
        {-INFINITY, 0},
        {INFINITY, 255},
        {NAN, 0},
    };
    // The rows at 0.49 and 0.51 of a step show rounding to the nearest byte, not truncation.
    // Values outside the range, infinities included, clamp to 0 or 255, and NaN gives 0.
    for (const CASE &c : acase)
        EXPECT_EQ(plat::IoRangeByte(range, c.d), c.b) << c.d;
    // A recording's value of each byte reads back as that byte.
    for (const plat::IoRange &r : {range, plat::IoRange{0, 3.3}, plat::IoRange{-1e-3, 1e-3}})
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(plat::IoRangeByte(r, plat::IoRangeOffset(r) + plat::IoRangeScale(r) * b), b) << r.dLow;
    // The offset is LOW itself and the scale is the width of one step, so a byte b stands for
    // offset + scale * b.
    EXPECT_EQ(plat::IoRangeOffset(range), -2.5);
    EXPECT_DOUBLE_EQ(plat::IoRangeScale(range), 5.0 / 255);
}

// A channel may stand alone, but a range may not. A fault in the range itself is told in the words
// of the range parser, with the kind in front.
TEST(BenchOptions, ARangeNeedsTheChannelItMaps)
{
    struct CASE {
        std::vector<std::string> astrWords;
        const char *pszWhy;  // null: taken
    } acase[] = {
        {{}, nullptr},
        {{"channel=A0"}, nullptr},
        {{"channel=A0", "range=-1:1"}, nullptr},
        {{"range=-1:1"}, "sr: range= needs channel=, the analog channel it maps"},
        {{"channel=A0", "range=1:-1"}, "sr: range '1:-1' is empty"},
    };
    for (const CASE &c : acase) {
        plat::IoOptions opt;
        std::string strWhy;
        // Every row must pass the option parser, so that a refusal below comes from
        // IoTakeChannelChoice and not from the words.
        ASSERT_TRUE(plat::IoParseOptions("sr", c.astrWords, {"channel", "range"}, &opt, &strWhy)) << strWhy;
        plat::IoChannelChoice choice;
        const bool fTaken = plat::IoTakeChannelChoice("sr", opt, &choice, &strWhy);
        EXPECT_EQ(fTaken, c.pszWhy == nullptr) << strWhy;
        if (c.pszWhy) {
            EXPECT_EQ(strWhy.rfind(c.pszWhy, 0), 0u) << strWhy;
        }
    }
    plat::IoOptions opt;
    std::string strWhy;
    ASSERT_TRUE(plat::IoParseOptions("sr", {"channel=A1", "range=0:3.3"}, {"channel", "range"}, &opt, &strWhy));
    plat::IoChannelChoice choice;
    ASSERT_TRUE(plat::IoTakeChannelChoice("sr", opt, &choice, &strWhy));
    EXPECT_EQ(choice.strChannel, "A1");
    // The flag tells that a range was given; the channel alone is a valid choice too.
    EXPECT_TRUE(choice.fRange);
    EXPECT_EQ(choice.range.dHigh, 3.3);
}

}  // namespace
