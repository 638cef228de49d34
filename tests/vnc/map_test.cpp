// SPDX-License-Identifier: GPL-3.0-or-later
// A viewer's keysyms and pointer events as the window system's raw input:
// the same events the host display makes of the same keys.
#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include <string>
#include <vector>

#include "platform/backend/vnc_map.h"
#include "platform/win.h"

using namespace plat;

namespace {

// One key event: pressed (+) or released (-).
struct KEYEV {
    bool fDown;
    // X11 keysyms for Latin-1 characters equal the character codes, which is why the tables can
    // write 'x' or '@' directly.
    uint32_t ulKeysym;
};

std::string Describe(const std::vector<RAWINPUT> &a)
{
    std::string s;
    for (const RAWINPUT &ri : a)
        s += "{kind " + std::to_string(ri.kind) + " vk " + std::to_string(ri.vk) + " ch " + std::to_string(ri.ch) +
             " fs " + std::to_string(ri.fsShift) + "}";
    return s;
}

// Starts from a fresh viewer, so a modifier left down in one list does not reach the next, while
// the events within a list share its state. VncMapKey returns how many entries of ari it filled,
// and just those are kept, in order.
std::vector<RAWINPUT> Keys(std::initializer_list<KEYEV> akey)
{
    VNCVIEWER v{};
    std::vector<RAWINPUT> a;
    for (const KEYEV &k : akey) {
        RAWINPUT ari[VNC_MAX_RAW];
        int c = VncMapKey(&v, k.fDown, k.ulKeysym, ari);
        a.insert(a.end(), ari, ari + c);
    }
    return a;
}

// Expected key input: a virtual key has ch 0, while a letter typed with Alt or Ctrl has vk 0 and
// its character in ch. The fields not set stay zero, which Same relies on for x and y.
RAWINPUT Key(USHORT vk, USHORT ch, USHORT fs)
{
    RAWINPUT ri{};
    ri.kind = RAW_KEY;
    ri.vk = vk;
    ri.ch = ch;
    ri.fsShift = fs;
    return ri;
}

// Typed text carries no shift state; a shifted letter is already the capital, as the row with 'X'
// expects.
RAWINPUT Char(USHORT ch)
{
    RAWINPUT ri{};
    ri.kind = RAW_CHAR;
    ri.ch = ch;
    return ri;
}

// Compares the length first, so the index is valid in both vectors, then the fields the tests set.
// Order counts.
bool Same(const std::vector<RAWINPUT> &a, const std::vector<RAWINPUT> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].kind != b[i].kind || a[i].vk != b[i].vk || a[i].ch != b[i].ch || a[i].fsShift != b[i].fsShift ||
            a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

constexpr bool D = true, U = false;

TEST(VncKeys, KeysymsBecomeTheHostDisplaysKeys)
{
    // Releases give nothing, except that left Alt pressed and released with no key between gives
    // VK_ALT. With Alt or Ctrl held, letters turn from text into keys in lower case, so
    // Alt+Shift+F is 'f' with both flags. AltGr wins over Ctrl and yields plain text. A keysym of
    // 0x01000000 plus a code point is Unicode: 0x010000E5 is U+00E5, 0x86 in code page 865, while
    // U+0416 has no place there and is dropped.
    const struct CASE {
        const char *pszWhat;
        // aGot is worked out while the table is built, so the loop below has nothing left to do
        // but compare.
        std::vector<RAWINPUT> aGot, aWant;
    } acase[] = {
        {"Enter", Keys({{D, XK_Return}, {U, XK_Return}}), {Key(VK_ENTER, 0, 0)}},
        {"keypad Enter", Keys({{D, XK_KP_Enter}}), {Key(VK_ENTER, 0, 0)}},
        {"Tab", Keys({{D, XK_Tab}}), {Key(VK_TAB, 0, 0)}},
        {"Shift+Tab", Keys({{D, XK_Shift_L}, {D, XK_Tab}}), {Key(VK_BACKTAB, 0, KC_SHIFT)}},
        {"ISO_Left_Tab", Keys({{D, XK_Shift_R}, {D, XK_ISO_Left_Tab}}), {Key(VK_BACKTAB, 0, KC_SHIFT)}},
        {"Space", Keys({{D, XK_space}}), {Key(VK_SPACE, 0, 0)}},
        {"F1 and F12", Keys({{D, XK_F1}, {D, XK_F12}}), {Key(VK_F1, 0, 0), Key(VK_F12, 0, 0)}},
        {"F10", Keys({{D, XK_F10}}), {Key(VK_F10, 0, 0)}},
        {"Shift+End", Keys({{D, XK_Shift_L}, {D, XK_End}}), {Key(VK_END, 0, KC_SHIFT)}},
        {"keypad arrows", Keys({{D, XK_KP_Left}, {D, XK_KP_Page_Down}}), {Key(VK_LEFT, 0, 0), Key(VK_PAGEDOWN, 0, 0)}},
        {"a held key repeats",
         Keys({{D, XK_Down}, {D, XK_Down}, {U, XK_Down}}),
         {Key(VK_DOWN, 0, 0), Key(VK_DOWN, 0, 0)}},
        {"letters and digits type text", Keys({{D, 'x'}, {U, 'x'}, {D, '0'}}), {Char('x'), Char('0')}},
        {"a shifted letter as the viewer sends it", Keys({{D, XK_Shift_L}, {D, 'X'}}), {Char('X')}},
        {"keypad digits", Keys({{D, XK_KP_7}, {D, XK_KP_Add}}), {Char('7'), Char('+')}},
        {"the Norwegian letters",
         Keys({{D, XK_aring}, {D, XK_oslash}, {D, XK_ae}, {D, XK_AE}, {D, XK_Ooblique}}),
         {Char(0x86), Char(0x9B), Char(0x91), Char(0x92), Char(0x9D)}},
        {"a Unicode keysym", Keys({{D, 0x010000E5}}), {Char(0x86)}},
        {"a character code page 865 lacks", Keys({{D, 0x01000416}}), {}},
        {"Alt+F", Keys({{D, XK_Alt_L}, {D, 'f'}, {U, 'f'}, {U, XK_Alt_L}}), {Key(0, 'f', KC_ALT)}},
        {"Alt+Shift+F", Keys({{D, XK_Alt_L}, {D, XK_Shift_L}, {D, 'F'}}), {Key(0, 'f', KC_ALT | KC_SHIFT)}},
        {"Ctrl+C", Keys({{D, XK_Control_L}, {D, 'c'}}), {Key(0, 'c', KC_CTRL)}},
        {"Ctrl with a digit types nothing", Keys({{D, XK_Control_R}, {D, '1'}}), {}},
        {"left Alt alone opens the menu", Keys({{D, XK_Alt_L}, {D, XK_Alt_L}, {U, XK_Alt_L}}), {Key(VK_ALT, 0, 0)}},
        {"left Alt with a key between is no menu key",
         Keys({{D, XK_Alt_L}, {D, XK_Tab}, {U, XK_Alt_L}}),
         {Key(VK_TAB, 0, KC_ALT)}},
        {"right Alt alone is AltGr, no menu key", Keys({{D, XK_Alt_R}, {U, XK_Alt_R}}), {}},
        {"AltGr chooses a character", Keys({{D, XK_ISO_Level3_Shift}, {D, '@'}}), {Char('@')}},
        {"AltGr sent with Ctrl, as some viewers do", Keys({{D, XK_Control_L}, {D, XK_Alt_R}, {D, '@'}}), {Char('@')}},
        {"Mode_switch is AltGr", Keys({{D, XK_Mode_switch}, {D, 'e'}}), {Char('e')}},
        {"modifiers alone say nothing",
         Keys({{D, XK_Shift_L}, {U, XK_Shift_L}, {D, XK_Control_L}, {D, XK_Caps_Lock}}),
         {}},
        {"unknown keysyms are dropped", Keys({{D, 0xFFFFFF}, {D, 0}, {D, 0x7F}, {D, 0xFF7F}}), {}},
        {"a lone release is nothing", Keys({{U, XK_Return}, {U, 'a'}}), {}},
    };
    for (const CASE &c : acase)
        EXPECT_TRUE(Same(c.aGot, c.aWant))
            << c.pszWhat << ": got " << Describe(c.aGot) << " want " << Describe(c.aWant);
}

// The kind tells a move from a press or release; x and y are desktop coordinates, counted from the
// bottom left.
RAWINPUT Mouse(RAWKIND kind, LONG x, LONG y, USHORT fs = 0)
{
    RAWINPUT ri{};
    ri.kind = kind;
    ri.x = x;
    ri.y = y;
    ri.fsShift = fs;
    return ri;
}

TEST(VncPointer, EventsArriveInDesktopCoordinatesWithTheLeftButton)
{
    // Remembers the last position and button between the calls, so the steps below depend on their
    // order.
    VNCVIEWER v{};
    std::vector<RAWINPUT> a;
    // fs is the button mask of the RFB protocol: 1 is the left button, 2 the middle and 4 the
    // right. y counts from the top, as a viewer sends it.
    auto Ptr = [&](int fs, int x, int y) {
        RAWINPUT ari[VNC_MAX_RAW];
        int c = VncMapPointer(&v, fs, x, y, ari);
        a.insert(a.end(), ari, ari + c);
    };
    Ptr(0, 10, 0);       // top row: desktop y 479
    Ptr(0, 10, 0);       // no move: nothing
    Ptr(1, 10, 0);       // press where it is
    Ptr(1, 20, 479);     // drag to the bottom row
    Ptr(0, 20, 479);     // release
    Ptr(4, 20, 479);     // the right button: nothing
    Ptr(2, 30, 100);     // the middle one moves but presses nothing
    Ptr(0, 9999, 9999);  // beyond the edge: held at it
    // Eight calls give six events, since the second and the sixth change neither the position nor
    // the left button. A row y becomes 479 - y, so 100 turns into 379, and 9999 is first held at
    // 479 and ends as 0.
    EXPECT_TRUE(Same(a, {Mouse(RAW_MOUSEMOVE, 10, 479), Mouse(RAW_BUTTONDOWN, 10, 479), Mouse(RAW_MOUSEMOVE, 20, 0),
                         Mouse(RAW_BUTTONUP, 20, 0), Mouse(RAW_MOUSEMOVE, 30, 379), Mouse(RAW_MOUSEMOVE, 639, 0)}))
        << Describe(a);
}

TEST(VncPointer, ClicksCarryTheShiftKeysAndEndLeftAlone)
{
    VNCVIEWER v{};
    RAWINPUT ari[VNC_MAX_RAW];
    // The returned counts are of no interest here; the calls matter because they record the held
    // modifiers in v.
    VncMapKey(&v, true, XK_Alt_L, ari);
    VncMapKey(&v, true, XK_Shift_L, ari);
    // A press at a new place is two events, the move first, so that the button goes down where the
    // pointer already is. Row 5 is desktop y 479 - 5 = 474.
    ASSERT_EQ(VncMapPointer(&v, 1, 5, 5, ari), 2);
    EXPECT_TRUE(Same({ari[0], ari[1]}, {Mouse(RAW_MOUSEMOVE, 5, 474, KC_ALT | KC_SHIFT),
                                        Mouse(RAW_BUTTONDOWN, 5, 474, KC_ALT | KC_SHIFT)}));
    VncMapKey(&v, false, XK_Shift_L, ari);
    // Without anything in between, this release would give VK_ALT, as the key table expects.
    EXPECT_EQ(VncMapKey(&v, false, XK_Alt_L, ari), 0) << "a click came between: no menu key";
}

TEST(VncPointer, AViewerThatGoesLetsGoOfTheButtonItHeld)
{
    VNCVIEWER v{};
    RAWINPUT ari[VNC_MAX_RAW];
    // With no button held there is nothing to let go of, so no event may come.
    EXPECT_EQ(VncMapGone(&v, ari), 0);
    VncMapPointer(&v, 1, 100, 200, ari);
    // The release is made up at the last known position, 479 - 200 = 279. It also clears the held
    // button, so a second call gives nothing.
    ASSERT_EQ(VncMapGone(&v, ari), 1);
    EXPECT_TRUE(Same({ari[0]}, {Mouse(RAW_BUTTONUP, 100, 279)}));
    EXPECT_EQ(VncMapGone(&v, ari), 0);
}

}  // namespace
