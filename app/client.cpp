// SPDX-License-Identifier: GPL-3.0-or-later
// The client window procedure: the dispatch of every user action, and the
// Sample, Configure and close commands.
#include "app/client.h"

#include "capture/capture.h"
#include "common/ids.h"
#include "common/state.h"
#include "display/display.h"
#include "view/view.h"

static void SampleCommand(void)
{
    if (appstate.cbBuffer == 0) return;
    CaptureSamples();
    RepaintPanes();
}

// The dialog window is destroyed once it has been dismissed, so that many
// Configure commands do not pile up hidden windows.
static void ConfigureCommand(HWND hwnd)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwnd, ConfigDlgProc, NULLHANDLE, IDD_CONFIGURE, NULL);
    WinProcessDlg(hwndDlg);
    WinDestroyWindow(hwndDlg);
}

static void Command(HWND hwnd, USHORT usCmd)
{
    if (usCmd >= IDM_ZOOM + 1 && usCmd <= IDM_ZOOM + 20)
        ChangeZoom(usCmd - IDM_ZOOM);
    else if (usCmd == IDC_SEARCH)
        RunSearch();
    else if (usCmd == IDM_CONFIGURE)
        ConfigureCommand(hwnd);
    else if (usCmd == IDM_SAMPLE)
        SampleCommand();
}

static void Control(USHORT id, USHORT usCode, MPARAM mp2)
{
    if (id >= IDC_PATTERN && id <= IDC_PATTERN + 23)
        SetPatternBit(id);
    else if (id == IDC_MODE_EQUAL || id == IDC_MODE_RANGE || id == IDC_MODE_PATTERN)
        SetSearchMode(id);
    else if (id == IDC_SLIDER)
        SliderNotify(usCode, LONGFROMMP(mp2));
}

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_CREATE:
        case WM_DESTROY:
            return 0;
        case WM_COMMAND:
            Command(hwnd, SHORT1FROMMP(mp1));
            return 0;
        case WM_PAINT:
            ForwardPaint(hwnd);
            return 0;
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, 0, 0);
            return 0;
        case WM_CONTROL:
            Control(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2);
            return 0;
        case WM_HSCROLL:
            ScrollView(SHORT2FROMMP(mp2), (SHORT)SHORT1FROMMP(mp2));
            return 0;
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
