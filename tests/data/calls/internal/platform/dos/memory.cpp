// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/memory.h"

#include "platform/os.h"
#include "platform/testapi.h"

// Empty functions: calling them has no effect and returns nothing.
void DosPublic() {}
void DosInternal() {}
void TestOnly() {}
