// SPDX-License-Identifier: GPL-3.0-or-later
// What tests and the automation script use to drive the platform as a user
// would: the simulated bench, input, waiting for idle, reading pixels, fault
// injection, and what the program's tests read of the platform.
#pragma once

#include <string>

#include "platform/io.h"
#include "platform/types.h"

namespace plat {

// The n-th DosAllocMem request from now fails as if the system had no memory
// (1 = the next one); 0 turns the fault off.
void TestFailAllocation(ULONG n);
// From now on DosAllocMem behaves as if the system could commit only cb bytes
// more than the live blocks hold (each rounded up to pages); a freed block
// gives its room back. 0 turns the limit off.
void TestLimitMemory(ULONG cb);
// The n-th DosCreateThread, DosCreateEventSem or DosCreateMutexSem from now fails.
void TestFailThread(ULONG n);
void TestFailSemaphore(ULONG n);

// Dispatches the calling thread's messages until the platform is idle: its
// queue empty, nothing to paint, every DosCreateThread thread blocked in a
// semaphore wait or ended. False if that takes longer than ulTimeoutMs.
bool TestRunUntilIdle(ULONG ulTimeoutMs = 5000);

// From any thread, while another one runs the message loop: waits until the
// platform is idle, that thread's queue included. False after ulTimeoutMs.
bool TestWaitIdle(ULONG ulTimeoutMs);

// How many WM_QUIT messages TestRunUntilIdle has taken from the calling
// thread's queue; it counts them instead of dispatching them.
ULONG TestQuitCount();

// Input, in desktop pixels (origin lower-left); queued, handled by the next
// TestRunUntilIdle or WinGetMsg.
void TestMouseMove(LONG x, LONG y);
void TestPress(LONG x, LONG y);
void TestRelease(LONG x, LONG y);
void TestClick(LONG x, LONG y);
bool TestKey(PCSZ pszName);   // the script's key names; false for an unknown one
void TestType(PCSZ pszText);  // UTF-8, encoded to code page 865
void TestCloseRequest();      // as a window manager's close button
void TestCloseMain();         // the program's main (oldest) frame, as SIGTERM does

// Moves the clock of the window timers on by ulMs. From the first call on,
// that clock moves only so, and a timer is due only when the test says.
void TestAdvanceClock(ULONG ulMs);

uint32_t TestPixel(LONG x, LONG y);  // 0x00RRGGBB of a desktop pixel
// The desktop pixels of rcl (right and top edges outside), bottom row first,
// each row left to right, read at one moment; points off the desktop give 0.
void TestPixels(const RECTL &rcl, uint32_t *pulRgb);
bool TestShot(PCSZ pszPath);  // the whole desktop as a PNG

// The simulated bench from bench text (its data files relative to
// pszBaseDir) or from a bench file; on a fault the port space is unchanged
// and *pstrError says where and why.
bool TestUseBenchText(PCSZ pszText, PCSZ pszName, PCSZ pszBaseDir, std::string *pstrError);
bool TestUseBenchFile(PCSZ pszPath, std::string *pstrError);

uint64_t TestPortReads();  // port reads made so far over all ports
IOBURST TestLastBurst();
bool TestInterruptsOff();       // whether the calling thread's interrupts are disabled
USHORT TestFlatDataSelector();  // the selector that the bench's data selector query gives

uint32_t TestColorRgb(LONG lColor);                      // 0x00RRGGBB of a CLR_ or SYSCLR_ index
LONG TestFontHeight();                                   // the UI font's line height in pixels
CHAR TestMnemonic(PCSZ psz);                             // the mnemonic letter of a text ("~F" gives 'f'), or 0
ULONG TestCp865ToUnicode(BYTE b);                        // the character a code page 865 byte shows, or 0
const void *TestFindResource(USHORT usType, USHORT id);  // of the program's module, or null
// A held arrow, shaft or slider button repeats first after the delay, then
// at the rate.
ULONG TestRepeatDelayMs();
ULONG TestRepeatRateMs();

// Called for every message that reaches a window procedure, sent or posted.
typedef void (*PFNMSGHOOK)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void TestSetMsgHook(PFNMSGHOOK pfn);

}  // namespace plat
