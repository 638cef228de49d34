// SPDX-License-Identifier: GPL-3.0-or-later
// The paint bracket and the other presentation spaces for windows: the
// window core keeps the invalid area, the drawing calls own the PS; and the
// desktop's background, which the window core has painted here.
#include "platform/gpi.h"
#include "platform/gpi/ps.h"
#include "platform/pm/backend.h"
#include "platform/pm/services.h"
#include "platform/pm/window.h"

using namespace plat;

void plat::PaintDesktop(const RECTL &rcl)
{
    HPS hps = WinGetPS(HWND_DESKTOP);
    RECTL rclFill = rcl;
    WinFillRect(hps, &rclFill, SYSCLR_BACKGROUND);
    WinReleasePS(hps);
}

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd) return 0;
    RECTL rcl = pwnd->rclInvalid;
    pwnd->rclInvalid = RECTL{0, 0, 0, 0};
    if (prclPaint) *prclPaint = rcl;
    return PsAlloc(hwnd, &rcl);
}

// The display was told of the first primitive a thread queued; what it
// queued after the display last looked is told here at the latest.
BOOL WinEndPaint(HPS hps)
{
    bool fLanded;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        fLanded = PsFree(hps);
    }
    if (fLanded) DisplayChanged();
    return TRUE;
}

HPS WinGetPS(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    if (!WndFromHandle(hwnd)) return 0;
    return PsAlloc(hwnd, nullptr);
}

BOOL WinReleasePS(HPS hps)
{
    bool fLanded;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        fLanded = PsFree(hps);
    }
    if (fLanded) DisplayChanged();
    return TRUE;
}
