// SPDX-License-Identifier: GPL-3.0-or-later
// A program test that sets its bench up through the bus itself.
#include "platform/bus/bus.h"
#include "platform/testapi.h"
