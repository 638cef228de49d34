// SPDX-License-Identifier: GPL-3.0-or-later
// The resources of the program's own module: menu 42, icon 42 and the
// Configure dialog's template 200. Texts come from the edition's text set.
#include "app/texts.h"
#include "common/ids.h"
#include "platform/os.h"

// Describes the menu, the icon and the Configure dialog as constant tables that refer to each
// other by pointer, down from the resource list at the end. Menu and dialog entries carry the ids
// that the window procedures switch on, so an id changed here cuts an item off from its action.
// The icon is drawn as character art and turned into colour and mask bits while the program is
// compiled. Item counts are written by hand beside each table and must follow it.
#define CP_NORDIC 865

// ---- Menu 42 ----

static const MENUITEMDEF amiFile[] = {
    {MIS_TEXT, MIA_DISABLED, IDM_SAVE, szMenuSave, NULL},
    {MIS_TEXT, 0, IDM_SAVEAS, szMenuSaveAs, NULL},
    {MIS_SEPARATOR, MIA_DISABLED, MIT_NONE, NULL, NULL},
    {MIS_TEXT, 0, IDM_LOAD, szMenuLoad, NULL},
};
static const MENUTEMPLATE mtFile = {CP_NORDIC, 4, amiFile};

// No item for the zoom 2; the one-digit zooms are written with a blank.
static const MENUITEMDEF amiZoom[] = {
    {MIS_TEXT, 0, IDM_ZOOM + 1, " 1", NULL},  {MIS_TEXT, 0, IDM_ZOOM + 3, " 3", NULL},
    {MIS_TEXT, 0, IDM_ZOOM + 4, " 4", NULL},  {MIS_TEXT, 0, IDM_ZOOM + 5, " 5", NULL},
    {MIS_TEXT, 0, IDM_ZOOM + 6, " 6", NULL},  {MIS_TEXT, 0, IDM_ZOOM + 8, " 8", NULL},
    {MIS_TEXT, 0, IDM_ZOOM + 10, "10", NULL}, {MIS_TEXT, 0, IDM_ZOOM + 12, "12", NULL},
    {MIS_TEXT, 0, IDM_ZOOM + 15, "15", NULL}, {MIS_TEXT, 0, IDM_ZOOM + 16, "16", NULL},
    {MIS_TEXT, 0, IDM_ZOOM + 20, "20", NULL},
};
// An item's id is IDM_ZOOM plus its factor, and Command in client.cpp subtracts IDM_ZOOM again:
// the item "15" ends in ChangeZoom(15). Factors above 20 would fall outside the range tested
// there.
static const MENUTEMPLATE mtZoom = {CP_NORDIC, 11, amiZoom};

// Sample has the same id as the push button in controls.cpp, so both reach SampleCommand.
static const MENUITEMDEF amiBar[] = {
    {MIS_TEXT | MIS_SUBMENU, 0, IDM_FILE, szMenuFile, &mtFile},
    {MIS_TEXT, 0, IDM_CONFIGURE, szMenuConfigure, NULL},
    {MIS_TEXT, 0, IDM_SAMPLE, "~Sample", NULL},
    {MIS_TEXT | MIS_SUBMENU, 0, IDM_ZOOM, "~Zoom", &mtZoom},
    {MIS_BUTTONSEPARATOR, 0, IDM_HELP, szMenuHelp, NULL},
};
static const MENUTEMPLATE mtMain = {CP_NORDIC, 5, amiBar};

// ---- Icon 42 ----
// Drawn as text, one character a pixel: a hexadecimal digit is a colour of
// the standard 16, "." lets the ground show through.

template <int N>
struct ICONBITS {
    // Mask rows are one bit a pixel, padded to 32 bits: 4 bytes for N = 32, and also 4 for N = 16,
    // where the pixels fill only 2.
    static constexpr int CB_MASKROW = (N + 31) / 32 * 4;
    // Four bits a pixel. Rows take 16 or 8 bytes for the two sizes used, already multiples of 4,
    // so no padding is needed.
    BYTE abColor[N * N / 2];
    BYTE abAnd[N * CB_MASKROW];
    BYTE abXor[N * CB_MASKROW];
};

template <int N>
constexpr ICONBITS<N> IconFromArt(const char *const (&apszArt)[N])
{
    // Starts all zero because the loop only ORs bits in; abXor is left that way.
    ICONBITS<N> ib = {};
    for (int r = 0; r < N; r++) {
        int y = N - 1 - r;  // rows are stored from the bottom up
        for (int x = 0; x < N; x++) {
            char c = apszArt[r][x];
            BYTE bMask = (BYTE)(0x80 >> (x % 8));
            if (c == '.') {
                // A set AND bit over a zero XOR bit keeps the ground. The colour step must be
                // skipped, as "." would give '.' - '0' = -2 and set stray bits.
                ib.abAnd[y * ICONBITS<N>::CB_MASKROW + x / 8] |= bMask;
                continue;
            }
            // Only capital letters work as digits above 9: 'F' gives 15.
            BYTE b = (BYTE)(c <= '9' ? c - '0' : c - 'A' + 10);
            // The left pixel of each pair is the high half of the byte: in the bottom row, x = 2
            // fills the top of byte 1 and x = 3 its lower half.
            ib.abColor[(y * N + x) / 2] |= (BYTE)(x % 2 ? b : b << 4);
        }
    }
    return ib;
}

// The main window: the control column with its olive foot, and two panes,
// stepped traces above and a wave below.
static constexpr const char *apszIcon32[32] = {
    "................................", ".........7777777777777777777777.", ".77.000..7777777777777777777777.",
    ".77.000..7777777777777777777777.", ".........7770000070000700000707.", ".00.888..7770700070770700070707.",
    ".00.888..7770700070770700070707.", ".........7000700000770000070007.", ".88.777..7777777777777777777777.",
    ".88.777..7778888788888788878887.", ".........7778778788878787878787.", ".77.000..7778778788878787878787.",
    ".77.000..7888778888878887888787.", ".........7777777777777777777777.", ".00.888..7777777777777777777777.",
    ".00.888.........................", "................................", ".88.777..7777777777777777777777.",
    ".88.777..7777777777777777777777.", ".........7777000007777777777777.", ".77.000..7770077700777777777777.",
    ".77.000..7770777770077777777777.", ".........7700777777007777777777.", ".00.888..7007777777707777777707.",
    ".00.888..7777777777700777777007.", ".........7777777777770077777077.", ".........7777777777777007770077.",
    ".666666..7777777777777700000777.", ".666666..7877877877877877877877.", ".666666..7777777777777777777777.",
    ".........7777777777777777777777.", "................................",
};

// The same arrangement as dotted outlines, with white marks at the left.
static constexpr const char *apszIcon16[16] = {
    "................", ".FF..0.0.0.0.0.0", "................", ".FF..0.........0",
    "................", ".FF..0.........0", ".....0.0.0.0.0.0", ".FF.............",
    "................", ".FF..8.8.8.8.8.8", "................", ".FF..8.........8",
    "................", ".FF..8.........8", ".FF..8.8.8.8.8.8", "................",
};

static constexpr ICONBITS<32> ib32 = IconFromArt(apszIcon32);
static constexpr ICONBITS<16> ib16 = IconFromArt(apszIcon16);

static const ICONIMAGE aimgIcon[] = {
    {32, 32, ib32.abColor, ib32.abAnd, ib32.abXor},
    {16, 16, ib16.abColor, ib16.abAnd, ib16.abXor},
};
static const ICONTEMPLATE itMain = {2, aimgIcon};

// ---- Dialog 200 ----

static const ULONG flDlgFrame = FCF_TITLEBAR | FCF_SYSMENU;

// InitDialog and ApplyDialog find the port, buffer, dx and dy fields by these ids, not by their
// position in the table.
static const DLGITEMDEF adiConfigure[] = {
    {WC_ENTRYFIELD, "", 0x8002000C, 30, 74, 20, 8, IDC_CFG_DX, NULL},
    {WC_ENTRYFIELD, "", 0x8002000C, 30, 60, 20, 8, IDC_CFG_DY, NULL},
    {WC_STATIC, "dx:", 0x80010001, 12, 74, 14, 8, IDC_CFG_DX_LABEL, NULL},
    {WC_STATIC, "dy:", 0x80010001, 12, 60, 14, 8, IDC_CFG_DY_LABEL, NULL},
    {WC_STATIC, szDlgGrid, 0x80010002, 7, 53, 56, 40, IDC_CFG_GRID_BOX, NULL},
    {WC_ENTRYFIELD, "", 0x8002000C, 67, 39, 29, 8, IDC_CFG_BUFFER, NULL},
    {WC_STATIC, szDlgBuffer, 0x80010001, 6, 39, 58, 8, IDC_CFG_BUFFER_LABEL, NULL},
    {WC_STATIC, "kB", 0x80010001, 99, 39, 13, 8, IDC_CFG_KB_LABEL, NULL},
    {WC_BUTTON, szDlgTopSpeed, 0x80020004, 70, 77, 49, 10, IDC_CFG_TOPSPEED, NULL},
    {WC_BUTTON, szDlgAdjustable, 0xC0020004, 70, 67, 46, 10, IDC_CFG_ADJUSTABLE, NULL},
    {WC_ENTRYFIELD, "", 0xC002000C, 105, 57, 20, 8, IDC_CFG_NOP, NULL},
    {WC_STATIC, "#NOP:", 0x80010001, 71, 57, 30, 8, IDC_CFG_NOP_LABEL, NULL},
    {WC_STATIC, szDlgRate, 0xC0010002, 66, 53, 65, 40, IDC_CFG_RATE_BOX, NULL},
    {WC_ENTRYFIELD, "", 0x8002000C, 67, 26, 29, 8, IDC_CFG_PORT, NULL},
    {WC_STATIC, "I/O port:", 0x80010001, 25, 26, 39, 8, IDC_CFG_PORT_LABEL, NULL},
    {WC_BUTTON, "OK", 0x80020400, 5, 5, 23, 14, IDC_CFG_OK, NULL},
    {WC_BUTTON, szDlgCancel, 0x80020000, 36, 5, 40, 14, IDC_CFG_CANCEL, NULL},
};

// The 17 is the number of rows in adiConfigure.
static const DLGTEMPLATE dtConfigure = {
    0,  CP_NORDIC,    1, 0xFFFF, {WC_FRAME, szDlgTitle, 0x94000080, 15, 16, 138, 98, IDD_CONFIGURE, &flDlgFrame},
    17, adiConfigure,
};

// A const object is local to its file in C++ unless declared extern. The menu and icon share
// ID_RESOURCES because WinCreateStdWindow takes a single id for the frame's resources. The zero
// row ends the list, which has no count.
extern "C" const RESOURCE aresModule[] = {
    {RT_MENU, ID_RESOURCES, &mtMain},
    {RT_POINTER, ID_RESOURCES, &itMain},
    {RT_DIALOG, IDD_CONFIGURE, &dtConfigure},
    {0, 0, NULL},
};
