// Opening and closing the backend on its own, without the window system:
// the scale of the host window, the message without a display, and closing
// while other threads keep drawing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "hostcheck.h"
#include "platform/fb/framebuffer.h"
#include "platform/pm/backend.h"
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
        if (fHad)
            strOld = psz;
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
        if (!server.fUp)
            GTEST_SKIP() << "needs Xvfb";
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
    const char *apszDisplay[] = {nullptr, ":4093"};
    for (const char *pszDisplay : apszDisplay) {
        SCOPED_TRACE(pszDisplay ? pszDisplay : "DISPLAY unset");
        ENVVAR envDisplay("DISPLAY", pszDisplay);
        ENVVAR envWayland("WAYLAND_DISPLAY", nullptr);
        ENVVAR envDriver("SDL_VIDEODRIVER", nullptr);
        testing::internal::CaptureStderr();
        bool fOpen = g_backendSdl.pfnOpen();
        std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fOpen);
        if (fOpen)
            g_backendSdl.pfnClose();
        EXPECT_NE(strErr.find("no display found"), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("xvfb-run build/sample"), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("PM_DISPLAY=headless"), std::string::npos) << strErr;
        if (pszDisplay != nullptr) {
            EXPECT_NE(strErr.find(pszDisplay), std::string::npos) << strErr;
        }
    }
}

TEST(SdlLifecycle, ClosesWhileOtherThreadsDrawAndAsk)
{
    SERVER server(1280, 1024);
    if (!server.fUp)
        GTEST_SKIP() << "needs Xvfb";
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
