// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/controls/layout.h"

namespace ctltest {

namespace {

// Creates a full set of controls on a given parent and computes click points for its radio
// buttons. CreateMainControls makes the 24 pattern buttons in a loop, then the 13 table entries in
// table order, then the scroll bar and the slider, and returns the handles by id. RadioPoint works
// from its own copy of the same coordinates, so a change of place must be made in both.
struct ITEM {
    USHORT id;
    PCSZ pszClass;
    PCSZ pszText;
    ULONG flStyle;
    LONG x, y, cx, cy;
};

// The label of a row's column 2 button; the other two columns have no text.
const char *const g_apszBit[8] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// Rows 25 to 37 of the table, after the pattern grid.
const ITEM g_aItems[] = {
    {800, WC_STATIC, "a:", 0x80000001, 18, 243, 16, 25},
    {801, WC_STATIC, "b:", 0x80000001, 78, 243, 16, 25},
    {802, WC_ENTRYFIELD, nullptr, 0x8000000E, 38, 250, 35, 22},
    {803, WC_ENTRYFIELD, nullptr, 0x8000000E, 98, 250, 35, 22},
    {150, WC_BUTTON, "Search", 0x80020000, 93, 210, 40, 30},
    {506, WC_BUTTON, "~Sample", 0x80020000, 18, 210, 70, 30},
    {159, WC_STATIC, "Type search:", 0x80000002, 18, 296, 90, 84},
    {155, WC_BUTTON, "x=a", 0x80020004, 36, 306, 38, 18},
    {156, WC_BUTTON,
     "a\xF3x\xF3"
     "b",
     0x80020004, 36, 324, 60, 18},
    {157, WC_BUTTON, "01*", 0x80030004, 36, 342, 70, 18},
    {158, WC_STATIC, "  0  1  *", 0x80000002, 18, 18, 90, 185},
    {160, WC_STATIC, "Analog", 0x80000002, 140, 20, 490, 150},
    {161, WC_STATIC, "Digital", 0x80000002, 140, 205, 490, 175},
};

HWND Create(HWND hwndParent, PCSZ pszClass, PCSZ pszText, ULONG fl, LONG x, LONG y, LONG cx, LONG cy, USHORT id,
            PVOID pCtlData)
{
    return WinCreateWindow(hwndParent, pszClass, pszText, fl, x, y, cx, cy, hwndParent, HWND_TOP, id, pCtlData,
                           nullptr);
}

}  // namespace

std::map<USHORT, HWND> CreateMainControls(HWND hwndParent)
{
    std::map<USHORT, HWND> m;
    // HWND_TOP puts each new control in front of its siblings. Creating columns 2, 1, 0 therefore
    // leaves column 0, which carries the extra style bits, foremost in its row.
    for (int r = 0; r < 8; r++) {
        LONG y = 36 + 18 * r;
        m[PatternId(r, 2)] =
            Create(hwndParent, WC_BUTTON, g_apszBit[r], 0x80000004, 68, y, 36, 18, PatternId(r, 2), nullptr);
        m[PatternId(r, 1)] =
            Create(hwndParent, WC_BUTTON, nullptr, 0x80000004, 50, y, 18, 18, PatternId(r, 1), nullptr);
        m[PatternId(r, 0)] =
            Create(hwndParent, WC_BUTTON, nullptr, 0x80030004, 32, y, 18, 18, PatternId(r, 0), nullptr);
    }
    for (const ITEM &it : g_aItems)
        m[it.id] = Create(hwndParent, it.pszClass, it.pszText, it.flStyle, it.x, it.y, it.cx, it.cy, it.id, nullptr);
    // The leading 14, and the 12 in the slider's data below, are the sizes in bytes of the control
    // data.
    static SBCDATA sbcd = {14, 0, 0, 0, 0, 0, 0};
    m[ID_SCROLL] = Create(hwndParent, WC_SCROLLBAR, "scr", 0x80002004, 140, 0, 490, 20, ID_SCROLL, &sbcd);
    static SLDCDATA sldcd = {12, 480, 0, 5, 5};
    m[ID_SLIDER] = Create(hwndParent, WC_SLIDER, "sld", 0x80000018, 122, 180, 507, 15, ID_SLIDER, &sldcd);
    return m;
}

POINTL RadioPoint(USHORT id)
{
    // Id 156 gives 44, 306 + 18 + 9 = 333.
    if (id >= 155 && id <= 157) return POINTL{36 + 8, 306 + 18 * (id - 155) + 9};
    // Expects a pattern id, 100 to 123, and undoes PatternId: 104 gives k = 4, row 1 and column 1,
    // so the point is 58, 63. Other ids would index outside the column table or miss the grid.
    int k = id - 100;
    static const LONG axColumn[3] = {32, 50, 68};
    return POINTL{axColumn[k % 3] + 8, 36 + 18 * (k / 3) + 9};
}

}  // namespace ctltest
