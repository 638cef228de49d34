// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/sdl_map.h"

#include "platform/fb/framebuffer.h"
#include "platform/text/font.h"
#include "platform/win.h"

namespace plat {

namespace {

struct KEYVK {
    SDL_Keycode sym;
    USHORT vk;
};

// VirtualKey searches this table from the top. Entries such as VK_F1 + 1 count on the function key
// codes being consecutive.
const KEYVK s_akeyvk[] = {
    {SDLK_RETURN, VK_ENTER},      {SDLK_KP_ENTER, VK_ENTER}, {SDLK_ESCAPE, VK_ESC},
    {SDLK_TAB, VK_TAB},           {SDLK_SPACE, VK_SPACE},    {SDLK_BACKSPACE, VK_BACKSPACE},
    {SDLK_DELETE, VK_DELETE},     {SDLK_INSERT, VK_INSERT},  {SDLK_LEFT, VK_LEFT},
    {SDLK_RIGHT, VK_RIGHT},       {SDLK_UP, VK_UP},          {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},         {SDLK_END, VK_END},        {SDLK_PAGEUP, VK_PAGEUP},
    {SDLK_PAGEDOWN, VK_PAGEDOWN}, {SDLK_F1, VK_F1},          {SDLK_F2, VK_F1 + 1},
    {SDLK_F3, VK_F1 + 2},         {SDLK_F4, VK_F1 + 3},      {SDLK_F5, VK_F1 + 4},
    {SDLK_F6, VK_F1 + 5},         {SDLK_F7, VK_F1 + 6},      {SDLK_F8, VK_F1 + 7},
    {SDLK_F9, VK_F1 + 8},         {SDLK_F10, VK_F10},        {SDLK_F11, VK_F1 + 10},
    {SDLK_F12, VK_F12},
};

USHORT VirtualKey(SDL_Keycode sym)
{
    for (const KEYVK &k : s_akeyvk)
        if (k.sym == sym) return k.vk;
    // 0 stands for "no virtual key"; MapKeyDown then tries the key as a letter.
    return 0;
}

LONG Clamp(LONG l, LONG lMax) { return l < 0 ? 0 : l > lMax ? lMax : l; }

// Host rows count down from the top, desktop rows up from the bottom, so y is clamped first and
// then flipped: at scale 2, yHost 10 becomes row 5 and then DESKTOP_CY - 6. Positions outside the
// desktop land on its nearest edge. iScale is a divisor and must not be 0.
RAWINPUT Mouse(const SDLMAP *pMap, RAWKIND kind, int xHost, int yHost, Uint16 mod)
{
    RAWINPUT ri{};
    ri.kind = kind;
    ri.x = Clamp(xHost / pMap->iScale, DESKTOP_CX - 1);
    ri.y = DESKTOP_CY - 1 - Clamp(yHost / pMap->iScale, DESKTOP_CY - 1);
    ri.fsShift = SdlShiftFlags(mod);
    return ri;
}

// A key press: a virtual key, or a letter with Ctrl or Alt, or nothing
// (its character, if any, arrives as text).
int MapKeyDown(SDLMAP *pMap, const SDL_KeyboardEvent &key, RAWINPUT *pri)
{
    SDL_Keycode sym = key.keysym.sym;
    Uint16 mod = key.keysym.mod;
    if (sym == SDLK_LALT) {
        // Auto-repeat of a held Alt must not arm the flag again after another key or a click has
        // cleared it.
        if (!key.repeat) pMap->fAltAlone = true;
        return 0;
    }
    pMap->fAltAlone = false;
    // Set before the early return below, so that a Ctrl or left Alt combination that maps to
    // nothing still has its text dropped. A plain "a" leaves it false, returns 0 and arrives
    // through MapText instead.
    pMap->fSuppressText = (mod & (KMOD_CTRL | KMOD_LALT)) != 0;
    RAWINPUT ri{};
    ri.kind = RAW_KEY;
    ri.fsShift = SdlShiftFlags(mod);
    ri.vk = VirtualKey(sym);
    if (ri.vk == VK_TAB && (mod & KMOD_SHIFT)) ri.vk = VK_BACKTAB;
    if (ri.vk == 0) {
        // SDL keycodes for letters are the lower case ones even with Shift held, so ch is 'a' to
        // 'z' and Shift shows only in fsShift.
        if (!pMap->fSuppressText || sym < SDLK_a || sym > SDLK_z) return 0;
        ri.ch = (USHORT)sym;
    }
    // Covers virtual keys pressed without a modifier too: Space would otherwise arrive once as a
    // key and again as text.
    pMap->fSuppressText = true;
    *pri = ri;
    return 1;
}

// Decodes UTF-8; stops at a malformed sequence.
int MapText(const char *psz, RAWINPUT *ari)
{
    int c = 0;
    while (*psz != 0 && c < SDL_MAX_RAW) {
        ULONG ulCode = Utf8Next(&psz);
        if (ulCode == UTF8_BAD) break;
        // Control characters, DEL and whatever UnicodeToCp865 turns into 0 are skipped, and the
        // rest of the text still goes through.
        BYTE b = ulCode >= 0x20 && ulCode != 0x7F ? UnicodeToCp865(ulCode) : 0;
        if (b != 0) {
            ari[c] = RAWINPUT{};
            ari[c].kind = RAW_CHAR;
            ari[c].ch = b;
            c++;
        }
    }
    return c;
}

}  // namespace

USHORT SdlShiftFlags(Uint16 mod)
{
    USHORT fs = 0;
    if (mod & KMOD_SHIFT) fs |= KC_SHIFT;
    if (mod & KMOD_CTRL) fs |= KC_CTRL;
    if (mod & KMOD_LALT) fs |= KC_ALT;
    return fs;
}

int SdlMapEvent(SDLMAP *pMap, const SDL_Event &ev, Uint16 modNow, RAWINPUT *ari)
{
    switch (ev.type) {
        case SDL_MOUSEMOTION:
            ari[0] = Mouse(pMap, RAW_MOUSEMOVE, ev.motion.x, ev.motion.y, modNow);
            return 1;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button != SDL_BUTTON_LEFT) return 0;
            // A click while Alt is held uses up the Alt, so its release sends nothing; mere motion
            // does not.
            pMap->fAltAlone = false;
            ari[0] = Mouse(pMap, ev.type == SDL_MOUSEBUTTONDOWN ? RAW_BUTTONDOWN : RAW_BUTTONUP, ev.button.x,
                           ev.button.y, modNow);
            return 1;
        case SDL_KEYDOWN:
            return MapKeyDown(pMap, ev.key, ari);
        case SDL_KEYUP:
            pMap->fSuppressText = false;
            // Alt counts as a key of its own only on release, and only if fAltAlone has survived
            // since the press.
            if (ev.key.keysym.sym != SDLK_LALT || !pMap->fAltAlone) return 0;
            pMap->fAltAlone = false;
            ari[0] = RAWINPUT{};
            ari[0].kind = RAW_KEY;
            ari[0].vk = VK_ALT;
            // Left Alt is masked out so that VK_ALT never carries KC_ALT, even if the event's
            // modifiers still include it.
            ari[0].fsShift = SdlShiftFlags(ev.key.keysym.mod & ~KMOD_LALT);
            return 1;
        case SDL_TEXTINPUT:
            if (pMap->fSuppressText) {
                // One key press drops at most one text event.
                pMap->fSuppressText = false;
                return 0;
            }
            return MapText(ev.text.text, ari);
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The release may go to another window, as when the user switches away with Alt
                // held; a later one must not pass for a lone Alt.
                pMap->fAltAlone = false;
            } else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                ari[0] = RAWINPUT{};
                ari[0].kind = RAW_CLOSE;
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

int SdlChooseScale(const char *pszScale, int cxUsable, int cyUsable)
{
    if (pszScale == nullptr) return cxUsable >= 2 * DESKTOP_CX && cyUsable >= 2 * DESKTOP_CY ? 2 : 1;
    int iScale = 0;
    for (const char *p = pszScale; *p != 0; p++) {
        // Testing iScale before the next digit is added keeps long input from overflowing: "99"
        // stops at its second digit, since 9 is already above 8. "10" gets through the loop and is
        // turned down by the range check, as is an empty string, which leaves 0.
        if (*p < '0' || *p > '9' || iScale > SDL_MAX_SCALE) return 0;
        iScale = iScale * 10 + (*p - '0');
    }
    return iScale >= 1 && iScale <= SDL_MAX_SCALE ? iScale : 0;
}

}  // namespace plat
