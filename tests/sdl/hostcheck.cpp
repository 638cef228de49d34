// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostcheck.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/fb/framebuffer.h"
#include "platform/pm/backend.h"

using namespace plat;

namespace hostcheck {

namespace {

// Compares the host window with the desktop framebuffer pixel by pixel. FillDesktop writes a test
// picture under the desktop lock and notifies the backend; WaitForDesktop then copies the
// framebuffer, reads the host window and compares the two until they agree or time runs out.
long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// At scale 2, host pixel (3, 0) must show desktop pixel (1, 479). The size test keeps the indexing
// below within both arrays.
std::string FirstDifference(const xhost::HOSTWIN &win, int iScale, const std::vector<uint32_t> &aulHost,
                            const std::vector<uint32_t> &aulDesktop)
{
    if (aulHost.size() != (size_t)win.cx * win.cy) return "the host window cannot be read";
    for (int yHost = 0; yHost < win.cy; yHost++)
        for (int xHost = 0; xHost < win.cx; xHost++) {
            LONG x = xHost / iScale, y = DESKTOP_CY - 1 - yHost / iScale;
            uint32_t ulWant = aulDesktop[(size_t)y * DESKTOP_CX + x];
            uint32_t ulHost = aulHost[(size_t)yHost * win.cx + xHost];
            if (ulHost != ulWant) {
                char sz[160];
                snprintf(sz, sizeof sz, "host pixel %d,%d is %06X, desktop pixel %d,%d is %06X", xHost, yHost, ulHost,
                         x, y, ulWant);
                return sz;
            }
        }
    return "";
}

}  // namespace

// The 9 low bits hold y up to 479 and the 10 above them x up to 639.
uint32_t Pattern(LONG x, LONG y)
{
    // An odd multiplier keeps the 19-bit position unique within 24 bits.
    return (uint32_t)((x << 9 | y) * 0x2F1B3u) & 0xFFFFFF;
}

void FillDesktop(uint32_t (*pfnColor)(LONG x, LONG y))
{
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        for (LONG y = 0; y < DESKTOP_CY; y++)
            for (LONG x = 0; x < DESKTOP_CX; x++)
                FbPixel(x, y) = pfnColor(x, y);
        FbMarkDirty(RECTL{0, 0, DESKTOP_CX, DESKTOP_CY});
    }
    // Called after the block has released the desktop lock.
    g_backendSdl.pfnChanged();
}

std::string WaitForDesktop(const xhost::HOSTWIN &win, int iScale, int msTimeout)
{
    // A wrong size is reported at once, without waiting for it to change.
    if (win.cx != DESKTOP_CX * iScale || win.cy != DESKTOP_CY * iScale)
        return "the host window is " + std::to_string(win.cx) + " x " + std::to_string(win.cy);
    long msEnd = NowMs() + msTimeout;
    for (;;) {
        std::vector<uint32_t> aulDesktop((size_t)DESKTOP_CX * DESKTOP_CY);
        {
            // The lock covers only the copy, so drawing threads are not held up while the host
            // window is read and compared.
            std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
            for (LONG y = 0; y < DESKTOP_CY; y++)
                for (LONG x = 0; x < DESKTOP_CX; x++)
                    aulDesktop[(size_t)y * DESKTOP_CX + x] = FbPixel(x, y);
        }
        std::string strWhy = FirstDifference(win, iScale, xhost::ReadPixels(win), aulDesktop);
        // At least one comparison is made, and on timeout the difference returned is the latest
        // one.
        if (strWhy.empty() || NowMs() > msEnd) return strWhy;
        usleep(20000);
    }
}

}  // namespace hostcheck
