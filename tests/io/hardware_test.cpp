// The hardware backend: one port's permission around one string input, and
// the refusals of a kernel that will not grant it.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/io/hardware.h"

namespace {

struct IopermCall {
    unsigned long ulFrom, ulNum;
    int fOn;
    bool operator==(const IopermCall &) const = default;
};

// What the spy kernel saw, and how it answers.
struct Spy {
    std::vector<IopermCall> calls;
    int iErrno = 0;  // 0 grants
    std::vector<size_t> insbCounts;
    bool fInsbWithoutPermission = false;
    bool fGranted = false;
} g_spy;

int SpyIoperm(unsigned long ulFrom, unsigned long ulNum, int fOn)
{
    g_spy.calls.push_back({ulFrom, ulNum, fOn});
    if (g_spy.iErrno != 0) {
        errno = g_spy.iErrno;
        return -1;
    }
    g_spy.fGranted = fOn != 0;
    return 0;
}

void SpyInsb(USHORT usPort, BYTE *pb, size_t cb)
{
    g_spy.insbCounts.push_back(cb);
    g_spy.fInsbWithoutPermission |= !g_spy.fGranted;
    for (size_t i = 0; i < cb; ++i)
        pb[i] = (BYTE)(usPort + i);
}

class Hardware : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_spy = Spy();
        plat::IoBusForget();
        plat::IoBusUseHardware();
        m_callsBefore = plat::IoSetHardwareCalls({SpyIoperm, SpyInsb, "/nonexistent/lockdown"});
    }
    void TearDown() override
    {
        plat::IoSetHardwareCalls(m_callsBefore);
        unsetenv("PM_PORTS");
        plat::IoBusForget();
    }

    plat::IoHardwareCalls m_callsBefore;
};

TEST_F(Hardware, PermissionForTheOnePortAroundOneStringInput)
{
    LowBuffer buf(70000, 0);
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 70000);
    const std::vector<IopermCall> expected = {{0x378, 1, 1}, {0x378, 1, 0}};
    EXPECT_EQ(g_spy.calls, expected);
    EXPECT_EQ(g_spy.insbCounts, std::vector<size_t>{70000});
    EXPECT_FALSE(g_spy.fInsbWithoutPermission);
    EXPECT_FALSE(g_spy.fGranted);
    EXPECT_EQ(buf.Data()[0], 0x78);
    EXPECT_EQ(buf.Data()[69999], (BYTE)(0x378 + 69999));
}

TEST_F(Hardware, RefusalsAreToldOncePerPortAndKeepTheSamples)
{
    const struct {
        int iErrno;
        const char *pszLockdown;  // file in the test data, or none
        USHORT usPort;
        std::vector<const char *> present, absent;
        size_t cIoperm;
    } cases[] = {
        {EPERM, nullptr, 0x378, {"Operation not permitted", "sudo setcap cap_sys_rawio+ep "}, {"lockdown"}, 1},
        {EPERM, "lockdown_none", 0x378, {"sudo setcap cap_sys_rawio+ep "}, {"lockdown"}, 1},
        {EPERM, "lockdown_integrity", 0x3BC, {"lockdown (integrity)", "even to root", "sudo setcap"}, {}, 1},
        {ENOSYS, nullptr, 0x278, {"Function not implemented", "built without", "sudo setcap"}, {}, 1},
        {0, nullptr, 0x400, {"above 0x3FF", "iopl"}, {"setcap"}, 0},
        {0, nullptr, 0xFFFF, {"above 0x3FF"}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.usPort) + ", errno " + std::to_string(c.iErrno));
        g_spy = Spy();
        g_spy.iErrno = c.iErrno;
        const std::string strLockdown = c.pszLockdown ? DataPath(c.pszLockdown) : "/nonexistent/lockdown";
        plat::IoBusUseHardware();
        plat::IoSetHardwareCalls({SpyIoperm, SpyInsb, strLockdown.c_str()});
        LowBuffer buf(256, 0x5A);
        std::string strErr;
        {
            StderrCapture err;
            PrivilegedSample(c.usPort, IoQueryDataSelector(), buf.Offset(), 256);
            PrivilegedSample(c.usPort, IoQueryDataSelector(), buf.Offset(), 256);
            strErr = err.Text();
        }
        char achPort[32];
        snprintf(achPort, sizeof achPort, "I/O port 0x%04X", c.usPort);
        EXPECT_NE(strErr.find(achPort), std::string::npos) << strErr;
        for (const char *psz : c.present)
            EXPECT_NE(strErr.find(psz), std::string::npos) << psz << " missing from: " << strErr;
        for (const char *psz : c.absent)
            EXPECT_EQ(strErr.find(psz), std::string::npos) << psz << " in: " << strErr;
        EXPECT_EQ(strErr.find(achPort), strErr.rfind(achPort)) << "told twice: " << strErr;
        EXPECT_EQ(buf.Bytes(0, 256), std::vector<BYTE>(256, 0x5A));
        EXPECT_TRUE(g_spy.insbCounts.empty());
        EXPECT_EQ(g_spy.calls.size(), 2 * c.cIoperm);
        for (const IopermCall &call : g_spy.calls)
            EXPECT_EQ(call, (IopermCall{c.usPort, 1, 1}));
    }
}

TEST_F(Hardware, EachPortIsToldOnItsOwn)
{
    g_spy.iErrno = EPERM;
    LowBuffer buf(16, 0);
    StderrCapture err;
    for (USHORT usPort : {0x378, 0x379, 0x378})
        PrivilegedSample(usPort, IoQueryDataSelector(), buf.Offset(), 16);
    const std::string strErr = err.Text();
    EXPECT_NE(strErr.find("0x0378"), std::string::npos);
    EXPECT_NE(strErr.find("0x0379"), std::string::npos);
    EXPECT_EQ(strErr.find("0x0378"), strErr.rfind("0x0378"));
}

TEST_F(Hardware, ThisMachineRefusesWithTheKernelsReason)
{
    // The real kernel, chosen as the program chooses it.
    plat::IoSetHardwareCalls(m_callsBefore);
    if (ioperm(0x378, 1, 1) == 0) {
        ioperm(0x378, 1, 0);
        GTEST_SKIP() << "this machine grants port access";
    }
    const std::string strReason = strerror(errno);
    plat::IoBusForget();
    setenv("PM_PORTS", "hw", 1);
    LowBuffer buf(512, 0x5A);
    StderrCapture err;
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), 512);
    const std::string strErr = err.Text();
    EXPECT_NE(strErr.find("no access to I/O port 0x0378: ioperm: " + strReason), std::string::npos) << strErr;
    EXPECT_NE(strErr.find(std::string("sudo setcap cap_sys_rawio+ep ") + program_invocation_name),
              std::string::npos)
        << strErr;
    EXPECT_EQ(buf.Bytes(0, 512), std::vector<BYTE>(512, 0x5A));
}

}  // namespace
