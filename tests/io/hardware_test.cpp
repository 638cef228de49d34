// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware backend: one port's permission around one string input,
// CAP_SYS_RAWIO in effect only while ioperm grants, and the refusals of a
// kernel that will not grant.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/capability.h>

#include <thread>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/port/hardware.h"

namespace {

// What the spy kernel saw, in order, and how it answers. Each ioperm and
// string input notes whether the capability was in effect at that moment.
struct Spy {
    // The tests compare this whole list with an expected one, so a missing call, an extra call and
    // a wrong order all fail alike.
    std::vector<std::string> events;
    int iIopermErrno = 0;  // 0 grants
    bool fRawioPermitted = true;
    // Refuses only the lowering of the capability; fRawioPermitted governs the raising.
    bool fDropFails = false;
    // Changed only by a SpySetRawio call that succeeds. After a refused drop it stays true, so the
    // events that follow keep their " rawio" mark.
    bool fRawio = false;
    // Follows the last ioperm call that succeeded: true after a grant, false after a revocation. A
    // refused call leaves it as it was.
    bool fGranted = false;

    // The mark is taken at the moment of the call, so the position of an entry in the list and its
    // suffix together show which calls ran with the capability raised.
    void Note(std::string str) { events.push_back(fRawio ? str + " rawio" : str); }
} g_spy;

// Upper case digits without padding, so port 0x378 gives "0x378". The messages on stderr pad the
// same port to "0x0378", and the two forms must not be mixed in expectations.
std::string Hex(unsigned long ul)
{
    char ach[16];
    snprintf(ach, sizeof ach, "0x%lX", ul);
    return ach;
}

// The call is noted before its outcome is decided, so a refused ioperm is in the list too.
// iIopermErrno refuses grants and revocations alike.
int SpyIoperm(unsigned long ulFrom, unsigned long ulNum, int fOn)
{
    g_spy.Note("ioperm " + Hex(ulFrom) + " " + std::to_string(ulNum) + " " + std::to_string(fOn));
    if (g_spy.iIopermErrno != 0) {
        errno = g_spy.iIopermErrno;
        return -1;
    }
    g_spy.fGranted = fOn != 0;
    return 0;
}

// Like the real call, returns 0, or -1 with errno set. A refusal is EPERM and leaves the state of
// the capability unchanged.
int SpySetRawio(bool fEffective)
{
    const bool fRefused = fEffective ? !g_spy.fRawioPermitted : g_spy.fDropFails;
    // Pushed directly and not through Note: the entry is about the capability itself, and a "
    // rawio" suffix would only repeat the state before the call.
    g_spy.events.push_back(std::string(fEffective ? "raise" : "drop") + (fRefused ? " refused" : ""));
    if (fRefused) {
        errno = EPERM;
        return -1;
    }
    g_spy.fRawio = fEffective;
    return 0;
}

// Byte i is the low byte of port plus i, so port 0x378 yields 0x78, 0x79 and so on, wrapping every
// 256 bytes. A read outside a grant gets a suffix that none of the expected lists holds, which
// makes such a test fail.
void SpyInsb(USHORT usPort, BYTE *pb, size_t cb)
{
    g_spy.Note("insb " + Hex(usPort) + " " + std::to_string(cb) + (g_spy.fGranted ? "" : " without permission"));
    for (size_t i = 0; i < cb; ++i)
        pb[i] = (BYTE)(usPort + i);
}

// CAP_SYS_RAWIO in one of the calling thread's sets, as the kernel reports it.
bool RawioIn(cap_flag_t set)
{
    // cap_get_proc returns an allocated copy that must be freed. The value starts as CAP_CLEAR, so
    // a query that fails counts as a flag that is not set.
    cap_t caps = cap_get_proc();
    cap_flag_value_t value = CAP_CLEAR;
    cap_get_flag(caps, CAP_SYS_RAWIO, set, &value);
    cap_free(caps);
    return value == CAP_SET;
}

class Hardware : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The spy is global and outlives a test, so it is reset before anything can call it. The
        // lockdown path names no file, which stands for a kernel that reports no lockdown state.
        g_spy = Spy();
        plat::IoBusForget();
        plat::IoBusUseHardware();
        m_callsBefore = plat::IoSetHardwareCalls({SpyIoperm, SpySetRawio, SpyInsb, "/nonexistent/lockdown"});
    }
    void TearDown() override
    {
        // Runs after a skipped or failed body as well, so neither the spy functions nor a PM_PORTS
        // set by a test reaches the next one.
        plat::IoSetHardwareCalls(m_callsBefore);
        unsetenv("PM_PORTS");
        plat::IoBusForget();
    }

    // The calls that were in place before SetUp. TearDown puts them back, and the test against the
    // real kernel does so early.
    plat::IoHardwareCalls m_callsBefore;
};

TEST_F(Hardware, CapabilityAndPermissionOnlyAroundTheGrantAndTheBurst)
{
    // 0x3FF is the last port that ioperm grants.
    for (USHORT usPort : {0x378, 0x3FF}) {
        // Names the port in a failure, in decimal: 888 for 0x378 and 1023 for 0x3FF.
        SCOPED_TRACE(usPort);
        // The events of the first port would otherwise stand in front of those of the second.
        g_spy = Spy();
        // 70000 does not fit in 16 bits, so a count cut to a USHORT would show, both in the insb
        // entry and in the last byte.
        LowBuffer buf(70000, 0);
        PrivilegedSample(usPort, IoQueryDataSelector(), buf.Offset(), 70000);
        const std::string strPort = Hex(usPort);
        // The capability covers the grant alone: it is dropped before the input, and the
        // revocation runs without it, because Linux asks for it only when ports are turned on.
        const std::vector<std::string> expected = {"raise", "ioperm " + strPort + " 1 1 rawio", "drop",
                                                   "insb " + strPort + " 70000", "ioperm " + strPort + " 1 0"};
        EXPECT_EQ(g_spy.events, expected);
        EXPECT_FALSE(g_spy.fGranted);
        EXPECT_EQ(buf.Data()[0], (BYTE)usPort);
        // For port 0x378 the last byte is 0x78 + 69999, which modulo 256 is 0x78 + 0x6F = 0xE7.
        EXPECT_EQ(buf.Data()[69999], (BYTE)(usPort + 69999));
    }
}

TEST_F(Hardware, RefusalsAreToldOncePerPortAndKeepTheSamples)
{
    // A raise that succeeded is followed by a drop even though ioperm refused, and no input is
    // made.
    const std::vector<std::string> astrRefusedWithRawio = {"raise", "ioperm 0x378 1 1 rawio", "drop"};
    // When the raise is refused, ioperm is still tried, since its errno supplies the reason that
    // is told. There is nothing to drop afterwards.
    const std::vector<std::string> astrRefusedWithout = {"raise refused", "ioperm 0x378 1 1"};
    // Each row sets up the spy and lists what the message must and must not say. The absent words
    // matter as much as the present ones: advice to use setcap would mislead where lockdown or the
    // kernel's build is the obstacle.
    const struct {
        const char *pszCase;
        int iErrno;
        bool fPermitted, fDropFails;
        const char *pszLockdown;  // file in the test data, or none
        USHORT usPort;
        std::vector<std::string> events;  // of one burst
        std::vector<const char *> present, absent;
    } cases[] = {
        {"no capability",
         EPERM,
         false,
         false,
         nullptr,
         0x378,
         astrRefusedWithout,
         {"Operation not permitted", "does not hold CAP_SYS_RAWIO", "sudo setcap cap_sys_rawio+ep /", "test_io"},
         {"lockdown", "although"}},
        {"no capability, lockdown off",
         EPERM,
         false,
         false,
         "lockdown_none",
         0x378,
         astrRefusedWithout,
         {"sudo setcap cap_sys_rawio+ep "},
         {"lockdown"}},
        {"lockdown",
         EPERM,
         true,
         false,
         "lockdown_integrity",
         0x378,
         astrRefusedWithRawio,
         {"lockdown (integrity)", "even one run by root or holding CAP_SYS_RAWIO", "PM_PORTS=ppdev"},
         {"setcap", "run as root"}},
        {"lockdown, no capability",
         EPERM,
         false,
         false,
         "lockdown_integrity",
         0x378,
         astrRefusedWithout,
         {"lockdown (integrity)"},
         {"setcap", "run as root"}},
        {"capability held",
         EPERM,
         true,
         false,
         "lockdown_none",
         0x378,
         astrRefusedWithRawio,
         {"although the program holds CAP_SYS_RAWIO", "security module"},
         {"setcap", "lockdown"}},
        {"no ioperm in the kernel",
         ENOSYS,
         true,
         false,
         nullptr,
         0x378,
         astrRefusedWithRawio,
         {"Function not implemented", "built without I/O port permissions", "PM_PORTS=ppdev"},
         {"setcap"}},
        {"no ioperm, no capability",
         EINVAL,
         false,
         false,
         nullptr,
         0x378,
         astrRefusedWithout,
         {"Invalid argument", "built without"},
         {"setcap"}},
        {"other fault",
         ENOMEM,
         true,
         false,
         nullptr,
         0x378,
         astrRefusedWithRawio,
         {"ioperm: Cannot allocate memory."},
         {"setcap", "built without"}},
        {"capability stuck",
         0,
         true,
         true,
         nullptr,
         0x378,
         {"raise", "ioperm 0x378 1 1 rawio", "drop refused", "ioperm 0x378 1 0 rawio"},
         {"could not be dropped"},
         {"setcap"}},
        {"above ioperm's ports", 0, true, false, nullptr, 0x400, {}, {"above 0x3FF", "iopl"}, {"setcap"}},
        {"last port", 0, true, false, nullptr, 0xFFFF, {}, {"above 0x3FF"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        g_spy = Spy();
        g_spy.iIopermErrno = c.iErrno;
        g_spy.fRawioPermitted = c.fPermitted;
        g_spy.fDropFails = c.fDropFails;
        const std::string strLockdown = c.pszLockdown ? DataPath(c.pszLockdown) : "/nonexistent/lockdown";
        // Most rows use port 0x378 and a refusal is told once per port, so the backend is chosen
        // anew to have each row's refusal told again.
        plat::IoBusUseHardware();
        plat::IoSetHardwareCalls({SpyIoperm, SpySetRawio, SpyInsb, strLockdown.c_str()});
        // The fill is a value to recognise: the check below finds any byte that a refused burst
        // wrote.
        LowBuffer buf(256, 0x5A);
        std::string strErr;
        {
            StderrCapture err;
            PrivilegedSample(c.usPort, IoQueryDataSelector(), buf.Offset(), 256);
            // The same burst again: it must repeat the kernel calls but add nothing to stderr.
            PrivilegedSample(c.usPort, IoQueryDataSelector(), buf.Offset(), 256);
            strErr = err.Text();
        }
        char achPort[32];
        // Four digits, as the messages write it: 0x378 appears as "I/O port 0x0378".
        snprintf(achPort, sizeof achPort, "I/O port 0x%04X", c.usPort);
        EXPECT_NE(strErr.find(achPort), std::string::npos) << strErr;
        for (const char *psz : c.present)
            EXPECT_NE(strErr.find(psz), std::string::npos) << psz << " missing from: " << strErr;
        for (const char *psz : c.absent)
            EXPECT_EQ(strErr.find(psz), std::string::npos) << psz << " in: " << strErr;
        // The first and the last occurrence being the same one means that the port is named
        // exactly once.
        EXPECT_EQ(strErr.find(achPort), strErr.rfind(achPort)) << "told twice: " << strErr;
        EXPECT_NE(strErr.find("The samples stay as they were."), std::string::npos) << strErr;
        EXPECT_EQ(buf.Bytes(0, 256), std::vector<BYTE>(256, 0x5A));
        // Each burst asks again; only the telling is once.
        std::vector<std::string> events = c.events;
        // Two bursts, so the row's events twice over. For the ports above 0x3FF the list stays
        // empty: they are refused before any call to the kernel.
        events.insert(events.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(g_spy.events, events);
        // Holds for the stuck capability too, where ioperm did grant: the permission is taken back
        // without a read.
        EXPECT_FALSE(g_spy.fGranted);
    }
}

TEST_F(Hardware, EachPortIsToldOnItsOwn)
{
    g_spy.iIopermErrno = EPERM;
    LowBuffer buf(16, 0);
    StderrCapture err;
    // The third burst returns to the first port, after another port was told in between, and must
    // stay silent.
    for (USHORT usPort : {0x378, 0x379, 0x378})
        PrivilegedSample(usPort, IoQueryDataSelector(), buf.Offset(), 16);
    const std::string strErr = err.Text();
    EXPECT_NE(strErr.find("0x0378"), std::string::npos);
    EXPECT_NE(strErr.find("0x0379"), std::string::npos);
    EXPECT_EQ(strErr.find("0x0378"), strErr.rfind("0x0378"));
}

TEST(Rawio, PermittedButNotInEffectFromTheStart)
{
    if (!RawioIn(CAP_PERMITTED)) GTEST_SKIP() << "this process does not hold CAP_SYS_RAWIO";
    // A process started anew, which exec gives the capability in effect,
    // and whose main thread no other test has touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit status, 0 only if the capability is permitted and not in
    // effect.
    EXPECT_EXIT(exit(RawioIn(CAP_PERMITTED) && !RawioIn(CAP_EFFECTIVE) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Rawio, RaisesAndDropsOnlyTheEffectiveFlagOfTheCallingThread)
{
    if (!RawioIn(CAP_PERMITTED)) GTEST_SKIP() << "this process does not hold CAP_SYS_RAWIO";
    // On a thread of its own, which may give the capability up for good.
    std::thread([] {
        // An ASSERT here leaves only the lambda; the join below and the final check still run.
        ASSERT_EQ(plat::IoSetRawioEffective(true), 0) << strerror(errno);
        EXPECT_TRUE(RawioIn(CAP_EFFECTIVE));
        ASSERT_EQ(plat::IoSetRawioEffective(false), 0) << strerror(errno);
        EXPECT_FALSE(RawioIn(CAP_EFFECTIVE));
        EXPECT_TRUE(RawioIn(CAP_PERMITTED));

        // Clears the flag in the permitted set. The effective flag was dropped above, as it must
        // be: the kernel accepts no effective capability that is not permitted.
        cap_t caps = cap_get_proc();
        const cap_value_t cap = CAP_SYS_RAWIO;
        cap_set_flag(caps, CAP_PERMITTED, 1, &cap, CAP_CLEAR);
        ASSERT_EQ(cap_set_proc(caps), 0) << strerror(errno);
        cap_free(caps);
        // Cleared so that the EPERM checked below can only come from the call that follows.
        errno = 0;
        EXPECT_EQ(plat::IoSetRawioEffective(true), -1);
        EXPECT_EQ(errno, EPERM);
        EXPECT_FALSE(RawioIn(CAP_EFFECTIVE));
    }).join();
    // Linux keeps capabilities per thread, so what the other thread gave up is still permitted on
    // this one.
    EXPECT_TRUE(RawioIn(CAP_PERMITTED));
}

TEST_F(Hardware, ThisMachineRefusesWithTheKernelsReason)
{
    // The real kernel, chosen as the program chooses it.
    plat::IoSetHardwareCalls(m_callsBefore);
    // The test first asks the kernel itself, raising and then granting in the backend's order, to
    // learn which reason the backend should report.
    const plat::IoHardwareCalls real = plat::IoRealHardwareCalls();
    const bool fRaised = real.pfnSetRawio(true) == 0;
    const bool fGranted = real.pfnIoperm(0x378, 1, 1) == 0;
    // Copied at once, because the drop on the next line may change errno. It has meaning only if
    // ioperm failed.
    const std::string strReason = strerror(errno);
    if (fRaised) real.pfnSetRawio(false);
    if (fGranted) {
        // The probe's own grant is taken back before the test is skipped, so that it does not stay
        // with the process.
        real.pfnIoperm(0x378, 1, 0);
        GTEST_SKIP() << "this machine grants port access";
    }
    // SetUp had chosen the hardware backend directly. That choice is dropped so that the next
    // burst goes by PM_PORTS.
    plat::IoBusForget();
    setenv("PM_PORTS", "hw", 1);
    LowBuffer buf(512, 0x5A);
    StderrCapture err;
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 512);
    const std::string strErr = err.Text();
    EXPECT_NE(strErr.find("no access to I/O port 0x0378: ioperm: " + strReason), std::string::npos) << strErr;
    EXPECT_EQ(buf.Bytes(0, 512), std::vector<BYTE>(512, 0x5A));
    // The effective flag must be down again after a refused burst, not only after a granted one.
    EXPECT_FALSE(RawioIn(CAP_EFFECTIVE));
}

}  // namespace
