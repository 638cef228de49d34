// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/vnc_map.h"

#include <rfb/keysym.h>

#include "platform/fb/framebuffer.h"
#include "platform/text/font.h"

namespace plat {

namespace {

// Turns one viewer's key and pointer events into raw input records, written to the caller's array,
// with the number written as the result. The VNCVIEWER passed in carries the modifier, button and
// position state from one event to the next, so a viewer's events must come in order through the
// same record. A key goes through the left Alt test, then Modifier, then VirtualKey, and last
// KeysymToUnicode, and the first stage that claims it ends the search.
struct KEYVK {
    uint32_t ulKeysym;
    USHORT vk;
};

// The keys the host display maps, and their keypad twins.
const KEYVK s_akeyvk[] = {
    {XK_Return, VK_ENTER},
    {XK_KP_Enter, VK_ENTER},
    {XK_Escape, VK_ESC},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_BACKTAB},
    {XK_space, VK_SPACE},
    {XK_BackSpace, VK_BACKSPACE},
    {XK_Delete, VK_DELETE},
    {XK_KP_Delete, VK_DELETE},
    {XK_Insert, VK_INSERT},
    {XK_KP_Insert, VK_INSERT},
    {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},
    {XK_Right, VK_RIGHT},
    {XK_KP_Right, VK_RIGHT},
    {XK_Up, VK_UP},
    {XK_KP_Up, VK_UP},
    {XK_Down, VK_DOWN},
    {XK_KP_Down, VK_DOWN},
    {XK_Home, VK_HOME},
    {XK_KP_Home, VK_HOME},
    {XK_End, VK_END},
    {XK_KP_End, VK_END},
    {XK_Page_Up, VK_PAGEUP},
    {XK_KP_Page_Up, VK_PAGEUP},
    {XK_Page_Down, VK_PAGEDOWN},
    {XK_KP_Page_Down, VK_PAGEDOWN},
};

USHORT VirtualKey(uint32_t ulKeysym)
{
    // Relies on both sets of function keys being consecutive: XK_F5 lies 4 above XK_F1 and gives
    // VK_F1 + 4.
    if (ulKeysym >= XK_F1 && ulKeysym <= XK_F12) return (USHORT)(VK_F1 + (ulKeysym - XK_F1));
    for (const KEYVK &k : s_akeyvk)
        if (k.ulKeysym == ulKeysym) return k.vk;
    return 0;
}

// The character a keysym types: Latin-1 keysyms are their own code points,
// 0x01000000 + U is U; keypad digits and operators type their characters.
ULONG KeysymToUnicode(uint32_t ulKeysym)
{
    if ((ulKeysym >= 0x20 && ulKeysym <= 0x7E) || (ulKeysym >= 0xA0 && ulKeysym <= 0xFF)) return ulKeysym;
    // For example 0x010020AC gives 0x20AC. Starting at 0x20 and leaving out 0x7F keeps those
    // control codes from being typed.
    if (ulKeysym >= 0x01000020 && ulKeysym <= 0x0110FFFF && ulKeysym != 0x0100007F) return ulKeysym - 0x01000000;
    // The keysyms from XK_KP_Multiply to XK_KP_9 run in ASCII order from '*': XK_KP_5 lies 11
    // above XK_KP_Multiply, and 0x2A + 11 is 0x35, '5'.
    if (ulKeysym >= XK_KP_Multiply && ulKeysym <= XK_KP_9) return '*' + (ulKeysym - XK_KP_Multiply);
    if (ulKeysym == XK_KP_Equal) return '=';
    return 0;
}

USHORT ShiftFlags(const VNCVIEWER *pv)
{
    USHORT fs = 0;
    // The two sides are kept apart so that letting go of one Shift while the other is held leaves
    // KC_SHIFT set.
    if (pv->fShiftL || pv->fShiftR) fs |= KC_SHIFT;
    if (pv->fCtrlL || pv->fCtrlR) fs |= KC_CTRL;
    if (pv->fAlt) fs |= KC_ALT;
    return fs;
}

// Notes a modifier key; false for any other key.
bool Modifier(VNCVIEWER *pv, bool fDown, uint32_t ulKeysym)
{
    switch (ulKeysym) {
        case XK_Shift_L:
            pv->fShiftL = fDown;
            return true;
        case XK_Shift_R:
            pv->fShiftR = fDown;
            return true;
        case XK_Control_L:
            pv->fCtrlL = fDown;
            return true;
        case XK_Control_R:
            pv->fCtrlR = fDown;
            return true;
        case XK_Alt_R:
        case XK_ISO_Level3_Shift:
        case XK_Mode_switch:
            pv->fAltGr = fDown;
            return true;
        // Claimed without being remembered, so that VncMapKey produces nothing for them.
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_Super_L:
        case XK_Super_R:
        case XK_Caps_Lock:
        case XK_Num_Lock:
            return true;
        default:
            return false;
    }
}

}  // namespace

int VncMapKey(VNCVIEWER *pv, bool fDown, uint32_t ulKeysym, RAWINPUT *ari)
{
    if (ulKeysym == XK_Alt_L) {
        bool fAlone = pv->fAltAlone;
        // Only the first press arms the lone Alt. A repeated press finds fAlt set, so Alt, F, Alt
        // repeat, release does not count as Alt alone.
        if (fDown && !pv->fAlt) pv->fAltAlone = true;
        // Set before ShiftFlags runs below, so the VK_ALT record does not carry KC_ALT.
        pv->fAlt = fDown;
        if (fDown || !fAlone) return 0;
        pv->fAltAlone = false;
        ari[0] = RAWINPUT{};
        ari[0].kind = RAW_KEY;
        ari[0].vk = VK_ALT;
        ari[0].fsShift = ShiftFlags(pv);
        return 1;
    }
    // Modifiers and releases leave before fAltAlone is cleared, so Alt held with just Shift still
    // counts as alone.
    if (Modifier(pv, fDown, ulKeysym) || !fDown) return 0;
    pv->fAltAlone = false;
    RAWINPUT ri{};
    ri.kind = RAW_KEY;
    ri.fsShift = ShiftFlags(pv);
    ri.vk = VirtualKey(ulKeysym);
    if (ri.vk == VK_TAB && (ri.fsShift & KC_SHIFT)) ri.vk = VK_BACKTAB;
    if (ri.vk != 0) {
        ari[0] = ri;
        return 1;
    }
    ULONG ulCode = KeysymToUnicode(ulKeysym);
    if (ulCode == 0) return 0;
    // With Ctrl or Alt a letter is a command key; AltGr (which some viewers
    // send together with Ctrl) only chooses the character.
    if ((ri.fsShift & (KC_CTRL | KC_ALT)) && !pv->fAltGr) {
        // Shift may have made the letter a capital; commands carry the small one, 'A' + 32 = 'a'.
        // Anything but a to z is dropped.
        if (ulCode >= 'A' && ulCode <= 'Z') ulCode += 'a' - 'A';
        if (ulCode < 'a' || ulCode > 'z') return 0;
        ri.ch = (USHORT)ulCode;
        ari[0] = ri;
        return 1;
    }
    BYTE b = UnicodeToCp865(ulCode);
    if (b == 0) return 0;
    // A fresh record: the character already reflects Shift and AltGr, so no shift flags go with
    // it.
    ari[0] = RAWINPUT{};
    ari[0].kind = RAW_CHAR;
    ari[0].ch = b;
    return 1;
}

int VncMapPointer(VNCVIEWER *pv, int fsButtons, int x, int y, RAWINPUT *ari)
{
    LONG xDesk = x < 0 ? 0 : x >= DESKTOP_CX ? DESKTOP_CX - 1 : x;
    // RFB counts y from the top, the desktop from the bottom: y = 0 becomes DESKTOP_CY - 1.
    LONG yDesk = DESKTOP_CY - 1 - (y < 0 ? 0 : y >= DESKTOP_CY ? DESKTOP_CY - 1 : y);
    int c = 0;
    RAWINPUT ri{};
    ri.x = xDesk;
    ri.y = yDesk;
    ri.fsShift = ShiftFlags(pv);
    if (!pv->fPointer || xDesk != pv->xLast || yDesk != pv->yLast) {
        ri.kind = RAW_MOUSEMOVE;
        ari[c++] = ri;
    }
    pv->fPointer = true;
    pv->xLast = xDesk;
    pv->yLast = yDesk;
    bool fLeft = (fsButtons & 1) != 0;
    // The mask tells the present state, so only a change makes an event, placed after the move to
    // its position.
    if (fLeft != pv->fLeftDown) {
        pv->fLeftDown = fLeft;
        pv->fAltAlone = false;
        ri.kind = fLeft ? RAW_BUTTONDOWN : RAW_BUTTONUP;
        ari[c++] = ri;
    }
    return c;
}

int VncMapGone(VNCVIEWER *pv, RAWINPUT *ari)
{
    // xLast and yLast hold here, because VncMapPointer sets them before it sets fLeftDown.
    if (!pv->fLeftDown) return 0;
    pv->fLeftDown = false;
    ari[0] = RAWINPUT{};
    ari[0].kind = RAW_BUTTONUP;
    ari[0].x = pv->xLast;
    ari[0].y = pv->yLast;
    return 1;
}

}  // namespace plat
