// SPDX-License-Identifier: GPL-3.0-or-later
// Host events to raw input, and the choice of scale: no display needed.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/backend/sdl_map.h"
#include "platform/win.h"

using namespace plat;

namespace {

// Builds SDL events by hand and checks what SdlMapEvent turns them into, and which scale
// SdlChooseScale picks. The mapping keeps state in an SDLMAP between events, for instance whether
// a pressed Alt is still alone or whether the next text belongs to a key already sent, so the
// order of events within a sequence matters. Each sequence therefore starts from a zeroed SDLMAP
// with its scale set, and feeds its events one by one while collecting the RAWINPUTs. Most tests
// do this through Feed; those whose sequences are stored in tables run the same loop themselves.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod, bool fRepeat = false)
{
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.repeat = fRepeat;
    return ev;
}

SDL_Event Down(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool fRepeat = false)
{
    return KeyEvent(SDL_KEYDOWN, sym, mod, fRepeat);
}

SDL_Event Up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return KeyEvent(SDL_KEYUP, sym, mod); }

// The text is cut to the event's fixed array if it is too long, and stays terminated.
SDL_Event Text(const char *psz)
{
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    SDL_strlcpy(ev.text.text, psz, sizeof ev.text.text);
    return ev;
}

SDL_Event WindowEvent(Uint8 bEvent)
{
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = bEvent;
    return ev;
}

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 bButton = SDL_BUTTON_LEFT)
{
    SDL_Event ev{};
    ev.type = type;
    // SDL_Event is a union, so the coordinates must go into the member that belongs to the event
    // type.
    if (type == SDL_MOUSEMOTION) {
        ev.motion.x = x;
        ev.motion.y = y;
    } else {
        ev.button.button = bButton;
        ev.button.x = x;
        ev.button.y = y;
    }
    return ev;
}

// Feeds the events in order and collects everything they produce.
std::vector<RAWINPUT> Feed(std::initializer_list<SDL_Event> aev, int iScale = 1, Uint16 modNow = KMOD_NONE)
{
    // A fresh map for each call: state carries over between the events of one list, but not from
    // one Feed to the next.
    SDLMAP map{};
    map.iScale = iScale;
    std::vector<RAWINPUT> ari;
    for (const SDL_Event &ev : aev) {
        RAWINPUT a[SDL_MAX_RAW];
        // modNow supplies the modifiers for events that carry none of their own, such as mouse
        // events; key events bring theirs in keysym.mod.
        int c = SdlMapEvent(&map, ev, modNow, a);
        EXPECT_LE(c, SDL_MAX_RAW);
        ari.insert(ari.end(), a, a + c);
    }
    return ari;
}

// A row expects either a virtual key or a character, with the other left at 0.
struct KEYCASE {
    const char *pszName;
    SDL_Keycode sym;
    Uint16 mod;
    USHORT vk;  // 0 with ch 0: nothing is posted
    USHORT ch;
    USHORT fsShift;
};

// Only left Alt counts as Alt, since right Alt is AltGr and picks characters of the layout.
// Letters held with Alt or Ctrl come out in lower case even with Shift or Caps Lock, the shift
// state going into fsShift. Unmodified letters give nothing here, because their SDL_TEXTINPUT
// event brings the character.
const KEYCASE s_akc[] = {
    {"Enter", SDLK_RETURN, KMOD_NONE, VK_ENTER, 0, 0},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, VK_ENTER, 0, 0},
    {"Esc", SDLK_ESCAPE, KMOD_NONE, VK_ESC, 0, 0},
    {"Tab", SDLK_TAB, KMOD_NONE, VK_TAB, 0, 0},
    {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, VK_BACKTAB, 0, KC_SHIFT},
    {"right Shift+Tab", SDLK_TAB, KMOD_RSHIFT, VK_BACKTAB, 0, KC_SHIFT},
    {"Space", SDLK_SPACE, KMOD_NONE, VK_SPACE, 0, 0},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, VK_BACKSPACE, 0, 0},
    {"Delete", SDLK_DELETE, KMOD_NONE, VK_DELETE, 0, 0},
    {"Left", SDLK_LEFT, KMOD_NONE, VK_LEFT, 0, 0},
    {"Right", SDLK_RIGHT, KMOD_NONE, VK_RIGHT, 0, 0},
    {"Up", SDLK_UP, KMOD_NONE, VK_UP, 0, 0},
    {"Shift+Down", SDLK_DOWN, KMOD_LSHIFT, VK_DOWN, 0, KC_SHIFT},
    {"Home", SDLK_HOME, KMOD_NONE, VK_HOME, 0, 0},
    {"End", SDLK_END, KMOD_NONE, VK_END, 0, 0},
    {"PageUp", SDLK_PAGEUP, KMOD_NONE, VK_PAGEUP, 0, 0},
    {"Ctrl+PageDown", SDLK_PAGEDOWN, KMOD_RCTRL, VK_PAGEDOWN, 0, KC_CTRL},
    {"F1", SDLK_F1, KMOD_NONE, VK_F1, 0, 0},
    {"F5", SDLK_F5, KMOD_NONE, 0x24, 0, 0},
    {"F10", SDLK_F10, KMOD_NONE, VK_F10, 0, 0},
    {"Alt+F4", SDLK_F4, KMOD_LALT, 0x23, 0, KC_ALT},
    {"F12", SDLK_F12, KMOD_NONE, VK_F12, 0, 0},
    {"Alt+f", SDLK_f, KMOD_LALT, 0, 'f', KC_ALT},
    {"Alt+Shift+f", SDLK_f, KMOD_LALT | KMOD_LSHIFT, 0, 'f', KC_ALT | KC_SHIFT},
    {"Alt+z with Caps Lock", SDLK_z, KMOD_LALT | KMOD_CAPS, 0, 'z', KC_ALT},
    {"Ctrl+a", SDLK_a, KMOD_LCTRL, 0, 'a', KC_CTRL},
    {"right Ctrl+c", SDLK_c, KMOD_RCTRL, 0, 'c', KC_CTRL},
    {"Ctrl+Alt+x", SDLK_x, KMOD_LCTRL | KMOD_LALT, 0, 'x', KC_CTRL | KC_ALT},
    {"plain letter: text follows", SDLK_a, KMOD_NONE, 0, 0, 0},
    {"Shift+letter: text follows", SDLK_a, KMOD_LSHIFT, 0, 0, 0},
    {"AltGr+e is the layout's, not Alt", SDLK_e, KMOD_RALT, 0, 0, 0},
    {"Alt+digit", SDLK_1, KMOD_LALT, 0, 0, 0},
    {"Alt+o-slash", 0xF8, KMOD_LALT, 0, 0, 0},
    {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, 0, 0, 0},
    {"Ctrl alone", SDLK_LCTRL, KMOD_LCTRL, 0, 0, 0},
};

}  // namespace

TEST(SdlMap, KeysBecomeVirtualKeysOrLetters)
{
    for (const KEYCASE &kc : s_akc) {
        std::vector<RAWINPUT> ari = Feed({Down(kc.sym, kc.mod)});
        // For these rows silence is the expected result: any input here would double the text that
        // follows or report a modifier as a key.
        if (kc.vk == 0 && kc.ch == 0) {
            EXPECT_TRUE(ari.empty()) << kc.pszName;
            continue;
        }
        ASSERT_EQ(ari.size(), 1u) << kc.pszName;
        EXPECT_EQ(ari[0].kind, RAW_KEY) << kc.pszName;
        EXPECT_EQ(ari[0].vk, kc.vk) << kc.pszName;
        EXPECT_EQ(ari[0].ch, kc.ch) << kc.pszName;
        EXPECT_EQ(ari[0].fsShift, kc.fsShift) << kc.pszName;
    }
}

TEST(SdlMap, KeyRepeatsRepeatTheKey)
{
    std::vector<RAWINPUT> ari = Feed({Down(SDLK_DOWN), Down(SDLK_DOWN, KMOD_NONE, true), Up(SDLK_DOWN)});
    // The press and its repeat each give one input, the release none.
    ASSERT_EQ(ari.size(), 2u);
    EXPECT_EQ(ari[1].vk, VK_DOWN);
}

// The sequences end with Alt's release, the moment at which it is decided whether Alt was pressed
// alone.
struct ALTCASE {
    const char *pszName;
    std::vector<SDL_Event> aev;
    bool fAltKey;  // a lone-Alt RAW_KEY comes last
    USHORT fsShift;
};

TEST(SdlMap, LoneAltIsSentOnRelease)
{
    // Repeats of Alt itself leave it alone, while another key, a click or loss of the keyboard in
    // between cancels it. A Shift already down before Alt does not cancel it and shows up as
    // KC_SHIFT.
    const ALTCASE aac[] = {
        {"press and release", {Down(SDLK_LALT, KMOD_LALT), Up(SDLK_LALT)}, true, 0},
        {"held with repeats", {Down(SDLK_LALT, KMOD_LALT), Down(SDLK_LALT, KMOD_LALT, true), Up(SDLK_LALT)}, true, 0},
        {"Shift held from before",
         {Down(SDLK_LSHIFT, KMOD_LSHIFT), Down(SDLK_LALT, KMOD_LSHIFT | KMOD_LALT), Up(SDLK_LALT, KMOD_LSHIFT)},
         true,
         KC_SHIFT},
        {"a letter between",
         {Down(SDLK_LALT, KMOD_LALT), Down(SDLK_f, KMOD_LALT), Up(SDLK_f, KMOD_LALT), Up(SDLK_LALT)},
         false,
         0},
        {"Shift between",
         {Down(SDLK_LALT, KMOD_LALT), Down(SDLK_LSHIFT, KMOD_LALT | KMOD_LSHIFT), Up(SDLK_LALT, KMOD_LSHIFT)},
         false,
         0},
        {"a click between", {Down(SDLK_LALT, KMOD_LALT), Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Up(SDLK_LALT)}, false, 0},
        {"the host window lost the keyboard (Alt+Tab in the host)",
         {Down(SDLK_LALT, KMOD_LALT), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), Up(SDLK_LALT)},
         false,
         0},
        {"a release without a press", {Up(SDLK_LALT)}, false, 0},
        {"right Alt (AltGr)", {Down(SDLK_RALT, KMOD_RALT), Up(SDLK_RALT)}, false, 0},
    };
    for (const ALTCASE &ac : aac) {
        // Feed takes a braced list and these events are in a vector, so its loop is repeated here.
        SDLMAP map{};
        map.iScale = 1;
        std::vector<RAWINPUT> ari;
        for (const SDL_Event &ev : ac.aev) {
            RAWINPUT a[SDL_MAX_RAW];
            int c = SdlMapEvent(&map, ev, KMOD_NONE, a);
            ari.insert(ari.end(), a, a + c);
        }
        // Only the last input is looked at, because the cancelling letter or click produces inputs
        // of its own before Alt is released.
        bool fAltKey = !ari.empty() && ari.back().kind == RAW_KEY && ari.back().vk == VK_ALT;
        EXPECT_EQ(fAltKey, ac.fAltKey) << ac.pszName;
        if (fAltKey) {
            EXPECT_EQ(ari.back().fsShift, ac.fsShift) << ac.pszName;
            // Alt must be sent once in the whole sequence, so neither the press nor a repeat may
            // have sent it earlier.
            EXPECT_EQ(std::count_if(ari.begin(), ari.end(), [](const RAWINPUT &ri) { return ri.vk == VK_ALT; }), 1)
                << ac.pszName;
        }
    }
}

TEST(SdlMap, TextBecomesCodePage865Characters)
{
    struct TEXTCASE {
        const char *pszUtf8;
        std::vector<USHORT> ach;
    };
    // A valid character without a counterpart is skipped and the text goes on, but malformed UTF-8
    // ends it: after the stray byte 80 the b is lost too. Some literals are split because b is a
    // hex digit and would otherwise be read as part of the escape before it.
    const TEXTCASE atc[] = {
        {"a", {'a'}},
        {"x=a", {'x', '=', 'a'}},
        {"\xC3\xB8\xC3\x98\xC3\xA5", {0x9B, 0x9D, 0x86}},  // ø Ø å
        {"\xE2\x89\xA4", {0xF3}},                          // ≤
        {"a\xE2\x82\xAC"
         "b",
         {'a', 'b'}},                  // € has no counterpart
        {"\xF0\x9F\x98\x80!", {'!'}},  // nor has an emoji
        {"\xC2\xA0", {0xFF}},          // no-break space
        {"a\xC3", {'a'}},              // cut short
        {"a\x80"
         "b",
         {'a'}},  // a stray continuation byte
        {"\x7F", {}},
    };
    for (const TEXTCASE &tc : atc) {
        std::vector<RAWINPUT> ari = Feed({Text(tc.pszUtf8)});
        std::vector<USHORT> ach;
        for (const RAWINPUT &ri : ari) {
            EXPECT_EQ(ri.kind, RAW_CHAR) << tc.pszUtf8;
            ach.push_back(ri.ch);
        }
        EXPECT_EQ(ach, tc.ach) << tc.pszUtf8;
    }
}

TEST(SdlMap, LongestTextFitsTheBuffer)
{
    // One-byte characters give the most inputs a text event can produce, one for each byte before
    // the terminator. Feed checks that this count stays within SDL_MAX_RAW.
    char sz[sizeof(SDL_TextInputEvent::text)];
    memset(sz, 'k', sizeof sz - 1);
    sz[sizeof sz - 1] = 0;
    std::vector<RAWINPUT> ari = Feed({Text(sz)});
    EXPECT_EQ(ari.size(), sizeof sz - 1);
}

TEST(SdlMap, TextOfAKeyAlreadySentIsDropped)
{
    struct SEQCASE {
        const char *pszName;
        std::vector<SDL_Event> aev;
        std::vector<USHORT> achText;  // the RAW_CHARs that come out
    };
    // A key sent at its press must swallow the one text event that belongs to it, and no more: a
    // second text, or one after the key came up, is kept. Alt+1 sends no key, yet its text is
    // dropped as well. AltGr+2 keeps its text, as that is how the layout's @ arrives.
    const SEQCASE asc[] = {
        {"Space", {Down(SDLK_SPACE), Text(" "), Up(SDLK_SPACE)}, {}},
        {"Alt+f", {Down(SDLK_f, KMOD_LALT), Text("f"), Up(SDLK_f, KMOD_LALT)}, {}},
        {"Alt+1", {Down(SDLK_1, KMOD_LALT), Text("1"), Up(SDLK_1, KMOD_LALT)}, {}},
        {"Space, then a letter", {Down(SDLK_SPACE), Text(" "), Down(SDLK_a), Text("a")}, {'a'}},
        {"a letter", {Down(SDLK_a), Text("a"), Up(SDLK_a)}, {'a'}},
        {"AltGr+2 on a Nordic layout", {Down(SDLK_2, KMOD_RALT), Text("@"), Up(SDLK_2, KMOD_RALT)}, {'@'}},
        {"text after a Ctrl key came up", {Down(SDLK_c, KMOD_LCTRL), Up(SDLK_c, KMOD_LCTRL), Text("\xC3\xA6")}, {0x91}},
        {"two texts of one key: the second is kept", {Down(SDLK_SPACE), Text(" "), Text("q")}, {'q'}},
    };
    for (const SEQCASE &sc : asc) {
        SDLMAP map{};
        map.iScale = 1;
        std::vector<USHORT> ach;
        for (const SDL_Event &ev : sc.aev) {
            RAWINPUT a[SDL_MAX_RAW];
            int c = SdlMapEvent(&map, ev, KMOD_NONE, a);
            // Space and Alt+f also give a RAW_KEY, which is left out here because only characters
            // from text events are compared.
            for (int i = 0; i < c; i++)
                if (a[i].kind == RAW_CHAR) ach.push_back(a[i].ch);
        }
        EXPECT_EQ(ach, sc.achText) << sc.pszName;
    }
}

TEST(SdlMap, MouseInDesktopPixels)
{
    struct MOUSECASE {
        int iScale;
        int xHost, yHost;
        LONG x, y;
    };
    // Division rounds down and y is flipped: at scale 3, host (302, 5) gives x = 302 / 3 = 100 and
    // y = 479 - 5 / 3 = 478. Positions outside the window are held to the nearest desktop edge, so
    // (-7, -1) becomes (0, 479) and (5000, 5000) becomes (639, 0).
    const MOUSECASE amc[] = {
        {1, 0, 0, 0, 479},   {1, 639, 479, 639, 0},   {2, 0, 0, 0, 479},     {2, 1, 1, 0, 479},
        {2, 2, 2, 1, 478},   {2, 1279, 959, 639, 0},  {3, 302, 5, 100, 478}, {3, 303, 6, 101, 477},
        {2, -7, -1, 0, 479}, {2, 5000, 5000, 639, 0}, {1, 640, 480, 639, 0},
    };
    for (const MOUSECASE &mc : amc) {
        std::vector<RAWINPUT> ari = Feed({Mouse(SDL_MOUSEMOTION, mc.xHost, mc.yHost)}, mc.iScale);
        ASSERT_EQ(ari.size(), 1u);
        EXPECT_EQ(ari[0].kind, RAW_MOUSEMOVE);
        EXPECT_EQ(ari[0].x, mc.x) << mc.iScale << " " << mc.xHost << "," << mc.yHost;
        EXPECT_EQ(ari[0].y, mc.y) << mc.iScale << " " << mc.xHost << "," << mc.yHost;
    }
}

TEST(SdlMap, OnlyTheLeftButtonCounts)
{
    // The right button's press and the middle button's release must leave no trace, so two of the
    // four events count. The modifiers come from modNow, where a left Ctrl and a right Shift
    // become the plain KC_CTRL and KC_SHIFT.
    std::vector<RAWINPUT> ari = Feed(
        {Mouse(SDL_MOUSEBUTTONDOWN, 20, 40), Mouse(SDL_MOUSEBUTTONUP, 22, 40),
         Mouse(SDL_MOUSEBUTTONDOWN, 20, 40, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, 20, 40, SDL_BUTTON_MIDDLE)},
        2, KMOD_LCTRL | KMOD_RSHIFT);
    ASSERT_EQ(ari.size(), 2u);
    EXPECT_EQ(ari[0].kind, RAW_BUTTONDOWN);
    EXPECT_EQ(ari[0].x, 10);
    // 479 - 40 / 2 = 459.
    EXPECT_EQ(ari[0].y, 459);
    EXPECT_EQ(ari[0].fsShift, KC_CTRL | KC_SHIFT);
    EXPECT_EQ(ari[1].kind, RAW_BUTTONUP);
    EXPECT_EQ(ari[1].x, 11);
}

TEST(SdlMap, CloseButtonAsksOnce)
{
    SDL_Event evQuit{};
    evQuit.type = SDL_QUIT;
    // Closing the last window makes SDL send SDL_QUIT besides the close event, and the pair must
    // give a single RAW_CLOSE. Exposing and minimizing give no input.
    std::vector<RAWINPUT> ari = Feed({WindowEvent(SDL_WINDOWEVENT_CLOSE), evQuit, WindowEvent(SDL_WINDOWEVENT_EXPOSED),
                                      WindowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    ASSERT_EQ(ari.size(), 1u);
    EXPECT_EQ(ari[0].kind, RAW_CLOSE);
}

TEST(SdlScale, FromTheEnvironmentOrTheScreen)
{
    struct SCALECASE {
        const char *pszScale;
        int cx, cy;
        int iScale;
    };
    // Without a setting the scale is 2 if the screen holds 1280 x 960, else 1, and a larger screen
    // does not raise it. A setting is taken whatever the screen size, but must be all digits with
    // a value from 1 to 8; 02 passes. A result of 0 means the setting was refused, including the
    // empty one and the number too long for an integer.
    const SCALECASE asc[] = {
        {nullptr, 1280, 960, 2},
        {nullptr, 2560, 1440, 2},
        {nullptr, 1279, 1024, 1},
        {nullptr, 1920, 959, 1},
        {nullptr, 0, 0, 1},
        {"1", 4000, 4000, 1},
        {"3", 640, 480, 3},
        {"8", 0, 0, 8},
        {"9", 0, 0, 0},
        {"0", 0, 0, 0},
        {"", 0, 0, 0},
        {"2x", 0, 0, 0},
        {"-1", 0, 0, 0},
        {" 2", 0, 0, 0},
        {"99999999999999999999", 0, 0, 0},
        {"02", 0, 0, 2},
    };
    for (const SCALECASE &sc : asc)
        EXPECT_EQ(SdlChooseScale(sc.pszScale, sc.cx, sc.cy), sc.iScale)
            << (sc.pszScale ? sc.pszScale : "(unset)") << " " << sc.cx << "x" << sc.cy;
}
