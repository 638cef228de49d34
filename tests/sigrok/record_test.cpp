// SPDX-License-Identifier: GPL-3.0-or-later
// Every burst recorded as a sigrok session file, checked with sigrok-cli:
// the samples come back exactly, the decoders read the demo signals, and a
// burst that cannot be written leaves the capture and the folder unharmed.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/io/io_test.h"
#include "tests/sigrok/tools.h"

namespace {

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strDir = srtest::TempDir();
        setenv("PM_RECORD", m_strDir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("PM_RECORD");
        plat::IoBusForget();
        EXPECT_EQ(system(("rm -rf " + m_strDir).c_str()), 0);
    }
    std::string Burst(int n) const { return m_strDir + "/burst-" + std::to_string(n) + ".sr"; }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> astr;
        DIR *pdir = opendir(m_strDir.c_str());
        while (dirent *pent = pdir ? readdir(pdir) : nullptr)
            if (pent->d_name[0] != '.') astr.push_back(pent->d_name);
        if (pdir) closedir(pdir);
        std::sort(astr.begin(), astr.end());
        return astr;
    }

    std::string m_strDir;
};

std::string CliText(const std::string &strArgs)
{
    int iStatus;
    const std::vector<BYTE> ab = srtest::Run("sigrok-cli " + strArgs, &iStatus);
    EXPECT_EQ(iStatus, 0) << strArgs;
    return std::string(ab.begin(), ab.end());
}

TEST_F(Recording, SigrokCliGivesBackTheBurstsBytes)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x378 demo\n0x379 const 0xA5\n");
    const std::vector<BYTE> abDigital = Capture(0x378, 64 * 1024);
    const std::vector<BYTE> abLatch = Capture(0x379, 16 * 1024 * 1024);
    EXPECT_EQ((std::vector<std::string>{"burst-1.sr", "burst-2.sr"}), Files());
    int iStatus;
    EXPECT_EQ(srtest::Run("sigrok-cli -i " + Burst(1) + " -O binary", &iStatus), abDigital);
    EXPECT_EQ(iStatus, 0);
    EXPECT_EQ(srtest::Run("sigrok-cli -i " + Burst(2) + " -O binary", &iStatus), abLatch);
    EXPECT_EQ(iStatus, 0);
}

// The level port is one analog channel whose values are the bytes read.
TEST_F(Recording, TheWavePortIsAnAnalogChannelOfTheBytesValues)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x379 wave\n");
    const std::vector<BYTE> ab = Capture(0x379, 5000);
    const std::string strShow = CliText("-i " + Burst(1) + " --show");
    EXPECT_NE(strShow.find("- A0: analog\n"), std::string::npos) << strShow;
    EXPECT_EQ(strShow.find(": logic\n"), std::string::npos) << strShow;
    // The session driver gives analog channels the unit volt.
    std::string strExpected = "V DC\n";
    for (BYTE b : ab)
        strExpected += std::to_string(b) + "\n";
    const std::string strCsv = CliText("-i " + Burst(1) + " -O csv:header=false");
    const size_t iDiffer =
        std::mismatch(strCsv.begin(), strCsv.end(), strExpected.begin(), strExpected.end()).first - strCsv.begin();
    EXPECT_EQ(strCsv.size(), strExpected.size());
    EXPECT_EQ(iDiffer, strExpected.size()) << strCsv.substr(iDiffer > 20 ? iDiffer - 20 : 0, 40);
}

TEST_F(Recording, TheRateFollowsTheBusOrTheDevice)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("bus-ns 250\n0x378 demo\n");
    Capture(0x378, 1024);
    EXPECT_NE(CliText("-i " + Burst(1) + " --show").find("Samplerate: 4000000\n"), std::string::npos);
    if (!srtest::HaveLibsigrok()) return;
    UseBench("bus-ns 250\n0x378 sigrok demo samplerate=1G\n");
    Capture(0x378, 1024);
    const std::string strShow = CliText("-i " + Burst(1) + " --show");
    EXPECT_NE(strShow.find("Samplerate: 1000000000\n"), std::string::npos) << strShow;
    EXPECT_NE(strShow.find("- D7: logic\n"), std::string::npos) << strShow;
}

TEST_F(Recording, TheDecodersReadTheDemoSignals)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x378 demo\n");
    Capture(0x378, 64 * 1024);
    // The decoder finds its first start bit after the first pause in the text.
    std::string strUart = CliText("-i " + Burst(1) + " -P uart:rx=D0:baudrate=250000:format=ascii -A uart=rx-data");
    std::string strText;
    for (size_t i = 0; (i = strUart.find("uart-1: ", i)) != std::string::npos; i += 8)
        strText += strUart.substr(i + 8, strUart.find('\n', i) - i - 8);
    EXPECT_NE(strText.find("Hello from the port bus![0D][0A]Hello from the port bus![0D][0A]"), std::string::npos)
        << strText;
    const std::string strSpi = CliText("-i " + Burst(1) + " -P spi:clk=D1:mosi=D2:cs=D3:wordsize=16 -A spi=mosi-data");
    EXPECT_EQ(strSpi.rfind("spi-1: 3C00\nspi-1: 3C01\nspi-1: 3C02\n", 0), 0u) << strSpi.substr(0, 200);
}

// A burst taken when the bus clock stands anywhere, in the middle of what
// was once a character, starts with the serial line idle: the decoder's
// first byte is the text's first.
TEST_F(Recording, EveryBurstStartsWithAWholeSerialFrame)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x378 demo\n");
    const size_t acb[] = {1000, 4093, 65536};
    for (size_t k = 0; k < std::size(acb); ++k)
        Capture(0x378, acb[k]);
    for (size_t k = 1; k < std::size(acb); ++k) {
        SCOPED_TRACE(k + 1);
        std::string strUart =
            CliText("-i " + Burst((int)k + 1) + " -P uart:rx=D0:baudrate=250000:format=ascii -A uart=rx-data");
        std::string strText;
        for (size_t i = 0; (i = strUart.find("uart-1: ", i)) != std::string::npos; i += 8)
            strText += strUart.substr(i + 8, strUart.find('\n', i) - i - 8);
        EXPECT_EQ(strText.rfind("Hello from the port bus![0D][0A]", 0), 0u) << strText.substr(0, 80);
    }
}

TEST_F(Recording, ABurstThatCannotBeWrittenIsToldAndTheCaptureGoesOn)
{
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abExpected = Capture(0x378, 4096);
    ASSERT_EQ(system(("rm -rf " + m_strDir).c_str()), 0);
    UseBench("0x378 demo\n");
    StderrCapture err;
    const std::vector<BYTE> ab = Capture(0x378, 4096);
    Capture(0x378, 1024);
    const std::string strErr = err.Text();
    EXPECT_EQ(ab, abExpected);
    EXPECT_EQ(strErr, "port bus: PM_RECORD: cannot write '" + Burst(1) + "': No such file or directory\n" +
                          "port bus: PM_RECORD: cannot write '" + Burst(2) + "': No such file or directory\n");
}

// A file size limit stops the writing part-way, as a full disk would.
TEST_F(Recording, AHalfWrittenFileNeverStandsUnderItsName)
{
    unsetenv("PM_RECORD");
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abExpected = Capture(0x378, 1 << 20);
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    UseBench("0x378 demo\n");
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit lim = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &lim);
        StderrCapture err;
        const bool fSame = Capture(0x378, 1 << 20) == abExpected;
        const bool fTold = err.Text().find("cannot write '" + Burst(1) + "': File too large\n") != std::string::npos;
        _exit(fSame && fTold ? 0 : 1);
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "the capture was harmed or nothing was told";
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(Recording, AnEmptySettingRecordsNothing)
{
    setenv("PM_RECORD", "", 1);
    UseBench("0x378 demo\n");
    Capture(0x378, 1024);
    EXPECT_TRUE(Files().empty());
}

}  // namespace
