// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os.h"
#include "platform/pm/window.h"
