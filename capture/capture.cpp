// SPDX-License-Identifier: GPL-3.0-or-later
// The Sample command's capture and the data selector it addresses the buffer with.
#include "capture/capture.h"

#include "common/state.h"

void GetDataSelector(PUSHORT pusSel) { *pusSel = IoQueryDataSelector(); }

void CaptureSamples(void)
{
    // The burst holds the buffer lock: a painter reading the samples while
    // they are written would be a data race, so a pass and a capture take
    // turns. The main thread waits for a running pass at most.
    DosRequestMutexSem(appstate.hmtxBuffer, SEM_INDEFINITE_WAIT);
    PORTSAMPLE(appstate.usIoPort, appstate.selData, (ULONG)(uintptr_t)appstate.pbBuffer, (ULONG)appstate.cbBuffer);
    DosReleaseMutexSem(appstate.hmtxBuffer);
}
