// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and closing the backend on its own, without the window system:
// the scale of the host window, the message without a display, and closing
// while other threads keep drawing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostcheck.h"
#include "platform/backend/sdl_render.h"
#include "platform/fb/framebuffer.h"
#include "platform/pm/backend.h"
#include "tests/support/tempdir.h"
#include "xhost.h"

using namespace plat;

namespace {

// Sets or unsets an environment variable for one scope.
struct ENVVAR {
    std::string strName;
    bool fHad;
    std::string strOld;
    ENVVAR(const char *pszName, const char *pszValue) : strName(pszName)
    {
        const char *psz = getenv(pszName);
        fHad = psz != nullptr;
        if (fHad) strOld = psz;
        if (pszValue != nullptr)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~ENVVAR()
    {
        if (fHad)
            setenv(strName.c_str(), strOld.c_str(), 1);
        else
            unsetenv(strName.c_str());
    }
};

// One private X server with the test's client connected, for one scope.
struct SERVER {
    ENVVAR envDisplay{"DISPLAY", nullptr};
    ENVVAR envWayland{"WAYLAND_DISPLAY", nullptr};
    ENVVAR envDriver{"SDL_VIDEODRIVER", nullptr};
    bool fUp;
    SERVER(int cx, int cy) { fUp = xhost::ServerStart(cx, cy) && xhost::ClientOpen(); }
    ~SERVER()
    {
        xhost::ClientClose();
        xhost::ServerStop();
    }
};

}  // namespace

TEST(SdlLifecycle, HostWindowScale)
{
    struct SCALECASE {
        const char *pszName;
        int cxScreen, cyScreen;
        const char *pszScale;
        int iScale;
        bool fWarns;
    };
    const SCALECASE asc[] = {
        {"default, the screen holds the doubled desktop", 1280, 1024, nullptr, 2, false},
        {"default, the screen is a pixel too narrow", 1279, 1024, nullptr, 1, false},
        {"default, the screen is a pixel too low", 1600, 959, nullptr, 1, false},
        {"PM_SCALE=1 on a large screen", 1600, 1200, "1", 1, false},
        {"PM_SCALE=3", 2048, 1536, "3", 3, false},
        {"PM_SCALE that is no number", 1280, 1024, "big", 2, true},
    };
    for (const SCALECASE &sc : asc) {
        SCOPED_TRACE(sc.pszName);
        SERVER server(sc.cxScreen, sc.cyScreen);
        if (!server.fUp) GTEST_SKIP() << "needs Xvfb";
        ENVVAR envScale("PM_SCALE", sc.pszScale);
        testing::internal::CaptureStderr();
        bool fOpen = g_backendSdl.pfnOpen();
        std::string strErr = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fOpen) << strErr;
        EXPECT_EQ(strErr.find("PM_SCALE=big") != std::string::npos, sc.fWarns) << strErr;
        xhost::HOSTWIN win;
        ASSERT_TRUE(xhost::FindWindow(&win, 10000));
        hostcheck::FillDesktop(hostcheck::Pattern);
        EXPECT_EQ(hostcheck::WaitForDesktop(win, sc.iScale), "");
        g_backendSdl.pfnClose();
        EXPECT_FALSE(xhost::HasWindow()) << "the host window outlives pfnClose";
    }
}

TEST(SdlLifecycle, WithoutADisplayItSaysHowToRun)
{
    const struct {
        const char *pszDisplay, *pszDriver;
        const char *pszSaid;  // what it says was asked for
    } acase[] = {
        {nullptr, nullptr, "DISPLAY is not set"},
        {":4093", nullptr, "cannot connect to the X display :4093"},
        {":4093", "nonexistent", "SDL_VIDEODRIVER=nonexistent asks for a video driver that does not start"},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(std::string(c.pszDisplay ? c.pszDisplay : "DISPLAY unset") + " " +
                     (c.pszDriver ? c.pszDriver : ""));
        ENVVAR envDisplay("DISPLAY", c.pszDisplay);
        ENVVAR envWayland("WAYLAND_DISPLAY", nullptr);
        ENVVAR envDriver("SDL_VIDEODRIVER", c.pszDriver);
        testing::internal::CaptureStderr();
        bool fOpen = g_backendSdl.pfnOpen();
        std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fOpen);
        if (fOpen) g_backendSdl.pfnClose();
        EXPECT_NE(strErr.find("no display found"), std::string::npos) << strErr;
        const std::string strRun = program_invocation_name;
        EXPECT_NE(strErr.find("xvfb-run " + strRun + "\n"), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("PM_DISPLAY=vnc " + strRun + "\n"), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("PM_DISPLAY=headless PM_SCRIPT=file " + strRun + "\n"), std::string::npos) << strErr;
        EXPECT_NE(strErr.find(c.pszSaid), std::string::npos) << strErr;
    }
}

// Where OpenGL cannot be had (indirect GLX, as over ssh -X; a GL driver path
// with no driver) the host window still opens and shows the desktop, drawn by
// SDL's software renderer; SDL_RENDER_DRIVER still chooses where it can.
TEST(SdlLifecycle, DrawsInSoftwareUnlessAnotherRendererIsChosenAndCanBeMade)
{
    const struct {
        const char *pszRenderDriver, *pszIndirect, *pszDriversPath;
        const char *pszRenderer;
        bool fFallsBack;
    } acase[] = {
        {nullptr, "1", nullptr, "software", false},          {nullptr, nullptr, "/nonexistent", "software", false},
        {"opengl", "1", nullptr, "software", true},          {"opengl", nullptr, "/nonexistent", "software", true},
        {"nonexistent", nullptr, nullptr, "software", true}, {"opengl", nullptr, nullptr, "opengl", false},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + (c.pszRenderDriver ? c.pszRenderDriver : "(unset)") +
                     (c.pszIndirect ? " LIBGL_ALWAYS_INDIRECT=1" : "") +
                     (c.pszDriversPath ? " LIBGL_DRIVERS_PATH=/nonexistent" : ""));
        SERVER server(1280, 1024);
        if (!server.fUp) GTEST_SKIP() << "needs Xvfb";
        ENVVAR envRender("SDL_RENDER_DRIVER", c.pszRenderDriver);
        ENVVAR envIndirect("LIBGL_ALWAYS_INDIRECT", c.pszIndirect);
        ENVVAR envDrivers("LIBGL_DRIVERS_PATH", c.pszDriversPath);
        testing::internal::CaptureStderr();
        bool fOpen = g_backendSdl.pfnOpen();
        std::string strErr = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fOpen) << strErr;
        EXPECT_STREQ(SdlRendererName(), c.pszRenderer);
        const std::string strFallBack = std::string("SDL_RENDER_DRIVER=") +
                                        (c.pszRenderDriver ? c.pszRenderDriver : "") +
                                        ": the renderer cannot be made (";
        EXPECT_EQ(strErr.find(strFallBack) != std::string::npos, c.fFallsBack) << strErr;
        EXPECT_EQ(strErr.find("drawing in software.") != std::string::npos, c.fFallsBack) << strErr;
        xhost::HOSTWIN win;
        ASSERT_TRUE(xhost::FindWindow(&win, 10000));
        hostcheck::FillDesktop(hostcheck::Pattern);
        EXPECT_EQ(hostcheck::WaitForDesktop(win, 2), "");
        g_backendSdl.pfnClose();
    }
}

// The program on the test's X server, closed by its script at once; its exit
// status (128 + the signal if one ended it, -1 if it was still running after
// a minute) and what it said on stderr. It starts with the descriptors
// afdClosed closed; with 2 among them, nothing it says can be read.
std::pair<int, std::string> RunSample(const std::vector<std::string> &astrEnv, const std::vector<int> &afdClosed = {})
{
    const pmtest::TempDir dir("sdlrun");
    const std::string &strDir = dir.Path();
    std::ofstream(strDir + "/close.script") << "close\n";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open((strDir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        for (int fdClosed : afdClosed)
            close(fdClosed);
        setenv("PM_DISPLAY", "sdl", 1);
        setenv("PM_SCRIPT", (strDir + "/close.script").c_str(), 1);
        // In the sanitizer builds: the display's libraries keep allocations
        // for the life of the process (see sanitizer.cpp), and a preloaded
        // library comes before the sanitizer's runtime.
        const char *pszAsan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(pszAsan ? pszAsan : "") + ":detect_leaks=0:verify_asan_link_order=0").c_str(), 1);
        for (const std::string &str : astrEnv)
            putenv(const_cast<char *>(str.c_str()));
        execl(SAMPLE_BIN_DIR "/sample", "sample", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    bool fEnded = false;
    for (int i = 0; i < 6000 && !fEnded; i++) {
        fEnded = waitpid(pid, &status, WNOHANG) == pid;
        if (!fEnded) usleep(10000);
    }
    if (!fEnded) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::stringstream ss;
    ss << std::ifstream(strDir + "/stderr.txt").rdbuf();
    return {!fEnded ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ss.str()};
}

// Started with the standard descriptors closed, the program must not let the
// X connection take descriptor 2: a message (here the one about PM_SCALE)
// would go into the protocol stream, and the program would hang at exit.
TEST(SdlLifecycle, StartedWithTheStandardDescriptorsClosedItRunsAndEnds)
{
    SERVER server(1280, 1024);
    if (!server.fUp) GTEST_SKIP() << "needs Xvfb";
    for (const std::vector<int> &afd : {std::vector<int>{2}, std::vector<int>{1, 2}, std::vector<int>{0, 1, 2}}) {
        SCOPED_TRACE("closed up to " + std::to_string(afd.size()));
        const auto [iStatus, strErr] = RunSample({"PM_SCALE=big"}, afd);
        EXPECT_EQ(iStatus, 0);
        EXPECT_EQ(strErr, "");
    }
}

// The whole program where OpenGL cannot be had: no X error ends it, and a
// GL renderer asked for gives way to software drawing with a message.
TEST(SdlLifecycle, WithoutOpenGlTheProgramRunsAndSaysWhatItFellBackFrom)
{
    SERVER server(1280, 1024);
    if (!server.fUp) GTEST_SKIP() << "needs Xvfb";
    const struct {
        std::vector<std::string> astrEnv;
        bool fFallsBack;
    } acase[] = {
        {{"LIBGL_ALWAYS_INDIRECT=1"}, false},
        {{"LIBGL_DRIVERS_PATH=/nonexistent"}, false},
        {{"SDL_RENDER_DRIVER=opengl", "LIBGL_ALWAYS_INDIRECT=1"}, true},
        {{"SDL_RENDER_DRIVER=opengl", "LIBGL_DRIVERS_PATH=/nonexistent"}, true},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.astrEnv.back());
        const auto [iStatus, strErr] = RunSample(c.astrEnv);
        EXPECT_EQ(iStatus, 0) << strErr;
        EXPECT_EQ(strErr.find("X Error"), std::string::npos) << strErr;
        EXPECT_EQ(strErr.find("sample: SDL_RENDER_DRIVER=opengl: the renderer cannot be made (") != std::string::npos,
                  c.fFallsBack)
            << strErr;
    }
}

// With no renderer at all the program ends at once with a message and
// status 2, as for any machine set up so that it cannot run.
TEST(SdlLifecycle, NoRendererAtAllEndsTheProgramWithStatus2)
{
    SERVER server(1280, 1024);
    if (!server.fUp) GTEST_SKIP() << "needs Xvfb";
    const auto [iStatus, strErr] = RunSample({"LD_PRELOAD=" SAMPLE_BIN_DIR "/modules/no_renderer.so"});
    EXPECT_EQ(iStatus, 2) << strErr;
    EXPECT_NE(strErr.find("sample: nothing can draw into the host window: no SDL renderer can be made (refused by the "
                          "test)."),
              std::string::npos)
        << strErr;
}

TEST(SdlLifecycle, ClosesWhileOtherThreadsDrawAndAsk)
{
    SERVER server(1280, 1024);
    if (!server.fUp) GTEST_SKIP() << "needs Xvfb";
    ASSERT_TRUE(g_backendSdl.pfnOpen());
    xhost::HOSTWIN win;
    ASSERT_TRUE(xhost::FindWindow(&win, 10000));
    std::atomic<bool> fStop{false};
    std::atomic<int> cRounds{0};
    auto painter = [&](LONG y) {
        for (uint32_t ul = 0; !fStop; ul++) {
            {
                std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
                for (LONG x = 0; x < DESKTOP_CX; x++)
                    FbPixel(x, y) = ul & 0xFFFFFF;
                FbMarkDirty(RECTL{0, y, DESKTOP_CX, y + 1});
            }
            g_backendSdl.pfnChanged();
            g_backendSdl.pfnTitle("sample");
            cRounds++;
        }
    };
    std::thread thr1(painter, 10), thr2(painter, 300);
    while (cRounds < 2000)
        usleep(1000);
    g_backendSdl.pfnClose();
    EXPECT_FALSE(xhost::HasWindow());
    int cAtClose = cRounds;
    while (cRounds < cAtClose + 200)
        usleep(1000);
    fStop = true;
    thr1.join();
    thr2.join();
    g_backendSdl.pfnMinimize();
    g_backendSdl.pfnClose();
    ASSERT_TRUE(g_backendSdl.pfnOpen()) << "it opens again after all that";
    ASSERT_TRUE(xhost::FindWindow(&win, 10000));
    hostcheck::FillDesktop(hostcheck::Pattern);
    EXPECT_EQ(hostcheck::WaitForDesktop(win, 2), "");
    g_backendSdl.pfnClose();
}
