// SPDX-License-Identifier: GPL-3.0-or-later
// Control Program services: memory, threads, event and mutex semaphores.
// Every call returns 0 for success and a non-zero error code otherwise.
#pragma once

#include "platform/types.h"

#define NO_ERROR 0
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INTERRUPT 95
#define ERROR_TOO_MANY_HANDLES 290
#define ERROR_NOT_OWNER 288
#define ERROR_ALREADY_POSTED 299
#define ERROR_ALREADY_RESET 300
#define ERROR_SEM_BUSY 301
#define ERROR_TIMEOUT 640
#define ERROR_INVALID_ADDRESS 487
#define ERROR_MAX_THRDS_REACHED 164

#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_COMMIT 0x0010

#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define SEM_IMMEDIATE_RETURN 0

#define CREATE_READY 0

// A committed block of cb bytes filled with zeros, at an address below 4 GB.
// ERROR_NOT_ENOUGH_MEMORY for a size that does not fit the memory the
// process may still commit (see QSV_MAXPRMEM).
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);

// The items iStart to iLast as ULONGs. The one item there is: QSV_MAXPRMEM,
// the bytes the process may still commit now (at most 4294967295).
#define QSV_MAXPRMEM 20
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

// Starts pfn(param) at once on a new thread; the stack is cbStack bytes or
// the platform's minimum, whichever is larger.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt);

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
