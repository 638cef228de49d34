// SPDX-License-Identifier: GPL-3.0-or-later
// The port bus: the I/O privilege that a capture routine needs, and the
// data selector through which such a routine addresses the program's memory.
#pragma once

#include "platform/types.h"

// Code placed in this section runs with I/O privilege. Only a routine that
// lies in it may enter the privileged burst; a call from anywhere else is
// refused, as the processor refuses port input to code without privilege.
// Calls out of such code must return into it, not jump, so that their
// caller is still the privileged routine.
#if defined(__clang__)
#define IOPL_NO_TAIL_CALLS disable_tail_calls
#else
#define IOPL_NO_TAIL_CALLS optimize("no-optimize-sibling-calls")
#endif
#define IOPL_CODE __attribute__((section("iopl_text"), noinline, used, IOPL_NO_TAIL_CALLS))

// The selector of the program's flat data segment: with it, a 32-bit flat
// address as offset reaches any byte of the program's memory.
USHORT IoQueryDataSelector(void);

// Interrupts off and on around a burst; only privileged code may call them.
void IoDisableInterrupts(void);
void IoEnableInterrupts(void);

// What the bus has done: how many bursts, and the last one.
typedef struct _IOBURST {
    ULONG cBursts;  // bursts made so far
    USHORT usPort;  // of the last one
    ULONG ulCount;
    bool fInterruptsOff;  // whether its thread had interrupts disabled
} IOBURST;

// Repeated byte input: count reads of port, stored at selector:offset and the
// addresses that follow, ascending, with nothing else done in between.
// An unknown selector transfers nothing and is reported on stderr.
void IoRepInsb(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount);
