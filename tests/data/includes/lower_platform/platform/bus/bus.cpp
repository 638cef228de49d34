// SPDX-License-Identifier: GPL-3.0-or-later
// The bus reaches up into the window core.
#include "platform/bus/bus.h"
#include "platform/pm/window.h"
