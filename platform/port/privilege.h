// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in for the processor's I/O privilege: code in the iopl_text
// section (IOPL_CODE) has it, all other code does not.
#pragma once

namespace plat {

// True when pvReturn, a return address, lies in privileged code. Otherwise
// the first refusal of the process is told on stderr, naming pszCall.
bool IoCallerPrivileged(const void *pvReturn, const char *pszCall);

// Whether the calling thread's interrupts are disabled.
bool IoInterruptsOff();

// Forgets that a refusal has been told.
void IoForgetRefusals();

}  // namespace plat
