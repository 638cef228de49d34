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

// The memory a bench's data may take: what the session had room for when
// the first line that holds data was read, less what the lines have kept
// since. Each line is measured against it before it takes anything, so that
// a bench too large for the session is refused rather than killed.
class IoBenchRoom {
public:
    uint64_t Left();
    void Keep(uint64_t cb) { m_cbKept += cb; }
    // "... takes 900 MiB of memory, more than the 512 MiB this session has room for"
    static std::string Refusal(const std::string &strWhat, uint64_t cbNeed, uint64_t cbLeft);

private:
    bool m_fRead = false;
    uint64_t m_cbRoom = 0, m_cbKept = 0;
};

// The words of a line after its kind, as many as its row allows.
struct IoBenchLine {
    const std::vector<std::string> &astrArgs;
    const std::string &strBaseDir;  // where a relative path starts: the bench file's folder
    IoBenchRoom &room;
};

// No buffer can be larger, so a longer recording could never be played
// whole: the bound of a data file and of a session file's samples.
constexpr uint64_t IO_BENCH_MAX_DATA = 1ull << 30;

// A kind that takes any number of words checks them itself.
constexpr size_t IO_BENCH_ANY = SIZE_MAX;

struct IoBenchKind {
    const char *pszName;
    size_t cArgsMin, cArgsMax;  // words after the kind; fewer: "NAME needs NEEDS", more: "unexpected ..."
    const char *pszNeeds;
    // The device, or null and *pstrWhy says what is wrong with the line.
    std::unique_ptr<IoDevice> (*pfnMake)(const IoBenchLine &line, std::string *pstrWhy);
    // How many lines of the kind a bench may hold (IO_BENCH_ANY: as many as
    // it has ports), for devices that keep what the room cannot measure.
    size_t cLinesMax;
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
// The whole of a data file, not empty, if the room has space for it (it is
// not kept: the caller keeps what it holds on to); false and *pstrWhy on a
// fault.
bool IoReadBenchData(const IoBenchLine &line, const std::string &strPath, std::vector<BYTE> *pab, std::string *pstrWhy);

}  // namespace plat
