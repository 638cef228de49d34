// SPDX-License-Identifier: GPL-3.0-or-later
// The platform includes the program in angle brackets.
#include <common/state.h>
#include <vector>
