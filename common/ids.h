// SPDX-License-Identifier: GPL-3.0-or-later
// Resource, menu, control and dialog item ids.
#pragma once

// A Presentation Manager WM_COMMAND or WM_CONTROL message names its source by id, so menu items
// and controls handled by one window procedure need different numbers; the values in this header
// are all distinct.
#define ID_RESOURCES 42

#define IDM_FILE 501
#define IDM_SAVE 502
#define IDM_SAVEAS 503
#define IDM_LOAD 504
#define IDM_CONFIGURE 505
#define IDM_SAMPLE 506
#define IDM_HELP 507
#define IDM_ZOOM 600

#define IDC_PATTERN 100
#define IDC_SEARCH 150
#define IDC_MODE_EQUAL 155
#define IDC_MODE_RANGE 156
#define IDC_MODE_PATTERN 157
#define IDC_PATTERN_BOX 158
#define IDC_MODE_BOX 159
#define IDC_ANALOG 160
#define IDC_DIGITAL 161
#define IDC_SCROLL 162
#define IDC_SLIDER 163
#define IDC_LABEL_A 800
#define IDC_LABEL_B 801
#define IDC_ENTRY_A 802
#define IDC_ENTRY_B 803

#define IDD_CONFIGURE 200
#define IDC_CFG_GRID_BOX 201
#define IDC_CFG_RATE_BOX 202
#define IDC_CFG_KB_LABEL 203
#define IDC_CFG_BUFFER_LABEL 204
#define IDC_CFG_PORT_LABEL 205
#define IDC_CFG_DX_LABEL 206
#define IDC_CFG_DY_LABEL 207
#define IDC_CFG_NOP_LABEL 208
#define IDC_CFG_DX 209
#define IDC_CFG_DY 210
#define IDC_CFG_TOPSPEED 211
#define IDC_CFG_ADJUSTABLE 212
#define IDC_CFG_NOP 213
#define IDC_CFG_BUFFER 214
#define IDC_CFG_PORT 215
// The dialog's numbers run from 200 to 216 without a gap and then skip 217, so 200 to 218 is not a
// solid range to loop over.
#define IDC_CFG_OK 216
#define IDC_CFG_CANCEL 218
