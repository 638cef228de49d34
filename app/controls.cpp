// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's 39 controls, in the order that makes their z-order and
// so their radio groups: each is inserted at the top of the frame's children.
#include "app/controls.h"

#include "app/texts.h"
#include "common/ids.h"
#include "common/state.h"
#include "view/view.h"

// Builds the main window's contents from three sources: a loop for the pattern grid, the table
// actl for the fixed controls, and single calls for the scroll bar and the slider. The creation
// order is part of the design, since it settles which button heads each radio group. Table rows
// with a phwnd leave their handle in appstate for use elsewhere; the others can be reached by id.
// The control data of the scroll bar and the slider also lives in appstate and is filled in before
// either is created.
typedef struct _CONTROLDEF {
    USHORT id;
    PCSZ pszClass;
    PCSZ pszText;
    ULONG flStyle;
    LONG x, y, cx, cy;
    HWND *phwnd;  // where the handle is kept, or NULL
} CONTROLDEF;

#define STY_RADIO (WS_VISIBLE | BS_AUTORADIOBUTTON)
// WS_GROUP opens a radio group that runs down the z-order to the next WS_GROUP. As later controls
// lie on top, the head must be created after the other buttons of its group.
#define STY_RADIO_HEAD (WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON)
#define STY_MODE (WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON)
#define STY_LABEL (WS_VISIBLE | SS_TEXT)
#define STY_ENTRY (WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL | ES_RIGHT)
#define STY_PUSH (WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON)
#define STY_BOX (WS_VISIBLE | SS_GROUPBOX)

// The bit numbers that label the rows of the pattern grid.
static const char *const apszBit[8] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// Everything after the pattern grid, in creation order.
static const CONTROLDEF actl[] = {
    {IDC_LABEL_A, WC_STATIC, "a:", STY_LABEL, 18, 243, 16, 25, NULL},
    {IDC_LABEL_B, WC_STATIC, "b:", STY_LABEL, 78, 243, 16, 25, NULL},
    {IDC_ENTRY_A, WC_ENTRYFIELD, NULL, STY_ENTRY, 38, 250, 35, 22, &appstate.hwndEntryA},
    {IDC_ENTRY_B, WC_ENTRYFIELD, NULL, STY_ENTRY, 98, 250, 35, 22, &appstate.hwndEntryB},
    {IDC_SEARCH, WC_BUTTON, szSearch, STY_PUSH, 93, 210, 40, 30, NULL},
    {IDM_SAMPLE, WC_BUTTON, "~Sample", STY_PUSH, 18, 210, 70, 30, NULL},
    {IDC_MODE_BOX, WC_STATIC, szTypeSearch, STY_BOX, 18, 296, 90, 84, NULL},
    {IDC_MODE_EQUAL, WC_BUTTON, "x=a", STY_MODE, 36, 306, 38, 18, NULL},
    {IDC_MODE_RANGE, WC_BUTTON,
     "a\xF3x\xF3"
     "b",
     STY_MODE, 36, 324, 60, 18, NULL},
    {IDC_MODE_PATTERN, WC_BUTTON, "01*", STY_RADIO_HEAD, 36, 342, 70, 18, NULL},
    {IDC_PATTERN_BOX, WC_STATIC, "  0  1  *", STY_BOX, 18, 18, 90, 185, NULL},
    {IDC_ANALOG, WC_STATIC, "Analog", STY_BOX, 140, 20, 490, 150, &appstate.hwndAnalog},
    {IDC_DIGITAL, WC_STATIC, "Digital", STY_BOX, 140, 205, 490, 175, &appstate.hwndDigital},
};

static HWND CreateControl(HWND hwndFrame, USHORT id, PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y,
                          LONG cx, LONG cy, PVOID pCtlData)
{
    return WinCreateWindow(hwndFrame, pszClass, pszText, flStyle, x, y, cx, cy, hwndFrame, HWND_TOP, id, pCtlData,
                           NULL);
}

void CreateControls(HWND hwndFrame)
{
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 10, 640, 430, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);

    // Per row: "*" (labelled with the bit), "1", then "0", which heads the group.
    for (LONG r = 0; r < 8; r++) {
        // Window coordinates grow upwards, so bit 0 is the lowest row at y = 36 and bit 7 the
        // highest at 36 + 18 * 7 = 162.
        LONG y = 36 + 18 * r;
        // Ids run "0", "1", "*" within a row although creation runs backwards. Row 7 takes
        // IDC_PATTERN + 21 to + 23, the end of the range Control in client.cpp accepts.
        CreateControl(hwndFrame, IDC_PATTERN + 3 * r + 2, WC_BUTTON, apszBit[r], STY_RADIO, 68, y, 36, 18, NULL);
        CreateControl(hwndFrame, IDC_PATTERN + 3 * r + 1, WC_BUTTON, NULL, STY_RADIO, 50, y, 18, 18, NULL);
        CreateControl(hwndFrame, IDC_PATTERN + 3 * r, WC_BUTTON, NULL, STY_RADIO_HEAD, 32, y, 18, 18, NULL);
    }

    for (ULONG i = 0; i < sizeof actl / sizeof actl[0]; i++) {
        const CONTROLDEF *pc = &actl[i];
        HWND hwnd = CreateControl(hwndFrame, pc->id, pc->pszClass, pc->pszText, pc->flStyle, pc->x, pc->y, pc->cx,
                                  pc->cy, NULL);
        if (pc->phwnd) *pc->phwnd = hwnd;
    }

    // Set before the window is created, because the creation call is handed this structure's
    // address.
    appstate.sbcScroll.cb = 14;
    appstate.hwndScroll =
        CreateControl(hwndFrame, IDC_SCROLL, WC_SCROLLBAR, "scr", WS_VISIBLE | SBS_AUTOSIZE | SBS_AUTOTRACK | SBS_HORZ,
                      140, 0, 490, 20, &appstate.sbcScroll);

    appstate.sldcSlider.cbSize = 12;
    appstate.sldcSlider.usScale1Spacing = 0;
    appstate.sldcSlider.usScale2Increments = 5;
    appstate.sldcSlider.usScale2Spacing = 5;
    CreateSlider();
}
