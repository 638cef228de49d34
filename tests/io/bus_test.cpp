// SPDX-License-Identifier: GPL-3.0-or-later
// The privileged burst: the data selector, the privilege, the bus clock,
// interrupts, and the port space that PM_PORTS chooses.
#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/port/privilege.h"

namespace {

class Bus : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("PM_PORTS");
        plat::IoBusForget();
    }
    void TearDown() override
    {
        unsetenv("PM_PORTS");
        plat::IoBusForget();
    }
};

std::vector<BYTE> Pattern(size_t cb)
{
    std::vector<BYTE> ab(cb);
    for (size_t i = 0; i < cb; ++i)
        ab[i] = (BYTE)(i * 13 + i / 251);
    return ab;
}

std::vector<BYTE> Repeated(const std::vector<BYTE> &abData, size_t cb)
{
    std::vector<BYTE> ab(cb);
    for (size_t k = 0; k < cb; ++k)
        ab[k] = abData[k % abData.size()];
    return ab;
}

void AttachFile(USHORT usPort, const std::vector<BYTE> &abData)
{
    plat::IoBusAttach(usPort, plat::IoMakeFileDevice(abData));
}

TEST_F(Bus, OneKilobyteCaptureStoresExactlyTheReadsInOrder)
{
    const std::vector<BYTE> abData = Pattern(1000);
    AttachFile(0x300, abData);
    LowBuffer buf(1024 + 16, 0xA5);
    const uint64_t ullClock = plat::IoBusClock();
    PrivilegedSample(0x300, IoQueryDataSelector(), buf.Offset(), 1024);
    EXPECT_EQ(buf.Bytes(0, 1024), Repeated(abData, 1024));
    EXPECT_EQ(buf.Bytes(1024, 16), std::vector<BYTE>(16, 0xA5));
    EXPECT_EQ(plat::IoBusClock(), ullClock + 1024);
    const IOBURST rec = plat::IoBusLastBurst();
    EXPECT_EQ(rec.usPort, 0x300);
    EXPECT_EQ(rec.ulCount, 1024u);
}

TEST_F(Bus, BurstAboveSixtyFourKilobytesArrivesWhole)
{
    // A recording longer than 64 KB, so that every sample is distinct in
    // its position and a break or a wrap at 64 KB would show.
    std::vector<BYTE> abData = Pattern(3 * 65536 + 7);
    AttachFile(0x300, abData);
    const size_t cb = 2 * 65536 + 4321;
    LowBuffer buf(cb + 1, 0xA5);
    const ULONG cBurstsBefore = plat::IoBusLastBurst().cBursts;
    PrivilegedSample(0x300, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
    EXPECT_EQ(plat::IoBusLastBurst().cBursts, cBurstsBefore + 1);
    EXPECT_EQ(buf.Bytes(0, cb), std::vector<BYTE>(abData.begin(), abData.begin() + (ptrdiff_t)cb));
    EXPECT_EQ(buf.Data()[cb], 0xA5);
}

TEST_F(Bus, BurstMayStartAnywhereInTheSegment)
{
    plat::IoBusAttach(0x301, plat::IoMakeConstDevice(0x77));
    LowBuffer buf(100, 0x00);
    PrivilegedSample(0x301, IoQueryDataSelector(), buf.Offset() + 37, 20);
    EXPECT_EQ(buf.Bytes(0, 37), std::vector<BYTE>(37, 0));
    EXPECT_EQ(buf.Bytes(37, 20), std::vector<BYTE>(20, 0x77));
    EXPECT_EQ(buf.Bytes(57, 43), std::vector<BYTE>(43, 0));
}

TEST_F(Bus, CountZeroReadsNothing)
{
    LowBuffer buf(4, 0xA5);
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 0);
    EXPECT_EQ(buf.Bytes(0, 4), std::vector<BYTE>(4, 0xA5));
    EXPECT_EQ(plat::IoBusClock(), 0u);
}

TEST_F(Bus, TransfersThatCannotBeMadeLeaveMemoryAlone)
{
    // An unknown selector, and a burst that would run past the 4 GB end of
    // the flat segment (it is refused before any memory is touched).
    LowBuffer buf(64, 0xA5);
    const USHORT usSel = IoQueryDataSelector();
    const struct {
        USHORT usSel;
        ULONG ulOffset, ulCount;
        const char *pszMessage;
    } cases[] = {
        {(USHORT)(usSel + 8), buf.Offset(), 64, "unknown selector"},
        {0, buf.Offset(), 64, "unknown selector 0x0000"},
        {usSel, 0xFFFFFF00u, 0x101, "run past the end of the segment"},
    };
    for (const auto &c : cases) {
        StderrCapture err;
        PrivilegedSample(0x378, c.usSel, c.ulOffset, c.ulCount);
        const std::string strErr = err.Text();
        EXPECT_NE(strErr.find(c.pszMessage), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("port 0x0378"), std::string::npos) << strErr;
    }
    EXPECT_EQ(buf.Bytes(0, 64), std::vector<BYTE>(64, 0xA5));
    EXPECT_EQ(plat::IoBusClock(), 0u);
    EXPECT_EQ(plat::IoBusLastBurst().cBursts, 0u);
}

TEST_F(Bus, OrdinaryCodeHasNoPrivilege)
{
    plat::IoBusAttach(0x300, plat::IoMakeConstDevice(0x42));
    LowBuffer buf(32, 0xA5);
    StderrCapture err;
    UnprivilegedSample(0x300, IoQueryDataSelector(), buf.Offset(), 32);
    UnprivilegedDisableInterrupts();
    const std::string strErr = err.Text();
    EXPECT_EQ(buf.Bytes(0, 32), std::vector<BYTE>(32, 0xA5));
    EXPECT_FALSE(plat::IoInterruptsOff());
    EXPECT_EQ(plat::IoBusClock(), 0u);
    // Told once, naming the first refused call.
    EXPECT_NE(strErr.find("IoDisableInterrupts refused"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("no I/O privilege"), std::string::npos) << strErr;
    EXPECT_EQ(strErr.find("refused", strErr.find("refused") + 1), std::string::npos) << strErr;
    // Privileged code still reads.
    PrivilegedSample(0x300, IoQueryDataSelector(), buf.Offset(), 32);
    EXPECT_EQ(buf.Bytes(0, 32), std::vector<BYTE>(32, 0x42));
}

TEST_F(Bus, InterruptsStayOffForTheBurstAndComeBack)
{
    Capture(0x378, 100);
    EXPECT_TRUE(plat::IoBusLastBurst().fInterruptsOff);
    EXPECT_FALSE(plat::IoInterruptsOff());
    // A flag, not a count: a second disable needs no second enable.
    PrivilegedDisableInterrupts();
    PrivilegedDisableInterrupts();
    EXPECT_TRUE(plat::IoInterruptsOff());
    PrivilegedEnableInterrupts();
    EXPECT_FALSE(plat::IoInterruptsOff());
}

TEST_F(Bus, InterruptsAreEachThreadsOwn)
{
    PrivilegedDisableInterrupts();
    bool fOffElsewhere = true;
    std::thread([&] { fOffElsewhere = plat::IoInterruptsOff(); }).join();
    EXPECT_FALSE(fOffElsewhere);
    PrivilegedEnableInterrupts();
}

TEST_F(Bus, RoutineEndingInACallKeepsItsPrivilege)
{
    // A privileged routine whose last statement is a call: the call must
    // still come from privileged code, or interrupts stay off for good.
    plat::IoBusAttach(0x300, plat::IoMakeConstDevice(0x42));
    LowBuffer buf(16, 0);
    StderrCapture err;
    PlainPrivilegedSample(0x300, IoQueryDataSelector(), buf.Offset(), 16);
    const std::string strErr = err.Text();
    EXPECT_EQ(buf.Bytes(0, 16), std::vector<BYTE>(16, 0x42));
    EXPECT_FALSE(plat::IoInterruptsOff());
    EXPECT_EQ(strErr, "");
    PrivilegedEnableInterrupts();
}

TEST_F(Bus, ClockCountsReadsOfAllPorts)
{
    // Unset PM_PORTS: the demo bench. Reads of any port advance the clock
    // that the demo signals follow, and each burst starts where the clock is.
    EXPECT_EQ(Capture(0x2F8, 100), std::vector<BYTE>(100, 0xFF));
    EXPECT_EQ(Capture(0x378, 3000), DeviceBurst(*plat::IoMakeDemoDevice(), 100, 1000, 3000));
    EXPECT_EQ(Capture(0x378, 3000), DeviceBurst(*plat::IoMakeDemoDevice(), 3100, 1000, 3000));
    EXPECT_EQ(Capture(0x379, 500), DeviceBurst(*plat::IoMakeWaveDevice(), 6100, 1000, 500));
    EXPECT_EQ(plat::IoBusClock(), 6600u);
}

TEST_F(Bus, EveryUnnamedPortFloats)
{
    for (USHORT usPort : {0, 0x2F8, 0x37A, 0x3FF, 0xFFFF})
        EXPECT_EQ(Capture(usPort, 256), std::vector<BYTE>(256, 0xFF)) << usPort;
    UseBench("0x300 const 0\n");
    EXPECT_EQ(Capture(0x378, 256), std::vector<BYTE>(256, 0xFF));
}

TEST_F(Bus, PmPortsNamesABenchFileRelativeToTheWorkingDirectory)
{
    char achCwd[4096];
    ASSERT_NE(getcwd(achCwd, sizeof achCwd), nullptr);
    ASSERT_EQ(chdir(TEST_DATA_DIR), 0);
    setenv("PM_PORTS", "io/pattern.bench", 1);
    IoQueryDataSelector();
    ASSERT_EQ(chdir(achCwd), 0);
    const std::vector<BYTE> ab = Capture(0x300, 502);
    EXPECT_EQ(std::vector<BYTE>(ab.begin(), ab.begin() + 251), std::vector<BYTE>(ab.begin() + 251, ab.end()));
    EXPECT_EQ(Capture(0x378, 8), std::vector<BYTE>(8, 0xFF));
    // Read once: a later change of the variable changes nothing.
    unsetenv("PM_PORTS");
    EXPECT_EQ(Capture(0x378, 8), std::vector<BYTE>(8, 0xFF));
}

TEST_F(Bus, MalformedBenchFileStopsStartUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("PM_PORTS", DataPath("bad.bench").c_str(), 1);
    EXPECT_EXIT(IoQueryDataSelector(), ::testing::ExitedWithCode(2),
                "PM_PORTS: .*/io/bad.bench:2: unknown device 'sine'");
    setenv("PM_PORTS", "/nonexistent.bench", 1);
    EXPECT_EXIT(IoQueryDataSelector(), ::testing::ExitedWithCode(2),
                "PM_PORTS: cannot read bench file '/nonexistent.bench'");
}

TEST_F(Bus, BurstsFromManyThreadsDoNotInterleave)
{
    // Each burst takes a run of the recording in one piece; together the
    // bursts take every read exactly once.
    const std::vector<BYTE> abData = Pattern(251);
    AttachFile(0x300, abData);
    const int cThreads = 4, cBursts = 50;
    const size_t cb = 37;
    std::vector<std::vector<BYTE>> results(cThreads * cBursts);
    std::vector<std::thread> threads;
    for (int iThread = 0; iThread < cThreads; ++iThread)
        threads.emplace_back([&, iThread] {
            for (int i = 0; i < cBursts; ++i)
                results[(size_t)(iThread * cBursts + i)] = Capture(0x300, cb);
        });
    for (std::thread &t : threads)
        t.join();
    // Pattern(251) holds distinct bytes, so each burst's first byte tells
    // where in the recording it began.
    std::vector<bool> fStarted(251, false);
    for (const std::vector<BYTE> &ab : results) {
        const size_t iStart = (size_t)(std::find(abData.begin(), abData.end(), ab[0]) - abData.begin());
        ASSERT_LT(iStart, 251u);
        std::vector<BYTE> abExpected(cb);
        for (size_t k = 0; k < cb; ++k)
            abExpected[k] = abData[(iStart + k) % 251];
        EXPECT_EQ(ab, abExpected);
        fStarted[iStart] = true;
    }
    for (int k = 0; k < cThreads * cBursts; ++k)
        EXPECT_TRUE(fStarted[(size_t)k * cb % 251]) << "burst " << k;
}

}  // namespace
