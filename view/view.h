// SPDX-License-Identifier: GPL-3.0-or-later
// The viewport navigation (zoom, scroll bar, slider) and the sample search.
#pragma once

#include "platform/os.h"

// Handlers for the client window: the Zoom menu (z = command id - 600),
// WM_HSCROLL from the scroll bar and WM_CONTROL from the slider.
void ChangeZoom(LONG z);
void ScrollView(USHORT usCmd, SHORT sPos);
void SliderNotify(USHORT usCode, ULONG ulPos);

// Keep the scroll bar and the slider in step with the view; each records the
// scroll position in sScrollPos and posts its message.
void SetScrollBar(SHORT sPos);
void SetScrollPos(SHORT sPos);
void SetSliderArm(LONG lPos);

// Destroys the slider, if there is one, and creates it anew with lPage
// increments; the new window goes to hwndSlider.
void CreateSlider(void);

// The scroll bar position that shows the screen starting at sample lStart.
SHORT ScrollPosOfView(LONG lStart);

// Handlers for the pattern buttons (100 to 123), the mode buttons (155 to
// 157) and the push button "Search".
void SetPatternBit(USHORT id);
void SetSearchMode(USHORT id);
void RunSearch(void);

// The low 8 bits of the number typed in the entry field hwnd.
BYTE ReadSearchValue(HWND hwnd);

// Each sets lFound to the first matching sample after the cursor, or leaves
// it as it was when none matches.
void SearchEqual(void);
void SearchRange(void);
void SearchPattern(void);

// The width in bytes of the vectors the range and pattern scans use: 32
// where the processor has AVX2, else 16. Tests and benchmarks set 16 to take
// the narrower path on any processor.
extern LONG lSearchVectorWidth;
