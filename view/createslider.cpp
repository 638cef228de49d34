// SPDX-License-Identifier: GPL-3.0-or-later
// The slider, made anew on every zoom change since its increments depend on
// the zoom.
#include "common/ids.h"
#include "common/state.h"
#include "common/zoom.h"
#include "view/view.h"

// A slider that had the keyboard hands it to its successor, so that the
// arrow keys go on moving the cursor after a zoom change.
void CreateSlider(void)
{
    BOOL fFocus = FALSE;
    if (appstate.hwndSlider != 0) {
        fFocus = WinQueryFocus(HWND_DESKTOP) == appstate.hwndSlider;
        WinDestroyWindow(appstate.hwndSlider);
    }
    appstate.sldcSlider.usScale1Increments = (USHORT)ZoomPage(appstate.lZoom);
    appstate.hwndSlider =
        WinCreateWindow(appstate.hwndFrame, WC_SLIDER, "sld", WS_VISIBLE | SLS_BUTTONSLEFT | SLS_SNAPTOINCREMENT, 122,
                        180, 507, 15, appstate.hwndFrame, HWND_TOP, IDC_SLIDER, &appstate.sldcSlider, NULL);
    if (fFocus) WinSetFocus(HWND_DESKTOP, appstate.hwndSlider);
}
