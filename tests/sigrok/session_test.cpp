// SPDX-License-Identifier: GPL-3.0-or-later
// The sr line: a session file played back on a port, whether sigrok-cli or
// the recorder wrote it; damaged files are refused with the reason.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "tests/io/io_test.h"
#include "tests/sigrok/tools.h"

namespace {

class SessionLine : public ::testing::Test {
protected:
    void SetUp() override { m_strDir = srtest::TempDir(); }
    void TearDown() override
    {
        unsetenv("PM_RECORD");
        plat::IoBusForget();
        EXPECT_EQ(system(("rm -rf " + m_strDir).c_str()), 0);
    }
    std::string m_strDir;
};

TEST_F(SessionLine, ACaptureOfSigrokCliPlaysBack)
{
    SKIP_WITHOUT_SIGROK_CLI();
    // sigrok-cli deflates its entries.
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0 -g Logic --config pattern=incremental --samples 3000 -o " +
                    m_strDir + "/cli.sr",
                &iStatus);
    ASSERT_EQ(iStatus, 0);
    UseBench("0x300 sr " + m_strDir + "/cli.sr\n");
    const std::vector<BYTE> ab = Capture(0x300, 6000);
    for (size_t i = 0; i < ab.size(); ++i)
        ASSERT_EQ(ab[i], (BYTE)(i % 3000)) << i;
}

// A length that the deflated data cannot hold is refused before memory is
// taken for it.
TEST_F(SessionLine, AFalseLengthIsRefused)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::string strFile = m_strDir + "/cli.sr";
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0 --samples 1000 -o " + strFile, &iStatus);
    ASSERT_EQ(iStatus, 0);
    std::vector<BYTE> ab = srtest::ReadAll(strFile);
    const std::string str(ab.begin(), ab.end());
    // The directory's record of the samples: its name lies 46 bytes in, the length 24.
    const size_t iRecord = str.rfind("logic-1-1") - 46;
    ASSERT_EQ(str.compare(iRecord, 4, "PK\x01\x02"), 0);
    ab[iRecord + 27] = 0x40;
    srtest::WriteAll(strFile, ab);
    std::string strError;
    EXPECT_FALSE(plat::IoBusUseBenchText("0x300 sr cli.sr\n", "my.bench", m_strDir.c_str(), &strError));
    EXPECT_NE(strError.find("entry 'logic-1-1': its length is more than its deflated data can hold"), std::string::npos)
        << strError;
}

// Sixteen channels make two-byte units: the port reads the first byte of each.
TEST_F(SessionLine, TheFirstEightOfSixteenChannelsPlayBack)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::string strFile = m_strDir + "/wide.sr";
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0:logic_channels=16 --samples 2000 -o " + strFile, &iStatus);
    ASSERT_EQ(iStatus, 0);
    const std::vector<BYTE> abUnits = srtest::Run("sigrok-cli -i " + strFile + " -O binary", &iStatus);
    ASSERT_EQ(abUnits.size(), 4000u);
    std::vector<BYTE> abLow;
    for (size_t i = 0; i < abUnits.size(); i += 2)
        abLow.push_back(abUnits[i]);
    UseBench("0x300 sr " + strFile + "\n");
    EXPECT_EQ(Capture(0x300, 2000), abLow);
}

TEST_F(SessionLine, ARecordingPlaysBack)
{
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abRecorded = Capture(0x378, 2 << 20);
    unsetenv("PM_RECORD");
    UseBench("0x300 sr " + m_strDir + "/burst-1.sr\n");
    EXPECT_EQ(Capture(0x300, 2 << 20), abRecorded);
}

TEST_F(SessionLine, DamagedFilesAreRefused)
{
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    UseBench("0x378 demo\n");
    Capture(0x378, 1024);
    unsetenv("PM_RECORD");
    std::vector<BYTE> abGood = srtest::ReadAll(m_strDir + "/burst-1.sr");
    ASSERT_GT(abGood.size(), 1024u);
    std::vector<BYTE> abFlipped = abGood;
    abFlipped[abFlipped.size() / 2] ^= 1;  // a sample
    std::vector<BYTE> abCut(abGood.begin(), abGood.end() - 30);
    // The first entry's checksum in its local header.
    std::vector<BYTE> abHeaderCrc = abGood;
    abHeaderCrc[14] ^= 1;
    // The entry's name in its local header and in the directory at the end.
    std::string strNoVersion(abGood.begin(), abGood.end());
    strNoVersion.replace(strNoVersion.find("version"), 7, "versioN");
    strNoVersion.replace(strNoVersion.rfind("version"), 7, "versioN");
    struct CASE {
        const char *pszName;
        std::vector<BYTE> ab;
        const char *pszSaid;
    } acase[] = {
        {"flipped.sr", abFlipped, "entry 'logic-1-1': its checksum does not match"},
        {"cut.sr", abCut, "not a ZIP archive"},
        {"headercrc.sr", abHeaderCrc, "entry 'version': its header's checksum is not the directory's"},
        {"noversion.sr", std::vector<BYTE>(strNoVersion.begin(), strNoVersion.end()), "not a sigrok session file"},
        {"text.sr", std::vector<BYTE>{'h', 'e', 'l', 'l', 'o'}, "not a ZIP archive"},
    };
    for (const CASE &c : acase) {
        srtest::WriteAll(m_strDir + "/" + c.pszName, c.ab);
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(std::string("0x300 sr ") + c.pszName + "\n", "my.bench", m_strDir.c_str(),
                                             &strError));
        EXPECT_NE(strError.find("my.bench:1: session file '" + m_strDir + "/" + c.pszName + "': " + c.pszSaid),
                  std::string::npos)
            << strError;
    }
}

}  // namespace
