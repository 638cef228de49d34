// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the program's main window from a second thread, as the script
// does, while the test thread runs the message loop as main does: so that
// menus and the modal dialog run exactly as for a user.
#pragma once

#include <functional>

namespace apptest {

// Starts the main window if need be, runs fnDriver on its own thread and the
// message loop here until fnDriver has returned and the window is closed.
// Inside fnDriver, Idle() waits until the program has settled.
void RunWithDriver(const std::function<void()> &fnDriver);
bool Idle();

}  // namespace apptest
