// SPDX-License-Identifier: GPL-3.0-or-later
// The two panes: their drawing passes, the cursor bar, the painter threads
// and the repaint protocol.
#pragma once

#include "platform/os.h"

// One whole pass of a pane into hps, a presentation space of hwndDigital or
// hwndAnalog: the pane rectangle cleared, the picture, and the cursor bar
// while it is shown; the caller holds hmtxBuffer.
void DrawDigitalPane(HPS hps);
void DrawAnalogPane(HPS hps);

// Draws or removes, by exclusive or, the cursor bar at offset ulOffset from
// lViewStart in both panes, and flips fCursorShown. Main thread only; waits
// for a pass that is running. The passes draw the bar again, over their
// picture, while it is shown.
void ToggleCursor(ULONG ulOffset);

// The passes from now on draw no cursor bar; for RepaintPanes.
void ForgetCursorBar(void);

// Creates the pane events, the buffer lock and the two painter threads.
void StartPainters(void);

// Waits for a running pass to end and keeps every later one from starting,
// for good: called before the windows the painters draw into are destroyed.
void StopPainters(void);

// The painter threads; their argument is not used.
void AnalogPainter(ULONG ulArg);
void DigitalPainter(ULONG ulArg);

// The client window's WM_PAINT: wakes the painter of each pane the update
// rectangle touches. Draws nothing.
void ForwardPaint(HWND hwnd);

// Asks for both panes to be cleared and drawn again; main thread only.
void RepaintPanes(void);

// When set, each painter calls it once per pass with its pane's window, after
// resetting its event and before drawing, with hmtxBuffer held. The program
// leaves it null; the tests of the repaint protocol count and hold passes.
typedef void (*PFNPASSHOOK)(HWND hwndPane);
extern PFNPASSHOOK pfnPassHook;
