// SPDX-License-Identifier: GPL-3.0-or-later
// The port reader's protocol against a stand-in device: bursts arrive whole
// and in order through the shared memory, every malformed request and every
// port above 0x3FF is refused, and the reader keeps nothing but its socket,
// its shared memory and CAP_SYS_RAWIO, and ends with the program.
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bus/bus.h"
#include "platform/io.h"
#include "platform/port/portreader.h"

namespace {

constexpr USHORT REFUSED_PORT = 0x279;

// The stand-in kernel: every port but one is granted, and each read gives a
// byte that depends on the port and on its place in the burst.
int FakeIoperm(unsigned long ulFrom, unsigned long, int fOn)
{
    // Only granting is refused; giving the port back succeeds. The errno set here becomes the
    // "Operation not permitted" that the refusal test looks for.
    if (fOn && ulFrom == REFUSED_PORT) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

int FakeSetRawio(bool) { return 0; }

// i * 7 alone repeats every 256 bytes, so a 64 KB block in the wrong place would go unseen; i >>
// 16 tells the blocks apart. For port 0x378, byte 0 is 0x78, byte 1 is 0x7F and byte 65536 is
// 0x79.
BYTE Expected(USHORT usPort, size_t i) { return (BYTE)(usPort + i * 7 + (i >> 16)); }

void FakeInsb(USHORT usPort, BYTE *pb, size_t cb)
{
    for (size_t i = 0; i < cb; ++i)
        pb[i] = Expected(usPort, i);
}

constexpr plat::IoHardwareCalls FAKE_CALLS = {FakeIoperm, FakeSetRawio, FakeInsb, "/nonexistent/lockdown"};

IOPL_CODE void Sample(USHORT usPort, BYTE *pb, ULONG cb)
{
    // The burst's record is later checked for having run with interrupts off, so the read must
    // stay between these two calls.
    IoDisableInterrupts();
    // The address is cut to 32 bits, so pb must lie below 4 GB, as LowBuffer's memory does.
    IoRepInsb(usPort, IoQueryDataSelector(), (ULONG)(uintptr_t)pb, cb);
    IoEnableInterrupts();
}

// Memory below 4 GB, as the program's buffer is.
struct LowBuffer {
    // cbSize must be above zero, since mmap refuses an empty mapping.
    explicit LowBuffer(size_t cbSize, BYTE bFill) : cb(cbSize)
    {
        pb = static_cast<BYTE *>(
            mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
        memset(pb, bFill, cb);
    }
    ~LowBuffer() { munmap(pb, cb); }
    size_t cb;
    BYTE *pb;
};

// Streams to the end instead of asking for the size, because files in /proc report a size of zero.
// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Reader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat::IoForkPortReader(FAKE_CALLS, environ, &m_ends)) << strerror(errno);
        m_pBefore = plat::IoSetProcessPortReader(&m_ends);
        plat::IoBusForget();
        plat::IoBusUseHardware();
    }
    void TearDown() override
    {
        plat::IoSetProcessPortReader(m_pBefore);
        plat::IoBusForget();
        // Closed before the wait below, because the reader ends when its socket closes; the other
        // way round the wait would not return. It is -1 where a test has closed it already.
        if (m_ends.fdSocket >= 0) close(m_ends.fdSocket);
        close(m_ends.fdMemory);
        waitpid(m_ends.pid, nullptr, 0);
    }

    plat::IoReaderAnswer Ask(const void *pv, size_t cb)
    {
        // MSG_NOSIGNAL turns a reader that has gone into a failed check; a SIGPIPE would end the
        // whole test program.
        EXPECT_EQ(send(m_ends.fdSocket, pv, cb, MSG_NOSIGNAL), (ssize_t)cb);
        plat::IoReaderAnswer ans = {};
        EXPECT_EQ(recv(m_ends.fdSocket, &ans, sizeof ans, 0), (ssize_t)sizeof ans);
        return ans;
    }

    off_t SharedSize()
    {
        struct stat st = {};
        fstat(m_ends.fdMemory, &st);
        return st.st_size;
    }

    plat::IoReaderEnds m_ends = {-1, -1, 0};
    const plat::IoReaderEnds *m_pBefore = nullptr;
};

TEST_F(Reader, ABurstArrivesWholeAndInOrderAndTheSharedMemoryIsEmptiedAgain)
{
    // Past several 64 KB boundaries, in one burst.
    const size_t cb = 3 * 1024 * 1024 + 17;
    LowBuffer buf(cb, 0x5A);
    Sample(0x378, buf.pb, (ULONG)cb);
    // Counted in one number, so that a broken burst gives one failure and not some three million.
    size_t cWrong = 0;
    for (size_t i = 0; i < cb; ++i)
        cWrong += buf.pb[i] != Expected(0x378, i);
    EXPECT_EQ(cWrong, 0u);
    const IOBURST rec = plat::IoBusLastBurst();
    EXPECT_EQ(rec.ulCount, cb);
    EXPECT_TRUE(rec.fInterruptsOff);
    EXPECT_EQ(SharedSize(), 0);
}

TEST_F(Reader, RefusalsKeepTheSamplesAndSayWhy)
{
    // The first port gets as far as the fake ioperm and fails there; the other two lie above what
    // ioperm can grant and are refused with a different reason.
    const struct {
        USHORT usPort;
        const char *pszSaid;
    } cases[] = {
        {REFUSED_PORT, "no access to I/O port 0x0279: ioperm: Operation not permitted, although the program holds"},
        {0x400, "no access to I/O port 0x0400: ioperm grants only ports 0x000 to 0x3FF"},
        {0xFFFF, "no access to I/O port 0xFFFF: ioperm grants only ports 0x000 to 0x3FF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.usPort);
        LowBuffer buf(4096, 0x5A);
        testing::internal::CaptureStderr();
        Sample(c.usPort, buf.pb, 4096);
        const std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(c.pszSaid), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("The samples stay as they were."), std::string::npos) << strErr;
        EXPECT_EQ(std::vector<BYTE>(buf.pb, buf.pb + 4096), std::vector<BYTE>(4096, 0x5A));
    }
}

TEST_F(Reader, MalformedRequestsAndHighPortsAreRefusedAndTheReaderGoesOn)
{
    using plat::IoReaderRequest;
    const IoReaderRequest good = {plat::IO_READER_ASK, 0x378, 0, 1000};
    struct Case {
        const char *pszCase;
        std::vector<unsigned char> ab;
        int32_t iOutcome;
        uint64_t ullRead;
    };
    // Lays the request into cb bytes: a smaller cb cuts it short, a larger one leaves 0xEE after
    // it.
    auto Bytes = [](IoReaderRequest req, size_t cb) {
        std::vector<unsigned char> ab(cb, 0xEE);
        std::copy_n(reinterpret_cast<const unsigned char *>(&req), std::min(cb, sizeof req), ab.begin());
        return ab;
    };
    IoReaderRequest badMagic = good, notZero = good, none = good, tooMany = good, lastGranted = good, high = good,
                    last = good;
    // Each copy differs from the good request in one field, so the outcome can be laid to that
    // field alone.
    badMagic.ulMagic = plat::IO_READER_ANSWER;
    notZero.usZero = 1;
    none.ullCount = 0;
    tooMany.ullCount = plat::IO_READER_MAX_COUNT + 1;
    lastGranted.usPort = 0x3FF;
    high.usPort = 0x400;
    last.usPort = 0xFFFF;
    const Case cases[] = {
        // Not taken for the program's close of the socket.
        {"empty", Bytes(good, 0), plat::IO_GRANT_MALFORMED, 0},
        {"one byte", Bytes(good, 1), plat::IO_GRANT_MALFORMED, 0},
        {"short", Bytes(good, sizeof good - 1), plat::IO_GRANT_MALFORMED, 0},
        {"long", Bytes(good, sizeof good + 1), plat::IO_GRANT_MALFORMED, 0},
        {"twice as long", Bytes(good, 2 * sizeof good), plat::IO_GRANT_MALFORMED, 0},
        {"far too long", Bytes(good, 4096), plat::IO_GRANT_MALFORMED, 0},
        {"wrong magic", Bytes(badMagic, sizeof good), plat::IO_GRANT_MALFORMED, 0},
        {"padding not zero", Bytes(notZero, sizeof good), plat::IO_GRANT_MALFORMED, 0},
        {"no bytes", Bytes(none, sizeof good), plat::IO_GRANT_MALFORMED, 0},
        {"more than one string input", Bytes(tooMany, sizeof good), plat::IO_GRANT_MALFORMED, 0},
        {"the last port the kernel grants", Bytes(lastGranted, sizeof good), plat::IO_GRANT_READ, 1000},
        {"port 0x400", Bytes(high, sizeof good), plat::IO_GRANT_ABOVE_BITMAP, 0},
        {"port 0xFFFF", Bytes(last, sizeof good), plat::IO_GRANT_ABOVE_BITMAP, 0},
        {"refused by the kernel", Bytes({plat::IO_READER_ASK, REFUSED_PORT, 0, 10}, sizeof good),
         plat::IO_GRANT_REFUSED, 0},
    };
    // One reader takes all the cases in turn, so each answer also shows that it outlived the
    // request before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszCase);
        const plat::IoReaderAnswer ans = Ask(c.ab.data(), c.ab.size());
        EXPECT_EQ(ans.ulMagic, plat::IO_READER_ANSWER);
        EXPECT_EQ(ans.iOutcome, c.iOutcome);
        EXPECT_EQ(ans.ullRead, c.ullRead);
    }
    const plat::IoReaderAnswer ans = Ask(&good, sizeof good);
    ASSERT_EQ(ans.iOutcome, plat::IO_GRANT_READ);
    ASSERT_EQ(ans.ullRead, 1000u);
    // Checked before mapping, since touching a page past the end of the file raises SIGBUS. Unlike
    // a burst through Sample(), a raw request leaves its bytes in the shared memory.
    ASSERT_GE(SharedSize(), 1000);
    BYTE *pb = static_cast<BYTE *>(mmap(nullptr, 1000, PROT_READ, MAP_SHARED, m_ends.fdMemory, 0));
    ASSERT_NE(pb, MAP_FAILED);
    // First and last byte of the burst: 0x78 and, as 0x378 + 999 * 7 is 7881, 0xC9.
    EXPECT_EQ(pb[0], Expected(0x378, 0));
    EXPECT_EQ(pb[999], Expected(0x378, 999));
    munmap(pb, 1000);
}

// Whether the reader keeps nothing but its two descriptors and
// CAP_SYS_RAWIO, with its environment wiped.
void ExpectLockedDown(pid_t pid)
{
    const std::string strProc = "/proc/" + std::to_string(pid);
    std::vector<std::string> fds;
    DIR *pdir = opendir((strProc + "/fd").c_str());
    ASSERT_NE(pdir, nullptr) << strerror(errno);
    while (const dirent *pent = readdir(pdir)) {
        if (pent->d_name[0] == '.') continue;
        char sz[256] = "";
        // readlink writes no terminating zero; the cleared array and the byte held back supply it.
        ASSERT_GE(readlink((strProc + "/fd/" + pent->d_name).c_str(), sz, sizeof sz - 1), 0) << strerror(errno);
        fds.push_back(sz);
    }
    closedir(pdir);
    ASSERT_EQ(fds.size(), 2u);
    // Descriptor numbers say nothing about which is which, but '/' sorts before 's', so the memory
    // comes first.
    std::sort(fds.begin(), fds.end());
    EXPECT_EQ(fds[0].rfind("/memfd:", 0), 0u) << fds[0];
    EXPECT_EQ(fds[1].rfind("socket:", 0), 0u) << fds[1];
    const std::string strEnv = ReadAll(strProc + "/environ");
    // Passes for an empty environment as well as for one overwritten with zeros.
    EXPECT_EQ(strEnv.find_first_not_of('\0'), std::string::npos) << strEnv;
    const std::string strStatus = ReadAll(strProc + "/status");
    for (const char *psz :
         {"CapInh:\t0000000000000000", "CapEff:\t0000000000000000", "CapAmb:\t0000000000000000", "NoNewPrivs:\t1"})
        EXPECT_NE(strStatus.find(psz), std::string::npos) << psz << " in\n" << strStatus;
    const size_t iPrm = strStatus.find("CapPrm:\t");
    ASSERT_NE(iPrm, std::string::npos);
    // The label is 8 characters long and the mask is hexadecimal. Bit 17 is CAP_SYS_RAWIO: it is
    // masked out, so the test holds whether or not it was run with that capability, while any
    // other bit fails.
    EXPECT_EQ(strtoull(strStatus.c_str() + iPrm + 8, nullptr, 16) & ~(1ull << 17), 0u) << strStatus;
}

TEST_F(Reader, KeepsOnlyItsTwoDescriptorsNoEnvironmentAndNoOtherCapability)
{
    // Locked down as soon as its start returns, however late it ran.
    {
        // The block ends this trace before the next one starts, so a failure names one moment
        // only.
        SCOPED_TRACE("when its start returns");
        ExpectLockedDown(m_ends.pid);
    }
    const plat::IoReaderRequest good = {plat::IO_READER_ASK, 0x378, 0, 1};
    ASSERT_EQ(Ask(&good, sizeof good).iOutcome, plat::IO_GRANT_READ);
    SCOPED_TRACE("after a burst");
    ExpectLockedDown(m_ends.pid);
}

TEST_F(Reader, EndsWhenTheProgramClosesItsSocket)
{
    close(m_ends.fdSocket);
    // Keeps TearDown() from closing the number again, when it might belong to another file.
    m_ends.fdSocket = -1;
    int iStatus = 0;
    // The reader is reaped here, so the wait in TearDown() finds no such child and returns at
    // once.
    ASSERT_EQ(waitpid(m_ends.pid, &iStatus, 0), m_ends.pid);
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
    // Later bursts are refused, and said to be.
    LowBuffer buf(64, 0x5A);
    testing::internal::CaptureStderr();
    Sample(0x378, buf.pb, 64);
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("the port reader"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("has ended"), std::string::npos) << strErr;
    EXPECT_EQ(buf.pb[0], 0x5A);
}

TEST(ReaderLife, EndsWhenTheProgramEndsWithoutClosingAnything)
{
    // This process adopts the reader once the program that started it is gone.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    int afd[2];
    ASSERT_EQ(pipe(afd), 0);
    const pid_t pidProgram = fork();
    if (pidProgram == 0) {
        plat::IoReaderEnds ends;
        // _exit, so that the forked copy runs none of the test program's exit handlers and flushes
        // none of its buffers.
        if (!plat::IoForkPortReader(FAKE_CALLS, environ, &ends)) _exit(1);
        if (write(afd[1], &ends.pid, sizeof ends.pid) != (ssize_t)sizeof ends.pid) _exit(1);
        // Killed, as a crash would end it: nothing is closed in order.
        raise(SIGKILL);
    }
    // If this process kept its writing end, the read below could wait for ever on a child that
    // failed before writing.
    close(afd[1]);
    pid_t pidReader = 0;
    ASSERT_EQ(read(afd[0], &pidReader, sizeof pidReader), (ssize_t)sizeof pidReader);
    close(afd[0]);
    // Once the program is reaped, the reader has passed to this process. Without the subreaper
    // setting it would go elsewhere, and the next waitpid would fail with ECHILD.
    waitpid(pidProgram, nullptr, 0);
    int iStatus = 0;
    ASSERT_EQ(waitpid(pidReader, &iStatus, 0), pidReader);
    // Either end will do, an exit of its own or SIGKILL; what matters is that the reader does not
    // live on.
    EXPECT_TRUE(WIFEXITED(iStatus) || WTERMSIG(iStatus) == SIGKILL) << iStatus;
}

}  // namespace
