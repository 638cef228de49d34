// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built program in a child process, headless, driven by a script,
// and reads the screenshots it takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

struct RUN {
    int iStatus;  // the exit status, or 128 + the signal
    std::string strStderr;
};

// Writes the script into strFolder (a folder of the caller's own, whose
// files it then reads, a pmtest::TempDir; without one, a fresh folder that
// is removed before this returns), runs SAMPLE_BIN_DIR/<pszProgram> there
// with PM_DISPLAY=headless and PM_SCRIPT, with the extra environment entries
// given ("PM_PORTS=..."), and returns how it ended. With a cgroup's procs
// file, the program runs in that cgroup.
RUN RunProgram(const char *pszProgram, const std::string &strScript, const std::vector<std::string> &astrEnv,
               const std::string &strFolder = std::string(), const std::string &strCgroupProcs = std::string());

// Starts SAMPLE_BIN_DIR/<pszProgram> as RunProgram does but with no script,
// so that it runs until a signal; once it has taken SIGTERM over (its main
// thread blocks it, and a thread waits for it to make it the close request),
// sends it SIGTERM and returns how it ended.
RUN EndBySigterm(const char *pszProgram, const std::vector<std::string> &astrEnv);

// A screenshot the script took, as 0x00RRGGBB pixels, top row first; empty
// if it cannot be read.
struct SHOT {
    int cx = 0, cy = 0;
    std::vector<uint32_t> apix;
    // Desktop coordinates, y upwards.
    uint32_t At(int x, int y) const { return apix[(size_t)(cy - 1 - y) * cx + x]; }
};
SHOT ReadShot(const std::string &strPath);

}  // namespace apptest
