// SPDX-License-Identifier: GPL-3.0-or-later
// A folder that the ranked list does not place.
#include "platform/os.h"
