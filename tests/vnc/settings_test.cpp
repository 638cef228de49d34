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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "viewer.h"

namespace {

struct CHILD {
    pid_t pid = -1;
    std::string strErr;  // the file its stderr goes to
};

CHILD Start(const std::vector<std::string> &astrEnv)
{
    char szTemplate[] = "/tmp/sample-vnc-XXXXXX";
    CHILD c;
    c.strErr = std::string(mkdtemp(szTemplate)) + "/stderr.txt";
    std::string strExe = std::string(SAMPLE_BIN_DIR) + "/sample";
    c.pid = fork();
    if (c.pid == 0) {
        sigset_t set;
        sigemptyset(&set);
        sigprocmask(SIG_SETMASK, &set, nullptr);
        int fd = open(c.strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("PM_DISPLAY", "vnc", 1);
        unsetenv("PM_SCRIPT");
        unsetenv("PM_VNC_LISTEN");
        unsetenv("PM_VNC_PASSWORD_FILE");
        unsetenv("PM_VNC_DISPLAY");
        for (const std::string &s : astrEnv)
            putenv(const_cast<char *>(s.c_str()));
        execl(strExe.c_str(), strExe.c_str(), (char *)nullptr);
        _exit(127);
    }
    return c;
}

std::string Said(const CHILD &c)
{
    std::ifstream in(c.strErr);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The exit status, or 128 + the signal; -1 if it still runs after 20 s.
int Wait(const CHILD &c)
{
    for (int i = 0; i < 2000; i++) {
        int status = 0;
        if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    return -1;
}

// Waits until the program says where it serves the display.
bool Serving(const CHILD &c)
{
    for (int i = 0; i < 2000; i++) {
        if (Said(c).find("VNC display on") != std::string::npos) return true;
        if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Stop(const CHILD &c)
{
    kill(c.pid, SIGTERM);
    EXPECT_EQ(Wait(c), 0) << "SIGTERM ends it its own way";
}

std::string PasswordFile(const char *pszLine)
{
    char szTemplate[] = "/tmp/sample-vncpw-XXXXXX";
    std::string str = std::string(mkdtemp(szTemplate)) + "/passwd";
    std::ofstream(str) << pszLine;
    chmod(str.c_str(), 0600);
    return str;
}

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
    EXPECT_TRUE(Reaches("127.0.0.1", iPort));
    EXPECT_FALSE(Reaches(OTHER_ADDRESS, iPort));
    vnctest::Viewer v;
    EXPECT_TRUE(v.Connect(iPort));
    v.Disconnect();
    Stop(c);
}

TEST(VncSettings, BadSettingsStopStartUpWithStatusTwo)
{
    std::string strEmpty = PasswordFile("\n");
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
    };
    for (const CASE &cs : acase) {
        CHILD c = Start(cs.astrEnv);
        EXPECT_EQ(Wait(c), 2) << cs.astrEnv[0];
        EXPECT_NE(Said(c).find(cs.pszSaid), std::string::npos) << cs.astrEnv[0] << ": " << Said(c);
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

TEST(VncSettings, WithAPasswordAWrongOneIsRefused)
{
    int iPort = vnctest::FreePort();
    std::string strFile = PasswordFile("bench42\n");
    CHILD c = Start({Display(iPort), "PM_VNC_PASSWORD_FILE=" + strFile});
    ASSERT_TRUE(Serving(c)) << Said(c);
    vnctest::Viewer vNone, vWrong, vRight;
    EXPECT_FALSE(vNone.Connect(iPort, nullptr));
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
    std::string strFile = PasswordFile("bench42");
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
    ASSERT_TRUE(v.Connect(iPort));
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
