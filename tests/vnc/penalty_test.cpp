// SPDX-License-Identifier: GPL-3.0-or-later
// Wrong passwords, counted per address: the first few said and answered at
// once, then each answer waiting longer, the right one never.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/vnc_penalty.h"

using namespace plat;

namespace {

// The wait doubles from the first wrong password past the free ones: one, two, then four times
// PENALTY_FIRST_MS, until PENALTY_MOST_MS caps it. The row of 2000 guards the arithmetic, as
// doubling that often would overflow 64 bits without the cap.
TEST(VncPenalty, EachWrongPasswordBeyondTheFirstFewWaitsLongerUpToTheMost)
{
    const struct CASE {
        int cWrong;
        int64_t msWait;
    } acase[] = {
        {1, 0},
        {PENALTY_FREE, 0},
        {PENALTY_FREE + 1, PENALTY_FIRST_MS},
        {PENALTY_FREE + 2, 2 * PENALTY_FIRST_MS},
        {PENALTY_FREE + 3, 4 * PENALTY_FIRST_MS},
        {PENALTY_FREE + 6, PENALTY_MOST_MS},
        {PENALTY_FREE + 7, PENALTY_MOST_MS},
        {2000, PENALTY_MOST_MS},
    };
    for (const CASE &c : acase)
        EXPECT_EQ(PenaltyWait(c.cWrong), c.msWait) << c.cWrong;
}

// The steps share one PENALTIES and run in order, a millisecond apart. They spell out three free
// answers, so they hold while PENALTY_FREE is 3.
TEST(VncPenalty, AnAddressIsCountedApartAndTheRightPasswordNeverWaits)
{
    PENALTIES p;
    int64_t ms = 1000;
    const struct STEP {
        const char *pszHost;
        bool fRight;
        int64_t msWait;
        bool fSay;
    } astep[] = {
        {"10.0.0.1", false, 0, true},
        {"10.0.0.1", false, 0, true},
        {"10.0.0.1", false, 0, true},
        {"10.0.0.1", false, PENALTY_FIRST_MS, false},
        {"10.0.0.2", false, 0, true},  // another address starts at nothing
        {"10.0.0.1", false, 2 * PENALTY_FIRST_MS, false},
        {"10.0.0.1", true, 0, false},  // the right one, at once, after all
        {"10.0.0.1", false, 0, true},  // and it starts afresh
    };
    for (const STEP &s : astep) {
        PENALTYVERDICT v = PenaltyNote(&p, s.pszHost, s.fRight, ms++);
        // The pointer difference prints the index of the step that failed.
        EXPECT_EQ(v.msWait, s.msWait) << &s - astep;
        EXPECT_EQ(v.fSay, s.fSay) << &s - astep;
    }
    // The two counted but not said are said once the address is quiet.
    EXPECT_TRUE(PenaltyTakeUnsaid(&p, ms, 10000).empty());
    std::vector<PENALTYUNSAID> a = PenaltyTakeUnsaid(&p, ms + 10000, 10000);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].strHost, "10.0.0.1");
    EXPECT_EQ(a[0].c, 2);
    EXPECT_TRUE(PenaltyTakeUnsaid(&p, ms + 20000, 0).empty()) << "said once";
}

TEST(VncPenalty, ManyWrongPasswordsInARowWaitTheMostAndAreCountedAndTheRightOneIsTaken)
{
    PENALTIES p;
    for (int i = 0; i < 2000; i++)
        PenaltyNote(&p, "127.0.0.1", false, 100 * i);
    PENALTYVERDICT v = PenaltyNote(&p, "127.0.0.1", false, 200000);
    EXPECT_EQ(v.msWait, PENALTY_MOST_MS);
    EXPECT_EQ(PenaltyNote(&p, "127.0.0.1", true, 200001).msWait, 0);
    std::vector<PENALTYUNSAID> a = PenaltyTakeUnsaid(&p, 200002, 0);
    ASSERT_EQ(a.size(), 1u);
    // 2000 from the loop and one after it, less those said at once.
    EXPECT_EQ(a[0].c, 2001 - PENALTY_FREE);
}

TEST(VncPenalty, AnAddressQuietForLongStartsAfreshAndTheAddressesKeptAreBounded)
{
    PENALTIES p;
    for (int i = 0; i < 10; i++)
        PenaltyNote(&p, "10.0.0.1", false, i);
    // The last note was at 9, so this falls one millisecond short of being forgotten. It also
    // restarts the quiet time: the next note comes PENALTY_FORGET_MS + 1 later and counts as a
    // first.
    EXPECT_EQ(PenaltyNote(&p, "10.0.0.1", false, 9 + PENALTY_FORGET_MS - 1).msWait, PENALTY_MOST_MS);
    EXPECT_EQ(PenaltyNote(&p, "10.0.0.1", false, 9 + 2 * PENALTY_FORGET_MS).msWait, 0);
    // Three times as many addresses as may be kept, each different: i = 300 gives 10.1.1.44.
    for (size_t i = 0; i < 3 * PENALTY_ADDRESSES; i++)
        PenaltyNote(&p, "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), false, (int64_t)i);
    EXPECT_LE(p.asrc.size(), PENALTY_ADDRESSES);
}

}  // namespace
