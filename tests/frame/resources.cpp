// SPDX-License-Identifier: GPL-3.0-or-later
// The test binary's own resources: a menu and an icon (42), and dialog
// templates built like the program's Configure dialog.
#include "tests/frame/fixture.h"

using namespace frametest;

namespace {

const MENUITEMDEF amiFile[] = {
    {MIS_TEXT, MIA_DISABLED, IDM_SAVE, "~Save", nullptr},
    {MIS_TEXT, 0, IDM_SAVEAS, "S~ave as...", nullptr},
    {MIS_SEPARATOR, MIA_DISABLED, MIT_NONE, nullptr, nullptr},
    {MIS_TEXT, 0, IDM_LOAD, "~Load...", nullptr},
};
const MENUTEMPLATE mtFile = {865, 4, amiFile};

const MENUITEMDEF amiZoom[] = {
    {MIS_TEXT, 0, IDM_ZOOM + 1, " 1", nullptr},
    {MIS_TEXT, 0, IDM_ZOOM + 3, " 3", nullptr},
    {MIS_TEXT, 0, IDM_ZOOM + 4, " 4", nullptr},
};
const MENUTEMPLATE mtZoom = {865, 3, amiZoom};

const MENUITEMDEF amiBar[] = {
    {MIS_TEXT | MIS_SUBMENU, 0, IDM_FILE, "~File", &mtFile}, {MIS_TEXT, 0, IDM_CONFIGURE, "~Configure...", nullptr},
    {MIS_TEXT, 0, IDM_SAMPLE, "~Sample", nullptr},           {MIS_TEXT | MIS_SUBMENU, 0, IDM_ZOOM, "~Zoom", &mtZoom},
    {MIS_BUTTONSEPARATOR, 0, IDM_HELP, "~Help", nullptr},
};
const MENUTEMPLATE mtBar = {865, 5, amiBar};

// Icon images, rows from the bottom. The small one is red inside a clear
// two-pixel margin, with a yellow pixel at its lower-left inner corner; the
// large one is blue all over.
struct SMALLICON {
    BYTE abColor[16 * 8];
    BYTE abAnd[16 * 4];
    BYTE abXor[16 * 4];
};
struct LARGEICON {
    BYTE abColor[32 * 16];
    BYTE abAnd[32 * 4];
    BYTE abXor[32 * 4];
};

constexpr SMALLICON MakeSmall()
{
    SMALLICON s = {};
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            bool fClear = x < 2 || y < 2 || x >= 14 || y >= 14;
            if (fClear) {
                s.abAnd[y * 4 + x / 8] |= (BYTE)(0x80 >> (x % 8));
                continue;
            }
            BYTE b = (x == 2 && y == 2) ? ICON_YELLOW : ICON_RED;
            s.abColor[y * 8 + x / 2] |= (BYTE)(x % 2 ? b : b << 4);
        }
    }
    return s;
}

constexpr LARGEICON MakeLarge()
{
    LARGEICON l = {};
    for (int i = 0; i < 32 * 16; i++)
        l.abColor[i] = (BYTE)(ICON_BLUE << 4 | ICON_BLUE);
    return l;
}

constexpr SMALLICON g_small = MakeSmall();
constexpr LARGEICON g_large = MakeLarge();
const ICONIMAGE aimg[] = {
    {32, 32, g_large.abColor, g_large.abAnd, g_large.abXor},
    {16, 16, g_small.abColor, g_small.abAnd, g_small.abXor},
};
const ICONTEMPLATE itIcon = {2, aimg};

const ULONG flDlgFrame = FCF_TITLEBAR | FCF_SYSMENU;

const DLGITEMDEF adiTest[] = {
    {WC_ENTRYFIELD, "", 0x8002000C, 30, 74, 20, 8, IDC_DX, nullptr},
    {WC_ENTRYFIELD, "", 0x8002000C, 30, 60, 20, 8, IDC_DY, nullptr},
    {WC_STATIC, "dx:", 0x80010001, 12, 74, 14, 8, IDC_DX_LABEL, nullptr},
    {WC_STATIC, "Grid:", 0x80010002, 7, 53, 56, 40, IDC_GRID_BOX, nullptr},
    {WC_BUTTON, "Top speed", 0x80020004, 70, 77, 49, 10, IDC_TOPSPEED, nullptr},
    {WC_BUTTON, "Adjustable", 0xC0020004, 70, 67, 46, 10, IDC_ADJUSTABLE, nullptr},
    {WC_ENTRYFIELD, "", 0xC002000C, 105, 57, 20, 8, IDC_NOP, nullptr},
    {WC_STATIC, "Sampling rate", 0xC0010002, 66, 53, 65, 40, IDC_RATE_BOX, nullptr},
    {WC_BUTTON, "~Apply", 0x80020000, 84, 5, 40, 14, IDC_APPLY, nullptr},
    {WC_BUTTON, "OK", 0x80020400, 5, 5, 23, 14, IDC_OK, nullptr},
    {WC_BUTTON, "Cancel", 0x80020000, 36, 5, 40, 14, IDC_CANCEL, nullptr},
};

const DLGTEMPLATE dtTest = {
    0, 865, 1, 0xFFFF, {WC_FRAME, "Configure", 0x94000080, 15, 16, 138, 98, IDD_TEST, &flDlgFrame}, 11, adiTest,
};

// The same dialog with its focus named (the second entry field) and placed
// far beyond the top right corner of the screen.
const DLGTEMPLATE dtFar = {
    0, 865, 1, 1, {WC_FRAME, "Far", 0x94000080, 500, 400, 138, 98, IDD_FAR, &flDlgFrame}, 11, adiTest,
};

}  // namespace

extern "C" const RESOURCE aresModule[] = {
    {RT_MENU, ID_RESOURCES, &mtBar},
    {RT_POINTER, ID_RESOURCES, &itIcon},
    {RT_DIALOG, IDD_TEST, &dtTest},
    {RT_DIALOG, IDD_FAR, &dtFar},
    {0, 0, nullptr},
};
