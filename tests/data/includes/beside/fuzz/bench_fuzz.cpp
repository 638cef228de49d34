// SPDX-License-Identifier: GPL-3.0-or-later
// A fuzz target climbs out of the tree and hides a header behind a macro.
#include "../../bench.h"
#define HEADER "platform/bench/bench.h"
#include HEADER
