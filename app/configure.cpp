// SPDX-License-Identifier: GPL-3.0-or-later
// The Configure dialog: the I/O port, the buffer size in kB and the grid
// spacing, shown when it opens and applied together by OK.
#include "app/client.h"

#include <stdio.h>

#include "app/texts.h"
#include "common/ids.h"
#include "common/number.h"
#include "common/state.h"
#include "display/display.h"
#include "view/view.h"

static void SetDlgNumber(HWND hwnd, ULONG id, ULONG ul)
{
    CHAR szNumber[CCH_NUMBER];
    FormatNumber(ul, szNumber);
    WinSetDlgItemText(hwnd, id, szNumber);
}

static ULONG QueryDlgNumber(HWND hwnd, ULONG id)
{
    CHAR szText[40];
    WinQueryDlgItemText(hwnd, id, sizeof szText, szText);
    return ParseNumber(szText);
}

// A new block that fits beside the old one is obtained before the old one is
// given back, so that a size the system cannot supply (2097152 kB and more do
// not even fit a LONG) keeps the old buffer and its samples; the next
// Configure shows the size in force. One that fits only in the old block's
// room, as in a memory-limited session, is obtained after the old block is
// given back; should it fail even so, no buffer is left. One that fits in
// neither is refused before anything changes.
void ResizeBuffer(ULONG cbNew)
{
    PVOID pvNew = NULL;
    ULONG cbRoom = 0xFFFFFFFFUL;
    DosRequestMutexSem(appstate.hmtxBuffer, SEM_INDEFINITE_WAIT);
    DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom);
    BOOL fBeside = cbNew <= cbRoom;
    if (cbNew > 0x7FFFFFFFUL || (!fBeside && cbNew - cbRoom > (ULONG)appstate.cbBuffer) ||
        (fBeside && cbNew != 0 && DosAllocMem(&pvNew, cbNew, PAG_READ | PAG_WRITE | PAG_COMMIT) != 0)) {
        DosReleaseMutexSem(appstate.hmtxBuffer);
        WinAlarm(HWND_DESKTOP, 0);
        return;
    }
    if (appstate.cbBuffer != 0) DosFreeMem(appstate.pbBuffer);
    if (!fBeside && DosAllocMem(&pvNew, cbNew, PAG_READ | PAG_WRITE | PAG_COMMIT) != 0) {
        cbNew = 0;
        WinAlarm(HWND_DESKTOP, 0);
    }
    appstate.cbBuffer = (LONG)cbNew;
    appstate.pbBuffer = (PBYTE)pvNew;
    appstate.lViewStart = 0;
    SetScrollBar(0);
    WinInvalidateRect(appstate.hwndScroll, NULL, TRUE);
    DosReleaseMutexSem(appstate.hmtxBuffer);
}

static void InitDialog(HWND hwnd)
{
    SetDlgNumber(hwnd, IDC_CFG_PORT, (ULONG)(LONG)(SHORT)appstate.usIoPort);
    SetDlgNumber(hwnd, IDC_CFG_BUFFER, (ULONG)(appstate.cbBuffer / 1024));
    SetDlgNumber(hwnd, IDC_CFG_DX, (ULONG)(LONG)appstate.lGridDx);
    SetDlgNumber(hwnd, IDC_CFG_DY, (ULONG)(LONG)appstate.lGridDy);
}

// The dialog closes on OK whether or not the size could be had, and the
// alarm is easily missed (a muted speaker, no display at all), so the main
// window's title says it in words until an OK that is not refused: a byte
// count of 2^31 and more never fits, any other size did not fit the memory.
static void ShowRefusal(ULONG ulKb, PCSZ pszWhy)
{
    static BOOL fShown = FALSE;
    CHAR szNumber[CCH_NUMBER];
    CHAR szText[96];

    if (pszWhy == NULL) {
        if (fShown) WinSetWindowText(appstate.hwndFrame, szTitle);
        fShown = FALSE;
        return;
    }
    FormatNumber(ulKb, szNumber);
    snprintf(szText, sizeof szText, "%s - %s kB: %s", szTitle, szNumber, pszWhy);
    WinSetWindowText(appstate.hwndFrame, szText);
    fShown = TRUE;
}

static void ApplyDialog(HWND hwnd)
{
    PCSZ pszWhy = NULL;
    appstate.usIoPort = (USHORT)QueryDlgNumber(hwnd, IDC_CFG_PORT);
    ULONG ulKb = QueryDlgNumber(hwnd, IDC_CFG_BUFFER);
    // Saturated like the typed number itself: a byte count past 32 bits stays
    // a size the system cannot supply instead of wrapping to a small one.
    ULONG cbNew = ulKb > 0xFFFFFFFFUL >> 10 ? 0xFFFFFFFFUL : ulKb << 10;
    if (cbNew != (ULONG)appstate.cbBuffer) {
        ResizeBuffer(cbNew);
        if ((ULONG)appstate.cbBuffer != cbNew) pszWhy = cbNew > 0x7FFFFFFFUL ? szTooLarge : szNoMemory;
    }
    ShowRefusal(ulKb, pszWhy);
    appstate.lGridDx = (LONG)QueryDlgNumber(hwnd, IDC_CFG_DX);
    appstate.lGridDy = (LONG)QueryDlgNumber(hwnd, IDC_CFG_DY);
    RepaintPanes();
}

MRESULT ConfigDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            InitDialog(hwnd);
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_CFG_OK:
                    ApplyDialog(hwnd);
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(1);
                case IDC_CFG_CANCEL:
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(1);
            }
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
