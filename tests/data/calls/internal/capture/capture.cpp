// SPDX-License-Identifier: GPL-3.0-or-later
// Program code that sees only platform/os.h calls what it declares, and two
// functions it declares itself: an internal of the platform and one of the
// test interface.
#include "platform/os.h"

void DosInternal();
void TestOnly();

void CaptureAll()
{
    DosPublic();
    DosInternal();
    TestOnly();
}
