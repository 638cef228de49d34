// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a memory-limited session, as a desktop user gets one from
// a 300 MB scope: a size past the limit is refused with the samples kept,
// and a smaller one that fits only once the old buffer is given back
// replaces it. Either way the program lives on.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/run_program.h"
#include "tests/support/cgroup.h"
#include "tests/support/tempdir.h"

namespace {

// Configure: the buffer size, port 0x301 (a constant 0x5A on the bench).
std::string Configure(const char *pszKb)
{
    return std::string("key Alt+C\nkey Tab\nkey Tab\ntype ") + pszKb + "\nkey Tab\nkey Tab\ntype 0x301\nkey Enter\n";
}

// Both panes, in desktop pixels.
bool PanesEqual(const apptest::SHOT &a, const apptest::SHOT &b)
{
    for (int x = 143; x < 624; x++) {
        for (int y = 10 + 23; y < 10 + 366; y++) {
            if (a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return true;
}

TEST(MemoryLimitedSession, RefusesTooBigASizeAndShrinksTheBuffer)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer's shadow of the 200 MB buffer, written by the capture, would be charged "
                    "to the 300 MB cgroup too";
#endif
    pmtest::MemoryCgroup cg(300u << 20);
    if (!cg.Made()) GTEST_SKIP() << "no memory cgroup: " << cg.Why();
    const pmtest::TempDir dir("run");
    const std::string &strDir = dir.Path();
    std::string strScript = Configure("200000") + "key Alt+S\nshot sampled.png\n" + Configure("500000") +
                            "shot refused.png\n" + Configure("150000") + "shot shrunk.png\n";
    apptest::RUN run = apptest::RunProgram("sample", strScript, {"PM_PORTS=" TEST_DATA_DIR "/app/monkey.bench"}, strDir,
                                           cg.ProcsFile());
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    EXPECT_EQ(cg.OomKills(), 0u);
    apptest::SHOT sampled = apptest::ReadShot(strDir + "/sampled.png"),
                  refused = apptest::ReadShot(strDir + "/refused.png"),
                  shrunk = apptest::ReadShot(strDir + "/shrunk.png");
    ASSERT_EQ(sampled.cx, 640);
    ASSERT_EQ(refused.apix.size(), sampled.apix.size());
    ASSERT_EQ(shrunk.apix.size(), sampled.apix.size());
    EXPECT_TRUE(PanesEqual(refused, sampled)) << "the refused size must keep the samples";
    EXPECT_FALSE(PanesEqual(shrunk, sampled)) << "the smaller size must give a new buffer of zeros";
}

}  // namespace
