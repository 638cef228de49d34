// SPDX-License-Identifier: GPL-3.0-or-later
// Wrong VNC passwords, counted per source address: the first few are
// answered at once and said on standard error; after them each wrong answer
// waits longer than the one before, and they are counted instead of said.
// The right password never waits. Free of server state and of the clock
// (the caller passes the time), so it is tested alone.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace plat {

// Wrong answers from one address that are answered at once and said.
constexpr int PENALTY_FREE = 3;
// The wait for the first wrong answer beyond them; it doubles up to the most.
constexpr int64_t PENALTY_FIRST_MS = 250;
constexpr int64_t PENALTY_MOST_MS = 8000;
// An address that gives no wrong answer for this long starts afresh.
constexpr int64_t PENALTY_FORGET_MS = 10 * 60 * 1000;
// How many addresses are remembered; the one quiet longest makes room.
constexpr size_t PENALTY_ADDRESSES = 256;

struct PENALTYSOURCE {
    int cWrong = 0;      // wrong answers since the address started afresh
    int64_t msLast = 0;  // when the last one came
    long cUnsaid = 0;    // wrong answers counted but not yet said
};

struct PENALTIES {
    std::map<std::string, PENALTYSOURCE> asrc;
};

struct PENALTYVERDICT {
    int64_t msWait;  // how long the answer to this attempt waits
    bool fSay;       // a wrong answer to say on a line of its own
    int cWrong;      // wrong answers in a row from the address, this one included
};

// Notes an attempt from strHost at msNow and says how its answer goes. A
// right one clears the address's count (after its unsaid ones are taken).
PENALTYVERDICT PenaltyNote(PENALTIES *pp, const std::string &strHost, bool fRight, int64_t msNow);

// The wait for the cWrong-th wrong answer in a row from one address.
int64_t PenaltyWait(int cWrong);

struct PENALTYUNSAID {
    std::string strHost;
    long c;
};

// The addresses whose counted wrong answers are to be said now: those quiet
// for msQuiet (every one with msQuiet 0); their counts start again at 0.
std::vector<PENALTYUNSAID> PenaltyTakeUnsaid(PENALTIES *pp, int64_t msNow, int64_t msQuiet);

}  // namespace plat
