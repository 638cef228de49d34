// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/io/options.h"

#include <ctype.h>
#include <float.h>
#include <math.h>
#include <strings.h>

#include <algorithm>
#include <charconv>

#include "platform/text/quote.h"

namespace plat {

// from_chars reads a number the same in every locale.
bool IoParseDecimal(const std::string &str, double *pd)
{
    const char *pch = str.data();
    const char *pchEnd = pch + str.size();
    // from_chars takes a minus sign but no plus, so one leading + is skipped here. The test after
    // it refuses "+-2", which would otherwise read as -2.
    if (pch < pchEnd && *pch == '+' && ++pch < pchEnd && *pch == '-') return false;
    const std::from_chars_result res = std::from_chars(pch, pchEnd, *pd);
    // The whole string must be used up: "3.3V" stops at the V and is refused. from_chars also
    // reads "inf" and "nan", which isfinite turns away. *pd may already be written when the answer
    // is false.
    return res.ec == std::errc() && res.ptr == pchEnd && isfinite(*pd);
}

// libsigrok's own parser takes "1.5M" for 1 Hz: the digits after the point
// are read here, exactly.
bool IoParseRate(const std::string &str, uint64_t *pullHz)
{
    size_t i = 0;
    uint64_t ullWhole = 0;
    std::string strFraction;
    for (; i < str.size() && isdigit((unsigned char)str[i]); i++) {
        // Up to this bound, ten times the number plus a digit of 9 still fits in 64 bits, so the
        // next line cannot wrap round.
        if (ullWhole > (UINT64_MAX - 9) / 10) return false;
        ullWhole = ullWhole * 10 + (uint64_t)(str[i] - '0');
    }
    // At least one digit must stand before the point: ".5M" is refused, "0.5M" is taken.
    if (i == 0) return false;
    if (i < str.size() && str[i] == '.') {
        for (i++; i < str.size() && isdigit((unsigned char)str[i]); i++)
            strFraction += str[i];
        if (strFraction.empty()) return false;
    }
    static const struct {
        char ch;
        unsigned cZeros;
    } aprefix[] = {{'k', 3}, {'m', 6}, {'g', 9}, {'t', 12}, {'p', 15}};
    unsigned cZeros = 0;
    if (i < str.size()) {
        // An unknown letter leaves cZeros at 0 and i where it is, so the Hz test below sees the
        // letter and refuses it.
        for (const auto &p : aprefix)
            if (tolower((unsigned char)str[i]) == p.ch) cZeros = p.cZeros;
        if (cZeros) i++;
    }
    if (i < str.size() && strcasecmp(str.c_str() + i, "hz") != 0) return false;
    // The fraction's digits beyond the prefix's zeros must all be 0.
    uint64_t ull = ullWhole;
    // Each zero of the prefix takes up one digit of the fraction, or a 0 once they run out. "1.5M"
    // goes 1, 15, 150 and on to 1500000, with no rounding on the way.
    for (unsigned k = 0; k < cZeros; k++) {
        if (ull > (UINT64_MAX - 9) / 10) return false;
        ull = ull * 10 + (k < strFraction.size() ? (uint64_t)(strFraction[k] - '0') : 0);
    }
    if (strFraction.find_first_not_of('0', std::min<size_t>(cZeros, strFraction.size())) != std::string::npos)
        return false;
    if (ull == 0) return false;
    *pullHz = ull;
    return true;
}

// The pointer leads into the map's own string, so it holds only while that entry stays unchanged.
const char *IoOptions::Get(const std::string &strKey) const
{
    const auto it = values.find(strKey);
    return it == values.end() ? nullptr : it->second.c_str();
}

// The words are gathered in a local IoOptions and handed over at the end, so *popt keeps its old
// contents on a fault.
bool IoParseOptions(const std::string &strKind, const std::vector<std::string> &astrWords,
                    const std::vector<std::string> &astrKeys, IoOptions *popt, std::string *pstrWhy)
{
    IoOptions opt;
    for (const std::string &str : astrWords) {
        // Only the first = divides the word, so a value may hold more of them: "trigger=D0=r"
        // gives the key trigger and the value D0=r. An empty key or value is refused, which
        // callers such as IoMakeSigrokDevice build on.
        const size_t iEq = str.find('=');
        if (iEq == std::string::npos || iEq == 0 || iEq + 1 == str.size()) {
            *pstrWhy = strKind + ": " + Quoted(str) + " is not KEY=VALUE";
            return false;
        }
        const std::string strKey = str.substr(0, iEq);
        bool fKnown = false;
        for (const std::string &strAllowed : astrKeys)
            fKnown = fKnown || strAllowed == strKey;
        if (!fKnown) {
            *pstrWhy = strKind + ": unknown option " + Quoted(strKey) + " (" + ListedWithOr(astrKeys) + ")";
            return false;
        }
        if (opt.values.count(strKey)) {
            *pstrWhy = strKind + ": " + strKey + " is given twice";
            return false;
        }
        opt.values[strKey] = str.substr(iEq + 1);
    }
    *popt = std::move(opt);
    return true;
}

bool IoParseRange(const std::string &str, IoRange *prange, std::string *pstrWhy)
{
    // With a second colon, as in "1:2:3", the part after the first is no decimal number, and the
    // range is refused.
    const size_t iColon = str.find(':');
    IoRange range;
    if (iColon == std::string::npos || !IoParseDecimal(str.substr(0, iColon), &range.dLow) ||
        !IoParseDecimal(str.substr(iColon + 1), &range.dHigh)) {
        *pstrWhy = "bad range " + Quoted(str) + " (LOW:HIGH, say -2.5:2.5 or 0:3.3)";
        return false;
    }
    // Equal ends are refused too: IoRangeByte divides by HIGH - LOW.
    if (!(range.dLow < range.dHigh)) {
        *pstrWhy = "range " + Quoted(str) + " is empty: LOW must lie below HIGH";
        return false;
    }
    // A recording holds the values a byte stands for as single-precision
    // numbers: beyond them it would hold infinities, or one value for all.
    if (!(fabs(range.dLow) <= FLT_MAX && fabs(range.dHigh) <= FLT_MAX &&
          (range.dHigh - range.dLow) / 255.0 >= FLT_MIN)) {
        *pstrWhy = "range " + Quoted(str) +
                   " does not fit a recording's single-precision values (ends within -3.4e38 and 3.4e38, "
                   "(HIGH - LOW) / 255 at least 1.2e-38)";
        return false;
    }
    *prange = range;
    return true;
}

uint8_t IoRangeByte(const IoRange &range, double d)
{
    // For -2.5:2.5 a value of 0 gives 2.5 / 5 * 255 = 127.5, which lround takes to 128.
    const double dStep = (d - range.dLow) / (range.dHigh - range.dLow) * 255.0;
    // Written as a negation so that not-a-number, which fails every comparison, ends here as 0 and
    // does not reach the cast.
    if (!(dStep > 0)) return 0;
    if (dStep >= 255) return 255;
    return (uint8_t)lround(dStep);
}

double IoRangeOffset(const IoRange &range) { return range.dLow; }

// The inverse of IoRangeByte up to rounding: for -2.5:2.5 a step is 5 / 255, and byte 255 stands
// for -2.5 + 5 = 2.5.
double IoRangeScale(const IoRange &range) { return (range.dHigh - range.dLow) / 255.0; }

// *pchoice is set only on success. Whether the channel exists and is analog is not known here; for
// a sigrok device SetChannels finds that out once the device is open.
bool IoTakeChannelChoice(const std::string &strKind, const IoOptions &opt, IoChannelChoice *pchoice,
                         std::string *pstrWhy)
{
    IoChannelChoice choice;
    if (const char *psz = opt.Get("channel")) choice.strChannel = psz;
    if (const char *psz = opt.Get("range")) {
        if (choice.strChannel.empty()) {
            *pstrWhy = strKind + ": range= needs channel=, the analog channel it maps";
            return false;
        }
        std::string strWhy;
        if (!IoParseRange(psz, &choice.range, &strWhy)) {
            *pstrWhy = strKind + ": " + strWhy;
            return false;
        }
        choice.fRange = true;
    }
    *pchoice = choice;
    return true;
}

}  // namespace plat
