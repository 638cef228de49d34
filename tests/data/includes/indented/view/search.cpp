// SPDX-License-Identifier: GPL-3.0-or-later
// Internals of the platform behind indented directives.
#if 1
#  include "platform/pm/window.h"
  #include "platform/dos/idle.h"
#endif
#include "platform/os.h"
