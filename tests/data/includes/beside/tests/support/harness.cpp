// SPDX-License-Identifier: GPL-3.0-or-later
// The support every test links reaches into one test folder.
#include "tests/app/run_program.h"
