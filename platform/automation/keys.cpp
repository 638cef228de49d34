// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <string>

#include "platform/automation/script.h"
#include "platform/text/font.h"
#include "platform/win.h"

namespace plat {

namespace {

// Turns script text into raw input events. KeyFromName fills one RAW_KEY event for its caller to
// post: it strips the modifier prefixes, then tries the name table, the function keys and a single
// character, in that order. PostTypedText posts its events itself, one RAW_CHAR for each character
// it can convert.
struct KEYNAME {
    PCSZ psz;
    USHORT vk;
};

const KEYNAME akn[] = {
    {"Enter", VK_ENTER},     {"Esc", VK_ESC},       {"Tab", VK_TAB},
    {"BackTab", VK_BACKTAB}, {"Space", VK_SPACE},   {"Backspace", VK_BACKSPACE},
    {"Delete", VK_DELETE},   {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"Up", VK_UP},           {"Down", VK_DOWN},     {"Home", VK_HOME},
    {"End", VK_END},         {"PageUp", VK_PAGEUP}, {"PageDown", VK_PAGEDOWN},
    {"Alt", VK_ALT},
};

}  // namespace

bool KeyFromName(PCSZ pszName, RAWINPUT *pri)
{
    RAWINPUT ri = {};
    ri.kind = RAW_KEY;
    std::string s = pszName ? pszName : "";
    // Modifiers stack: "Ctrl+Shift+Tab" is allowed.
    for (;;) {
        if (s.rfind("Shift+", 0) == 0) {
            ri.fsShift |= KC_SHIFT;
            s.erase(0, 6);
        } else if (s.rfind("Ctrl+", 0) == 0) {
            ri.fsShift |= KC_CTRL;
            s.erase(0, 5);
        } else if (s.rfind("Alt+", 0) == 0) {
            ri.fsShift |= KC_ALT;
            s.erase(0, 4);
        } else {
            break;
        }
    }
    // A null name, an empty one or bare modifiers such as "Ctrl+" end here, which also makes s[0]
    // below a real character.
    if (s.empty()) return false;
    for (const KEYNAME &k : akn) {
        if (s == k.psz) {
            ri.vk = k.vk;
            // "Shift+Tab" gives the same key as "BackTab", but with KC_SHIFT still set.
            if (ri.vk == VK_TAB && (ri.fsShift & KC_SHIFT)) ri.vk = VK_BACKTAB;
            *pri = ri;
            return true;
        }
    }
    // At most two digits get through, so stoi can neither throw nor overflow. "F10" gives VK_F1 +
    // 9; "F13" is refused below.
    if (s[0] == 'F' && s.size() >= 2 && s.size() <= 3 && s.find_first_not_of("0123456789", 1) == std::string::npos) {
        int n = std::stoi(s.substr(1));
        if (n < 1 || n > 12) return false;
        ri.vk = (USHORT)(VK_F1 + n - 1);
        *pri = ri;
        return true;
    }
    // A single character with Alt or Ctrl, as the letter it carries.
    if (s.size() == 1 && (ri.fsShift & (KC_ALT | KC_CTRL))) {
        char c = s[0];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        // vk stays 0 here: "Alt+F" becomes ch 'f' with KC_ALT. Without Alt or Ctrl a lone
        // character is no key name.
        ri.ch = (BYTE)c;
        *pri = ri;
        return true;
    }
    return false;
}

void PostTypedText(PCSZ psz)
{
    while (psz && *psz) {
        ULONG ul = Utf8Next(&psz);
        if (ul == UTF8_BAD) continue;
        BYTE b = ul < 0x80 ? (BYTE)ul : UnicodeToCp865(ul);
        // A character for which the conversion gives 0 is skipped, and the rest of the text still
        // goes out.
        if (!b) continue;
        RAWINPUT ri = {};
        ri.kind = RAW_CHAR;
        ri.ch = b;
        InputPost(ri);
    }
}

}  // namespace plat
