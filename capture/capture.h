// SPDX-License-Identifier: GPL-3.0-or-later
// The port capture: the data selector, the privileged burst and the Sample
// command's capture into the buffer.
#pragma once

#include "platform/os.h"

// Copies the selector of the program's flat data segment to *pusSel.
void GetDataSelector(PUSHORT pusSel);

// Reads ulCount bytes from usPort in one burst with interrupts disabled,
// storing them from usSel:ulOffset upwards. Runs with I/O privilege.
void PORTSAMPLE(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount);

// One burst of cbBuffer samples from usIoPort into the buffer; cbBuffer must
// not be 0. Takes no part in repainting.
void CaptureSamples(void);
