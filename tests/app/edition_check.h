// SPDX-License-Identifier: GPL-3.0-or-later
// The checks that both editions pass, each against its own texts: the menu,
// the dialog template, the icon and the texts of the main window. Included by
// the English tests (tests/app) and the Norwegian ones (tests/edition_no).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/texts.h"
#include "common/ids.h"
#include "platform/os.h"
#include "platform/testapi.h"

namespace editioncheck {

// Compares the menu, dialog and icon resources, and the text constants, with expected values. An
// EDITION carries the wording that differs between editions, while ids, styles, the code page and
// the shared labels are written into the checks themselves. A test passes one filled EDITION to
// the menu, dialog and text checks; the icon check takes none. The checks share no state and can
// run in any order. A failed ASSERT leaves its check at once, so later lines can rely on the
// pointers and counts it tested.
struct EDITION {
    const char *pszFile, *pszSave, *pszSaveAs, *pszLoad, *pszConfigure, *pszHelp;
    const char *pszSearch, *pszTypeSearch;
    const char *pszDlgTitle, *pszGrid, *pszRate, *pszBuffer, *pszTopSpeed, *pszAdjustable, *pszCancel;
    const char *pszNoMemory;  // the title's words after a refused buffer size
    const char *pszTooLarge;  // and after one of 2 GB or more
};

inline void CheckMenu(const EDITION &e)
{
    const MENUTEMPLATE *pmt = (const MENUTEMPLATE *)plat::TestFindResource(RT_MENU, ID_RESOURCES);
    ASSERT_NE(pmt, nullptr);
    EXPECT_EQ(pmt->usCodepage, 865);
    struct ITEM {
        USHORT afStyle, afAttribute, id;
        const char *pszText;
    } aBar[] = {{MIS_TEXT | MIS_SUBMENU, 0, IDM_FILE, e.pszFile},
                {MIS_TEXT, 0, IDM_CONFIGURE, e.pszConfigure},
                {MIS_TEXT, 0, IDM_SAMPLE, "~Sample"},
                {MIS_TEXT | MIS_SUBMENU, 0, IDM_ZOOM, "~Zoom"},
                {MIS_BUTTONSEPARATOR, 0, IDM_HELP, e.pszHelp}};
    // The count is asserted because the loop and the submenu lookups at 0 and 3 index aItems
    // directly.
    ASSERT_EQ(pmt->cItems, 5u);
    for (ULONG i = 0; i < 5; i++) {
        const MENUITEMDEF &m = pmt->aItems[i];
        EXPECT_EQ(m.afStyle, aBar[i].afStyle) << i;
        EXPECT_EQ(m.afAttribute, aBar[i].afAttribute) << i;
        EXPECT_EQ(m.id, aBar[i].id) << i;
        EXPECT_STREQ(m.pszText, aBar[i].pszText) << i;
    }
    const MENUTEMPLATE *pmtFile = pmt->aItems[0].pSubmenu;
    ASSERT_NE(pmtFile, nullptr);
    ITEM aFile[] = {{MIS_TEXT, MIA_DISABLED, IDM_SAVE, e.pszSave},
                    {MIS_TEXT, 0, IDM_SAVEAS, e.pszSaveAs},
                    {MIS_SEPARATOR, MIA_DISABLED, 0xFFFF, nullptr},
                    {MIS_TEXT, 0, IDM_LOAD, e.pszLoad}};
    ASSERT_EQ(pmtFile->cItems, 4u);
    for (ULONG i = 0; i < 4; i++) {
        const MENUITEMDEF &m = pmtFile->aItems[i];
        EXPECT_EQ(m.afStyle, aFile[i].afStyle) << i;
        EXPECT_EQ(m.afAttribute, aFile[i].afAttribute) << i;
        EXPECT_EQ(m.id, aFile[i].id) << i;
        // The separator has no text to compare, so its null entry skips this check.
        if (aFile[i].pszText) {
            EXPECT_STREQ(m.pszText, aFile[i].pszText) << i;
        }
    }
    const MENUTEMPLATE *pmtZoom = pmt->aItems[3].pSubmenu;
    ASSERT_NE(pmtZoom, nullptr);
    const int aiZoom[] = {1, 3, 4, 5, 6, 8, 10, 12, 15, 16, 20};
    ASSERT_EQ(pmtZoom->cItems, 11u);
    for (ULONG i = 0; i < 11; i++) {
        char sz[3];
        // Padding to two places gives " 1" but "12"; with the closing null that fills sz exactly.
        // A factor's id is IDM_ZOOM plus the factor itself, not its position, so 3 is IDM_ZOOM + 3
        // although it stands second.
        snprintf(sz, sizeof sz, "%2d", aiZoom[i]);
        EXPECT_EQ(pmtZoom->aItems[i].id, IDM_ZOOM + aiZoom[i]);
        EXPECT_STREQ(pmtZoom->aItems[i].pszText, sz);
    }
}

inline void CheckDialog(const EDITION &e)
{
    const DLGTEMPLATE *pdt = (const DLGTEMPLATE *)plat::TestFindResource(RT_DIALOG, IDD_CONFIGURE);
    ASSERT_NE(pdt, nullptr);
    EXPECT_EQ(pdt->usCodepage, 865);
    EXPECT_EQ(pdt->iItemFocus, 0xFFFF);
    EXPECT_STREQ(pdt->dlg.pszText, e.pszDlgTitle);
    EXPECT_EQ(pdt->dlg.flStyle, 0x94000080u);
    struct TEXT {
        USHORT id;
        const char *psz;
    } atext[] = {
        {IDC_CFG_GRID_BOX, e.pszGrid},     {IDC_CFG_RATE_BOX, e.pszRate},         {IDC_CFG_BUFFER_LABEL, e.pszBuffer},
        {IDC_CFG_TOPSPEED, e.pszTopSpeed}, {IDC_CFG_ADJUSTABLE, e.pszAdjustable}, {IDC_CFG_CANCEL, e.pszCancel},
        {IDC_CFG_KB_LABEL, "kB"},          {IDC_CFG_PORT_LABEL, "I/O port:"},     {IDC_CFG_DX_LABEL, "dx:"},
        {IDC_CFG_DY_LABEL, "dy:"},         {IDC_CFG_NOP_LABEL, "#NOP:"},          {IDC_CFG_OK, "OK"}};
    // Twelve of the 17 items have their text checked below; the other five are covered by this
    // count alone.
    ASSERT_EQ(pdt->cItems, 17u);
    for (const TEXT &t : atext) {
        // Items are found by id, so their order in the template is free. Without the flag, an id
        // that is absent would pass unnoticed, as no comparison would run.
        bool fFound = false;
        for (ULONG i = 0; i < pdt->cItems; i++)
            if (pdt->aItems[i].id == t.id) {
                EXPECT_STREQ(pdt->aItems[i].pszText, t.psz) << t.id;
                fFound = true;
            }
        EXPECT_TRUE(fFound) << t.id;
    }
}

// The bytes are read as unsigned char because a signed char above 0x7F is negative and would pass
// the < 0x80 test whatever it held.
inline void CheckTexts(const EDITION &e)
{
    EXPECT_STREQ(szTitle, "Sampling");
    EXPECT_STREQ(szSearch, e.pszSearch);
    EXPECT_STREQ(szTypeSearch, e.pszTypeSearch);
    EXPECT_STREQ(szNoMemory, e.pszNoMemory);
    EXPECT_STREQ(szTooLarge, e.pszTooLarge);
    // Every text is code page 865: the few characters beyond ASCII are "ø".
    for (const char *psz : {szSearch, szTypeSearch, szMenuFile, szMenuSave, szMenuSaveAs, szMenuLoad, szMenuConfigure,
                            szMenuHelp, szDlgTitle, szDlgGrid, szDlgRate, szDlgBuffer, szNoMemory, szTooLarge})
        for (const unsigned char *p = (const unsigned char *)psz; *p; p++)
            EXPECT_TRUE(*p < 0x80 || *p == 0x9B) << psz;
}

inline void CheckIcon()
{
    const ICONTEMPLATE *pit = (const ICONTEMPLATE *)plat::TestFindResource(RT_POINTER, ID_RESOURCES);
    ASSERT_NE(pit, nullptr);
    ASSERT_EQ(pit->cImages, 2u);
    // The order matters: the 32-pixel image comes first, the 16-pixel one second.
    const USHORT acx[] = {32, 16};
    for (ULONG i = 0; i < 2; i++) {
        const ICONIMAGE &img = pit->aImages[i];
        EXPECT_EQ(img.cx, acx[i]);
        EXPECT_EQ(img.cy, acx[i]);
        // Partly transparent: the AND mask has both set and clear bits.
        int cClear = 0, cPixels = img.cx * img.cy;
        // Mask rows lie 4 bytes apart for both sizes, with the leftmost pixel in the high bit: x
        // 10, y 3 is byte 13, shifted right by 5.
        for (int y = 0; y < img.cy; y++)
            for (int x = 0; x < img.cx; x++)
                cClear += (img.pbAnd[y * 4 + x / 8] >> (7 - x % 8)) & 1;
        // Zero would mean a fully opaque square, and cPixels an AND mask set everywhere.
        EXPECT_GT(cClear, 0) << img.cx;
        EXPECT_LT(cClear, cPixels) << img.cx;
    }
}

}  // namespace editioncheck
