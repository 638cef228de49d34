// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/vnc_penalty.h"

namespace plat {

// With the constants as set, the third wrong answer waits 0 ms, the fourth 250, the fifth 500, and
// the ninth and later 8000.
int64_t PenaltyWait(int cWrong)
{
    if (cWrong <= PENALTY_FREE) return 0;
    int64_t ms = PENALTY_FIRST_MS;
    // Stopping at the cap also keeps a large count from overflowing ms.
    for (int i = PENALTY_FREE + 1; i < cWrong && ms < PENALTY_MOST_MS; i++)
        ms *= 2;
    return ms < PENALTY_MOST_MS ? ms : PENALTY_MOST_MS;
}

PENALTYVERDICT PenaltyNote(PENALTIES *pp, const std::string &strHost, bool fRight, int64_t msNow)
{
    auto it = pp->asrc.find(strHost);
    // Only the count is cleared; cUnsaid stays for PenaltyTakeUnsaid to report.
    if (it != pp->asrc.end() && msNow - it->second.msLast >= PENALTY_FORGET_MS) it->second.cWrong = 0;
    if (fRight) {
        // A right answer from an unknown address adds no entry, so only wrong ones take up room.
        if (it != pp->asrc.end()) it->second.cWrong = 0;
        return PENALTYVERDICT{0, false, 0};
    }
    if (it == pp->asrc.end()) {
        if (pp->asrc.size() >= PENALTY_ADDRESSES) {
            auto itQuiet = pp->asrc.begin();
            for (auto i = pp->asrc.begin(); i != pp->asrc.end(); ++i)
                if (i->second.msLast < itQuiet->second.msLast) itQuiet = i;
            // Making room before the insert keeps the map at PENALTY_ADDRESSES entries at most.
            pp->asrc.erase(itQuiet);
        }
        it = pp->asrc.emplace(strHost, PENALTYSOURCE{}).first;
    }
    PENALTYSOURCE &src = it->second;
    src.cWrong++;
    src.msLast = msNow;
    bool fSay = src.cWrong <= PENALTY_FREE;
    if (!fSay) src.cUnsaid++;
    return PENALTYVERDICT{PenaltyWait(src.cWrong), fSay, src.cWrong};
}

std::vector<PENALTYUNSAID> PenaltyTakeUnsaid(PENALTIES *pp, int64_t msNow, int64_t msQuiet)
{
    std::vector<PENALTYUNSAID> a;
    for (auto &[strHost, src] : pp->asrc)
        if (src.cUnsaid > 0 && msNow - src.msLast >= msQuiet) {
            a.push_back(PENALTYUNSAID{strHost, src.cUnsaid});
            // cWrong is left alone, so reporting does not shorten the address's next wait.
            src.cUnsaid = 0;
        }
    return a;
}

}  // namespace plat
