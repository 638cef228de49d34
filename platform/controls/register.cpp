#include "platform/controls/controls.h"
#include "platform/pm/internal.h"

namespace plat {

void RegisterControlClasses(HAB hab) {
    WinRegisterClass(hab, WC_BUTTON, ButtonWndProc, 0, 0);
    WinRegisterClass(hab, WC_STATIC, StaticWndProc, 0, 0);
    WinRegisterClass(hab, WC_ENTRYFIELD, EntryFieldWndProc, 0, 0);
    WinRegisterClass(hab, WC_SCROLLBAR, ScrollBarWndProc, 0, 0);
    WinRegisterClass(hab, WC_SLIDER, SliderWndProc, 0, 0);
}

}  // namespace plat
