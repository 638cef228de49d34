// SPDX-License-Identifier: GPL-3.0-or-later
// The one header through which the program reaches the platform.
#pragma once

#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/io.h"
#include "platform/types.h"
#include "platform/win.h"
