// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-width types of the platform. On this 64-bit machine `long` is 64 bits,
// so every 32-bit type is spelt with an exact-width integer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>

typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef char CHAR;
typedef ULONG BOOL;
typedef ULONG APIRET;

typedef void *PVOID;
typedef PVOID *PPVOID;
typedef char *PSZ;
typedef const char *PCSZ;
typedef char *PCH;
typedef BYTE *PBYTE;
typedef LONG *PLONG;
typedef ULONG *PULONG;
typedef USHORT *PUSHORT;

// Handles are small integers: a table index with a generation count.
typedef ULONG LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPS;
typedef LHANDLE HEV;
typedef LHANDLE HMTX;
typedef LHANDLE HMODULE;
typedef ULONG TID;
typedef HWND *PHWND;
typedef HEV *PHEV;
typedef HMTX *PHMTX;
typedef TID *PTID;

#define NULLHANDLE ((LHANDLE)0)
#define TRUE 1
#define FALSE 0

// Message parameters and results are pointer-sized, as on the original
// system; the program only ever puts 32-bit values or pointers in them.
typedef void *MPARAM;
typedef void *MRESULT;

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)((ULONG)(USHORT)(s1) | ((ULONG)(USHORT)(s2) << 16)))
#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROMP(p) ((MRESULT)(p))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

// A rectangle includes its left and bottom edges and excludes its right and top.
typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

// A 32-bit field that one thread writes and others read without a lock:
// whole, race-free reads and writes, used like a plain LONG.
typedef std::atomic<LONG> SHAREDLONG;

typedef MRESULT (*PFNWP)(HWND, ULONG, MPARAM, MPARAM);
typedef void (*PFNTHREAD)(ULONG);
