// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pmtest.h"

#include <cstdlib>
#include <map>

namespace pmtest {

namespace {

// Keeps one log of messages for all recording windows and the colour each one paints itself in.
// MakeWindow connects through Init, creates the window and stores its colour, and RecProc then
// logs what arrives and looks the colour up to paint.
std::map<HWND, LONG> g_colors;

MRESULT RecProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Logged before it is handled, so messages sent during the handling come after it.
    Log().push_back(MSGREC{hwnd, msg, mp1, mp2});
    if (msg == WM_PAINT) {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        WinFillRect(hps, &rcl, g_colors[hwnd]);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

HAB Init()
{
    static HAB hab = [] {
        // The final 0 keeps a PM_DISPLAY that is already set.
        setenv("PM_DISPLAY", "headless", 0);
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        WinRegisterClass(h, "pmtest.rec", RecProc, 0, 0);
        return h;
    }();
    return hab;
}

std::vector<MSGREC> &Log()
{
    static std::vector<MSGREC> log;
    return log;
}

void Clear() { Log().clear(); }

std::vector<ULONG> Messages(HWND hwnd)
{
    // Keeps the order of arrival and any repeats.
    std::vector<ULONG> v;
    for (const MSGREC &m : Log())
        if (m.hwnd == hwnd) v.push_back(m.msg);
    return v;
}

HWND MakeWindow(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy, LONG lColor, ULONG id)
{
    Init();
    HWND hwnd = WinCreateWindow(hwndParent, "pmtest.rec", "", WS_VISIBLE, x, y, cx, cy, hwndParent, HWND_TOP, id,
                                nullptr, nullptr);
    g_colors[hwnd] = lColor;
    return hwnd;
}

}  // namespace pmtest
