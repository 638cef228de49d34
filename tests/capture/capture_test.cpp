// SPDX-License-Identifier: GPL-3.0-or-later
// The capture: one burst from the configured port into the whole buffer,
// through the flat data selector, with interrupts off and the buffer locked.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "common/state.h"
#include "platform/testapi.h"

namespace {

constexpr const char *BENCH = TEST_DATA_DIR "/capture/capture.bench";

std::vector<BYTE> ReadRecording()
{
    std::vector<BYTE> ab;
    FILE *pf = fopen(TEST_DATA_DIR "/capture/recording.bin", "rb");
    if (!pf) return ab;
    int ch;
    while ((ch = fgetc(pf)) != EOF)
        ab.push_back((BYTE)ch);
    fclose(pf);
    return ab;
}

HEV g_hevCaptured;

void CaptureThread(ULONG)
{
    CaptureSamples();
    DosPostEventSem(g_hevCaptured);
}

class CaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WinCreateMsgQueue(WinInitialize(0), 0); }

    void SetUp() override
    {
        m_abRecording = ReadRecording();
        ASSERT_EQ(m_abRecording.size(), 1021u);
        UseBench();
        appstate.selData = 0;
        GetDataSelector(&appstate.selData);
        ASSERT_EQ(DosCreateMutexSem(nullptr, &appstate.hmtxBuffer, 0, FALSE), (APIRET)NO_ERROR);
        appstate.usIoPort = 0x300;
    }

    void TearDown() override
    {
        if (appstate.pbBuffer) DosFreeMem(appstate.pbBuffer);
        appstate.pbBuffer = nullptr;
        appstate.cbBuffer = 0;
        DosCloseMutexSem(appstate.hmtxBuffer);
        appstate.hmtxBuffer = NULLHANDLE;
    }

    // The bench anew: its clock, and so its recording, start again at read 0.
    static void UseBench()
    {
        std::string strError;
        ASSERT_TRUE(plat::TestUseBenchFile(BENCH, &strError)) << strError;
    }

    // A buffer as the Configure dialog makes one, filled with a byte that no
    // port of the bench gives.
    static void Allocate(LONG cb)
    {
        PVOID pv = nullptr;
        ASSERT_EQ(DosAllocMem(&pv, (ULONG)cb, PAG_READ | PAG_WRITE | PAG_COMMIT), (APIRET)NO_ERROR);
        appstate.pbBuffer = (PBYTE)pv;
        appstate.cbBuffer = cb;
        memset(pv, 0xEE, (size_t)cb);
    }

    // The index of the first sample that is not what read (ullFirstRead + i)
    // gives, or -1.
    LONG FirstWrongSample(uint64_t ullFirstRead, const std::function<BYTE(uint64_t)> &fnRead) const
    {
        for (LONG i = 0; i < appstate.cbBuffer; i++)
            if (appstate.pbBuffer[i] != fnRead(ullFirstRead + (uint64_t)i)) return i;
        return -1;
    }

    BYTE Recorded(uint64_t ullRead) const { return m_abRecording[ullRead % m_abRecording.size()]; }

    std::vector<BYTE> m_abRecording;
};

TEST_F(CaptureTest, OneBurstFillsTheWholeBufferInReadOrder)
{
    struct {
        const char *pszName;
        USHORT usPort;
        LONG cb;
        int iKind;  // 0: the recording, else the byte every read gives
    } const cases[] = {
        {"1 kB of the recording", 0x300, 1024, 0},
        {"192 kB, across three 64 kB boundaries", 0x300, 192 * 1024, 0},
        {"a constant port", 0x301, 1024, 0x5A},
        {"a port with nothing on it", 0x302, 2048, 0xFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        UseBench();
        Allocate(c.cb);
        appstate.usIoPort = c.usPort;

        CaptureSamples();

        EXPECT_EQ(FirstWrongSample(0, [&](uint64_t k) { return c.iKind ? (BYTE)c.iKind : Recorded(k); }), -1);
        EXPECT_EQ(plat::TestPortReads(), (uint64_t)c.cb) << "port reads";
        IOBURST burst = plat::TestLastBurst();
        EXPECT_EQ(burst.cBursts, 1u);
        EXPECT_EQ(burst.usPort, c.usPort);
        EXPECT_EQ(burst.ulCount, (ULONG)c.cb);
        EXPECT_TRUE(burst.fInterruptsOff) << "interrupts were on during the burst";
        EXPECT_FALSE(plat::TestInterruptsOff()) << "interrupts stayed off after the burst";
        DosFreeMem(appstate.pbBuffer);
        appstate.pbBuffer = nullptr;
    }
}

// Each capture overwrites every sample with the reads that follow the last
// capture's.
TEST_F(CaptureTest, NextCaptureOverwritesWithTheFollowingReads)
{
    Allocate(1024);
    CaptureSamples();
    CaptureSamples();
    EXPECT_EQ(FirstWrongSample(1024, [&](uint64_t k) { return Recorded(k); }), -1);
    EXPECT_EQ(plat::TestLastBurst().cBursts, 2u);
}

// The burst addresses the buffer through selData: without the flat selector
// nothing is stored.
TEST_F(CaptureTest, BurstGoesThroughTheDataSelector)
{
    EXPECT_EQ(appstate.selData, plat::TestFlatDataSelector());
    Allocate(1024);
    appstate.selData = 0;
    CaptureSamples();
    EXPECT_EQ(FirstWrongSample(0, [](uint64_t) { return (BYTE)0xEE; }), -1);
}

// A pass holds the buffer lock; the capture waits for it rather than write
// the samples under the painter's reads.
TEST_F(CaptureTest, CaptureWaitsForTheBufferLock)
{
    Allocate(4096);
    ASSERT_EQ(DosCreateEventSem(nullptr, &g_hevCaptured, 0, FALSE), (APIRET)NO_ERROR);
    DosRequestMutexSem(appstate.hmtxBuffer, SEM_INDEFINITE_WAIT);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, CaptureThread, 0, 0, 65536), (APIRET)NO_ERROR);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(plat::TestLastBurst().cBursts, 0u) << "captured while the buffer was locked";
    EXPECT_EQ(FirstWrongSample(0, [](uint64_t) { return (BYTE)0xEE; }), -1);

    DosReleaseMutexSem(appstate.hmtxBuffer);
    ASSERT_EQ(DosWaitEventSem(g_hevCaptured, 5000), (APIRET)NO_ERROR);
    EXPECT_EQ(FirstWrongSample(0, [&](uint64_t k) { return Recorded(k); }), -1);
    DosCloseEventSem(g_hevCaptured);
}

}  // namespace
