// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel checks of the host window against the desktop framebuffer.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/types.h"
#include "xhost.h"

namespace hostcheck {

// A colour for every desktop pixel, different from all its neighbours'.
uint32_t Pattern(LONG x, LONG y);

// Writes pfnColor's colours into the framebuffer, as drawing does, and tells the backend.
void FillDesktop(uint32_t (*pfnColor)(LONG x, LONG y));

// Waits until every host pixel shows the desktop pixel it scales up, each
// desktop pixel a block of iScale x iScale; "" then, else the first difference.
std::string WaitForDesktop(const xhost::HOSTWIN &win, int iScale, int msTimeout = 10000);

}  // namespace hostcheck
