// SPDX-License-Identifier: GPL-3.0-or-later
// A platform test includes a benchmark's header.
#include "perf/harness.h"
#include "platform/bus/bus.h"
