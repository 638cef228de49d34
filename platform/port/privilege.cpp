// SPDX-License-Identifier: GPL-3.0-or-later
// I/O privilege and the interrupt flag. The flag is the calling thread's:
// in user space nothing that the program sets up could break into a burst,
// so it only records whether the privileged routine disabled interrupts.
#include "platform/port/privilege.h"

#include <stdint.h>
#include <stdio.h>

#include <atomic>

#include "platform/io.h"

// The linker marks the bounds of the privileged section; a program without
// any privileged code has none, and then no caller is privileged.
extern "C" {
extern char __start_iopl_text[] __attribute__((weak));
extern char __stop_iopl_text[] __attribute__((weak));
}

namespace plat {
namespace {

std::atomic<bool> g_fRefusalTold{false};

thread_local bool t_fInterruptsOff = false;

}  // namespace

bool IoCallerPrivileged(const void *pvReturn, const char *pszCall)
{
    // A return address lies just past its call instruction, so a call that
    // ends the section returns to its very end.
    const uintptr_t uRet = (uintptr_t)pvReturn;
    const uintptr_t uStart = (uintptr_t)__start_iopl_text, uStop = (uintptr_t)__stop_iopl_text;
    if (uStart != 0 && uRet > uStart && uRet <= uStop) return true;
    if (!g_fRefusalTold.exchange(true))
        fprintf(stderr,
                "port bus: %s refused: its caller (code at %p) has no I/O privilege.\n"
                "  Only code in the iopl_text section (IOPL_CODE) may read ports and switch interrupts.\n",
                pszCall, pvReturn);
    return false;
}

bool IoInterruptsOff() { return t_fInterruptsOff; }

void IoForgetRefusals() { g_fRefusalTold = false; }

}  // namespace plat

__attribute__((noinline)) void IoDisableInterrupts(void)
{
    if (plat::IoCallerPrivileged(__builtin_return_address(0), "IoDisableInterrupts")) plat::t_fInterruptsOff = true;
}

__attribute__((noinline)) void IoEnableInterrupts(void)
{
    if (plat::IoCallerPrivileged(__builtin_return_address(0), "IoEnableInterrupts")) plat::t_fInterruptsOff = false;
}
