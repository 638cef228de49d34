// SPDX-License-Identifier: GPL-3.0-or-later
// The sigrok tools as the tests run them: whether they are here, and what
// a command line writes on its standard output.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace srtest {

// Whether this build reads sigrok devices at all.
bool HaveLibsigrok();
bool HaveSigrokCli();

// Runs a shell command; its standard output, and its exit status in *piStatus.
std::vector<BYTE> Run(const std::string &strCommand, int *piStatus);

std::vector<BYTE> ReadAll(const std::string &strPath);
void WriteAll(const std::string &strPath, const std::vector<BYTE> &ab);

}  // namespace srtest

#define SKIP_WITHOUT_SIGROK()                                                                  \
    do {                                                                                       \
        if (!srtest::HaveLibsigrok())                                                          \
            GTEST_SKIP() << "this build has no libsigrok: the sigrok line kind is not tested"; \
    } while (0)
#define SKIP_WITHOUT_SIGROK_CLI()                                                                               \
    do {                                                                                                        \
        if (!srtest::HaveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed: tools/deps.sh installs it"; \
    } while (0)
