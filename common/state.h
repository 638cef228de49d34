// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of program-wide state, with its initial values.
#pragma once

#include "platform/os.h"

typedef struct _APPSTATE {
    // Settings, changed only by the Configure dialog.
    USHORT usIoPort;
    SHAREDLONG lGridDx;
    SHAREDLONG lGridDy;

    // The sample buffer; replaced only under hmtxBuffer.
    LONG cbBuffer;
    PBYTE pbBuffer;

    // The view. The painters read lZoom and lViewStart without the lock.
    SHAREDLONG lZoom;
    SHAREDLONG lViewStart;
    ULONG lCursor;
    BYTE fCursorShown;
    SHORT sScrollPos;
    SHORT sLastThumb;

    // The search.
    BYTE bSearchMode;
    BYTE bSearchA;
    BYTE bSearchB;
    ULONG flPattern;
    ULONG flCare;
    ULONG lFound;

    // The capture.
    USHORT selData;

    // Window handles.
    HAB hab;
    HWND hwndFrame;
    HWND hwndAnalog;
    HWND hwndDigital;
    HWND hwndScroll;
    HWND hwndSlider;
    HWND hwndEntryA;
    HWND hwndEntryB;

    // Semaphores and threads.
    HEV hevAnalog;
    HEV hevDigital;
    HMTX hmtxBuffer;
    TID tidAnalog;
    TID tidDigital;

    // Geometry and control data.
    RECTL rclAnalog;
    RECTL rclDigital;
    SLDCDATA sldcSlider;
    SBCDATA sbcScroll;
} APPSTATE;

extern APPSTATE appstate;

// The pane rectangles that main stores in rclAnalog and rclDigital, in
// frame-window coordinates.
extern const RECTL rclAnalogPane;
extern const RECTL rclDigitalPane;

// Puts every field back to its value before main, for the tests and the
// benchmarks that run parts of the program case after case.
void ResetAppState(void);
