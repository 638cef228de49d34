// SPDX-License-Identifier: GPL-3.0-or-later
// What a recording holds of a port's signal: the rate, and whether each read
// is eight logic channels, one analog level, or (for a port whose kind is not
// known) both. The devices fill it; the recorder knows nothing of devices.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace plat {

struct IoSignalInfo {
    // Samples per second; 0 where the bus clock paces the reads (the bus puts
    // its own rate in before recording).
    uint64_t ullRateHz = 0;
    // Eight logic channels, bit k of each read named astrBits[k].
    bool fLogic = true;
    std::vector<std::string> astrBits = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    // One analog channel named strAnalog whose value is dOffset + dScale * byte.
    bool fAnalog = false;
    std::string strAnalog = "A0";
    double dOffset = 0;
    double dScale = 1;
    // False for a port that could carry either (a real port): PM_RECORD_AS
    // then says what is recorded.
    bool fKindKnown = true;
};

}  // namespace plat
