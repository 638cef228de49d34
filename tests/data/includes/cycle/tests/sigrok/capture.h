// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/io/helpers.h"
