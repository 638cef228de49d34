// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/state.h"
#include "platform/pm/window.h"
