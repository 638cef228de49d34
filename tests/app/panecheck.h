// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the panes show what a fresh repaint would draw, with the cursor bar
// where the state says: called from the driver thread while the program is
// idle. The check repaints the panes on the main thread and then puts the
// bar back, so the program's state is as it was afterwards.
#pragma once

#include <string>

namespace apptest {

// Makes the window through which the check reaches the main thread; on the
// main thread, once the main window exists.
void InstallPaneCheck();

// Empty if the panes agree, else where they first differ.
std::string PanesDisagree();

}  // namespace apptest
