// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/display/fixture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdio.h>

#include "platform/testapi.h"

namespace disptest {

// Gives the display tests their window system connection, their pixel pictures and their guarded
// sample memory. TestHab runs its setup on the first call, and the message queue is created on the
// thread that makes that call. A test usually fills a window, draws, reads it back with ReadWindow
// and passes the result to Differences with an expected picture.
HAB TestHab()
{
    static HAB hab = [] {
        HAB habNew = WinInitialize(0);
        WinCreateMsgQueue(habNew, 0);
        return habNew;
    }();
    return hab;
}

uint32_t Rgb(LONG lColor) { return plat::TestColorRgb(lColor); }

Picture ReadWindow(HWND hwnd)
{
    RECTL rcl = {0, 0, 0, 0};
    POINTL ptlOrigin = {0, 0};
    WinQueryWindowRect(hwnd, &rcl);
    // TestPixel takes desktop coordinates, so the window's own (0, 0) is mapped there first.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &ptlOrigin, 1);
    Picture pic(rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom, 0);
    for (LONG y = 0; y < pic.cy; y++)
        for (LONG x = 0; x < pic.cx; x++)
            pic.At(x, y) = plat::TestPixel(ptlOrigin.x + x, ptlOrigin.y + y);
    return pic;
}

std::string Differences(const Picture &actual, const Picture &expected)
{
    // Sizes must match before the loops, which index both pictures with the limits of the first.
    if (actual.cx != expected.cx || actual.cy != expected.cy)
        return "sizes differ: " + std::to_string(actual.cx) + "x" + std::to_string(actual.cy) + " against " +
               std::to_string(expected.cx) + "x" + std::to_string(expected.cy);
    std::string s;
    int cDiffer = 0;
    // Counting goes on after the eighth difference; only the descriptions stop. Rows run from the
    // bottom up.
    for (LONG y = 0; y < actual.cy; y++)
        for (LONG x = 0; x < actual.cx; x++)
            if (actual.At(x, y) != expected.At(x, y) && ++cDiffer <= 8) {
                char sz[80];
                snprintf(sz, sizeof sz, " (%d,%d) is %06x, not %06x;", x, y, actual.At(x, y), expected.At(x, y));
                s += sz;
            }
    return cDiffer == 0 ? std::string() : std::to_string(cDiffer) + " pixels differ:" + s;
}

void FillWindow(HWND hwnd, LONG lColor)
{
    RECTL rcl = {0, 0, 0, 0};
    WinQueryWindowRect(hwnd, &rcl);
    HPS hps = WinGetPS(hwnd);
    WinFillRect(hps, &rcl, lColor);
    WinReleasePS(hps);
}

GuardedBytes::GuardedBytes(size_t cb)
{
    const size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, cb = 1024 gives cbData = 4096, a map of 8192
    // and data at offset 3072.
    const size_t cbData = (cb + cbPage - 1) / cbPage * cbPage;
    m_cbMap = cbData + cbPage;
    m_pvMap = mmap(nullptr, m_cbMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not null, so it is replaced for the destructor's test; Data() then returns
    // null.
    if (m_pvMap == MAP_FAILED) {
        m_pvMap = nullptr;
        return;
    }
    mprotect((BYTE *)m_pvMap + cbData, cbPage, PROT_NONE);
    m_pb = (BYTE *)m_pvMap + cbData - cb;
}

GuardedBytes::~GuardedBytes()
{
    if (m_pvMap) munmap(m_pvMap, m_cbMap);
}

}  // namespace disptest
