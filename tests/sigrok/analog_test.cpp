// SPDX-License-Identifier: GPL-3.0-or-later
// One analog channel as a port, against libsigrok's demo driver, whose
// channels A0 to A3 carry a square, a sine, a triangle and a sawtooth: the
// bytes are the values sigrok-cli reads from the same channel mapped by the
// range, and a recording of the port holds the channel's values again.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "platform/io/options.h"
#include "tests/io/io_test.h"
#include "tests/sigrok/fakes.h"
#include "tests/sigrok/tools.h"
#include "tests/support/tempdir.h"

namespace {

class SigrokAnalog : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_SIGROK(); }
    void TearDown() override { plat::IoBusForget(); }
};

// The values of the one analog channel sigrok-cli reads, in volts, from its
// analog output ("A1: 3.0902 V DC", "A1: -0.5 mV DC"). Its CSV output of
// this version stops at about a thousand values, and this one ends on a GLib
// assertion with status 1 once it has written them all, so the status says
// nothing: the count of values does.
std::vector<double> CliValues(const std::string &strArgs, size_t cValues)
{
    int iStatus;
    const std::vector<BYTE> ab = srtest::Run("sigrok-cli " + strArgs + " -O analog 2>/dev/null", &iStatus);
    std::vector<double> ad;
    const std::string str(ab.begin(), ab.end());
    for (size_t i = 0; i < str.size();) {
        size_t iEnd = str.find('\n', i);
        if (iEnd == std::string::npos) iEnd = str.size();
        const std::string strLine = str.substr(i, iEnd - i);
        i = iEnd + 1;
        const size_t iColon = strLine.find(": ");
        if (iColon == std::string::npos) continue;
        char *pszEnd = nullptr;
        const double d = strtod(strLine.c_str() + iColon + 2, &pszEnd);
        const std::string strUnit = pszEnd;
        if (strUnit.rfind(" V", 0) == 0)
            ad.push_back(d);
        else if (strUnit.rfind(" mV", 0) == 0)
            ad.push_back(d / 1000);
        else
            ADD_FAILURE() << "no value in volts: " << strLine;
    }
    EXPECT_EQ(ad.size(), cValues) << strArgs;
    return ad;
}

// Each byte is the value's within one step: sigrok-cli prints a few digits.
void ExpectBytesOfValues(const std::vector<BYTE> &ab, const std::vector<double> &ad, const plat::IoRange &range,
                         const std::string &strWhat)
{
    ASSERT_EQ(ab.size(), ad.size()) << strWhat;
    int cDiffer = 0;
    for (size_t i = 0; i < ab.size(); ++i) {
        const int iExpected = plat::IoRangeByte(range, ad[i]);
        ASSERT_LE(abs(ab[i] - iExpected), 1) << strWhat << " sample " << i << ": " << ad[i];
        cDiffer += ab[i] != iExpected;
    }
    // Only values on a step's edge may round the other way.
    EXPECT_LT(cDiffer, (int)ab.size() / 20) << strWhat;
}

TEST_F(SigrokAnalog, TheBytesAreTheChannelsValuesMappedByTheRange)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const size_t cb = 2000;
    struct CASE {
        const char *pszChannel;
        const char *pszRange;
        plat::IoRange range;
    } acase[] = {
        {"A0", "-10:10", {-10, 10}},
        {"A1", "-10:10", {-10, 10}},
        {"A2", "-10:10", {-10, 10}},
        {"A3", "-10:10", {-10, 10}},
        // Values beyond either end read as 0 or 255.
        {"A1", "0:5", {0, 5}},
        {"A3", "-2.5:7.5", {-2.5, 7.5}},
    };
    for (const CASE &c : acase) {
        const std::vector<double> ad =
            CliValues(std::string("--driver demo -C ") + c.pszChannel + " --samples " + std::to_string(cb), cb);
        UseBench(std::string("0x379 sigrok demo channel=") + c.pszChannel + " range=" + c.pszRange + "\n");
        const std::vector<BYTE> ab = Capture(0x379, cb);
        ExpectBytesOfValues(ab, ad, c.range, std::string(c.pszChannel) + " " + c.pszRange);
        // Not one level all along.
        EXPECT_NE(*std::min_element(ab.begin(), ab.end()), *std::max_element(ab.begin(), ab.end())) << c.pszChannel;
    }
}

TEST_F(SigrokAnalog, ThePatternIsTheChannelsOwn)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::vector<double> ad = CliValues("--driver demo -C A0 -g A0 --config pattern=sine --samples 500", 500);
    UseBench("0x379 sigrok demo channel=A0 range=-10:10 pattern=sine\n");
    ExpectBytesOfValues(Capture(0x379, 500), ad, {-10, 10}, "A0 sine");
}

// A scope's range is ten of its divisions about zero; the demo driver
// reports none, so the fake gives it one.
TEST_F(SigrokAnalog, TheDefaultRangeIsTheDevicesOwn)
{
    SKIP_WITHOUT_SIGROK_CLI();
    std::string strError;
    EXPECT_FALSE(plat::IoBusUseBenchText("0x379 sigrok demo channel=A1\n", "my.bench", ".", &strError));
    EXPECT_EQ(strError, "my.bench:1: sigrok demo: the device reports no range for channel A1: give the values that "
                        "read as 0 and 255 (range=LOW:HIGH)");
    srfake::g_ullVdivNum = 500;
    srfake::g_ullVdivDen = 1000;
    const bool fTaken = plat::IoBusUseBenchText("0x379 sigrok demo channel=A1\n", "my.bench", ".", &strError);
    srfake::g_ullVdivNum = srfake::g_ullVdivDen = 0;
    ASSERT_TRUE(fTaken) << strError;
    const std::vector<double> ad = CliValues("--driver demo -C A1 --samples 1000", 1000);
    ExpectBytesOfValues(Capture(0x379, 1000), ad, {-2.5, 2.5}, "A1 at 500 mV/div");
}

TEST_F(SigrokAnalog, FaultsRefuseTheLineWithTheReason)
{
    struct CASE {
        const char *pszOptions;
        const char *pszSaid;
    } acase[] = {
        {"channel=Z9 range=0:1",
         "sigrok demo: there is no channel 'Z9' (the channels are D0 D1 D2 D3 D4 D5 D6 D7 A0 A1 A2 A3 A4)"},
        {"channel=D3", "sigrok demo: channel 'D3' is a logic channel: logic channels are read eight at a time"},
        {"channel=A0 range=0:1 byte=0", "sigrok: byte= chooses eight logic channels, channel= one analog channel"},
        {"range=0:1", "sigrok: range= needs channel=, the analog channel it maps"},
        {"channel=A0 range=1:0", "sigrok: range '1:0' is empty"},
        {"channel=A0 range=low:high", "sigrok: bad range 'low:high' (LOW:HIGH"},
        {"channel=A0 range=-1:1 pattern=walking-one", "sigrok demo: pattern 'walking-one' refused"},
    };
    for (const CASE &c : acase) {
        std::string strError;
        const std::string strText = std::string("0x379 sigrok demo ") + c.pszOptions + "\n";
        EXPECT_FALSE(plat::IoBusUseBenchText(strText, "my.bench", ".", &strError)) << strText;
        EXPECT_EQ(strError.rfind("my.bench:1: ", 0), 0u) << strError;
        EXPECT_NE(strError.find(c.pszSaid), std::string::npos) << strError;
    }
}

// The recording holds the channel under its name with its values (to a step
// of the range), and no logic channels.
TEST_F(SigrokAnalog, ARecordingHoldsTheChannelsValues)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const pmtest::TempDir dir("sigrok");
    const std::string &strDir = dir.Path();
    setenv("PM_RECORD", strDir.c_str(), 1);
    UseBench("0x379 sigrok demo channel=A2 range=-10:10\n");
    const std::vector<BYTE> ab = Capture(0x379, 1000);
    unsetenv("PM_RECORD");
    const std::string strFile = strDir + "/burst-1.sr";
    int iStatus;
    const std::vector<BYTE> abShow = srtest::Run("sigrok-cli -i " + strFile + " --show", &iStatus);
    const std::string strShow(abShow.begin(), abShow.end());
    EXPECT_NE(strShow.find("- A2: analog\n"), std::string::npos) << strShow;
    EXPECT_EQ(strShow.find(": logic\n"), std::string::npos) << strShow;
    EXPECT_NE(strShow.find("Samplerate: 200000\n"), std::string::npos) << strShow;
    const std::vector<double> adRecorded = CliValues("-i " + strFile, ab.size());
    const std::vector<double> adDevice = CliValues("--driver demo -C A2 --samples 1000", 1000);
    ASSERT_EQ(adRecorded.size(), ab.size());
    ASSERT_EQ(adDevice.size(), ab.size());
    const plat::IoRange range = {-10, 10};
    // The session file's values are printed to two decimals.
    for (size_t i = 0; i < ab.size(); ++i) {
        EXPECT_NEAR(adRecorded[i], -10 + 20.0 / 255 * ab[i], 0.005) << i;
        EXPECT_NEAR(adRecorded[i], adDevice[i], plat::IoRangeScale(range)) << i;
    }
}

}  // namespace
