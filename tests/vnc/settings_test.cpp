// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display's settings and its safety, on the built program: where it
// listens, who it refuses, and how it ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program.h"
#include "viewer.h"

namespace {

using vnctest::CHILD;
using vnctest::Said;
using vnctest::Serving;
using vnctest::Start;
using vnctest::Stop;
using vnctest::Wait;

using vnctest::PasswordFile;

// An address that is not a loopback one, on a network of the test's own: a
// fresh network namespace whose loopback device also carries 192.0.2.1.
// The programs the test starts share it; false where namespaces cannot be made.
const char *const OTHER_ADDRESS = "192.0.2.1";

bool OwnNetwork()
{
    static const bool s_fOwn = [] {
        return unshare(CLONE_NEWNET) == 0 &&
               system("ip link set lo up && ip addr add 192.0.2.1/32 dev lo 2>/dev/null") == 0;
    }();
    return s_fOwn;
}

bool Reaches(const std::string &strHost, int iPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons((uint16_t)iPort);
    inet_pton(AF_INET, strHost.c_str(), &sin.sin_addr);
    bool f = connect(fd, (sockaddr *)&sin, sizeof sin) == 0;
    close(fd);
    return f;
}

// The local addresses of the sockets listening on iPort, from the kernel's table.
std::vector<std::string> ListeningOn(int iPort)
{
    std::vector<std::string> astr;
    for (const char *pszTable : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(pszTable);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream ss(line);
            std::string strSlot, strLocal, strRemote, strState;
            ss >> strSlot >> strLocal >> strRemote >> strState;
            size_t iColon = strLocal.find(':');
            if (strState != "0A" || std::stoi(strLocal.substr(iColon + 1), nullptr, 16) != iPort) continue;
            astr.push_back(strLocal.substr(0, iColon));
        }
    }
    return astr;
}

std::string Display(int iPort) { return "PM_VNC_DISPLAY=" + std::to_string(iPort - 5900); }

TEST(VncSettings, ByDefaultItListensOnLoopbackOnly)
{
    if (!OwnNetwork()) GTEST_SKIP() << "cannot make a network namespace (needs root, and iproute2's ip)";
    int iPort = vnctest::FreePort();
    CHILD c = Start({Display(iPort)});
    ASSERT_TRUE(Serving(c)) << Said(c);
    EXPECT_NE(Said(c).find("127.0.0.1:" + std::to_string(iPort)), std::string::npos) << Said(c);
    // 0100007F: 127.0.0.1 as the kernel writes it; nothing on any other address.
    EXPECT_EQ(ListeningOn(iPort), std::vector<std::string>{"0100007F"});
    EXPECT_EQ(ListeningOn(iPort - 100), std::vector<std::string>{"0100007F"}) << "browsers' port too";
    EXPECT_TRUE(Reaches("127.0.0.1", iPort));
    EXPECT_FALSE(Reaches(OTHER_ADDRESS, iPort));
    vnctest::Viewer v;
    EXPECT_TRUE(v.Connect(iPort, vnctest::PasswordSaid(Said(c)).c_str()));
    v.Disconnect();
    Stop(c);
}

TEST(VncSettings, BadSettingsStopStartUpWithStatusTwo)
{
    const PasswordFile empty("\n"), others("bench42\n"), group("bench42\n"), good("bench42\n");
    const std::string &strEmpty = empty.Path(), &strOpen = others.Path(), &strGroup = group.Path(),
                      &strGood = good.Path();
    chmod(strOpen.c_str(), 0644);
    chmod(strGroup.c_str(), 0640);
    // A FIFO without a writer would hold start-up for good, with SIGTERM pending.
    std::string strFifo = strGood + ".fifo";
    mkfifo(strFifo.c_str(), 0600);
    const struct CASE {
        std::vector<std::string> astrEnv;
        const char *pszSaid;
    } acase[] = {
        {{"PM_VNC_LISTEN=0.0.0.0"}, "is not a loopback address"},
        {{"PM_VNC_LISTEN=::"}, "is not a loopback address"},
        {{"PM_VNC_LISTEN=192.0.2.1"}, "SSH tunnel"},
        {{"PM_VNC_LISTEN=localhost"}, "is not an IPv4 or IPv6 address"},
        {{"PM_VNC_DISPLAY=x"}, "PM_VNC_DISPLAY=x is not a display number"},
        {{"PM_VNC_DISPLAY=-1"}, "is not a display number"},
        {{"PM_VNC_DISPLAY=70000"}, "is not a display number"},
        {{"PM_VNC_PASSWORD_FILE=/nonexistent/passwd"}, "cannot read the password"},
        {{"PM_VNC_PASSWORD_FILE=" + strEmpty}, "is empty"},
        {{"PM_VNC_PASSWORD_FILE=" + strOpen}, "permissions 0644 let others read or change it"},
        {{"PM_VNC_PASSWORD_FILE=" + strGroup}, "permissions 0640"},
        {{"PM_VNC_PASSWORD_FILE=" + strFifo}, "not a regular file (a FIFO)"},
        {{"PM_VNC_PASSWORD_FILE=/dev/zero"}, "not a regular file (a character device)"},
        // An IPv4 address mapped into IPv6 is loopback by its first byte, not its last.
        {{"PM_VNC_LISTEN=::ffff:10.0.0.127"}, "is not a loopback address"},
        {{"PM_VNC_AUTH=none", "PM_VNC_LISTEN=::ffff:10.0.0.127"}, "on a loopback address only"},
        {{"PM_VNC_AUTH=none", "PM_VNC_LISTEN=0.0.0.0"}, "on a loopback address only"},
        {{"PM_VNC_AUTH=none", "PM_VNC_LISTEN=192.0.2.1", "PM_VNC_PASSWORD_FILE=" + strGood},
         "on a loopback address only"},
        {{"PM_VNC_AUTH=none", "PM_VNC_PASSWORD_FILE=" + strGood}, "cannot go together"},
        {{"PM_VNC_AUTH=off"}, "PM_VNC_AUTH=off is not none"},
        {{"PM_VNC_ORIGINS=bench.example"}, "bench.example is not an origin"},
    };
    for (const CASE &cs : acase) {
        CHILD c = Start(cs.astrEnv);
        EXPECT_EQ(Wait(c), 2) << cs.astrEnv[0];
        EXPECT_NE(Said(c).find(cs.pszSaid), std::string::npos) << cs.astrEnv[0] << ": " << Said(c);
    }
}

// Each loopback address is served, written as a user may write it; one
// mapped into IPv6 is served as the IPv4 address it is. Without a password
// too, when asked for, and then said loud.
TEST(VncSettings, EveryLoopbackAddressIsServed)
{
    const struct CASE {
        const char *pszListen;
        bool fNoPassword;
        const char *pszShown;   // before the port
        const char *pszKernel;  // the listening address as /proc/net/tcp* writes it
    } acase[] = {
        {"127.0.0.1", false, "127.0.0.1", "0100007F"},
        {"127.255.255.254", true, "127.255.255.254", "FEFFFF7F"},
        {"::1", false, "[::1]", "00000000000000000000000001000000"},
        {"[::1]", true, "[::1]", "00000000000000000000000001000000"},
        {"::ffff:127.0.0.1", false, "127.0.0.1", "0100007F"},
        {"::ffff:127.0.0.1", true, "127.0.0.1", "0100007F"},
    };
    for (const CASE &cs : acase) {
        int iPort = vnctest::FreePort();
        std::vector<std::string> astrEnv = {Display(iPort), std::string("PM_VNC_LISTEN=") + cs.pszListen};
        if (cs.fNoPassword) astrEnv.push_back("PM_VNC_AUTH=none");
        CHILD c = Start(astrEnv);
        ASSERT_TRUE(Serving(c)) << cs.pszListen << ": " << Said(c);
        std::string strShown = std::string(cs.pszShown) + ":" + std::to_string(iPort);
        EXPECT_NE(Said(c).find("VNC display on " + strShown), std::string::npos) << Said(c);
        EXPECT_EQ(Said(c).find("WITHOUT A PASSWORD") != std::string::npos, cs.fNoPassword) << Said(c);
        EXPECT_EQ(ListeningOn(iPort), std::vector<std::string>{cs.pszKernel}) << cs.pszListen;
        Stop(c);
    }
}

TEST(VncSettings, APortInUseIsSaid)
{
    int iPort = vnctest::FreePort();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons((uint16_t)iPort);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (sockaddr *)&sin, sizeof sin), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    CHILD c = Start({Display(iPort)});
    EXPECT_EQ(Wait(c), 1);
    EXPECT_NE(Said(c).find("cannot serve the VNC display on 127.0.0.1:" + std::to_string(iPort)), std::string::npos)
        << Said(c);
    close(fd);
}

// Without the browsers' port the viewers are still served, and told so.
TEST(VncSettings, TheBrowsersPortInUseIsSaidAndViewersAreServed)
{
    int iPort = vnctest::FreePort();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons((uint16_t)(iPort - 100));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (sockaddr *)&sin, sizeof sin), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    CHILD c = Start({Display(iPort)});
    ASSERT_TRUE(Serving(c)) << Said(c);
    EXPECT_NE(Said(c).find("browsers cannot reach the VNC display: cannot listen on 127.0.0.1:" +
                           std::to_string(iPort - 100)),
              std::string::npos)
        << Said(c);
    EXPECT_EQ(Said(c).find("browsers (noVNC) on port"), std::string::npos) << Said(c);
    vnctest::Viewer v;
    EXPECT_TRUE(v.Connect(iPort, vnctest::PasswordSaid(Said(c)).c_str()));
    v.Disconnect();
    Stop(c);
    close(fd);
}

TEST(VncSettings, WithAPasswordAWrongOneIsRefused)
{
    int iPort = vnctest::FreePort();
    const PasswordFile password("bench42\n");
    const std::string &strFile = password.Path();
    CHILD c = Start({Display(iPort), "PM_VNC_PASSWORD_FILE=" + strFile});
    ASSERT_TRUE(Serving(c)) << Said(c);
    vnctest::Viewer vNone, vWrong, vRight;
    EXPECT_FALSE(vNone.Connect(iPort, ""));
    EXPECT_FALSE(vWrong.Connect(iPort, "bench43"));
    EXPECT_TRUE(vRight.Connect(iPort, "bench42"));
    EXPECT_TRUE(vRight.PumpUntil([&] { return vRight.cUpdates > 0; }));
    EXPECT_NE(Said(c).find("gave a wrong password"), std::string::npos) << Said(c);
    vRight.Disconnect();
    Stop(c);
}

// Open to the network only with a password, and then a wrong one is
// refused there too.
TEST(VncSettings, AnotherAddressWithAPasswordAsksForIt)
{
    if (!OwnNetwork()) GTEST_SKIP() << "cannot make a network namespace (needs root, and iproute2's ip)";
    int iPort = vnctest::FreePort();
    const PasswordFile password("bench42");
    const std::string &strFile = password.Path();
    CHILD c = Start({Display(iPort), "PM_VNC_LISTEN=" + std::string(OTHER_ADDRESS), "PM_VNC_PASSWORD_FILE=" + strFile});
    ASSERT_TRUE(Serving(c)) << Said(c);
    EXPECT_FALSE(Reaches("127.0.0.1", iPort)) << "only the address named";
    EXPECT_TRUE(Reaches(OTHER_ADDRESS, iPort));
    vnctest::Viewer vWrong, vRight;
    EXPECT_FALSE(vWrong.Connect(iPort, "guess", nullptr, OTHER_ADDRESS));
    EXPECT_TRUE(vRight.Connect(iPort, "bench42", nullptr, OTHER_ADDRESS));
    vRight.Disconnect();
    Stop(c);
}

// The pixels of a viewer's frame in a box, top-left origin.
std::vector<uint32_t> Box(const vnctest::Viewer &v, int x0, int y0, int x1, int y1)
{
    std::vector<uint32_t> a;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            a.push_back(v.Pixel(x, y));
    return a;
}

TEST(VncSettings, TheSystemMenuCloseEndsItWithAViewerAttached)
{
    int iPort = vnctest::FreePort();
    CHILD c = Start({Display(iPort)});
    ASSERT_TRUE(Serving(c)) << Said(c);
    vnctest::Viewer v;
    ASSERT_TRUE(v.Connect(iPort, vnctest::PasswordSaid(Said(c)).c_str()));
    // The main window is there once its title bar covers the desktop's colour.
    ASSERT_TRUE(v.PumpUntil([&] { return v.cUpdates > 0 && v.Pixel(300, 49) != v.Pixel(2, 2); }));
    auto Click = [&](int x, int y) {
        v.Pointer(x, y, 0);
        v.Pointer(x, y, 1);
        v.Pointer(x, y, 0);
    };
    // The system-menu button at the left of the title bar; its menu covers
    // the window below it, Close among its items.
    std::vector<uint32_t> aulBefore = Box(v, 5, 100, 60, 120);
    Click(10, 49);
    ASSERT_TRUE(v.PumpUntil([&] { return Box(v, 5, 100, 60, 120) != aulBefore; })) << "no menu opened";
    Click(30, 110);
    EXPECT_EQ(Wait(c), 0) << Said(c);
}

}  // namespace
