// SPDX-License-Identifier: GPL-3.0-or-later
// Every burst recorded as a sigrok session file, checked with sigrok-cli:
// the samples come back exactly, over runs one after another and at the same
// time, the decoders read the demo signals, the level port is an analog
// channel, and no folder, however hostile or broken, makes a recording
// replace a file, follow another user's link or block, or go untold.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <linux/ppdev.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "platform/port/hardware.h"
#include "platform/port/ppdev.h"
#include "platform/record/record.h"
#include "platform/record/zip.h"
#include "tests/app/run_program.h"
#include "tests/io/io_test.h"
#include "tests/sigrok/archive.h"
#include "tests/sigrok/fakes.h"
#include "tests/sigrok/tools.h"
#include "tests/support/tempdir.h"

namespace {

// A child of fork that records starts the recorder's thread in a process
// whose parent had threads, which the thread sanitizer cannot follow (it
// ends the child); the tests that need such children skip under it.
#if defined(__SANITIZE_THREAD__)
#define SKIP_RECORDING_CHILDREN() GTEST_SKIP() << "the thread sanitizer ends a child of fork that starts a thread"
#else
#define SKIP_RECORDING_CHILDREN() \
    do {                          \
    } while (0)
#endif

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("PM_RECORD", m_strDir.c_str(), 1);
        unsetenv("PM_RECORD_AS");
        unsetenv("PM_RECORD_LEVEL");
    }
    void TearDown() override
    {
        plat::IoRecordFlush();
        // Not recording any more: the recorder's memory goes too, before the
        // next test measures the memory left.
        std::string strWhy;
        plat::IoRecordTo(nullptr, nullptr, nullptr, &strWhy);
        plat::IoRecordUseNamedTemporaries(false);
        unsetenv("PM_RECORD");
        unsetenv("PM_RECORD_AS");
        unsetenv("PM_RECORD_LEVEL");
        plat::IoBusForget();
    }
    std::string Burst(int n) const { return m_strDir + "/burst-" + std::to_string(n) + ".sr"; }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> astr;
        DIR *pdir = opendir(m_strDir.c_str());
        while (dirent *pent = pdir ? readdir(pdir) : nullptr)
            if (strcmp(pent->d_name, ".") != 0 && strcmp(pent->d_name, "..") != 0) astr.push_back(pent->d_name);
        if (pdir) closedir(pdir);
        std::sort(astr.begin(), astr.end());
        return astr;
    }

    const pmtest::TempDir m_dir{"sigrok"};
    const std::string &m_strDir = m_dir.Path();
};

// A failing exit status marks the test as failed but does not stop it, and whatever was printed is
// still returned.
std::string CliText(const std::string &strArgs)
{
    int iStatus;
    const std::vector<BYTE> ab = srtest::Run("sigrok-cli " + strArgs, &iStatus);
    EXPECT_EQ(iStatus, 0) << strArgs;
    return std::string(ab.begin(), ab.end());
}

// The logic bytes sigrok-cli reads from a recording.
std::vector<BYTE> CliBytes(const std::string &strPath)
{
    int iStatus;
    std::vector<BYTE> ab = srtest::Run("sigrok-cli -i " + strPath + " -O binary", &iStatus);
    EXPECT_EQ(iStatus, 0) << strPath;
    return ab;
}

// A burst as the program takes it, and then all of it written.
std::vector<BYTE> Recorded(USHORT usPort, size_t cb)
{
    std::vector<BYTE> ab = Capture(usPort, cb);
    plat::IoRecordFlush();
    return ab;
}

// Runs fn in a child process as nobody; whether it returned true.
template <typename FN>
bool AsNobody(FN fn)
{
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0) _exit(3);
        _exit(fn() ? 0 : 1);
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

bool IsSymlinkTo(const std::string &strPath, const std::string &strTarget)
{
    char ach[4096];
    const ssize_t cch = readlink(strPath.c_str(), ach, sizeof ach);
    return cch > 0 && std::string(ach, (size_t)cch) == strTarget;
}

std::string Text(const std::string &strPath)
{
    const std::vector<BYTE> ab = srtest::ReadAll(strPath);
    return std::string(ab.begin(), ab.end());
}

TEST_F(Recording, SigrokCliGivesBackTheBurstsBytes)
{
    SKIP_WITHOUT_SIGROK_CLI();
    // Two runs into one folder: the second numbers on after the first.
    std::vector<std::vector<BYTE>> aab;
    for (int iRun = 0; iRun < 2; ++iRun) {
        UseBench("0x378 demo\n0x379 const 0xA5\n");
        aab.push_back(Capture(0x378, 64 * 1024));
        // In several chunks, the last one short.
        aab.push_back(Capture(0x379, 9 * 1024 * 1024 + 17));
        plat::IoRecordFlush();
    }
    ASSERT_EQ((std::vector<std::string>{"burst-1.sr", "burst-2.sr", "burst-3.sr", "burst-4.sr"}), Files());
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(CliBytes(Burst(n)) == aab[n - 1]) << Burst(n);
}

TEST_F(Recording, RunsAtTheSameTimeKeepEveryBurst)
{
    SKIP_WITHOUT_SIGROK_CLI();
    SKIP_RECORDING_CHILDREN();
    UseBench("0x378 const 0x11\n0x379 const 0x22\n");
    // Both runs find the folder empty, and so both start from burst-1.sr.
    int afdGo[2];
    ASSERT_EQ(pipe(afdGo), 0);
    pid_t apid[2];
    for (int iRun = 0; iRun < 2; ++iRun) {
        fflush(stderr);
        apid[iRun] = fork();
        if (apid[iRun] == 0) {
            char ch;
            if (read(afdGo[0], &ch, 1) != 1) _exit(2);
            for (size_t cb = 1000; cb <= 5000; cb += 1000)
                Capture(iRun == 0 ? 0x378 : 0x379, cb);
            plat::IoRecordFlush();
            _exit(0);
        }
    }
    ASSERT_EQ(write(afdGo[1], "gg", 2), 2);
    close(afdGo[0]);
    close(afdGo[1]);
    for (pid_t pid : apid) {
        int iStatus;
        waitpid(pid, &iStatus, 0);
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
    }
    const std::vector<std::string> astrFiles = Files();
    ASSERT_EQ(astrFiles.size(), 10u);
    std::multiset<std::pair<BYTE, size_t>> got, want;
    for (size_t cb = 1000; cb <= 5000; cb += 1000) {
        want.insert({0x11, cb});
        want.insert({0x22, cb});
    }
    for (const std::string &strName : astrFiles) {
        const std::vector<BYTE> ab = CliBytes(m_strDir + "/" + strName);
        ASSERT_FALSE(ab.empty()) << strName;
        EXPECT_EQ(std::count(ab.begin(), ab.end(), ab[0]), (long)ab.size()) << strName;
        got.insert({ab[0], ab.size()});
    }
    EXPECT_EQ(got, want);
}

TEST_F(Recording, NumbersGoOnFromTheHighestInTheFolder)
{
    // Only burst-N.sr with N written as a run writes it counts.
    for (const char *psz :
         {"burst-7.sr", "burst-x.sr", "burst-0012.sr", "burst-99999999999999999999.sr", "burst-9.sr.txt", "notes.txt"})
        srtest::WriteAll(m_strDir + "/" + psz, {'m', 'i', 'n', 'e'});
    UseBench("0x378 demo\n");
    Recorded(0x378, 1024);
    Recorded(0x378, 1024);
    EXPECT_EQ(Text(Burst(7)), "mine");
    EXPECT_EQ((std::vector<std::string>{"burst-0012.sr", "burst-7.sr", "burst-8.sr", "burst-9.sr", "burst-9.sr.txt",
                                        "burst-99999999999999999999.sr", "burst-x.sr", "notes.txt"}),
              Files());
}

// The recorder writes a copy: the buffer may change as soon as the burst is
// taken, before the file is written.
TEST_F(Recording, TheBurstIsRecordedAsItWasTaken)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x378 demo\n");
    LowBuffer buf(1 << 20);
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), (ULONG)buf.Size());
    const std::vector<BYTE> ab = buf.Bytes(0, buf.Size());
    memset(buf.Data(), 0x55, buf.Size());
    plat::IoRecordFlush();
    EXPECT_TRUE(CliBytes(Burst(1)) == ab);
}

TEST_F(Recording, TheRateFollowsTheBusOrTheDevice)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("bus-ns 250\n0x378 demo\n");
    Recorded(0x378, 1024);
    EXPECT_NE(CliText("-i " + Burst(1) + " --show").find("Samplerate: 4000000\n"), std::string::npos);
    if (!srtest::HaveLibsigrok()) return;
    UseBench("bus-ns 250\n0x378 sigrok demo samplerate=1G\n");
    Recorded(0x378, 1024);
    const std::string strShow = CliText("-i " + Burst(2) + " --show");
    EXPECT_NE(strShow.find("Samplerate: 1000000000\n"), std::string::npos) << strShow;
    EXPECT_NE(strShow.find("- D7: logic\n"), std::string::npos) << strShow;
}

TEST_F(Recording, TheDecodersReadTheDemoSignals)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x378 demo\n");
    Recorded(0x378, 64 * 1024);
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
        Recorded(0x378, acb[k]);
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

// The analog values sigrok-cli's CSV output gives: the first line, the
// unit, then a value a line.
std::string CsvOf(const std::vector<BYTE> &ab, double dOffset, double dScale)
{
    std::string str = "V DC\n";
    char ach[64];
    for (BYTE b : ab) {
        snprintf(ach, sizeof ach, "%g\n", (double)(float)(dOffset + dScale * b));
        str += ach;
    }
    return str;
}

// What sigrok-cli's CSV output gives for the eight logic channels.
std::string LogicCsvOf(const std::vector<BYTE> &ab)
{
    std::string str = "logic,logic,logic,logic,logic,logic,logic,logic\n";
    for (BYTE b : ab)
        for (int iBit = 0; iBit < 8; ++iBit)
            str += std::string(1, (char)('0' + (b >> iBit & 1))) + (iBit == 7 ? "\n" : ",");
    return str;
}

void ExpectSameText(const std::string &strGot, const std::string &strWant)
{
    const size_t iDiffer =
        std::mismatch(strGot.begin(), strGot.end(), strWant.begin(), strWant.end()).first - strGot.begin();
    EXPECT_EQ(strGot.size(), strWant.size());
    EXPECT_EQ(iDiffer, strWant.size()) << "got " << strGot.substr(iDiffer > 20 ? iDiffer - 20 : 0, 40) << "\nwant "
                                       << strWant.substr(iDiffer > 20 ? iDiffer - 20 : 0, 40);
}

// The level port is one analog channel whose values are the bytes read.
TEST_F(Recording, TheWavePortIsAnAnalogChannelOfTheBytesValues)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x379 wave\n");
    // In several chunks of values, the last one short.
    const std::vector<BYTE> ab = Recorded(0x379, (1 << 20) + 5000);
    const std::string strShow = CliText("-i " + Burst(1) + " --show");
    EXPECT_NE(strShow.find("- A0: analog\n"), std::string::npos) << strShow;
    EXPECT_EQ(strShow.find(": logic\n"), std::string::npos) << strShow;
    ExpectSameText(CliText("-i " + Burst(1) + " -O csv:header=false"), CsvOf(ab, 0, 1));
}

// Whether an archive ends in the ZIP64 forms: a locator before the end
// record, which holds the largest values in their stead.
bool EndsInZip64(const std::vector<BYTE> &ab)
{
    if (ab.size() < 42) return false;
    const BYTE *pbLocator = ab.data() + ab.size() - 42, *pbEnd = ab.data() + ab.size() - 22;
    return memcmp(pbLocator, "PK\x06\x07", 4) == 0 &&
           memcmp(pbEnd + 8, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12) == 0;
}

// A recording past 4 GB (a burst of about 1 GB recorded as analog: four
// bytes a value) has its sizes, offsets and count in ZIP64 records. Written
// with every one of them in those forms, logic deflated and analog stored,
// in several chunks, they read the same in sigrok-cli and on an sr
// line; written as usual, a small recording has none of them.
TEST_F(Recording, ARecordingInZip64FormsReadsTheSame)
{
    SKIP_WITHOUT_SIGROK_CLI();
    plat::ZipUseZip64Always(true);
    UseBench("0x378 demo\n0x379 wave\n");
    const std::vector<BYTE> abLogic = Recorded(0x378, (1 << 20) + 3000);
    setenv("PM_RECORD_LEVEL", "0", 1);
    UseBench("0x378 demo\n0x379 wave\n");
    const std::vector<BYTE> abAnalog = Recorded(0x379, (1 << 20) + 5000);
    plat::ZipUseZip64Always(false);
    const std::vector<BYTE> abUsual = Recorded(0x378, 4096);
    EXPECT_TRUE(EndsInZip64(srtest::ReadAll(Burst(1))));
    EXPECT_TRUE(EndsInZip64(srtest::ReadAll(Burst(2))));
    EXPECT_FALSE(EndsInZip64(srtest::ReadAll(Burst(3))));
    EXPECT_TRUE(CliBytes(Burst(1)) == abLogic);
    ExpectSameText(CliText("-i " + Burst(2) + " -O csv:header=false"), CsvOf(abAnalog, 0, 1));
    EXPECT_TRUE(CliBytes(Burst(3)) == abUsual);
    unsetenv("PM_RECORD");
    UseBench("0x300 sr " + Burst(1) + "\n0x301 sr " + Burst(2) + " channel=A0 range=0:255\n");
    EXPECT_TRUE(Capture(0x300, abLogic.size()) == abLogic);
    EXPECT_TRUE(Capture(0x301, abAnalog.size()) == abAnalog);
}

// A port whose device does not say what it carries (a real port), and an
// analog one with a scale of its own.
class UnknownDevice final : public plat::IoDevice {
public:
    explicit UnknownDevice(bool fKnown) : m_fKnown(fKnown) {}
    size_t ReadBurst(plat::IoClock clock, BYTE *pb, size_t cb) override
    {
        for (size_t i = 0; i < cb; ++i)
            pb[i] = (BYTE)((clock.ullReads + i) * 7);
        return cb;
    }
    plat::IoSignalInfo SignalInfo() const override
    {
        plat::IoSignalInfo info;
        if (m_fKnown) {
            info.fLogic = false;
            info.fAnalog = true;
            info.strAnalog = "Volts";
            info.dOffset = -2.5;
            info.dScale = 0.25;
        } else {
            info.fAnalog = true;
            info.fKindKnown = false;
        }
        return info;
    }

private:
    bool m_fKnown;
};

TEST_F(Recording, APortOfUnknownKindIsRecordedAsTheSettingSays)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const struct {
        const char *pszAs;
        bool fLogic, fAnalog;
    } acase[] = {{nullptr, true, true}, {"both", true, true}, {"logic", true, false}, {"analog", false, true}};
    int n = 0;
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszAs ? c.pszAs : "(unset)");
        if (c.pszAs)
            setenv("PM_RECORD_AS", c.pszAs, 1);
        else
            unsetenv("PM_RECORD_AS");
        UseBench("0x378 const 0\n");
        plat::IoBusAttach(0x300, std::make_unique<UnknownDevice>(false));
        const std::vector<BYTE> ab = Recorded(0x300, 3000);
        const std::string strPath = Burst(++n);
        const std::string strShow = CliText("-i " + strPath + " --show");
        EXPECT_EQ(strShow.find("- D7: logic\n") != std::string::npos, c.fLogic) << strShow;
        EXPECT_EQ(strShow.find("- A0: analog\n") != std::string::npos, c.fAnalog) << strShow;
        // Logic and analog channels together come out of sigrok-cli right
        // only one kind at a time.
        if (c.fLogic) {
            ExpectSameText(CliText("-i " + strPath + " -C D0,D1,D2,D3,D4,D5,D6,D7 -O csv:header=false"),
                           LogicCsvOf(ab));
        }
        if (c.fAnalog) ExpectSameText(CliText("-i " + strPath + " -C A0 -O csv:header=false"), CsvOf(ab, 0, 1));
    }
    // A device that says it is analog is recorded so, whatever the setting.
    setenv("PM_RECORD_AS", "logic", 1);
    UseBench("0x378 const 0\n");
    plat::IoBusAttach(0x300, std::make_unique<UnknownDevice>(true));
    const std::vector<BYTE> ab = Recorded(0x300, 3000);
    EXPECT_NE(CliText("-i " + Burst(++n) + " --show").find("- Volts: analog\n"), std::string::npos);
    ExpectSameText(CliText("-i " + Burst(n) + " -O csv:header=false"), CsvOf(ab, -2.5, 0.25));
}

// The real port's calls: ioperm refused with EPERM, or granted and every
// read the port's number plus its index.
int RefusingIoperm(unsigned long, unsigned long, int)
{
    errno = EPERM;
    return -1;
}
int GrantingIoperm(unsigned long, unsigned long, int) { return 0; }
int NoRawio(bool) { return 0; }
void CountingInsb(USHORT usPort, BYTE *pb, size_t cb)
{
    for (size_t i = 0; i < cb; ++i)
        pb[i] = (BYTE)(usPort + i);
}

// A parallel port whose data register reads its index and fails with EIO
// after g_cPpdevReads reads.
size_t g_cPpdevReads = 0;
int PpdevOpen(const char *) { return 7; }
int PpdevClose(int) { return 0; }
int PpdevIoctl(int, unsigned long ulRequest, void *pv)
{
    static size_t s_iRead = 0;
    if (ulRequest == PPCLAIM) s_iRead = 0;
    if (ulRequest != PPRDATA) return 0;
    if (s_iRead == g_cPpdevReads) {
        errno = EIO;
        return -1;
    }
    *static_cast<BYTE *>(pv) = (BYTE)s_iRead++;
    return 0;
}

// Ends the burst under way, as Esc does, once the analyser has sent
// cPackets packets of samples (none: once its session runs).
std::thread EndWhenSent(int cPackets)
{
    const int cBefore = srfake::g_cSamplePackets.load();
    return std::thread([cPackets, cBefore] {
        for (int i = 0;
             i < 60000 && (srfake::g_cRunning.load() == 0 || srfake::g_cSamplePackets.load() - cBefore < cPackets); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::IoBusEndBurst();
    });
}

// A burst that did not arrive whole is recorded as far as it arrived (an
// analyser that stops early or is ended by Esc, a parallel port whose reads
// fail part-way); one of which nothing arrived (a trigger that does not fire,
// Esc before the first sample, a port refused) is not recorded, and nothing
// is told of it but the device's own failure.
TEST_F(Recording, OnlyWhatArrivedIsRecorded)
{
    SKIP_WITHOUT_SIGROK_CLI();
    constexpr BYTE OLD = 0xA5;
    enum Ports { BENCH, HARDWARE, PPDEV };
    const struct {
        const char *pszCase;
        Ports ports;
        const char *pszBench;  // of BENCH
        bool fSigrok;
        USHORT usPort;
        size_t cb;
        long cArrived;  // -1: as the device's line says
        const char *pszTold;
        int cEndAfterPackets;  // -1: not ended
        uint64_t ullCutMs;
        size_t cPpdevReads;
    } acase[] = {
        {"an analyser that stops early", BENCH, "0x378 sigrok demo samplerate=1M pattern=incremental\n", true, 0x378,
         65536, 10000, "10000 of 65536 samples read: the acquisition ended early", -1, 10, 0},
        {"Esc part-way", BENCH, "0x378 sigrok demo samplerate=10k pattern=incremental\n", true, 0x378, 1 << 20, -1,
         "samples read: ended on request", 1, 0, 0},
        {"Esc before the first sample", BENCH, "0x378 sigrok demo samplerate=1k trigger=D7=e timeout=20\n", true, 0x378,
         65536, 0, "0 of 65536 samples read: ended on request", 0, 0, 0},
        {"a trigger that does not fire", BENCH, "0x378 sigrok demo samplerate=1k trigger=D7=e timeout=0.05\n", true,
         0x378, 65536, 0, "0 of 65536 samples read: the trigger did not fire within 0.05 s", -1, 0, 0},
        {"a real port refused", HARDWARE, nullptr, false, 0x300, 4096, 0, "no access to I/O port 0x0300: ioperm", -1, 0,
         0},
        {"a real port", HARDWARE, nullptr, false, 0x301, 4096, 4096, nullptr, -1, 0, 0},
        {"a parallel port whose reads fail part-way", PPDEV, nullptr, false, 0x378, 4096, 3000,
         "failed after 3000 of 4096 reads", -1, 0, 3000},
        {"a port that is no parallel port's", PPDEV, nullptr, false, 0x300, 4096, 0, "no access to I/O port 0x0300", -1,
         0, 0},
        {"a parallel port", PPDEV, nullptr, false, 0x378, 4096, 4096, nullptr, -1, 0, SIZE_MAX},
    };
    setenv("PM_RECORD_AS", "logic", 1);
    const plat::IoHardwareCalls callsBefore = plat::IoRealHardwareCalls();
    const std::string strProc = DataPath("parport");
    const plat::IoPpdevCalls ppdevBefore = plat::IoRealPpdevCalls();
    int n = 0;
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszCase);
        if (c.fSigrok && !srtest::HaveLibsigrok()) continue;
        if (c.ports == BENCH) UseBench(c.pszBench);
        if (c.ports == HARDWARE) {
            plat::IoBusUseHardware();
            plat::IoSetHardwareCalls(
                {c.cArrived ? GrantingIoperm : RefusingIoperm, NoRawio, CountingInsb, "/nonexistent/lockdown"});
        }
        if (c.ports == PPDEV) {
            plat::IoBusUsePpdev();
            plat::IoSetPpdevCalls({strProc.c_str(), "/dev", PpdevOpen, PpdevIoctl, PpdevClose});
            g_cPpdevReads = c.cPpdevReads;
        }
        srfake::g_ullCutMs = c.ullCutMs;
        LowBuffer buf(c.cb, OLD);
        std::string strErr;
        {
            StderrCapture err;
            std::thread ender;
            if (c.cEndAfterPackets >= 0) ender = EndWhenSent(c.cEndAfterPackets);
            PrivilegedSample(c.usPort, IoQueryDataSelector(), buf.Offset(), (ULONG)c.cb);
            if (ender.joinable()) ender.join();
            plat::IoRecordFlush();
            strErr = err.Text();
        }
        srfake::g_ullCutMs = 0;
        plat::IoSetHardwareCalls(callsBefore);
        plat::IoSetPpdevCalls(ppdevBefore);
        if (c.pszTold) {
            EXPECT_NE(strErr.find(c.pszTold), std::string::npos) << strErr;
        }
        EXPECT_EQ(strErr.find("PM_RECORD"), std::string::npos) << strErr;
        size_t cArrived = (size_t)c.cArrived;
        if (c.cArrived < 0) {
            cArrived = strtoul(strErr.substr(strErr.find(": ", strErr.find("sigrok demo")) + 2).c_str(), nullptr, 10);
            EXPECT_GT(cArrived, 0u) << strErr;
            EXPECT_LT(cArrived, c.cb) << strErr;
        }
        EXPECT_EQ(buf.Bytes(cArrived, c.cb - cArrived), std::vector<BYTE>(c.cb - cArrived, OLD));
        if (cArrived == 0) {
            EXPECT_EQ(Files().size(), (size_t)n) << "a file for a burst of which nothing arrived";
            continue;
        }
        ASSERT_EQ(Files().size(), (size_t)++n);
        const std::vector<BYTE> ab = CliBytes(Burst(n));
        EXPECT_EQ(ab.size(), cArrived);
        EXPECT_TRUE(ab == buf.Bytes(0, cArrived));
    }
}

// A burst of which nothing arrived keeps its number in the run: the bursts
// told after it are numbered as the run took them.
class NothingArrives final : public plat::IoDevice {
public:
    size_t ReadBurst(plat::IoClock, BYTE *, size_t) override { return 0; }
};

TEST_F(Recording, ABurstOfWhichNothingArrivedIsCountedButNotTold)
{
    setenv("PM_RECORD", (m_strDir + "/missing").c_str(), 1);
    UseBench("0x378 const 0x11\n");
    plat::IoBusAttach(0x300, std::make_unique<NothingArrives>());
    StderrCapture err;
    Recorded(0x300, 1024);
    Recorded(0x378, 1024);
    EXPECT_EQ(err.Text(), "port bus: PM_RECORD: burst 2 not recorded: cannot open the folder '" + m_strDir +
                              "/missing': No such file or directory\n");
}

TEST_F(Recording, SettingsItDoesNotTakeAreRefused)
{
    const struct {
        const char *pszAs, *pszLevel, *pszWhy;
    } acase[] = {
        {"digital", nullptr, "PM_RECORD_AS: 'digital' is not logic, analog or both"},
        {"", "13", "PM_RECORD_LEVEL: '13' is not a level from 0 (stored) to 12"},
        {"", "-1", "PM_RECORD_LEVEL: '-1' is not a level from 0 (stored) to 12"},
        {"", "3x", "PM_RECORD_LEVEL: '3x' is not a level from 0 (stored) to 12"},
        {"", " 3", "PM_RECORD_LEVEL: ' 3' is not a level from 0 (stored) to 12"},
        {"logic", "12", nullptr},
        {"analog", "0", nullptr},
    };
    for (const auto &c : acase) {
        std::string strWhy;
        EXPECT_EQ(plat::IoRecordTo(m_strDir.c_str(), c.pszAs, c.pszLevel, &strWhy), c.pszWhy == nullptr);
        EXPECT_EQ(strWhy, c.pszWhy ? c.pszWhy : "");
        EXPECT_EQ(plat::IoRecording(), c.pszWhy == nullptr);
    }
    // The program does not start on one.
    const apptest::RUN run = apptest::RunProgram("sample", "close\n", {"PM_RECORD_LEVEL=13"});
    EXPECT_EQ(run.iStatus, 2);
    EXPECT_NE(run.strStderr.find("port bus: PM_RECORD_LEVEL: '13' is not a level from 0 (stored) to 12\n"),
              std::string::npos)
        << run.strStderr;
}

// Deflated as the sigrok tools deflate their own files, or stored.
TEST_F(Recording, FilesAreAboutAsSmallAsTheSigrokToolsOwn)
{
    SKIP_WITHOUT_SIGROK_CLI();
    UseBench("0x378 demo\n");
    const std::vector<BYTE> ab = Recorded(0x378, 7680 * 1024);
    const std::string strResaved = m_strDir + "/resaved.srz";
    CliText("-i " + Burst(1) + " -o " + strResaved);
    struct stat stOurs, stTheirs;
    ASSERT_EQ(stat(Burst(1).c_str(), &stOurs), 0);
    ASSERT_EQ(stat(strResaved.c_str(), &stTheirs), 0);
    EXPECT_LE((double)stOurs.st_size, 1.25 * (double)stTheirs.st_size);
    setenv("PM_RECORD_LEVEL", "0", 1);
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abStored = Recorded(0x378, 7680 * 1024);
    ASSERT_EQ(stat(Burst(2).c_str(), &stOurs), 0);
    EXPECT_GT(stOurs.st_size, (off_t)abStored.size());
    EXPECT_TRUE(CliBytes(Burst(2)) == abStored);
}

TEST_F(Recording, TheUmaskDecidesTheMode)
{
    UseBench("0x378 demo\n");
    int n = 0;
    for (bool fNamed : {false, true}) {
        plat::IoRecordUseNamedTemporaries(fNamed);
        for (mode_t umaskNow : {022, 077, 002}) {
            SCOPED_TRACE(std::to_string(umaskNow) + (fNamed ? " named" : " unnamed"));
            const mode_t umaskOld = umask(umaskNow);
            Recorded(0x378, 1024);
            umask(umaskOld);
            struct stat st;
            ASSERT_EQ(stat(Burst(++n).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~umaskNow);
        }
    }
}

// Tricks another user of a shared folder (sticky and world-writable, as
// /tmp) could play on the files the recorder is about to make, each name
// planted after the folder was read and before the next burst, so that the
// recorder meets it: it skips each taken name, follows no link, opens no
// FIFO, and replaces nothing.
TEST_F(Recording, AnotherUsersFilesInASharedFolderAreLeftAlone)
{
    SKIP_WITHOUT_SIGROK_CLI();
    SKIP_RECORDING_CHILDREN();
    for (bool fNamed : {false, true}) {
        SCOPED_TRACE(fNamed ? "named temporaries" : "unnamed files");
        ASSERT_EQ(system(("rm -rf " + m_strDir + "/* " + m_strDir + "/.[!.]*").c_str()), 0);
        ASSERT_EQ(chmod(m_strDir.c_str(), 01777), 0);
        // The victim's own file elsewhere, which a followed link would overwrite.
        const pmtest::TempDir own("sigrok");
        const std::string &strOwn = own.Path();
        ASSERT_EQ(chmod(strOwn.c_str(), 0777), 0);
        const std::string strPrecious = strOwn + "/precious", strMissing = strOwn + "/made-through-a-link";
        srtest::WriteAll(strPrecious, {'k', 'e', 'e', 'p'});
        ASSERT_EQ(chown(strPrecious.c_str(), NOBODY, NOGROUP), 0);
        UseBench("0x378 const 0x5A\n");
        plat::IoRecordUseNamedTemporaries(fNamed);
        int afdPlanted[2], afdRead[2];
        ASSERT_EQ(pipe(afdPlanted), 0);
        ASSERT_EQ(pipe(afdRead), 0);
        fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0) _exit(3);
            StderrCapture err;
            Recorded(0x378, 4000);
            char ch = 'r';
            if (write(afdRead[1], &ch, 1) != 1 || read(afdPlanted[0], &ch, 1) != 1) _exit(4);
            Recorded(0x378, 5000);
            const std::string strErr = err.Text();
            if (!strErr.empty()) fprintf(stderr, "told: %s", strErr.c_str());
            _exit(strErr.empty() ? 0 : 1);
        }
        close(afdRead[1]);
        close(afdPlanted[0]);
        char ch;
        ASSERT_EQ(read(afdRead[0], &ch, 1), 1);
        ASSERT_EQ(symlink(strPrecious.c_str(), Burst(2).c_str()), 0);
        srtest::WriteAll(Burst(3), {'t', 'h', 'e', 'i', 'r', 's'});
        ASSERT_EQ(chmod(Burst(3).c_str(), 0666), 0);
        ASSERT_EQ(mkfifo(Burst(4).c_str(), 0666), 0);
        ASSERT_EQ(symlink(strMissing.c_str(), Burst(5).c_str()), 0);
        ASSERT_EQ(write(afdPlanted[1], "p", 1), 1);
        int iStatus;
        waitpid(pid, &iStatus, 0);
        close(afdPlanted[1]);
        close(afdRead[0]);
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "the recording blocked, failed or told";
        EXPECT_EQ(Text(strPrecious), "keep");
        EXPECT_TRUE(IsSymlinkTo(Burst(2), strPrecious));
        EXPECT_EQ(Text(Burst(3)), "theirs");
        struct stat st;
        EXPECT_TRUE(lstat(Burst(4).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        EXPECT_TRUE(IsSymlinkTo(Burst(5), strMissing));
        EXPECT_NE(access(strMissing.c_str(), F_OK), 0);
        EXPECT_EQ((std::vector<std::string>{"burst-1.sr", "burst-2.sr", "burst-3.sr", "burst-4.sr", "burst-5.sr",
                                            "burst-6.sr"}),
                  Files());
        EXPECT_TRUE(CliBytes(Burst(1)) == std::vector<BYTE>(4000, 0x5A));
        EXPECT_TRUE(CliBytes(Burst(6)) == std::vector<BYTE>(5000, 0x5A));
        EXPECT_TRUE(stat(Burst(6).c_str(), &st) == 0 && st.st_uid == NOBODY);
    }
}

// A folder that is missing, read-only, full or removed while the program
// runs: each burst that cannot be written is told once, with its number and
// why; no file is left half-written; the capture is untouched.
TEST_F(Recording, ABurstThatCannotBeWrittenIsToldAndTheCaptureGoesOn)
{
    unsetenv("PM_RECORD");
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abExpected = Capture(0x378, 4096);
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    const std::string strTold = "port bus: PM_RECORD: burst ";

    // Missing: asked for again at each burst, so it may still be made.
    ASSERT_EQ(rmdir(m_strDir.c_str()), 0);
    UseBench("0x378 demo\n");
    {
        StderrCapture err;
        EXPECT_EQ(Recorded(0x378, 4096), abExpected);
        Recorded(0x378, 1024);
        EXPECT_EQ(err.Text(), strTold + "1 not recorded: cannot open the folder '" + m_strDir +
                                  "': No such file or directory\n" + strTold +
                                  "2 not recorded: cannot open the folder '" + m_strDir +
                                  "': No such file or directory\n");
    }
    ASSERT_EQ(mkdir(m_strDir.c_str(), 0700), 0);
    Recorded(0x378, 1024);
    EXPECT_EQ(Files(), std::vector<std::string>{"burst-1.sr"});

    // Removed while the program runs.
    {
        StderrCapture err;
        ASSERT_EQ(system(("rm -rf " + m_strDir).c_str()), 0);
        Recorded(0x378, 1024);
        EXPECT_EQ(err.Text(),
                  strTold + "4 not recorded: cannot create a file in '" + m_strDir + "': the folder was removed\n");
    }

    // Read-only, to an ordinary user.
    ASSERT_EQ(mkdir(m_strDir.c_str(), 0555), 0);
    ASSERT_EQ(chmod(m_strDir.c_str(), 0555), 0);
    UseBench("0x378 demo\n");
#if !defined(__SANITIZE_THREAD__)
    EXPECT_TRUE(AsNobody([&] {
        StderrCapture err;
        Recorded(0x378, 1024);
        const std::string strErr = err.Text();
        const std::string strWant =
            strTold + "1 not recorded: cannot create a file in '" + m_strDir + "': Permission denied\n";
        if (strErr != strWant) fprintf(stderr, "told: %s", strErr.c_str());
        return strErr == strWant;
    }));
#endif
    EXPECT_EQ(Files(), std::vector<std::string>{});

    // Full: a small file system that takes the first burst but not the
    // second, incompressible one, and then a third again.
    if (mount("tmpfs", m_strDir.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
    std::vector<BYTE> abNoise(1 << 20);
    std::mt19937 rng(7);
    for (BYTE &b : abNoise)
        b = (BYTE)rng();
    const pmtest::TempDir noise("sigrok");
    const std::string &strNoiseDir = noise.Path();
    srtest::WriteAll(strNoiseDir + "/noise.bin", abNoise);
    UseBench("0x378 demo\n0x379 file " + strNoiseDir + "/noise.bin\n");
    {
        StderrCapture err;
        Recorded(0x378, 4096);
        EXPECT_EQ(Recorded(0x379, abNoise.size()), abNoise);
        Recorded(0x378, 4096);
        EXPECT_EQ(err.Text(),
                  strTold + "2 not recorded: cannot write into '" + m_strDir + "': No space left on device\n");
    }
    EXPECT_EQ((std::vector<std::string>{"burst-1.sr", "burst-2.sr"}), Files());
    // The recorder holds the folder open until it records elsewhere.
    std::string strWhy;
    ASSERT_TRUE(plat::IoRecordTo(nullptr, nullptr, nullptr, &strWhy));
    if (umount(m_strDir.c_str()) != 0) {
        ADD_FAILURE() << "the folder is still busy: " << strerror(errno);
        umount2(m_strDir.c_str(), MNT_DETACH);
    }
}

// Each thread of the process but the calling one.
template <class F>
void ForOtherThreads(F f)
{
    DIR *pdir = opendir("/proc/self/task");
    while (dirent *pent = pdir ? readdir(pdir) : nullptr) {
        const pid_t tid = (pid_t)atoi(pent->d_name);
        if (tid > 0 && tid != gettid()) f(tid);
    }
    if (pdir) closedir(pdir);
}

// The calling thread bound to the core it runs on; that core's set.
cpu_set_t PinToThisCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    sched_setaffinity(0, sizeof set, &set);
    return set;
}

// Once its bursts are written and the recording ends, nothing of the
// program holds the folder open, so that it can be unmounted at once. On
// one core the recorder's thread is preempted wherever it wakes the waiter.
TEST_F(Recording, AFolderIsLetGoOnceItsRecordingEnds)
{
    SKIP_RECORDING_CHILDREN();
    UseBench("0x378 demo\n");
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const cpu_set_t set = PinToThisCore();
        std::string strWhy;
        for (int i = 1; i <= 100; ++i) {
            plat::IoRecordTo(m_strDir.c_str(), nullptr, nullptr, &strWhy);
            Recorded(0x378, 64);
            // The recorder's thread, started by the first burst, leaves the
            // core of the thread that started it: it is bound here again.
            if (i == 1) ForOtherThreads([&](pid_t tid) { sched_setaffinity(tid, sizeof set, &set); });
            plat::IoRecordTo(nullptr, nullptr, nullptr, &strWhy);
            DIR *pdir = opendir("/proc/self/fd");
            while (dirent *pent = readdir(pdir)) {
                char ach[4096];
                const ssize_t cch = readlinkat(dirfd(pdir), pent->d_name, ach, sizeof ach);
                if (cch > 0 && std::string(ach, (size_t)cch) == m_strDir) _exit(i);
            }
            closedir(pdir);
        }
        _exit(0);
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
    EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "the folder was still open after that burst";
}

// The window's thread is bound to one core by the wake-ups that hand it its
// work; the recorder's thread, which it starts, leaves that binding, where it
// kept it and the threads that deflate a burst (started from it) all ran on
// that core, the window's, a quarter of it each.
TEST_F(Recording, TheRecordersThreadsLeaveTheCoreOfTheThreadThatStartsThem)
{
    SKIP_RECORDING_CHILDREN();
    cpu_set_t setAll;
    ASSERT_EQ(sched_getaffinity(0, sizeof setAll, &setAll), 0);
    if (CPU_COUNT(&setAll) < 2) GTEST_SKIP() << "the process runs on one core";
    UseBench("0x378 demo\n");
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        PinToThisCore();
        std::string strWhy;
        plat::IoRecordTo(m_strDir.c_str(), nullptr, nullptr, &strWhy);
        Recorded(0x378, 64);
        int cOthers = 0, cBound = 0;
        ForOtherThreads([&](pid_t tid) {
            ++cOthers;
            cpu_set_t setThread;
            if (sched_getaffinity(tid, sizeof setThread, &setThread) != 0 || !CPU_EQUAL(&setThread, &setAll)) ++cBound;
        });
        _exit(cOthers == 0 ? 2 : cBound == 0 ? 0 : 1);
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
    EXPECT_NE(WEXITSTATUS(iStatus), 2) << "no recorder's thread";
    EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "the recorder's thread kept the core of the thread that started it";
}

// Nothing in the way of the folder itself blocks the program either.
TEST_F(Recording, AFifoNamedAsTheFolderIsToldNotOpened)
{
    const std::string strFifo = m_strDir + "/fifo";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    setenv("PM_RECORD", strFifo.c_str(), 1);
    UseBench("0x378 demo\n");
    StderrCapture err;
    Recorded(0x378, 1024);
    EXPECT_EQ(err.Text(),
              "port bus: PM_RECORD: burst 1 not recorded: cannot open the folder '" + strFifo + "': Not a directory\n");
}

// A file size limit stops the writing part-way, as a full disk would.
TEST_F(Recording, AHalfWrittenFileNeverStandsUnderItsName)
{
    SKIP_RECORDING_CHILDREN();
    unsetenv("PM_RECORD");
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abExpected = Capture(0x378, 1 << 20);
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    for (bool fNamed : {false, true}) {
        UseBench("0x378 demo\n");
        plat::IoRecordUseNamedTemporaries(fNamed);
        fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit lim = {100000, 100000};
            setrlimit(RLIMIT_FSIZE, &lim);
            StderrCapture err;
            const bool fSame = Recorded(0x378, 1 << 20) == abExpected;
            const bool fTold = err.Text() == "port bus: PM_RECORD: burst 1 not recorded: cannot write into '" +
                                                 m_strDir + "': File too large\n";
            _exit(fSame && fTold ? 0 : 1);
        }
        int iStatus = 0;
        waitpid(pid, &iStatus, 0);
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0)
            << "the capture was harmed or nothing was told " << iStatus;
        EXPECT_EQ(Files(), std::vector<std::string>{});
    }
}

// Where the memory for a copy cannot be spared, the burst is written before
// the capture returns rather than dropped.
TEST_F(Recording, WithoutMemoryForACopyTheBurstIsWrittenAtOnce)
{
    SKIP_WITHOUT_SIGROK_CLI();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator ends the process where the writer would do without memory it cannot have";
#endif
    UseBench("0x378 demo\n");
    const size_t cb = 64 << 20;
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        LowBuffer buf(cb);
        std::ifstream in("/proc/self/status");
        std::string strKey;
        uint64_t ckb = 0;
        while (in >> strKey && strKey != "VmSize:") {
        }
        in >> ckb;
        const rlimit limTight = {ckb * 1024 + cb, RLIM_INFINITY}, limOpen = {RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limTight) != 0) _exit(3);
        PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
        struct stat st;
        const bool fThere = stat(Burst(1).c_str(), &st) == 0;
        setrlimit(RLIMIT_AS, &limOpen);
        srtest::WriteAll(m_strDir + "/taken.bin", buf.Bytes(0, cb));
        _exit(fThere ? 0 : 1);
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "no file when the capture returned";
    EXPECT_TRUE(CliBytes(Burst(1)) == srtest::ReadAll(m_strDir + "/taken.bin"));
}

// A script that configures ckB kB at the demo port and takes cBursts bursts.
std::string BurstsScript(int cBursts, int ckB = 7680)
{
    std::string str =
        "key Alt+C\nkey Tab\nkey Tab\ntype " + std::to_string(ckB) + "\nkey Tab\nkey Tab\ntype 0x378\nkey Enter\n";
    for (int i = 0; i < cBursts; ++i)
        str += "key Alt+S\n";
    return str;
}

// The program started headless in strRun on its run.script, recording as
// the environment says, with these settings too; its stderr in stderr.txt.
pid_t StartIn(const std::string &strRun, const std::vector<std::pair<std::string, std::string>> &asetting)
{
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(strRun.c_str()) != 0) _exit(126);
        const int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("PM_DISPLAY", "headless", 1);
        setenv("PM_SCRIPT", "run.script", 1);
        unsetenv("PM_PORTS");
        for (const auto &[strName, strValue] : asetting)
            setenv(strName.c_str(), strValue.c_str(), 1);
        execl(SAMPLE_BIN_DIR "/sample", SAMPLE_BIN_DIR "/sample", (char *)nullptr);
        _exit(127);
    }
    return pid;
}

// The program started as StartIn does, with its writing held by the test
// until the file 'written' is in strRun, and the script's grace until
// 'grace' is; polled for what it says and for its end.
struct HeldRun {
    HeldRun(const std::string &strRun, std::vector<std::pair<std::string, std::string>> asetting = {}) : strRun(strRun)
    {
        // In the sanitizer builds a preloaded library comes before the
        // sanitizer's runtime.
        const char *pszAsan = getenv("ASAN_OPTIONS");
        asetting.insert(asetting.end(),
                        {{"LD_PRELOAD", SAMPLE_BIN_DIR "/modules/held_writes.so"},
                         {"PMTEST_WRITES_WAIT_FOR", "written"},
                         {"PMTEST_GRACE_ENDS_WITH", "grace"},
                         {"ASAN_OPTIONS", std::string(pszAsan ? pszAsan : "") + ":verify_asan_link_order=0"}});
        pid = StartIn(strRun, asetting);
    }
    std::string Said() const { return Text(strRun + "/stderr.txt"); }
    // Until the program says strSaid or has ended, for a minute at most.
    void AwaitSaid(const std::string &strSaid)
    {
        for (int i = 0; i < 6000 && !fEnded && Said().find(strSaid) == std::string::npos; ++i) {
            fEnded = waitpid(pid, &iStatus, WNOHANG) == pid;
            usleep(10000);
        }
    }
    // Until it has ended, for a minute at most.
    void AwaitEnd()
    {
        for (int i = 0; i < 6000 && !fEnded; ++i) {
            fEnded = waitpid(pid, &iStatus, WNOHANG) == pid;
            usleep(10000);
        }
    }
    // Killed if it has not ended; fEnded says it had not.
    void Kill()
    {
        if (fEnded) return;
        kill(pid, SIGKILL);
        waitpid(pid, &iStatus, 0);
    }
    void Release(const char *pszName) const { srtest::WriteAll(strRun + "/" + pszName, {1}); }

    const std::string strRun;
    pid_t pid;
    int iStatus = 0;
    bool fEnded = false;
};

// The program ended by a signal while its bursts are still being written
// (slowly deflated): every one of them is on disk once it has ended, or,
// where a second signal ends it at once, told as lost.
TEST_F(Recording, EveryBurstTakenIsOnDiskWhenTheProgramEnds)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const int cBursts = 3;
    int n = 0;
    const struct {
        int sig, sigThen;
    } acase[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGTERM, SIGINT}};
    for (const auto &c : acase) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.sigThen ? " twice" : ""));
        const pmtest::TempDir run("sigrok");
        const std::string &strRun = run.Path();
        std::string strScript = BurstsScript(cBursts);
        // The shot says the bursts are taken. It is the script's last command,
        // which has begun when the signal comes, as the end of a script must.
        strScript += "shot taken.png\n";
        srtest::WriteAll(strRun + "/run.script", std::vector<BYTE>(strScript.begin(), strScript.end()));
        const pid_t pid = StartIn(strRun, {{"PM_RECORD_LEVEL", "12"}});
        int iStatus = 0;
        bool fEnded = false;
        while (access((strRun + "/taken.png").c_str(), F_OK) != 0 && !fEnded) {
            fEnded = waitpid(pid, &iStatus, WNOHANG) == pid;
            usleep(10000);
        }
        if (!fEnded) {
            kill(pid, c.sig);
            if (c.sigThen) kill(pid, c.sigThen);
            waitpid(pid, &iStatus, 0);
        }
        const std::string strErr = Text(strRun + "/stderr.txt");
        const int iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
        // Of two signals pending at once either may be taken first.
        EXPECT_TRUE(iExit == 0 || (c.sigThen && (iExit == 128 + c.sigThen || iExit == 128 + c.sig)))
            << iStatus << " " << strErr;
        const std::string strLost = "not recorded: the program was ended at once by a second signal\n";
        int cLost = 0;
        for (size_t i = 0; (i = strErr.find("not recorded: ", i)) != std::string::npos; ++i, ++cLost)
            EXPECT_EQ(strErr.compare(i, strLost.size(), strLost), 0) << strErr;
        EXPECT_TRUE(c.sigThen || cLost == 0) << strErr;
        const std::vector<std::string> astrFiles = Files();
        EXPECT_EQ(astrFiles.size() + (size_t)cLost, (size_t)(n + cBursts)) << strErr;
        for (int i = n + 1; i <= (int)astrFiles.size(); ++i)
            EXPECT_EQ(CliBytes(Burst(i)).size(), 7680u * 1024) << Burst(i);
        n = (int)astrFiles.size();
    }
}

// The main window gone and the program's end writing its bursts (held by
// the test): two signals still end it at once, each burst told as lost, where
// the first waited for a main window to close that would never come again.
TEST_F(Recording, TwoSignalsEndTheProgramWhileItsEndWrites)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const pmtest::TempDir run("sigrok");
    const std::string &strRun = run.Path();
    const std::string strScript = BurstsScript(2);
    srtest::WriteAll(strRun + "/run.script", std::vector<BYTE>(strScript.begin(), strScript.end()));
    const char *pszTsan = getenv("TSAN_OPTIONS");
    // Ended at once, the process leaves its writing threads running, which
    // the thread sanitizer would report.
    HeldRun held(strRun, {{"TSAN_OPTIONS", std::string(pszTsan ? pszTsan : "") + ":report_thread_leaks=0"}});
    held.AwaitSaid("before the program ends\n");
    ASSERT_FALSE(held.fEnded) << held.Said();
    // Two kinds, since two of one kind pending at once are one.
    kill(held.pid, SIGTERM);
    kill(held.pid, SIGINT);
    held.AwaitEnd();
    if (!held.fEnded) {
        held.Release("written");
        held.Release("grace");
    }
    held.Kill();
    const std::string strErr = held.Said();
    // Of two signals pending at once either may be taken first.
    const int iExit = WIFEXITED(held.iStatus) ? WEXITSTATUS(held.iStatus) : -1;
    EXPECT_TRUE(held.fEnded && (iExit == 128 + SIGTERM || iExit == 128 + SIGINT)) << held.iStatus << " " << strErr;
    EXPECT_EQ(strErr, "port bus: PM_RECORD: writing 2 bursts (15360 kB) before the program ends\n"
                      "port bus: PM_RECORD: burst 1 not recorded: the program was ended at once by a second signal\n"
                      "port bus: PM_RECORD: burst 2 not recorded: the program was ended at once by a second signal\n");
    EXPECT_TRUE(Files().empty());
}

// The program's end is still writing the bursts it took when the script's
// grace is over (the writing held by the test), after the script or after a
// command of it failed: the script waits for it, within the recorder's own
// bound, rather than ending the program, and the wait is told once, in the
// grammar of its number of bursts.
TEST_F(Recording, AScriptsEndWaitsForTheRecordingsToBeWritten)
{
    SKIP_WITHOUT_SIGROK_CLI();
    int n = 0;
    const struct {
        int cBursts;
        bool fFails;
    } acase[] = {{1, false}, {2, false}, {1, true}};
    for (const auto &c : acase) {
        const int cBursts = c.cBursts;
        SCOPED_TRACE(std::to_string(cBursts) + (c.fFails ? ", a command failed" : ""));
        const pmtest::TempDir run("sigrok");
        const std::string &strRun = run.Path();
        std::string strScript = BurstsScript(cBursts);
        const std::string strFailed = "run.script:" + std::to_string(9 + cBursts) +
                                      ": cannot write 'missing/shot.png': No such file or directory\n";
        if (c.fFails) strScript += "shot missing/shot.png\n";
        srtest::WriteAll(strRun + "/run.script", std::vector<BYTE>(strScript.begin(), strScript.end()));
        HeldRun held(strRun);
        held.AwaitSaid("before the program ends\n");
        held.Release("grace");
        held.AwaitSaid("; waiting for them\n");
        held.Release("written");
        held.AwaitEnd();
        held.Kill();
        const std::string strErr = held.Said();
        EXPECT_TRUE(WIFEXITED(held.iStatus) && WEXITSTATUS(held.iStatus) == (c.fFails ? 2 : 0))
            << held.iStatus << " " << strErr;
        const std::string strWriting = cBursts == 1 ? "writing 1 burst (7680 kB)" : "writing 2 bursts (15360 kB)";
        EXPECT_EQ(strErr, (c.fFails ? strFailed : "") + "port bus: PM_RECORD: " + strWriting +
                              " before the program ends\nrun.script: the program is still writing its recordings 10 s "
                              "after the script " +
                              (c.fFails ? "failed" : "ended") + "; waiting for them\n");
        const std::vector<std::string> astrFiles = Files();
        EXPECT_EQ(astrFiles.size(), (size_t)(n + cBursts)) << strErr;
        for (int i = n + 1; i <= (int)astrFiles.size(); ++i)
            EXPECT_EQ(CliBytes(Burst(i)).size(), 7680u * 1024) << Burst(i);
        n = (int)astrFiles.size();
    }
}

// The program's end comes while a burst is being written (its writing held
// by the test, a few of its chunks deflated ahead): what of it is not yet
// deflated is stored, as the bursts queued behind it are, where it went on at
// its level and a slow one (12, of a few hundred MB) outlasted the end's
// minute, so that it and every burst behind it were lost.
TEST_F(Recording, TheEndStoresWhatTheBurstBeingWrittenHasNotDeflated)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const pmtest::TempDir run("sigrok");
    const std::string &strRun = run.Path();
    const std::string strScript = BurstsScript(1, 65536);
    srtest::WriteAll(strRun + "/run.script", std::vector<BYTE>(strScript.begin(), strScript.end()));
    HeldRun held(strRun);
    held.AwaitSaid("before the program ends\n");
    held.Release("written");
    held.Release("grace");
    held.AwaitEnd();
    held.Kill();
    const std::string strErr = held.Said();
    EXPECT_TRUE(WIFEXITED(held.iStatus) && WEXITSTATUS(held.iStatus) == 0) << held.iStatus << " " << strErr;
    ASSERT_EQ(Files(), std::vector<std::string>{"burst-1.sr"}) << strErr;
    // The demo port's bytes deflate well: a chunk stored was begun after the end.
    const std::vector<srtest::ZIPPART> parts = srtest::Parts(srtest::ReadAll(Burst(1)));
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.back().strName.rfind("logic-1-", 0), 0u) << parts.back().strName;
    EXPECT_EQ(parts.back().uMethod, 0) << "the last chunk was deflated after the end";
    EXPECT_EQ(CliBytes(Burst(1)).size(), 65536u * 1024);
}

TEST_F(Recording, AnEmptySettingRecordsNothing)
{
    setenv("PM_RECORD", "", 1);
    UseBench("0x378 demo\n");
    Recorded(0x378, 1024);
    EXPECT_TRUE(Files().empty());
}

}  // namespace
