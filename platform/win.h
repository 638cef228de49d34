// SPDX-License-Identifier: GPL-3.0-or-later
// Window services: anchor blocks, queues, windows, messages, paint, focus,
// frames, dialogs, and the messages and styles of the standard controls.
#pragma once

#include "platform/types.h"

// ---- Windows and classes ------------------------------------------------

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

#define WC_FRAME ((PCSZ) "#1")
#define WC_BUTTON ((PCSZ) "#3")
#define WC_MENU ((PCSZ) "#4")
#define WC_STATIC ((PCSZ) "#5")
#define WC_ENTRYFIELD ((PCSZ) "#6")
#define WC_SCROLLBAR ((PCSZ) "#8")
#define WC_TITLEBAR ((PCSZ) "#9")
#define WC_SLIDER ((PCSZ) "#38")

#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL

#define CS_SIZEREDRAW 0x00000004UL

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

#define QWS_ID (-1)
#define QWL_STYLE (-2)
#define QWL_USER 0  // WinQueryWindowPtr/WinSetWindowPtr: one pointer of the window's own

// mp2 of WM_CREATE. mp1 is the control data (pCtlData).
typedef struct _CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy, cx, y, x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_ACTIVATE 0x0080
#define SWP_MINIMIZE 0x0400
#define SWP_RESTORE 0x1000

// ---- Messages -----------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITDLG 0x003B
#define WM_ERASEBACKGROUND 0x004F
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_CHAR 0x007A
// Mouse messages: mp1 = MPFROM2SHORT(x, y) in the window's coordinates,
// mp2 = MPFROM2SHORT(0, KC_ shift flags).
// Layer-private messages between frames, menus and controls.
#define WM_SETTEXT 0x00A0
#define WM_QUERYTEXTLENGTH 0x00A1
#define WM_QUERYTEXT 0x00A2
#define WM_MATCHMNEMONIC 0x00A3
#define WM_QUERYDLGCODE 0x00A4
#define WM_USER 0x1000

// Command sources in mp2 of WM_COMMAND.
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// System commands (WM_SYSCOMMAND mp1).
#define SC_CLOSE 0x8004
#define SC_MINIMIZE 0x8002
#define SC_HIDE 0x8011
#define SC_RESTORE 0x8008

// ---- Keyboard (WM_CHAR) ---------------------------------------------------
// mp1: flags in the low word; mp2: the character (code page 865) in the low
// word and the virtual key in the high word.

#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040

#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_ENTER 0x1E
#define VK_F1 0x20
#define VK_F10 0x29
#define VK_F12 0x2B

// ---- Frames ---------------------------------------------------------------

#define FS_BORDER 0x00000100UL
#define FS_DLGBORDER 0x00000080UL

#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_ICON 0x00004000UL
#define FCF_HIDEBUTTON 0x01000000UL
#define FCF_AUTOICON 0x40000000UL

#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_CLIENT 0x8008

// ---- Buttons ----------------------------------------------------------------

#define BS_PUSHBUTTON 0UL
#define BS_AUTORADIOBUTTON 4UL
#define BS_DEFAULT 0x0400UL

#define BM_CLICK 0x0120
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BN_CLICKED 1

// ---- Statics ----------------------------------------------------------------

#define SS_TEXT 1UL
#define SS_GROUPBOX 2UL

// ---- Entry fields ------------------------------------------------------------

#define ES_LEFT 0UL
#define ES_RIGHT 2UL
#define ES_AUTOSCROLL 4UL
#define ES_MARGIN 8UL

#define EM_QUERYSEL 0x0142
#define EM_SETSEL 0x0143
#define EM_SETTEXTLIMIT 0x0144
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
// Text limit of an entry field created without control data.
#define ENTRYFIELD_DEFAULT_LIMIT 32

// ---- Scroll bars ---------------------------------------------------------------

#define SBS_HORZ 0UL
#define SBS_AUTOTRACK 4UL
#define SBS_AUTOSIZE 0x2000UL

#define SBM_SETSCROLLBAR 0x01A0
#define SBM_SETPOS 0x01A1
#define SBM_QUERYPOS 0x01A2
#define SBM_QUERYRANGE 0x01A3
#define SBM_SETTHUMBSIZE 0x01A6

#define SB_LINELEFT 1
#define SB_LINERIGHT 2
#define SB_PAGELEFT 3
#define SB_PAGERIGHT 4
#define SB_SLIDERTRACK 5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

#pragma pack(push, 2)
typedef struct _SBCDATA {
    USHORT cb;
    USHORT sHilite;
    SHORT posFirst;
    SHORT posLast;
    SHORT posThumb;
    SHORT cVisible;
    SHORT cTotal;
} SBCDATA, *PSBCDATA;
#pragma pack(pop)

// ---- Sliders ---------------------------------------------------------------------

#define SLS_HORIZONTAL 0UL
#define SLS_CENTER 0UL
#define SLS_HOMELEFT 0UL
#define SLS_PRIMARYSCALE1 0UL
#define SLS_SNAPTOINCREMENT 0x0008UL
#define SLS_BUTTONSLEFT 0x0010UL

#define SLM_SETSLIDERINFO 0x0371
#define SLM_QUERYSLIDERINFO 0x0372

#define SMA_SLIDERARMPOSITION 3
#define SMA_INCREMENTVALUE 1
#define SMA_RANGEVALUE 0

#define SLN_CHANGE 1
#define SLN_SLIDERTRACK 2
#define SLN_SETFOCUS 3
#define SLN_KILLFOCUS 4

typedef struct _SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
} SLDCDATA, *PSLDCDATA;

// ---- Menus -----------------------------------------------------------------------

#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
#define MIS_BUTTONSEPARATOR 0x0200
#define MIA_DISABLED 0x4000
#define MIT_NONE 0xFFFF

// ---- Resources ---------------------------------------------------------------------
// The program's own module holds its resources as a table of static records,
// named aresModule and ended by an entry of type 0.

#define RT_POINTER 1
#define RT_MENU 4
#define RT_DIALOG 5

typedef struct _MENUTEMPLATE MENUTEMPLATE;

typedef struct _MENUITEMDEF {
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    PCSZ pszText;                  // code page 865; "~" marks the mnemonic
    const MENUTEMPLATE *pSubmenu;  // for MIS_SUBMENU
} MENUITEMDEF;

struct _MENUTEMPLATE {
    USHORT usCodepage;
    ULONG cItems;
    const MENUITEMDEF *aItems;
};

typedef struct _DLGITEMDEF {
    PCSZ pszClass;
    PCSZ pszText;
    ULONG flStyle;
    SHORT x, y, cx, cy;  // dialog units from the dialog's lower-left corner
    USHORT id;
    const void *pCtlData;
} DLGITEMDEF;

typedef struct _DLGTEMPLATE {
    USHORT usType;
    USHORT usCodepage;
    USHORT fsTemplateStatus;
    USHORT iItemFocus;  // 0xFFFF: none named
    DLGITEMDEF dlg;     // the dialog window itself; pCtlData points to its FCF_ flags
    ULONG cItems;
    const DLGITEMDEF *aItems;
} DLGTEMPLATE;

// One image of an icon: 4 bits a pixel in the standard 16 colours, rows from
// the bottom up, two pixels a byte (high nibble first); the AND and XOR masks
// one bit a pixel, rows from the bottom up, each row padded to 4 bytes.
// A pixel is transparent where AND is 1 and XOR is 0.
typedef struct _ICONIMAGE {
    USHORT cx, cy;
    const BYTE *pbColor;
    const BYTE *pbAnd;
    const BYTE *pbXor;
} ICONIMAGE;

typedef struct _ICONTEMPLATE {
    ULONG cImages;
    const ICONIMAGE *aImages;
} ICONTEMPLATE;

typedef struct _RESOURCE {
    USHORT usType;
    USHORT id;
    const void *pData;
} RESOURCE;

extern "C" const RESOURCE aresModule[];

// ---- Calls ---------------------------------------------------------------------------

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE hmod, ULONG idResources, PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinQueryWindowPos(HWND hwnd, PRECTL prclInParent);
HWND WinQueryWindow(HWND hwnd, LONG lCode);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
ULONG WinQueryWindowStyle(HWND hwnd);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG cptl);
HWND WinWindowFromPoint(HWND hwndParent, PPOINTL pptl, BOOL fChildren);

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);

BOOL WinIntersectRect(HAB hab, PRECTL prclDst, PRECTL prclSrc1, PRECTL prclSrc2);
BOOL WinUnionRect(HAB hab, PRECTL prclDst, PRECTL prclSrc1, PRECTL prclSrc2);
BOOL WinIsRectEmpty(HAB hab, PRECTL prcl);
BOOL WinPtInRect(HAB hab, PRECTL prcl, PPOINTL pptl);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);

// WM_SETFOCUS goes to the window losing the focus (mp1 the other window,
// mp2 FALSE) and then to the one getting it (mp2 TRUE).
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

// A timer of a window of the calling thread: WM_TIMER (mp1 the id) every
// dtTimeout ms, delivered when the queue has nothing else to give. Starting
// it again with the same id restarts it with the new period.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// Dialog results: WinDefDlgProc dismisses with the command's id; Esc and the
// close request give DID_CANCEL; WinProcessDlg on a window that is no dialog
// gives DID_ERROR.
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinWindowFromIDDlg(HWND hwndDlg, ULONG id);
