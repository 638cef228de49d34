// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated devices, driven directly through the device interface.
#include <string>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/io/device.h"

using plat::IoDevice;

namespace {

std::vector<BYTE> Pattern(size_t cb)
{
    std::vector<BYTE> ab(cb);
    for (size_t i = 0; i < cb; ++i)
        ab[i] = (BYTE)(i * 7 + i / 256);
    return ab;
}

// Successive bursts of the given sizes, end to end.
std::vector<BYTE> Bursts(IoDevice &dev, ULONG ulNs, uint64_t ullClock, const std::vector<size_t> &sizes)
{
    std::vector<BYTE> ab;
    for (size_t cb : sizes) {
        const std::vector<BYTE> abBurst = DeviceBurst(dev, ullClock, ulNs, cb);
        ab.insert(ab.end(), abBurst.begin(), abBurst.end());
        ullClock += cb;
    }
    return ab;
}

TEST(FileDevice, KthReadIsByteKModLength)
{
    // Short, odd and longer-than-the-copy-span recordings, read in bursts
    // that end inside, at and across the recording's end.
    const struct {
        size_t cbData;
        std::vector<size_t> sizes;
    } cases[] = {
        {1, {1, 5, 70000}},
        {5, {3, 9, 0, 5, 1}},
        {251, {250, 1, 251, 1000, 65536, 3}},
        {100003, {100002, 2, 250000}},
    };
    for (const auto &c : cases) {
        const std::vector<BYTE> abData = Pattern(c.cbData);
        std::unique_ptr<IoDevice> pdev = plat::IoMakeFileDevice(abData);
        // The file plays back by its own read count, whatever the bus clock.
        std::vector<BYTE> ab;
        uint64_t ullClock = 12345;
        for (size_t cb : c.sizes) {
            const std::vector<BYTE> abBurst = DeviceBurst(*pdev, ullClock, 1000, cb);
            ab.insert(ab.end(), abBurst.begin(), abBurst.end());
            ullClock += 3 * cb + 17;
        }
        size_t cMismatch = 0;
        for (size_t k = 0; k < ab.size(); ++k)
            cMismatch += ab[k] != abData[k % c.cbData];
        EXPECT_EQ(cMismatch, 0u) << "recording of " << c.cbData << " bytes";
    }
}

TEST(ConstDevice, EveryReadTheSameByteAndNoMore)
{
    for (BYTE b : {0x00, 0x5A, 0xFF}) {
        std::unique_ptr<IoDevice> pdev = plat::IoMakeConstDevice(b);
        std::vector<BYTE> ab(4099, 0x11);
        EXPECT_EQ(pdev->ReadBurst(plat::IoClock{777, 1000}, ab.data(), 4096), 4096u);
        EXPECT_EQ(std::vector<BYTE>(ab.begin(), ab.begin() + 4096), std::vector<BYTE>(4096, b));
        EXPECT_EQ(std::vector<BYTE>(ab.begin() + 4096, ab.end()), std::vector<BYTE>(3, 0x11));
    }
}

// The generators are functions of the bus clock: a fresh device, any split
// into bursts and reads one at a time all give the same samples. The demo
// device's serial line (bit 0) is the one exception: it starts afresh with
// every burst, so it is left out here.
TEST(GeneratedDevices, BurstsContinueOneAnother)
{
    const struct {
        const char *pszName;
        std::unique_ptr<IoDevice> (*pfnMake)();
        BYTE bFollowsClock;  // the bits that follow the bus clock
    } devices[] = {{"demo", plat::IoMakeDemoDevice, 0xFE}, {"wave", plat::IoMakeWaveDevice, 0xFF}};
    auto Masked = [](std::vector<BYTE> ab, BYTE bMask) {
        for (BYTE &b : ab)
            b &= bMask;
        return ab;
    };
    // Read times that divide the signals' steps, fall between them and span many.
    for (ULONG ulNs : {1000u, 333u, 1u, 7777u, 2500000u}) {
        for (const auto &d : devices) {
            SCOPED_TRACE(std::string(d.pszName) + " at " + std::to_string(ulNs) + " ns");
            std::unique_ptr<IoDevice> pdevWhole = d.pfnMake(), pdevSplit = d.pfnMake();
            const uint64_t ullStart = 98765;
            const std::vector<BYTE> abWhole = Masked(DeviceBurst(*pdevWhole, ullStart, ulNs, 20000), d.bFollowsClock);
            EXPECT_EQ(Masked(Bursts(*pdevSplit, ulNs, ullStart, {10000, 10000}), d.bFollowsClock), abWhole);
            EXPECT_EQ(Masked(Bursts(*pdevSplit, ulNs, ullStart, {1, 2, 3, 4994, 7, 14993}), d.bFollowsClock), abWhole);
            std::vector<size_t> ones(3000, 1);
            const std::vector<BYTE> abOnes = Masked(Bursts(*pdevSplit, ulNs, ullStart, ones), d.bFollowsClock);
            EXPECT_EQ(abOnes, std::vector<BYTE>(abWhole.begin(), abWhole.begin() + 3000));
            EXPECT_EQ(Masked(DeviceBurst(*d.pfnMake(), ullStart, ulNs, 20000), d.bFollowsClock), abWhole);
        }
    }
}

std::vector<BYTE> Demo(size_t cb, uint64_t ullClock = 0)
{
    return DeviceBurst(*plat::IoMakeDemoDevice(), ullClock, 1000, cb);
}

bool Bit(BYTE b, int iBit) { return b >> iBit & 1; }

// 250 kBd at 1 us per read: 4 reads per bit, taken in the middle. Every
// burst, wherever the bus clock stands, starts with the line idle and its
// first frame whole: the text decodes from its first character on.
TEST(DemoDevice, SerialLineCarriesTextFromTheStartOfEveryBurst)
{
    std::unique_ptr<IoDevice> pdev = plat::IoMakeDemoDevice();
    for (uint64_t ullClock : {0ull, 1ull, 98765ull, 123456789012ull}) {
        SCOPED_TRACE(ullClock);
        const std::vector<BYTE> ab = DeviceBurst(*pdev, ullClock, 1000, 65536);
        // Idle for two frames' time before the first start bit.
        size_t i = 0;
        while (i < ab.size() && Bit(ab[i], 0))
            ++i;
        EXPECT_GE(i, 24u * 4);
        std::string str;
        while (i + 40 < ab.size()) {
            if (Bit(ab[i], 0)) {
                ++i;
                continue;
            }
            BYTE ch = 0;
            for (int iBit = 0; iBit < 8; ++iBit)
                ch |= (BYTE)(Bit(ab[i + 2 + 4 * (size_t)(iBit + 1)], 0) << iBit);
            EXPECT_TRUE(Bit(ab[i + 2 + 4 * 9], 0)) << "stop bit of character " << str.size();
            str += (char)ch;
            i += 40;
        }
        const std::string strLine = "Hello from the port bus!\r\n";
        ASSERT_GE(str.size(), 10 * strLine.size());
        for (size_t k = 0; k < str.size(); ++k)
            ASSERT_EQ(str[k], strLine[k % strLine.size()]) << "character " << k;
    }
}

TEST(DemoDevice, SpiWordsCountUp)
{
    // Data is taken on each rising clock edge while select is low; a word
    // ends when select rises.
    const std::vector<BYTE> ab = Demo(65536);
    std::vector<unsigned> words;
    unsigned uWord = 0, cBits = 0;
    for (size_t i = 1; i < ab.size(); ++i) {
        const bool fSelected = !Bit(ab[i], 3);
        if (fSelected && Bit(ab[i], 1) && !Bit(ab[i - 1], 1)) {
            uWord = uWord << 1 | Bit(ab[i], 2);
            ++cBits;
        }
        if (!fSelected && !Bit(ab[i - 1], 3)) {
            EXPECT_EQ(cBits, 16u) << "word " << words.size();
            words.push_back(uWord);
            uWord = cBits = 0;
        }
    }
    ASSERT_GE(words.size(), 500u);
    for (size_t k = 1; k < words.size(); ++k) {
        EXPECT_EQ(words[k] >> 8, 0x3Cu);
        ASSERT_EQ(words[k] & 0xFF, (words[k - 1] + 1) & 0xFF) << "word " << k;
    }
}

TEST(DemoDevice, QuadratureStepsOneBitAtATimeBothWays)
{
    const std::vector<BYTE> ab = Demo(65536);
    static const int aiPhase[4] = {0, 1, 3, 2};  // B:A to position mod 4
    int cUp = 0, cDown = 0;
    for (size_t i = 1; i < ab.size(); ++i) {
        const int iFrom = aiPhase[ab[i - 1] >> 6], iTo = aiPhase[ab[i] >> 6];
        const int iStep = (iTo - iFrom + 4) % 4;
        ASSERT_NE(iStep, 2) << "both encoder lines changed at read " << i;
        cUp += iStep == 1;
        cDown += iStep == 3;
    }
    EXPECT_GT(cUp, 1000);
    EXPECT_GT(cDown, 1000);
}

TEST(DemoDevice, EveryBitLivelyOnScreenAndOverTheBuffer)
{
    // At zoom 1 a screen shows 480 reads: every trace but the slow square
    // wave changes within one, and the square wave changes within three.
    const std::vector<BYTE> ab = Demo(65536, 5000);
    for (int iBit = 0; iBit < 8; ++iBit) {
        const size_t cbWindow = iBit == 5 ? 1440 : 480;
        for (size_t iFrom = 0; iFrom + cbWindow <= ab.size(); iFrom += cbWindow) {
            bool fChanges = false;
            for (size_t i = iFrom + 1; i < iFrom + cbWindow && !fChanges; ++i)
                fChanges = Bit(ab[i], iBit) != Bit(ab[i - 1], iBit);
            ASSERT_TRUE(fChanges) << "bit " << iBit << " is flat over reads " << iFrom << "..";
        }
    }
}

TEST(DemoDevice, PwmDutySweeps)
{
    // 64 reads per period; the high time per period spans nearly the whole range.
    const std::vector<BYTE> ab = Demo(64 * 1024);
    int cMin = 64, cMax = 0;
    for (size_t iPeriod = 0; iPeriod < ab.size() / 64; ++iPeriod) {
        int cHigh = 0;
        for (size_t i = 0; i < 64; ++i)
            cHigh += Bit(ab[iPeriod * 64 + i], 4);
        cMin = std::min(cMin, cHigh);
        cMax = std::max(cMax, cHigh);
    }
    EXPECT_LE(cMin, 4);
    EXPECT_GE(cMax, 56);
}

TEST(WaveDevice, SineOfTwoHundredFiftyReads)
{
    const std::vector<BYTE> ab = DeviceBurst(*plat::IoMakeWaveDevice(), 0, 1000, 2000);
    const auto [itMin, itMax] = std::minmax_element(ab.begin(), ab.end());
    EXPECT_EQ(*itMin, 8);
    EXPECT_EQ(*itMax, 248);
    for (size_t i = 0; i + 250 < ab.size(); ++i)
        ASSERT_EQ(ab[i], ab[i + 250]) << "read " << i;
    // A smooth curve: neighbouring reads are close.
    for (size_t i = 1; i < ab.size(); ++i)
        ASSERT_LE(std::abs(ab[i] - ab[i - 1]), 4) << "read " << i;
}

}  // namespace
