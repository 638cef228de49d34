// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/panecheck.h"

#include <vector>

#include "common/state.h"
#include "display/display.h"
#include "platform/testapi.h"

namespace apptest {

namespace {

// Checks that the panes show what a full repaint would draw. PanesDisagree copies the shown
// pixels, posts a repaint to a zero-size window whose procedure carries it out, and compares the
// two copies, expecting the cursor bar as an inversion on top of the fresh image. InstallPaneCheck
// must have created that window first, since both requests go through it.
constexpr ULONG WM_CHECK_REPAINT = WM_USER;
constexpr ULONG WM_CHECK_BAR = WM_USER + 1;
constexpr ULONG IDLE_TIMEOUT_MS = 60000;

HWND g_hwndCheck = 0;

MRESULT CheckWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_CHECK_REPAINT:
            RepaintPanes();
            return 0;
        case WM_CHECK_BAR:
            ToggleCursor(appstate.lCursor);
            return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A pane as the desktop shows it: the pane rectangle, moved 10 up with the frame.
struct PANE {
    const char *pszName;
    RECTL rcl;     // desktop coordinates
    LONG yBarTop;  // the bar's top in the group box's coordinates
    LONG yBox;     // the group box's y in the frame
};

LONG Width(const RECTL &r) { return r.xRight - r.xLeft; }

std::vector<PANE> Panes()
{
    const RECTL &d = appstate.rclDigital, &a = appstate.rclAnalog;
    return {{"Digital", {d.xLeft, d.yBottom + 10, d.xRight, d.yTop + 10}, d.yTop - d.yBottom, 205},
            {"Analog", {a.xLeft, a.yBottom + 10, a.xRight, a.yTop + 10}, a.yTop - a.yBottom, 20}};
}

std::vector<uint32_t> Read(const RECTL &rcl)
{
    std::vector<uint32_t> a((size_t)(Width(rcl) * (rcl.yTop - rcl.yBottom)));
    plat::TestPixels(rcl, a.data());
    return a;
}

// The windows above the main frame (a dialog, a menu) hide what lies below.
std::vector<RECTL> Covers()
{
    std::vector<RECTL> a;
    // Walks down the z-order from the topmost window and stops at the frame, so windows beneath it
    // are not counted as covers.
    for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h && h != appstate.hwndFrame; h = WinQueryWindow(h, QW_NEXT)) {
        RECTL r;
        if (WinIsWindowVisible(h) && WinQueryWindowPos(h, &r)) a.push_back(r);
    }
    return a;
}

bool Covered(const std::vector<RECTL> &aCovers, LONG x, LONG y)
{
    for (const RECTL &r : aCovers)
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return true;
    return false;
}

// Waits for idle after posting, so the handler's drawing is finished when this returns true; false
// means the post failed or the wait timed out.
bool Post(ULONG msg) { return WinPostMsg(g_hwndCheck, msg, MPVOID, MPVOID) && plat::TestWaitIdle(IDLE_TIMEOUT_MS); }

}  // namespace

void InstallPaneCheck()
{
    // A repeated call keeps the first window. The main window must be started before, as the
    // registration uses appstate.hab.
    if (g_hwndCheck) return;
    WinRegisterClass(appstate.hab, "panecheck", CheckWndProc, 0, 0);
    g_hwndCheck =
        WinCreateWindow(HWND_DESKTOP, "panecheck", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 0, nullptr, nullptr);
}

std::string PanesDisagree()
{
    std::vector<PANE> apane = Panes();
    std::vector<std::vector<uint32_t>> aShown;
    for (const PANE &p : apane)
        aShown.push_back(Read(p.rcl));
    // Saved before the repaint, because the comparison needs the bar's state as it was when aShown
    // was read.
    BYTE fShown = appstate.fCursorShown;
    ULONG ulCursor = appstate.lCursor;
    LONG lZoom = appstate.lZoom;
    if (!Post(WM_CHECK_REPAINT)) return "no answer to the repaint";
    std::vector<RECTL> aCovers = Covers();
    std::string strFound;
    for (size_t i = 0; i < apane.size() && strFound.empty(); i++) {
        const PANE &p = apane[i];
        std::vector<uint32_t> aFresh = Read(p.rcl);
        LONG cx = Width(p.rcl);
        for (LONG y = p.rcl.yBottom; y < p.rcl.yTop && strFound.empty(); y++) {
            for (LONG x = p.rcl.xLeft; x < p.rcl.xRight; x++) {
                if (Covered(aCovers, x, y)) continue;
                // The bar's column, in the group box's coordinates (it stands at x 140).
                LONG xBox = x - 140, yBox = y - 10 - p.yBox;
                // Widened to 64 bits so that a large cursor times the zoom cannot wrap. Cursor 30
                // at zoom 4 gives 123, so the bar covers columns 123 to 126.
                int64_t llBar = (int64_t)ulCursor * lZoom + 3;
                bool fInBar = fShown == 1 && xBox >= llBar && xBox < llBar + lZoom && yBox >= 3 && yBox <= p.yBarTop;
                size_t k = (size_t)((y - p.rcl.yBottom) * cx + (x - p.rcl.xLeft));
                // XOR with white inverts a pixel: under the bar, a fresh 0xC0C0C0 must have been
                // shown as 0x3F3F3F.
                uint32_t ulWant = aFresh[k] ^ (fInBar ? 0xFFFFFFu : 0u);
                if (aShown[i][k] != ulWant) {
                    strFound = std::string(p.pszName) + " pane differs from a fresh repaint at (" +
                               std::to_string(xBox) + ", " + std::to_string(yBox) + ") with the bar " +
                               (fShown ? "shown at " + std::to_string(ulCursor) : std::string("hidden"));
                    break;
                }
            }
        }
    }
    // The comparison takes the fresh image as having no bar, so a bar that was shown is toggled
    // back, also after a mismatch.
    if (fShown == 1 && !Post(WM_CHECK_BAR)) return "no answer to the bar";
    return strFound;
}

}  // namespace apptest
