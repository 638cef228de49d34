// SPDX-License-Identifier: GPL-3.0-or-later
// An internal of the platform through a path relative to this file.
#include "../platform/dos/idle.h"
