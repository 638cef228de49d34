// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's 39 controls, created on a parent in the program's order,
// with its styles, places and control data.
#pragma once

#include <map>

#include "platform/os.h"

namespace ctltest {

constexpr USHORT ID_ENTRY_A = 802;
constexpr USHORT ID_SEARCH = 150;
constexpr USHORT ID_SAMPLE = 506;
constexpr USHORT ID_SCROLL = 162;
constexpr USHORT ID_SLIDER = 163;

// The id of the pattern button for bit r and column c (0, 1, *).
constexpr USHORT PatternId(int r, int c) { return (USHORT)(100 + 3 * r + c); }

// Creates the controls at zoom 1; the map gives each control by its id.
std::map<USHORT, HWND> CreateMainControls(HWND hwndParent);

// Where a click chooses the radio button with this id: on its circle.
POINTL RadioPoint(USHORT id);

}  // namespace ctltest
