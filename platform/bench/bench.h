// SPDX-License-Identifier: GPL-3.0-or-later
// Bench files: which simulated device sits on which port.
//
//   bus-ns 1000              # nanoseconds that one port read takes (default 1000)
//   0x378 demo               # the digital demo signals
//   0x379 wave               # the waveform
//   0x300 file capture.bin   # a recording, relative to the bench file
//   0x303 sr capture.sr      # a sigrok session file's first eight channels
//   0x301 const 0x5A         # the same byte at every read
//   0x302 sigrok fx2lafw samplerate=24M   # a logic analyser that libsigrok drives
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
