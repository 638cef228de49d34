// SPDX-License-Identifier: GPL-3.0-or-later
// The KEY=VALUE options of a bench line, and the two that choose what one
// channel of a device or a recording gives as a port: channel=NAME, and for
// an analog channel range=LOW:HIGH, which maps its values onto 0 to 255.
// Every line kind that reads channels parses them here, so they mean the
// same everywhere.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <stdint.h>

namespace plat {

struct IoOptions {
    std::map<std::string, std::string> values;
    // The value of a key given, or null.
    const char *Get(const std::string &strKey) const;
};

// Parses the words after a line's kind (or after its path): each is
// KEY=VALUE with a key from astrKeys, given once. On a fault false, and
// *pstrWhy says "kind: what is wrong".
bool IoParseOptions(const std::string &strKind, const std::vector<std::string> &astrWords,
                    const std::vector<std::string> &astrKeys, IoOptions *popt, std::string *pstrWhy);

// A decimal number and nothing else, such as -2.5, 0, 3.3 or 1e-3, read the
// same whatever the locale; finite.
bool IoParseDecimal(const std::string &str, double *pd);

// A sample rate as libsigrok's tools write it: a whole or decimal number,
// then k, M, G, T or P (either case) and Hz if wished: 200k, 1.5M, 24MHz.
// It must come to a whole number of hertz above 0.
bool IoParseRate(const std::string &str, uint64_t *pullHz);

// LOW:HIGH in the channel's unit (volts for a scope): the values that read
// as 0 and as 255. LOW below HIGH, and every value between them and each
// 255th of the span a single-precision number, as a recording holds them.
struct IoRange {
    double dLow;
    double dHigh;
};

// "LOW:HIGH", each a decimal number. False with the reason on a fault.
bool IoParseRange(const std::string &str, IoRange *prange, std::string *pstrWhy);

// The byte a value reads as: its place between LOW and HIGH over 255 steps,
// rounded to the nearest, clamped to 0 and 255; not a number reads as 0.
uint8_t IoRangeByte(const IoRange &range, double d);

// What a byte stands for, as a recording writes it: value = offset + scale x byte.
double IoRangeOffset(const IoRange &range);
double IoRangeScale(const IoRange &range);

// channel= and range= as a line gives them; range= needs channel=.
struct IoChannelChoice {
    std::string strChannel;  // empty: none named
    bool fRange = false;
    IoRange range = {0, 0};
};
bool IoTakeChannelChoice(const std::string &strKind, const IoOptions &opt, IoChannelChoice *pchoice,
                         std::string *pstrWhy);

}  // namespace plat
