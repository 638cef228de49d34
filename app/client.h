// SPDX-License-Identifier: GPL-3.0-or-later
// The client window procedure and the dialog procedure of Configure.
#pragma once

#include "platform/os.h"

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ConfigDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Replaces the sample buffer by one of cbNew bytes (0: no buffer).
void ResizeBuffer(ULONG cbNew);
