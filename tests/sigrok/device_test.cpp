// SPDX-License-Identifier: GPL-3.0-or-later
// A libsigrok device as a port, against libsigrok's demo driver: a burst is
// what sigrok-cli acquires from the same driver, and faults refuse the bench
// file with libsigrok's reason.
#include <gtest/gtest.h>

#include "tests/io/io_test.h"
#include "tests/sigrok/fakes.h"
#include "tests/sigrok/tools.h"

namespace {

class SigrokDevice : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_SIGROK(); }
    void TearDown() override { plat::IoBusForget(); }
};

// What sigrok-cli acquires from the demo driver's logic channels.
std::vector<BYTE> CliBurst(const char *pszPattern, size_t cSamples)
{
    int iStatus;
    std::vector<BYTE> ab =
        srtest::Run(std::string("sigrok-cli --driver demo:analog_channels=0 -g Logic --config pattern=") + pszPattern +
                        " --samples " + std::to_string(cSamples) + " -O binary",
                    &iStatus);
    EXPECT_EQ(iStatus, 0) << pszPattern;
    return ab;
}

TEST_F(SigrokDevice, ABurstIsWhatSigrokCliAcquires)
{
    SKIP_WITHOUT_SIGROK_CLI();
    // sigrok-cli cannot set both the pattern and the rate; the patterns do
    // not depend on the rate, so the bus takes them at the fastest.
    for (const char *pszPattern : {"sigrok", "incremental", "walking-one", "graycode", "squid"}) {
        UseBench(std::string("0x378 sigrok demo samplerate=1G pattern=") + pszPattern + "\n");
        const std::vector<BYTE> abCli = CliBurst(pszPattern, 3000);
        ASSERT_EQ(abCli.size(), 3000u) << pszPattern;
        EXPECT_EQ(Capture(0x378, 3000), abCli) << pszPattern;
        // The driver starts its pattern again at each acquisition.
        EXPECT_EQ(Capture(0x378, 1000), std::vector<BYTE>(abCli.begin(), abCli.begin() + 1000)) << pszPattern;
    }
}

TEST_F(SigrokDevice, ABurstFillsTheWholeBufferInOrder)
{
    UseBench("0x378 sigrok demo samplerate=1G pattern=incremental\n");
    const std::vector<BYTE> ab = Capture(0x378, 100000);
    for (size_t i = 0; i < ab.size(); ++i)
        ASSERT_EQ(ab[i], (BYTE)i) << i;
}

TEST_F(SigrokDevice, TheRandomPatternGoesOn)
{
    UseBench("0x378 sigrok demo samplerate=1G pattern=random\n");
    EXPECT_NE(Capture(0x378, 4096), Capture(0x378, 4096));
}

TEST_F(SigrokDevice, ABenchLoadedAgainOpensTheDeviceAgain)
{
    for (int i = 0; i < 3; ++i) {
        UseBench("0x378 sigrok demo samplerate=1G pattern=walking-one\n0x379 sigrok demo samplerate=1G\n");
        EXPECT_EQ(Capture(0x378, 3), (std::vector<BYTE>{0x00, 0x01, 0x02})) << i;
    }
}

// Each sigrok line opens a device, whose memory libsigrok keeps out of the
// session's measure, so a bench holds a bounded number of them; lines of
// other kinds do not count.
TEST_F(SigrokDevice, ABenchHoldsAtMost64SigrokLines)
{
    std::string strText = "0x300 demo\n";
    for (int i = 0; i < 64; ++i)
        strText += std::to_string(0x378 + i) + " sigrok demo\n";
    plat::IoBench bench;
    std::string strError;
    EXPECT_TRUE(plat::IoParseBench(strText, "my.bench", ".", &bench, &strError)) << strError;
    EXPECT_EQ(bench.devices.size(), 65u);
    bench = plat::IoBench();
    strText += "4096 const 7\n4097 sigrok demo\n";
    EXPECT_FALSE(plat::IoParseBench(strText, "my.bench", ".", &bench, &strError));
    EXPECT_EQ(strError, "my.bench:67: a bench holds at most 64 sigrok lines");
}

TEST_F(SigrokDevice, FaultsRefuseTheLineWithTheReason)
{
    struct CASE {
        const char *pszText;
        const char *pszSaid;
    } acase[] = {
        {"0x378 sigrok\n", "sigrok needs a libsigrok driver name"},
        {"0x378 sigrok nosuch\n", "sigrok nosuch: libsigrok has no such driver"},
        {"0x378 sigrok demo colour=red\n", "unknown option 'colour'"},
        {"0x378 sigrok demo pattern\n", "'pattern' is not KEY=VALUE"},
        {"0x378 sigrok demo pattern=a pattern=b\n", "pattern is given twice"},
        {"0x378 sigrok demo pattern=zigzag\n",
         "pattern 'zigzag' refused: invalid argument; the patterns are ['sigrok'"},
        {"0x378 sigrok demo samplerate=fast\n", "bad samplerate 'fast'"},
        {"0x378 sigrok demo samplerate=1.0005k\n", "bad samplerate '1.0005k'"},
        {"0x378 sigrok demo samplerate=1k5\n", "bad samplerate '1k5'"},
        {"0x378 sigrok demo samplerate=.5k\n", "bad samplerate '.5k'"},
        {"0x378 sigrok demo samplerate=1.M\n", "bad samplerate '1.M'"},
        {"0x378 sigrok demo samplerate=0.0k\n", "bad samplerate '0.0k'"},
        {"0x378 sigrok demo samplerate=24MB\n", "bad samplerate '24MB'"},
        {"0x378 sigrok demo samplerate=1e6\n", "bad samplerate '1e6'"},
        {"0x378 sigrok demo samplerate=99999999999999999999\n", "bad samplerate '99999999999999999999'"},
        {"0x378 sigrok demo samplerate=18446744073709552P\n", "bad samplerate '18446744073709552P'"},
        {"0x378 sigrok demo samplerate=1T\n", "samplerate 1T refused: the device takes 1 Hz to 1 GHz in steps of 1 Hz"},
        {"0x378 sigrok demo samplerate=1000000001\n", "samplerate 1000000001 refused: the device takes 1 Hz to"},
        {"0x378 sigrok demo byte=x\n", "bad byte 'x'"},
        {"0x378 sigrok demo byte=1\n", "byte=1 is past its 8 logic channels"},
        {"0x378 sigrok demo conn=usb\n", "no device found at conn=usb (libsigrok: hwdriver: Invalid option 'conn'.)"},
        {"0x378 sigrok fx2lafw conn=1.99\n", "sigrok fx2lafw: no device found at conn=1.99"},
    };
    for (const CASE &c : acase) {
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(c.pszText, "my.bench", ".", &strError)) << c.pszText;
        EXPECT_EQ(strError.rfind("my.bench:1: ", 0), 0u) << strError;
        EXPECT_NE(strError.find(c.pszSaid), std::string::npos) << strError;
    }
}

// The rates at the ends of what the device lists are its rates.
TEST_F(SigrokDevice, TheRatesTheDeviceListsAreTaken)
{
    struct CASE {
        const char *pszRate;
        uint64_t ullHz;
    } acase[] = {{"1", 1},
                 {"1G", 1000000000},
                 {"24M", 24000000},
                 {"999999999", 999999999},
                 // Decimals, which libsigrok's own parser cuts at the point.
                 {"1.5M", 1500000},
                 {"2.5k", 2500},
                 {"0.1k", 100},
                 {"1.000001M", 1000001},
                 {"24MHz", 24000000},
                 {"200kHz", 200000},
                 {"0.000000001G", 1}};
    for (const CASE &c : acase) {
        plat::IoBench bench;
        std::string strError;
        ASSERT_TRUE(plat::IoParseBench(std::string("0x378 sigrok demo samplerate=") + c.pszRate + "\n", "my.bench", ".",
                                       &bench, &strError))
            << strError;
        EXPECT_EQ(bench.devices[0].second->SignalInfo().ullRateHz, c.ullHz) << c.pszRate;
    }
}

// A rate the device lists one by one is taken.
TEST_F(SigrokDevice, ARateOfTheDevicesListIsTaken)
{
    srfake::g_fRatesListed = true;
    std::string strError;
    const bool fTaken = plat::IoBusUseBenchText("0x378 sigrok demo samplerate=1M\n", "my.bench", ".", &strError);
    srfake::g_fRatesListed = false;
    EXPECT_TRUE(fTaken) << strError;
}

// A build without libsigrok refuses the line kind and says why.
TEST(SigrokBuild, TheLineKindIsTakenOnlyWithLibsigrok)
{
    std::string strError;
    const bool fTaken = plat::IoBusUseBenchText("0x378 sigrok demo\n", "my.bench", ".", &strError);
    plat::IoBusForget();
    if (srtest::HaveLibsigrok()) {
        EXPECT_TRUE(fTaken) << strError;
    } else {
        EXPECT_FALSE(fTaken);
        EXPECT_EQ(strError,
                  "my.bench:1: sigrok demo: this build has no libsigrok (install libsigrok-dev and build again)");
    }
}

}  // namespace
