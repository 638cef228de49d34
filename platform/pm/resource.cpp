// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pm/services.h"

// The table is the program's; a binary without one (a platform test) has
// no resources.
extern "C" const RESOURCE aresModule[] __attribute__((weak));

namespace plat {

const void *FindResource(USHORT usType, USHORT id)
{
    if (!aresModule) return nullptr;
    for (const RESOURCE *p = aresModule; p->usType; p++)
        if (p->usType == usType && p->id == id) return p->pData;
    return nullptr;
}

}  // namespace plat
