// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/classes.h"
#include "platform/pm/services.h"

namespace plat {

// Binds five control class names to the window procedures that handle their messages, so it must
// run before a window of these classes is created.
void RegisterControlClasses(HAB hab)
{
    WinRegisterClass(hab, WC_BUTTON, ButtonWndProc, 0, 0);
    WinRegisterClass(hab, WC_STATIC, StaticWndProc, 0, 0);
    WinRegisterClass(hab, WC_ENTRYFIELD, EntryFieldWndProc, 0, 0);
    WinRegisterClass(hab, WC_SCROLLBAR, ScrollBarWndProc, 0, 0);
    WinRegisterClass(hab, WC_SLIDER, SliderWndProc, 0, 0);
}

}  // namespace plat
