// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of device a bench line names: one row each, with what follows the
// kind on the line and the function that makes the device from it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/io/device.h"

namespace plat {

// The words of a line after its kind, as many as its row allows.
struct IoBenchLine {
    const std::vector<std::string> &astrArgs;
    const std::string &strBaseDir;  // where a relative path starts: the bench file's folder
};

// A kind that takes any number of words checks them itself.
constexpr size_t IO_BENCH_ANY = SIZE_MAX;

struct IoBenchKind {
    const char *pszName;
    size_t cArgsMin, cArgsMax;  // words after the kind; fewer: "NAME needs NEEDS", more: "unexpected ..."
    const char *pszNeeds;
    // The device, or null and *pstrWhy says what is wrong with the line.
    std::unique_ptr<IoDevice> (*pfnMake)(const IoBenchLine &line, std::string *pstrWhy);
};

// Every kind, in the order messages list them.
std::span<const IoBenchKind> IoBenchKinds();

// 0x.. hexadecimal, a leading 0 octal, anything else decimal; every
// character must be a digit of the base.
bool IoParseBenchNumber(const std::string &str, uint64_t *pull);
// A number as messages show it: 0x1F.
std::string IoBenchHex(uint64_t ull);
// A path a line gives, relative to the bench file's folder unless absolute.
std::string IoBenchPath(const IoBenchLine &line, const std::string &strWord);
// A path as messages show it.
std::string IoBenchQuotedPath(const std::string &strPath);
// The whole of a data file, not empty; false and *pstrWhy on a fault.
bool IoReadBenchData(const std::string &strPath, std::vector<BYTE> *pab, std::string *pstrWhy);

}  // namespace plat
