// SPDX-License-Identifier: GPL-3.0-or-later
// Triggered bursts from libsigrok's demo driver, whose software trigger and
// capture ratio a real analyser's follow: a burst is what sigrok-cli acquires
// with the same trigger, what did not come keeps its old bytes, and a trigger
// that does not fire ends the burst as a failed one.
#include <gtest/gtest.h>

#include "tests/io/io_test.h"
#include "tests/sigrok/fakes.h"
#include "tests/sigrok/tools.h"

namespace {

constexpr BYTE OLD = 0xA5;

class SigrokTrigger : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_SIGROK(); }
    void TearDown() override { plat::IoBusForget(); }
};

struct BURST {
    std::vector<BYTE> ab;  // the whole buffer after the burst
    std::string strErr;
};

// A burst of cb reads into a buffer that held OLD.
BURST TakeBurst(USHORT usPort, size_t cb)
{
    LowBuffer buf(cb, OLD);
    StderrCapture err;
    PrivilegedSample(usPort, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
    BURST burst;
    burst.strErr = err.Text();
    burst.ab = buf.Bytes(0, cb);
    return burst;
}

TEST_F(SigrokTrigger, ABurstIsWhatSigrokCliAcquiresWithTheSameTrigger)
{
    SKIP_WITHOUT_SIGROK_CLI();
    // The demo driver sends the samples before the trigger and the rest of
    // its block of 4096, then ends: often fewer than were asked for.
    // sigrok-cli sets a pattern on the logic group only without a capture
    // ratio, which is the device's.
    struct CASE {
        const char *pszLine;
        const char *pszCli;
        size_t cb;
    } acase[] = {
        {"samplerate=1G trigger=D2=f pretrigger=5", "--config samplerate=1G:captureratio=5 --triggers D2=f", 100},
        {"samplerate=1G trigger=D2=f pretrigger=50", "--config samplerate=1G:captureratio=50 --triggers D2=f", 100},
        {"samplerate=1G trigger=D2=f pretrigger=50", "--config samplerate=1G:captureratio=50 --triggers D2=f", 10000},
        {"samplerate=1G trigger=D1=0,D2=1 pretrigger=1", "--config samplerate=1G:captureratio=1 --triggers D1=0,D2=1",
         1000},
        {"samplerate=1G trigger=D3=f pretrigger=0", "--config samplerate=1G:captureratio=0 --triggers D3=f", 20000},
        {"pattern=incremental trigger=D7=r", "-g Logic --config pattern=incremental --triggers D7=r", 400},
        {"pattern=incremental trigger=D7=r", "-g Logic --config pattern=incremental --triggers D7=r", 40000},
        {"pattern=incremental trigger=D6=1,D5=f", "-g Logic --config pattern=incremental --triggers D6=1,D5=f", 400},
        // D7 never changes in the sigrok pattern.
        {"samplerate=1G trigger=D7=e", "--config samplerate=1G --triggers D7=e", 20000},
    };
    for (const CASE &c : acase) {
        int iStatus;
        const std::vector<BYTE> abCli =
            srtest::Run("sigrok-cli --driver demo:analog_channels=0 " + std::string(c.pszCli) + " --samples " +
                            std::to_string(c.cb) + " -O binary 2>/dev/null",
                        &iStatus);
        ASSERT_EQ(iStatus, 0) << c.pszCli;
        ASSERT_LE(abCli.size(), c.cb) << c.pszCli;
        std::vector<BYTE> abExpected = abCli;
        abExpected.resize(c.cb, OLD);
        UseBench(std::string("0x378 sigrok demo ") + c.pszLine + "\n");
        // The driver starts its pattern again at each acquisition: so does every burst.
        for (int iBurst = 0; iBurst < 2; ++iBurst) {
            const BURST burst = TakeBurst(0x378, c.cb);
            EXPECT_EQ(burst.ab, abExpected) << c.pszLine << ", " << c.cb << " samples, burst " << iBurst;
            std::string strErr;
            if (abCli.empty())
                strErr =
                    "port bus: sigrok demo: 0 of " + std::to_string(c.cb) + " samples read: the trigger did not fire\n";
            else if (abCli.size() < c.cb)
                strErr = "port bus: sigrok demo: " + std::to_string(abCli.size()) + " of " + std::to_string(c.cb) +
                         " samples read: the acquisition ended early\n";
            EXPECT_EQ(burst.strErr, strErr) << c.pszLine;
        }
    }
}

// At a thousand samples a second the demo driver would take over a minute to
// give up on its own. The time-out is kept, and told, in whole milliseconds.
TEST_F(SigrokTrigger, ATriggerThatDoesNotFireEndsAtTheTimeoutAndKeepsTheOldSamples)
{
    const struct {
        const char *pszTimeout, *pszTold;
    } acase[] = {{"0.2", "0.2"}, {"0.0015", "0.002"}};
    for (const auto &c : acase) {
        UseBench(std::string("0x378 sigrok demo samplerate=1k trigger=D7=e timeout=") + c.pszTimeout + "\n");
        const BURST burst = TakeBurst(0x378, 65536);
        EXPECT_EQ(burst.ab, std::vector<BYTE>(65536, OLD)) << c.pszTimeout;
        EXPECT_EQ(burst.strErr, std::string("port bus: sigrok demo: 0 of 65536 samples read: the trigger did not fire "
                                            "within ") +
                                    c.pszTold + " s\n");
    }
}

TEST_F(SigrokTrigger, FaultsRefuseTheLineWithTheReason)
{
    struct CASE {
        const char *pszOptions;
        const char *pszSaid;
        bool *pfFake;  // set while the line is read
    } acase[] = {
        {"trigger=D9=r", "sigrok demo: trigger 'D9=r' refused: there is no channel 'D9'", nullptr},
        {"trigger=D0", "trigger 'D0' refused: 'D0' is not CHANNEL=MATCHES", nullptr},
        {"trigger=D0=r,", "trigger 'D0=r,' refused: '' is not CHANNEL=MATCHES", nullptr},
        {"trigger=D0=x", "trigger 'D0=x' refused: 'x' is no match (0, 1, r, f, e, o or u)", nullptr},
        {"trigger=D0=o", "trigger 'D0=o' refused: the device has no match 'o' (it has 0 1 r f e)", nullptr},
        {"channel=A0 range=-1:1 trigger=D0=r", "trigger 'D0=r' refused: channel 'D0' is not read by this port",
         nullptr},
        {"trigger=D0=r", "trigger 'D0=r' refused: the device has no triggers: not applicable", &srfake::g_fNoTriggers},
        {"trigger=D0=r pretrigger=10", "pretrigger=10 refused: not applicable", &srfake::g_fNoCaptureRatio},
        {"samplerate=2M", "samplerate 2M refused: the device takes 20 kHz, 1 MHz or 24 MHz", &srfake::g_fRatesListed},
        {"pretrigger=10", "sigrok: pretrigger= places a trigger (trigger=)", nullptr},
        {"trigger=D0=r pretrigger=101", "sigrok: bad pretrigger '101' (the percent", nullptr},
        {"trigger=D0=r pretrigger=-1", "sigrok: bad pretrigger '-1'", nullptr},
        {"trigger=D0=r pretrigger=1000", "sigrok: bad pretrigger '1000'", nullptr},
        {"timeout=5", "sigrok: timeout= is how long a trigger (trigger=) may take to fire", nullptr},
        // The acquisition's timer counts whole milliseconds.
        {"trigger=D0=r timeout=0", "timeout '0' is shorter than a millisecond, the step the acquisition's timer",
         nullptr},
        {"trigger=D0=r timeout=0.0001", "sigrok: timeout '0.0001' is shorter than a millisecond", nullptr},
        {"trigger=D0=r timeout=0.000999", "sigrok: timeout '0.000999' is shorter than a millisecond", nullptr},
        {"trigger=D0=r timeout=-1", "sigrok: bad timeout '-1' (seconds, from 0.001 to a day", nullptr},
        {"trigger=D0=r timeout=86401", "sigrok: bad timeout '86401' (seconds, from 0.001 to a day", nullptr},
        {"trigger=D0=r timeout=soon", "sigrok: bad timeout 'soon'", nullptr},
    };
    for (const CASE &c : acase) {
        if (c.pfFake) *c.pfFake = true;
        std::string strError;
        const std::string strText = std::string("0x378 sigrok demo ") + c.pszOptions + "\n";
        EXPECT_FALSE(plat::IoBusUseBenchText(strText, "my.bench", ".", &strError)) << strText;
        if (c.pfFake) *c.pfFake = false;
        EXPECT_EQ(strError.rfind("my.bench:1: ", 0), 0u) << strError;
        EXPECT_NE(strError.find(c.pszSaid), std::string::npos) << strError;
    }
    // Their bounds are taken.
    for (const char *psz : {"trigger=D0=r pretrigger=0", "trigger=D0=r pretrigger=100", "trigger=D0=r timeout=86400",
                            "trigger=D0=r timeout=0.001", "trigger=D0=rf,D1=01 timeout=1e-3"}) {
        std::string strError;
        EXPECT_TRUE(plat::IoBusUseBenchText(std::string("0x378 sigrok demo ") + psz + "\n", "my.bench", ".", &strError))
            << strError;
    }
}

}  // namespace
