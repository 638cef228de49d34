// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev backend: port addresses mapped to the registers of the parallel
// ports that a fixture of the driver's /proc files lists (parport0 at 0x378,
// parport1 at 0x278), read through a fake device, one ioctl per byte.
#include <errno.h>
#include <linux/ppdev.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/port/ppdev.h"

namespace {

// The one descriptor that FakeOpen hands out. No file is opened behind it; FakeIoctl and FakeClose
// mark a call that comes with another number.
constexpr int FAKE_FD = 7;

// What the fake driver saw, in order, and how it answers. Each read returns
// the register's tag XOR the number of reads made so far.
struct Fake {
    std::vector<std::string> events;
    // An errno for open or PPCLAIM to fail with; 0 lets the call succeed.
    int iOpenErrno = 0, iClaimErrno = 0;
    // The number of reads that succeed before one fails with EIO. SIZE_MAX means that no read
    // fails.
    size_t cReadsBeforeFault = SIZE_MAX;
    // Serves both as the index into the byte pattern and as the count towards the fault, so a test
    // that starts a new burst must set it back to 0. A failed read does not advance it.
    size_t cReads = 0;
    // Opens minus closes: 1 while the device is held, and 0 again after a complete burst.
    int cOpen = 0;
} g_fake;

// The tags differ in their top two bits, so a byte read from the wrong register shows in the data
// and not only in the event list.
BYTE Tag(unsigned long ulRequest) { return ulRequest == PPRDATA ? 0x00 : ulRequest == PPRSTATUS ? 0x40 : 0x80; }

// The index is cut to a byte, so the pattern repeats every 256 reads: byte 299 of the control
// register is 0x80 ^ 0x2B = 0xAB.
std::vector<BYTE> Expected(unsigned long ulRequest, size_t cb)
{
    std::vector<BYTE> ab(cb);
    for (size_t i = 0; i < cb; ++i)
        ab[i] = (BYTE)(Tag(ulRequest) ^ i);
    return ab;
}

int FakeOpen(const char *pszPath)
{
    // Noted before the outcome is decided, so a refused open is in the list, but it does not count
    // as open.
    g_fake.events.push_back(std::string("open ") + pszPath);
    if (g_fake.iOpenErrno != 0) {
        errno = g_fake.iOpenErrno;
        return -1;
    }
    ++g_fake.cOpen;
    return FAKE_FD;
}

int FakeIoctl(int fd, unsigned long ulRequest, void *pv)
{
    // fReads marks the requests that store a byte through pv. The others return without touching
    // it, so pv may be null for them.
    const struct {
        unsigned long ulRequest;
        const char *pszName;
        bool fReads;
    } arequest[] = {{PPCLAIM, "PPCLAIM", false},
                    {PPRELEASE, "PPRELEASE", false},
                    {PPRDATA, "PPRDATA", true},
                    {PPRSTATUS, "PPRSTATUS", true},
                    {PPRCONTROL, "PPRCONTROL", true}};
    std::string strName = "unknown ioctl";
    bool fReads = false;
    for (const auto &r : arequest)
        if (r.ulRequest == ulRequest) {
            strName = r.pszName;
            fReads = r.fReads;
        }
    // A call with another descriptor, or one before open or after close, gets a suffix that no
    // expected list holds.
    g_fake.events.push_back(fd == FAKE_FD && g_fake.cOpen == 1 ? strName : strName + " on a closed fd");
    if (ulRequest == PPCLAIM && g_fake.iClaimErrno != 0) {
        errno = g_fake.iClaimErrno;
        return -1;
    }
    if (!fReads) return 0;
    // The count stands still here, so each further read in the same burst would fail as well.
    if (g_fake.cReads == g_fake.cReadsBeforeFault) {
        errno = EIO;
        return -1;
    }
    *static_cast<BYTE *>(pv) = (BYTE)(Tag(ulRequest) ^ g_fake.cReads++);
    return 0;
}

int FakeClose(int fd)
{
    // Compared before the count goes down, so a second close of the same device is marked.
    g_fake.events.push_back(fd == FAKE_FD && g_fake.cOpen == 1 ? "close" : "close of a closed fd");
    --g_fake.cOpen;
    return 0;
}

// open, claim, n reads of the one kind, release, close.
std::vector<std::string> Burst(const std::string &strDevice, const char *pszRead, size_t cReads)
{
    // cReads counts the ioctls issued, not the bytes delivered: a read that fails is an event too.
    std::vector<std::string> events = {"open /dev/" + strDevice, "PPCLAIM"};
    events.insert(events.end(), cReads, pszRead);
    events.push_back("PPRELEASE");
    events.push_back("close");
    return events;
}

bool Has(const std::string &str, const std::string &strPart) { return str.find(strPart) != std::string::npos; }

size_t Count(const std::string &str, const std::string &strPart)
{
    size_t c = 0;
    // Moves on by one character at a time, so overlapping occurrences would be counted as well.
    for (size_t i = str.find(strPart); i != std::string::npos; i = str.find(strPart, i + 1))
        ++c;
    return c;
}

const std::string PROC_DIR = DataPath("parport");
// A fragment of the notice that this backend is slow, enough to count how often it is told.
constexpr const char *ONE_CALL_A_BYTE = "each byte is one system call";

class Ppdev : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = Fake();
        plat::IoBusForget();
        plat::IoBusUsePpdev();
        // The calls are replaced after the backend is chosen and still take effect, which the test
        // without parallel ports relies on when it replaces them once more.
        m_callsBefore = plat::IoSetPpdevCalls({PROC_DIR.c_str(), "/dev", FakeOpen, FakeIoctl, FakeClose});
    }
    void TearDown() override
    {
        // Runs even if the body was skipped or failed, so the fakes and PM_PORTS do not reach
        // later tests.
        plat::IoSetPpdevCalls(m_callsBefore);
        unsetenv("PM_PORTS");
        plat::IoBusForget();
    }

    plat::IoPpdevCalls m_callsBefore;
};

TEST_F(Ppdev, EachRegisterIsReadWithItsOwnIoctlOncePerByte)
{
    // All three registers of parport0 and two of parport1. The counts include a single byte, 300
    // to pass the pattern's wrap at 256, and 70000 to pass 16 bits.
    const struct {
        USHORT usPort;
        const char *pszDevice;
        unsigned long ulRequest;
        const char *pszRequest;
        size_t cb;
    } cases[] = {
        {0x378, "parport0", PPRDATA, "PPRDATA", 5},           {0x379, "parport0", PPRSTATUS, "PPRSTATUS", 1},
        {0x37A, "parport0", PPRCONTROL, "PPRCONTROL", 300},   {0x278, "parport1", PPRDATA, "PPRDATA", 2},
        {0x27A, "parport1", PPRCONTROL, "PPRCONTROL", 70000},
    };
    StderrCapture err;
    for (const auto &c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.usPort));
        // Only the event list and the read count start over. The backend is kept, because the
        // check at the end wants one notice for all five bursts together.
        g_fake.events.clear();
        g_fake.cReads = 0;
        // One spare byte on either side of the burst, checked below, shows a write before its
        // start or past its end.
        LowBuffer buf(c.cb + 2, 0x5A);
        PrivilegedSample(c.usPort, IoQueryDataSelector(), buf.Offset() + 1, (ULONG)c.cb);
        EXPECT_EQ(g_fake.events, Burst(c.pszDevice, c.pszRequest, c.cb));
        EXPECT_EQ(buf.Bytes(1, c.cb), Expected(c.ulRequest, c.cb));
        EXPECT_EQ(buf.Data()[0], 0x5A);
        EXPECT_EQ(buf.Data()[c.cb + 1], 0x5A);
    }
    const std::string strErr = err.Text();
    // Told once although the bursts went to five ports on two devices.
    EXPECT_EQ(Count(strErr, ONE_CALL_A_BYTE), 1u) << strErr;
    EXPECT_FALSE(Has(strErr, "no access")) << strErr;
}

TEST_F(Ppdev, OtherPortsAreRefusedOncePerPortAndKeepTheSamples)
{
    std::string strErr;
    {
        StderrCapture err;
        LowBuffer buf(64, 0x5A);
        // 0x37B and 0x27B lie just above the three registers of their ports and 0x377 just below.
        // 0x37B comes twice in the list, with other ports between, to show that an earlier refusal
        // is remembered.
        for (USHORT usPort : {0x377, 0x37B, 0x27B, 0x3BC, 0, 0xFFFF, 0x37B})
            for (int i = 0; i < 2; ++i) {
                PrivilegedSample(usPort, IoQueryDataSelector(), buf.Offset(), 64);
                EXPECT_EQ(buf.Bytes(0, 64), std::vector<BYTE>(64, 0x5A)) << usPort;
            }
        strErr = err.Text();
    }
    // A port that belongs to no device is refused without an open.
    EXPECT_TRUE(g_fake.events.empty());
    for (const char *pszPort : {"0x0377", "0x037B", "0x027B", "0x03BC", "0x0000", "0xFFFF"})
        EXPECT_EQ(Count(strErr, std::string("no access to I/O port ") + pszPort), 1u) << pszPort << ": " << strErr;
    // Seven entries in the list, but six different ports.
    EXPECT_EQ(Count(strErr, "The samples stay as they were."), 6u) << strErr;
    // The registers that can be read, by the number of their port.
    const size_t iFirst = strErr.find("0x0378-0x037A /dev/parport0");
    const size_t iSecond = strErr.find("0x0278-0x027A /dev/parport1");
    EXPECT_NE(iFirst, std::string::npos) << strErr;
    // parport0 comes first although its addresses are the higher ones.
    EXPECT_LT(iFirst, iSecond) << strErr;
    // The slowness is worth telling only once something has been read.
    EXPECT_FALSE(Has(strErr, ONE_CALL_A_BYTE)) << strErr;
}

TEST_F(Ppdev, WithoutParallelPortsEveryPortIsRefused)
{
    // A folder that does not exist stands for a kernel without the parallel port driver.
    plat::IoSetPpdevCalls({"/nonexistent/parport", "/dev", FakeOpen, FakeIoctl, FakeClose});
    LowBuffer buf(16, 0x5A);
    StderrCapture err;
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 16);
    const std::string strErr = err.Text();
    EXPECT_TRUE(Has(strErr, "no access to I/O port 0x0378")) << strErr;
    EXPECT_TRUE(Has(strErr, "the kernel lists none in /nonexistent/parport")) << strErr;
    EXPECT_TRUE(g_fake.events.empty());
    EXPECT_EQ(buf.Bytes(0, 16), std::vector<BYTE>(16, 0x5A));
}

// The first failure is told in full, the next one in a line that says how
// many bytes arrived; the device is closed whatever failed.
TEST_F(Ppdev, EveryFailedBurstIsToldAndTheDeviceIsAlwaysClosed)
{
    // Without a descriptor there is nothing to claim, release or close.
    const std::vector<std::string> astrRefusedOpen = {"open /dev/parport0"};
    // A refused claim is not released, but the descriptor is still closed.
    const std::vector<std::string> astrRefusedClaim = {"open /dev/parport0", "PPCLAIM", "close"};
    // Three reads that succeed and a fourth that fails; the release and the close follow all the
    // same.
    std::vector<std::string> faultAfterThree = Burst("parport0", "PPRDATA", 4);
    const struct {
        const char *pszCase;
        int iOpenErrno, iClaimErrno;
        size_t cReadsBeforeFault;
        std::vector<std::string> events;  // of one burst
        size_t cNew;                      // samples that the burst stores
        std::vector<const char *> present;
        const char *pszSecond;  // the line of the second burst
    } cases[] = {
        {"not in the group",
         EACCES,
         0,
         SIZE_MAX,
         astrRefusedOpen,
         0,
         {"no access to I/O port 0x0378: open /dev/parport0: Permission denied", "no privilege beyond the lp group",
          "usermod -aG lp", "The samples stay as they were."},
         "burst 2 failed too: 0 of 8 bytes arrived (open /dev/parport0: Permission denied)."},
        {"no device node",
         ENOENT,
         0,
         SIZE_MAX,
         astrRefusedOpen,
         0,
         {"No such file or directory", "modprobe ppdev", "The samples stay as they were."},
         "burst 2 failed too: 0 of 8 bytes arrived (open /dev/parport0: No such file or directory)."},
        {"port taken",
         0,
         EBUSY,
         SIZE_MAX,
         astrRefusedClaim,
         0,
         {"PPCLAIM of /dev/parport0: Device or resource busy", "The samples stay as they were."},
         "burst 2 failed too: 0 of 8 bytes arrived (PPCLAIM of /dev/parport0: Device or resource busy)."},
        {"read fault",
         0,
         0,
         3,
         faultAfterThree,
         3,
         {"I/O port 0x0378: PPRDATA of /dev/parport0 failed after 3 of 8 reads: Input/output error",
          "Samples 3 and later stay as they were."},
         "burst 2 failed too: 3 of 8 bytes arrived (PPRDATA of /dev/parport0: Input/output error)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        g_fake = Fake();
        g_fake.iOpenErrno = c.iOpenErrno;
        g_fake.iClaimErrno = c.iClaimErrno;
        g_fake.cReadsBeforeFault = c.cReadsBeforeFault;
        // The backend numbers the failures of a port, so it is chosen anew for each row. Otherwise
        // the first burst of the second row would already be a repeated failure and get the short
        // line.
        plat::IoBusUsePpdev();
        LowBuffer buf(8, 0x5A);
        std::string strErr;
        {
            StderrCapture err;
            PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 8);
            std::vector<BYTE> abExpected = Expected(PPRDATA, c.cNew);
            // Fills up with the buffer's own value. For the read fault the result is 00 01 02
            // followed by five bytes of 5A.
            abExpected.resize(8, 0x5A);
            EXPECT_EQ(buf.Bytes(0, 8), abExpected);
            // Without this the count would still stand at 3 in the read fault row, and the second
            // burst would fail on its first read, with 0 of 8 bytes instead of 3.
            g_fake.cReads = 0;
            PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 8);
            strErr = err.Text();
        }
        for (const char *psz : c.present)
            EXPECT_TRUE(Has(strErr, psz)) << psz << " missing from: " << strErr;
        // One mention for each of the two bursts.
        EXPECT_EQ(Count(strErr, "I/O port 0x0378"), 2u) << strErr;
        // The newline at the end pins the whole line, so advice from the first message must not be
        // repeated in it.
        EXPECT_TRUE(Has(strErr, std::string("port bus: I/O port 0x0378: ") + c.pszSecond + "\n")) << strErr;
        std::vector<std::string> events = c.events;
        events.insert(events.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(g_fake.events, events);
        EXPECT_EQ(g_fake.cOpen, 0);
        // The device says how many of its reads arrived.
        g_fake.cReads = 0;
        // Keeps what the device may say in the direct call below off the test's own output.
        StderrCapture errDevice;
        std::vector<BYTE> ab(8);
        // The device is asked without the bus here, and its return value must be the number of
        // bytes stored, 0 when open or claim failed.
        EXPECT_EQ(plat::IoMakePpdevDevice(0x378)->ReadBurst(plat::IoClock{0, 1000}, ab.data(), ab.size()), c.cNew);
    }
}

// Many failed bursts are told ten a line each, then a hundred a line, and
// those not yet told when a burst comes whole again.
TEST_F(Ppdev, ManyFailedBurstsAreToldTogetherAndNoneGoesUntold)
{
    LowBuffer buf(8, 0x5A);
    std::string strErr;
    {
        StderrCapture err;
        for (int i = 0; i < 150; i++) {
            // Each burst has to get its three good reads before the fault; see the count in Fake.
            g_fake.cReads = 0;
            g_fake.cReadsBeforeFault = 3;
            PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 8);
        }
        g_fake.cReadsBeforeFault = SIZE_MAX;
        // The first whole burst brings out the failures that were still untold. The second one has
        // nothing left to report.
        PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 8);
        PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 8);
        strErr = err.Text();
    }
    const std::string strLast = "3 of 8 bytes arrived (PPRDATA of /dev/parport0: Input/output error)";
    // One message in full for burst 1, one line each for bursts 2 to 10, one for the hundred from
    // 11 to 110, and one for the 40 from 111 to 150: 1 + 9 + 1 + 1 = 12.
    EXPECT_EQ(Count(strErr, "port bus: I/O port 0x0378: "), 12u) << strErr;
    EXPECT_TRUE(Has(strErr, "burst 9 failed too: " + strLast + ".\n")) << strErr;
    EXPECT_TRUE(Has(strErr, "burst 10 failed too: " + strLast + ". Further failures are told together.\n")) << strErr;
    EXPECT_TRUE(Has(strErr, "I/O port 0x0378: 100 more bursts failed, the last with " + strLast + ".\n")) << strErr;
    EXPECT_TRUE(Has(
        strErr, "I/O port 0x0378: 40 more bursts failed before this one came whole, the last with " + strLast + ".\n"))
        << strErr;
}

TEST_F(Ppdev, SlownessIsToldOncePerPortSpace)
{
    LowBuffer buf(16, 0);
    std::string strErr;
    {
        StderrCapture err;
        PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 16);
        // The status register of parport1: neither another port nor another device brings the
        // notice out again.
        PrivilegedSample(0x279, IoQueryDataSelector(), buf.Offset(), 16);
        PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 16);
        strErr = err.Text();
    }
    EXPECT_EQ(Count(strErr, ONE_CALL_A_BYTE), 1u) << strErr;
    EXPECT_TRUE(Has(strErr, "the kernel may run other work between any two of its reads")) << strErr;
    // Choosing the backend anew starts a new port space, which tells the notice once more.
    plat::IoBusUsePpdev();
    StderrCapture err;
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 16);
    EXPECT_EQ(Count(err.Text(), ONE_CALL_A_BYTE), 1u);
}

TEST_F(Ppdev, ThisMachineChosenByPmPortsHasNoParallelPort)
{
    struct stat st;
    // The driver lists its ports under this folder. On a machine that has one, the burst would
    // reach real hardware, so the test is skipped.
    if (stat("/proc/sys/dev/parport/parport0", &st) == 0) GTEST_SKIP() << "this machine has a parallel port";
    // Puts the real calls back in place of the fakes, so the refusal below rests on this machine's
    // own /proc.
    plat::IoSetPpdevCalls(m_callsBefore);
    // Drops the backend that SetUp chose, so that the burst below goes by PM_PORTS.
    plat::IoBusForget();
    setenv("PM_PORTS", "ppdev", 1);
    LowBuffer buf(64, 0x5A);
    StderrCapture err;
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 64);
    const std::string strErr = err.Text();
    EXPECT_TRUE(Has(strErr, "no access to I/O port 0x0378: PM_PORTS=ppdev reads only parallel ports")) << strErr;
    EXPECT_EQ(buf.Bytes(0, 64), std::vector<BYTE>(64, 0x5A));
}

}  // namespace
