// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display attacked, on the built program: another user of the
// machine, a web page, a password guesser, connections that never finish
// their handshake, a viewer that never reads, and one that floods input.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rfb/keysym.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program.h"
#include "viewer.h"

using namespace vnctest;

namespace {

std::string Display(int iPort) { return "PM_VNC_DISPLAY=" + std::to_string(iPort - 5900); }

// How often str holds strPart.
int Count(const std::string &str, const std::string &strPart)
{
    int c = 0;
    for (size_t i = str.find(strPart); i != std::string::npos; i = str.find(strPart, i + 1))
        c++;
    return c;
}

// Waits until the program has said strPart; false after 20 s.
bool SaysSoon(const CHILD &c, const std::string &strPart)
{
    for (int i = 0; i < 2000; i++) {
        if (Said(c).find(strPart) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The security types the server offers after the version, or none.
std::vector<int> SecurityTypes(int fd)
{
    unsigned char ab[256];
    if (recv(fd, ab, 12, MSG_WAITALL) != 12 || send(fd, "RFB 003.008\n", 12, MSG_NOSIGNAL) != 12) return {};
    if (recv(fd, ab, 1, MSG_WAITALL) != 1) return {};
    int c = ab[0];
    if (recv(fd, ab, (size_t)c, MSG_WAITALL) != c) return {};
    return std::vector<int>(ab, ab + c);
}

TEST(VncAttack, AnotherUserCanNeitherReadThePasswordNorDriveTheDisplay)
{
    if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    const pmtest::TempDir runtime("vnc-runtime");
    const std::string &strRuntime = runtime.Path();
    int iPort = FreePort();
    CHILD c = Start({Display(iPort), "XDG_RUNTIME_DIR=" + strRuntime});
    ASSERT_TRUE(Serving(c)) << Said(c);
    std::string strSaid = Said(c);
    std::string strPassword = PasswordSaid(strSaid);
    ASSERT_EQ(strPassword.size(), 8u) << strSaid;
    size_t i = strSaid.find(strRuntime + "/");
    ASSERT_NE(i, std::string::npos) << "the password lives under XDG_RUNTIME_DIR: " << strSaid;
    std::string strPlain = strSaid.substr(i, strSaid.find(';', i) - i);
    std::string strVnc = strPlain + ".vnc";
    ASSERT_EQ(access(strVnc.c_str(), R_OK), 0);
    EXPECT_NE(strSaid.find("vncviewer -passwd " + strVnc + " 127.0.0.1::" + std::to_string(iPort)), std::string::npos)
        << "how TigerVNC is given it: " << strSaid;
    // What an account of its own on this machine tries.
    int fsGot = AsNobody([&] {
        int fs = 0;
        if (open(strPlain.c_str(), O_RDONLY) >= 0) fs |= 1;
        if (open(strVnc.c_str(), O_RDONLY) >= 0) fs |= 2;
        int fd = RawConnect(iPort);
        if (fd < 0) return 64;
        for (int iType : SecurityTypes(fd))
            if (iType == 1) fs |= 4;
        close(fd);
        fd = RawConnect(iPort);
        unsigned char abChallenge[16];
        if (!RawUpToChallenge(fd, abChallenge) || !RawAnswer(fd, abChallenge, "")) fs |= 8;
        if (RawResult(fd, true) != 1) fs |= 16;
        close(fd);
        Viewer v;
        if (v.Connect(iPort, "")) fs |= 32;
        return fs;
    });
    EXPECT_EQ(fsGot & 1, 0) << "nobody read the password";
    EXPECT_EQ(fsGot & 2, 0) << "nobody read the password in vncpasswd format";
    EXPECT_EQ(fsGot & 4, 0) << "a connection without a password is offered";
    EXPECT_EQ(fsGot & 8, 0) << "no password is asked";
    EXPECT_EQ(fsGot & 16, 0) << "a wrong answer is not refused";
    EXPECT_EQ(fsGot & 32, 0) << "nobody's viewer drives the display";
    EXPECT_EQ(fsGot & 64, 0) << "nobody could not even connect";
    Viewer v;
    EXPECT_TRUE(v.Connect(iPort, strPassword.c_str())) << "the user, with the password";
    v.Disconnect();
    Stop(c);
    EXPECT_NE(access(strPlain.c_str(), F_OK), 0) << "the run's password goes with the run";
}

TEST(VncAttack, WrongPasswordsAreAnsweredLaterAndLaterAndCountedWhileTheRightOneGetsInAtOnce)
{
    int iPort = FreePort();
    const PasswordFile password("bench42\n");
    CHILD c = Start({Display(iPort), "PM_VNC_PASSWORD_FILE=" + password.Path()});
    ASSERT_TRUE(Serving(c)) << Said(c);
    for (const char *psz : {"bench40", "bench41", "bench43"}) {
        Viewer v;
        EXPECT_FALSE(v.Connect(iPort, psz)) << psz;
    }
    // Three more wrong ones, whose answers now wait: a quarter, a half and a
    // whole second.
    std::vector<int> afd;
    for (int i = 0; i < 3; i++) {
        int fd = RawConnect(iPort);
        unsigned char abChallenge[16];
        ASSERT_TRUE(RawUpToChallenge(fd, abChallenge));
        ASSERT_TRUE(RawAnswer(fd, abChallenge, ""));
        afd.push_back(fd);
    }
    Viewer vRight;
    EXPECT_TRUE(vRight.Connect(iPort, "bench42")) << "the right password is taken at once";
    EXPECT_EQ(RawResult(afd.back(), false), -1) << "the last wrong one was answered before the right one got in";
    for (int fd : afd) {
        EXPECT_EQ(RawResult(fd, true), 1) << "refused in the end";
        close(fd);
    }
    vRight.Disconnect();
    Stop(c);
    std::string strSaid = Said(c);
    EXPECT_EQ(Count(strSaid, "gave a wrong password"), 3) << strSaid;
    EXPECT_NE(strSaid.find("3 more wrong VNC passwords from 127.0.0.1 were refused"), std::string::npos) << strSaid;
}

// What a browser sends to open a WebSocket, from a page of an origin ("" none).
std::string Upgrade(const std::string &strOrigin)
{
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           (strOrigin.empty() ? "" : "Origin: " + strOrigin + "\r\n") + "\r\n";
}

// The first line of the answer and the bytes after the header, up to cbMore of them.
std::string Answer(int fd, size_t cbMore, std::string *pstrAfter)
{
    std::string str;
    char ch;
    while (str.find("\r\n\r\n") == std::string::npos && str.size() < 4096 && recv(fd, &ch, 1, 0) == 1)
        str += ch;
    std::string strAfter(cbMore, 0);
    ssize_t cb = cbMore > 0 ? recv(fd, strAfter.data(), cbMore, MSG_WAITALL) : 0;
    *pstrAfter = strAfter.substr(0, cb > 0 ? (size_t)cb : 0);
    return str.substr(0, str.find("\r\n"));
}

TEST(VncAttack, WebSocketsFromPagesOfOtherOriginsAreRefusedBeforeTheHandshake)
{
    int iPort = FreePort();
    CHILD c = Start({Display(iPort), "PM_VNC_ORIGINS=https://bench.example:8443"});
    ASSERT_TRUE(Serving(c)) << Said(c);
    const struct CASE {
        std::string strOrigin;
        bool fOpens;
    } acase[] = {
        {"http://evil.example", false},
        {"", false},
        {"null", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://bench.example:8443", false},
        {"http://127.0.0.1:6080", true},
        {"http://localhost:6080", true},
        {"http://[::1]:6080", true},
        {"https://bench.example:8443", true},
    };
    for (const CASE &cs : acase) {
        int fd = RawConnect(iPort - 100);
        ASSERT_GE(fd, 0);
        std::string str = Upgrade(cs.strOrigin), strAfter;
        ASSERT_EQ(send(fd, str.data(), str.size(), MSG_NOSIGNAL), (ssize_t)str.size());
        std::string strStatus = Answer(fd, cs.fOpens ? 14 : 0, &strAfter);
        if (cs.fOpens) {
            EXPECT_EQ(strStatus, "HTTP/1.1 101 Switching Protocols") << cs.strOrigin;
            // The greeting in a binary frame of 12 bytes.
            EXPECT_EQ(strAfter, "\x82\x0c"
                                "RFB 003.008\n")
                << cs.strOrigin;
        } else {
            EXPECT_EQ(strStatus, "HTTP/1.1 403 Forbidden") << cs.strOrigin;
        }
        close(fd);
    }
    // The viewers' port does not take the upgrade: it greets in RFB at once.
    int fd = RawConnect(iPort);
    std::string str = Upgrade("http://evil.example"), strAfter;
    send(fd, str.data(), str.size(), MSG_NOSIGNAL);
    char ab[12];
    EXPECT_EQ(recv(fd, ab, sizeof ab, MSG_WAITALL), 12);
    EXPECT_EQ(std::string(ab, 4), "RFB ");
    close(fd);
    Stop(c);
    EXPECT_NE(Said(c).find("its page's origin http://evil.example is not this machine's"), std::string::npos)
        << Said(c);
}

TEST(VncAttack, ConnectionsThatNeverFinishTheirHandshakeAreDroppedAndTakeNoViewersPlace)
{
    int iPort = FreePort();
    const PasswordFile password("bench42\n");
    CHILD c = Start({Display(iPort), "PM_VNC_PASSWORD_FILE=" + password.Path()});
    ASSERT_TRUE(Serving(c)) << Said(c);
    UsePassword("bench42");
    Viewer vWatching;
    ASSERT_TRUE(vWatching.Connect(iPort));
    // Sixteen connections that never answer the greeting.
    std::vector<int> afdIdle;
    for (int i = 0; i < 16; i++)
        afdIdle.push_back(RawConnect(iPort));
    // A viewer gets in once the server has dropped them; it tries for 30 s.
    Viewer vNew;
    bool fIn = false;
    for (int i = 0; i < 60 && !fIn; i++) {
        fIn = vNew.Connect(iPort);
        if (!fIn) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(fIn) << Said(c);
    EXPECT_TRUE(vWatching.PumpUntil([] { return false; }, 100) || !vWatching.fFailed)
        << "the viewer in before them kept its place";
    EXPECT_FALSE(vWatching.fFailed);
    for (int fd : afdIdle) {
        char ab[64];
        ssize_t cb;
        while ((cb = recv(fd, ab, sizeof ab, 0)) > 0) {
        }
        EXPECT_EQ(cb, 0) << "the server closed the idle connection";
        close(fd);
    }
    Stop(c);
    EXPECT_NE(Said(c).find("did not finish its handshake within 10 s"), std::string::npos) << Said(c);
}

TEST(VncAttack, AViewerThatNeverReadsHoldsUpNoOtherAndIsDroppedWithTheReason)
{
    int iPort = FreePort();
    const PasswordFile password("bench42\n");
    CHILD c = Start({Display(iPort), "PM_VNC_PASSWORD_FILE=" + password.Path()});
    ASSERT_TRUE(Serving(c)) << Said(c);
    // It asks for the whole frame a hundred times over and reads nothing.
    int fdStuck = socket(AF_INET, SOCK_STREAM, 0);
    int cbSmall = 4096;
    setsockopt(fdStuck, SOL_SOCKET, SO_RCVBUF, &cbSmall, sizeof cbSmall);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons((uint16_t)iPort);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fdStuck, (sockaddr *)&sin, sizeof sin), 0);
    ASSERT_TRUE(RawHandshake(fdStuck, "bench42"));
    for (int i = 0; i < 100; i++)
        send(fdStuck, "\x03\x00\x00\x00\x00\x00\x02\x80\x01\xe0", 10, MSG_NOSIGNAL);
    Viewer v;
    ASSERT_TRUE(v.Connect(iPort, "bench42", "raw"));
    ASSERT_TRUE(v.PumpUntil([&] { return v.cUpdates > 0 && v.Pixel(300, 49) != v.Pixel(2, 2); })) << "the main window";
    // The Configure dialog opens and closes; the other viewer sees each, and
    // some while the stuck one still holds its place (on a loaded machine the
    // 5 s may run out before all four).
    int cSeenWhileStuck = 0;
    for (uint32_t ulKey : {(uint32_t)'c', (uint32_t)XK_Escape, (uint32_t)'c', (uint32_t)XK_Escape}) {
        std::vector<uint32_t> aulBefore = v.Frame();
        if (ulKey == 'c') v.Key(XK_Alt_L, true);
        v.Tap(ulKey);
        if (ulKey == 'c') v.Key(XK_Alt_L, false);
        EXPECT_TRUE(v.PumpUntil([&] { return v.Frame() != aulBefore; })) << "key " << ulKey;
        if (Said(c).find("was dropped") == std::string::npos) cSeenWhileStuck++;
    }
    EXPECT_GT(cSeenWhileStuck, 0) << "the other viewer was served while the stuck one held its place";
    EXPECT_TRUE(SaysSoon(c, "the VNC viewer at 127.0.0.1 was dropped: it has left what it was sent untaken for 5 s"))
        << Said(c);
    close(fdStuck);
    v.Disconnect();
    Stop(c);
}

TEST(VncAttack, AFloodOfClicksIsBoundedAndSigtermStillEndsTheProgram)
{
    int iPort = FreePort();
    const PasswordFile password("bench42\n");
    CHILD c = Start({Display(iPort), "PM_VNC_PASSWORD_FILE=" + password.Path()});
    ASSERT_TRUE(Serving(c)) << Said(c);
    Viewer v;
    ASSERT_TRUE(v.Connect(iPort, "bench42"));
    ASSERT_TRUE(v.PumpUntil([&] { return v.cUpdates > 0 && v.Pixel(300, 49) != v.Pixel(2, 2); })) << "the main window";
    // A 16 MB buffer on the demo port, as a user sets it in Configure.
    v.Key(XK_Alt_L, true);
    v.Tap('c');
    v.Key(XK_Alt_L, false);
    for (uint32_t ulKey : {(uint32_t)XK_Tab, (uint32_t)XK_Tab, (uint32_t)'1', (uint32_t)'6', (uint32_t)'3',
                           (uint32_t)'8', (uint32_t)'4', (uint32_t)XK_Tab, (uint32_t)XK_Tab, (uint32_t)'0',
                           (uint32_t)'x', (uint32_t)'3', (uint32_t)'7', (uint32_t)'8', (uint32_t)XK_Return})
        v.Tap(ulKey);
    v.PumpUntil([] { return false; }, 300);
    // Twenty thousand clicks on Sample, each a capture of 16 MB were it taken.
    for (int i = 0; i < 20000; i++) {
        v.Pointer(52, 245, 1);
        v.Pointer(52, 245, 0);
    }
    v.PumpUntil([] { return false; }, 200);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(Wait(c), 0) << "SIGTERM ends it, whatever was queued: " << Said(c);
    EXPECT_NE(Said(c).find("sent input faster than the program takes it"), std::string::npos) << Said(c);
}

}  // namespace
