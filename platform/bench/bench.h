// SPDX-License-Identifier: GPL-3.0-or-later
// Bench files: which simulated device sits on which port, one line a port,
// as docs/bench-files.md tells; the kinds of line are the rows of kinds.cpp.
//
//   bus-ns 1000              # nanoseconds that one port read takes (default 1000)
//   0x378 demo               # a kind of line and the words it takes
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/device.h"

namespace plat {

constexpr ULONG IO_DEFAULT_NS_PER_READ = 1000;

struct IoBench {
    ULONG ulNsPerRead = IO_DEFAULT_NS_PER_READ;
    std::vector<std::pair<USHORT, std::unique_ptr<IoDevice>>> devices;
};

// Parses the text of a bench file. pszName names it in messages; data files
// are found relative to pszBaseDir. On a fault: false, and *pstrError says
// "name:line: what is wrong".
bool IoParseBench(const std::string &strText, const char *pszName, const char *pszBaseDir, IoBench *pbench,
                  std::string *pstrError);

// Reads and parses a bench file; its data files are relative to its folder.
bool IoReadBench(const char *pszPath, IoBench *pbench, std::string *pstrError);

// The bench that runs when none is given: the demo signals on 0x378, the
// waveform on 0x379.
IoBench IoDemoBench();

}  // namespace plat
