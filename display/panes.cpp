// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing passes of the Digital and Analog panes, and the cursor bar.
#include "display/display.h"

#include "common/state.h"
#include "common/zoom.h"

// Both panes draw from x 3; a column that ends after x 482 gets no grid bar.
#define PANE_LEFT 3
#define PANE_RIGHT 483
#define PANE_BOTTOM 3

// A pass works on one copy of the view, taken at its start under hmtxBuffer,
// so that the geometry cannot change halfway through and every index is
// checked against the buffer it belongs to.
typedef struct _PASSVIEW {
    LONG lZoom;
    LONG lViewStart;
    LONG lGridDx;
    LONG lGridDy;
} PASSVIEW;

static void TakeView(PASSVIEW *pview)
{
    pview->lZoom = appstate.lZoom;
    pview->lViewStart = appstate.lViewStart;
    pview->lGridDx = appstate.lGridDx;
    pview->lGridDy = appstate.lGridDy;
}

// Zooms outside 1..20 have no columns: nothing that depends on them is drawn.
static BOOL IsZoomValid(LONG lZoom) { return lZoom >= 1 && lZoom <= 20; }

static void MoveTo(HPS hps, LONG x, LONG y)
{
    POINTL ptl = {x, y};
    GpiMove(hps, &ptl);
}

static void LineTo(HPS hps, LONG x, LONG y)
{
    POINTL ptl = {x, y};
    GpiLine(hps, &ptl);
}

static void BoxTo(HPS hps, LONG x, LONG y)
{
    POINTL ptl = {x, y};
    GpiBox(hps, DRO_OUTLINEFILL, &ptl, 0, 0);
}

// One bar over the whole column of every sample whose index is a multiple of
// lGridDx. Positions are worked out in 64 bits, so a huge spacing gives at
// most the first bar instead of wrapping back into the pane; a spacing below 1
// gives none.
static void DrawGridBars(HPS hps, const PASSVIEW *pview, LONG yTop)
{
    LONG lZoom = pview->lZoom;
    int64_t llDx = pview->lGridDx;
    int64_t llFirst, x;

    if (llDx < 1 || !IsZoomValid(lZoom)) return;
    llFirst = (llDx - pview->lViewStart % llDx) % llDx;
    for (x = llFirst * lZoom + PANE_LEFT; x <= PANE_RIGHT - lZoom; x += llDx * lZoom) {
        MoveTo(hps, (LONG)x, PANE_BOTTOM);
        BoxTo(hps, (LONG)x + lZoom - 1, yTop);
    }
}

// Two white lines per bit, on its two levels, drawn there and back.
static void DrawGuideLines(HPS hps)
{
    LONG j;

    for (j = 0; j < 8; j++) {
        MoveTo(hps, PANE_LEFT, 18 * j + 3);
        LineTo(hps, PANE_RIGHT - 1, 18 * j + 3);
        MoveTo(hps, PANE_RIGHT - 1, 18 * j + 10);
        LineTo(hps, PANE_LEFT, 18 * j + 10);
    }
}

static void DrawGridLines(HPS hps, const PASSVIEW *pview)
{
    int64_t y;

    if (pview->lGridDy < 1) return;
    for (y = PANE_BOTTOM; y <= 130; y += pview->lGridDy) {
        MoveTo(hps, PANE_LEFT, (LONG)y);
        LineTo(hps, PANE_RIGHT, (LONG)y);
    }
}

// One line per run of equal values of each bit. A run is drawn when the bit
// changes or at the final column, which is the screen's last or the buffer's
// last sample, so no byte at or past cbBuffer is read.
static void DrawDigitalTraces(HPS hps, const PASSVIEW *pview)
{
    LONG lZoom = pview->lZoom;
    LONG lViewStart = pview->lViewStart;
    const BYTE *pbView;
    LONG aiRunStart[8];
    LONG cColumns, k, j;
    BYTE bLevels, bNext, bEnded;

    if (!IsZoomValid(lZoom) || lViewStart < 0 || lViewStart >= appstate.cbBuffer) return;
    cColumns = ZoomPage(lZoom);
    if (appstate.cbBuffer - lViewStart < cColumns) cColumns = appstate.cbBuffer - lViewStart;
    pbView = appstate.pbBuffer + lViewStart;
    bLevels = pbView[0];
    for (j = 0; j < 8; j++)
        aiRunStart[j] = 0;
    for (k = 1; k <= cColumns; k++) {
        if (k == cColumns) {
            bNext = 0;
            bEnded = 0xFF;
        } else {
            bNext = pbView[k];
            bEnded = (BYTE)(bNext ^ bLevels);
        }
        for (j = 0; bEnded != 0 && j < 8; j++) {
            if (bEnded & (1 << j)) {
                LONG y = (bLevels >> j & 1) ? 18 * j + 10 : 18 * j + 3;
                MoveTo(hps, aiRunStart[j] * lZoom + PANE_LEFT, y);
                LineTo(hps, k * lZoom + PANE_LEFT - 1, y);
                aiRunStart[j] = k;
            }
        }
        bLevels = bNext;
    }
}

// Each sample a pel (zoom 1) or a line across its column; the last column
// may start as far right as x 482 and run past the pane.
static void DrawAnalogTrace(HPS hps, const PASSVIEW *pview)
{
    LONG lZoom = pview->lZoom;
    LONG i = pview->lViewStart;
    LONG x = PANE_LEFT;
    LONG y;
    POINTL ptl;

    if (!IsZoomValid(lZoom) || i < 0 || i >= appstate.cbBuffer) return;
    do {
        y = appstate.pbBuffer[i] / 2 + 3;
        if (lZoom == 1) {
            ptl.x = x;
            ptl.y = y;
            GpiSetPel(hps, &ptl);
        } else {
            MoveTo(hps, x, y);
            LineTo(hps, x + lZoom - 1, y);
            x += lZoom - 1;
        }
        x++;
        i++;
    } while (x < PANE_RIGHT && i < appstate.cbBuffer);
}

// The cursor bar as the panes must show it once every pass has run, which a
// pass draws again after its picture: input may move the bar while a repaint
// is pending, and the platform repaints on its own (a window uncovered) with
// the bar standing. lBarShown is cleared without the lock by RepaintPanes;
// the rest is written by ToggleCursor and read by the passes under hmtxBuffer.
static SHAREDLONG lBarShown;
static ULONG ulBarOffset;

// The bar inverts its column from y 3 up to the pane rectangle's height.
// Corners are given top-first in the Digital pane and bottom-first in the
// Analog pane; the box is the same either way. Offsets whose column lies
// beyond every coordinate draw nothing, rather than wrapping round.
static void InvertColumn(HPS hps, ULONG ulOffset, LONG lZoom, LONG yTop, BOOL fFromTop)
{
    int64_t llX = (int64_t)ulOffset * lZoom + PANE_LEFT;
    LONG x;

    if (!IsZoomValid(lZoom) || llX + lZoom - 1 > INT32_MAX) return;
    x = (LONG)llX;
    GpiSetColor(hps, CLR_WHITE);
    GpiSetMix(hps, FM_XOR);
    if (fFromTop) {
        MoveTo(hps, x, yTop);
        BoxTo(hps, x + lZoom - 1, PANE_BOTTOM);
    } else {
        MoveTo(hps, x + lZoom - 1, PANE_BOTTOM);
        BoxTo(hps, x, yTop);
    }
    GpiSetMix(hps, FM_OVERPAINT);
}

// A pass starts from a cleared pane rectangle, as the frame's erase leaves
// it, so that what it draws does not depend on what stood there before: a
// platform repaint may have erased only part of the pane. The group boxes
// stand at x 140 of the frame, the Digital one at y 205, the Analog one at 20.
static void ClearPane(HPS hps, const RECTL *prclPane, LONG yBox)
{
    RECTL rcl = {prclPane->xLeft - 140, prclPane->yBottom - yBox, prclPane->xRight - 140, prclPane->yTop - yBox};

    WinFillRect(hps, &rcl, SYSCLR_WINDOW);
}

void DrawDigitalPane(HPS hps)
{
    PASSVIEW view;

    TakeView(&view);
    ClearPane(hps, &appstate.rclDigital, 205);
    GpiSetColor(hps, CLR_WHITE);
    DrawGridBars(hps, &view, 158);
    DrawGuideLines(hps);
    if (appstate.cbBuffer != 0) {
        GpiSetColor(hps, CLR_BLACK);
        DrawDigitalTraces(hps, &view);
    }
    if (lBarShown == 1)
        InvertColumn(hps, ulBarOffset, view.lZoom, appstate.rclDigital.yTop - appstate.rclDigital.yBottom, TRUE);
}

void DrawAnalogPane(HPS hps)
{
    PASSVIEW view;

    TakeView(&view);
    ClearPane(hps, &appstate.rclAnalog, 20);
    GpiSetColor(hps, CLR_WHITE);
    DrawGridBars(hps, &view, 130);
    DrawGridLines(hps, &view);
    if (appstate.cbBuffer != 0) {
        GpiSetColor(hps, CLR_BLACK);
        DrawAnalogTrace(hps, &view);
    }
    if (lBarShown == 1)
        InvertColumn(hps, ulBarOffset, view.lZoom, appstate.rclAnalog.yTop - appstate.rclAnalog.yBottom, FALSE);
}

// Under hmtxBuffer, so that the bar is never drawn into a pass halfway
// through; without the lock (none was created) there are no passes either.
void ToggleCursor(ULONG ulOffset)
{
    APIRET rc = DosRequestMutexSem(appstate.hmtxBuffer, SEM_INDEFINITE_WAIT);
    LONG lZoom = appstate.lZoom;
    HPS hps;

    appstate.fCursorShown = (BYTE)(1 - appstate.fCursorShown);
    appstate.lCursor = ulOffset;
    lBarShown = appstate.fCursorShown;
    ulBarOffset = ulOffset;
    hps = WinGetPS(appstate.hwndDigital);
    InvertColumn(hps, ulOffset, lZoom, appstate.rclDigital.yTop - appstate.rclDigital.yBottom, TRUE);
    WinReleasePS(hps);
    hps = WinGetPS(appstate.hwndAnalog);
    InvertColumn(hps, ulOffset, lZoom, appstate.rclAnalog.yTop - appstate.rclAnalog.yBottom, FALSE);
    WinReleasePS(hps);
    if (rc == NO_ERROR) DosReleaseMutexSem(appstate.hmtxBuffer);
}

void ForgetCursorBar(void) { lBarShown = 0; }
