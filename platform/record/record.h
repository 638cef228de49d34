// SPDX-License-Identifier: GPL-3.0-or-later
// The burst recorder: with PM_RECORD=DIR every burst that the bus delivers
// is also written to DIR as a sigrok session file, burst-N.sr, N numbering
// on from the highest already there. The bus hands each burst over with a
// copy of its bytes, and the recorder's own thread writes them in order, so
// that the window does not wait for the disk. It knows nothing of devices:
// the bus tells it what each burst's signal is.
#pragma once

#include <string>

#include "platform/record/signal_info.h"
#include "platform/types.h"

namespace plat {

// Records into pszDir from now on (null or empty: not at all). pszAs says
// what a port of unknown kind is recorded as ("logic", "analog", or "both",
// also when null or empty), pszLevel how much the entries are deflated ("0"
// stores them, "1" to "12" libdeflate's levels; null or empty: the default).
// False with the reason for a setting it does not take; nothing is recorded
// then.
bool IoRecordTo(const char *pszDir, const char *pszAs, const char *pszLevel, std::string *pstrWhy);

// Whether bursts are being recorded.
bool IoRecording();

// Records a burst of the signal info describes (its rate already filled in):
// the cb samples that arrived of it. The bytes are copied, or where the
// memory for a copy cannot be spared, written before this returns. A burst
// that cannot be recorded is told on stderr; the samples themselves are not
// touched. A burst of which nothing arrived is counted, and nothing more.
void IoRecordBurst(const BYTE *pb, size_t cb, const IoSignalInfo &info);

// Waits until every burst handed over so far is written or told as lost.
void IoRecordFlush();

// Whether the program's end is writing the bursts it took, which it may
// take up to a minute for.
bool IoRecordEndWriting();

// Waits until the program's end has written every burst it took or told it
// as lost, at most as long as the end itself waits.
void IoRecordAwaitEnd();

// For a process that ends at once: tells every burst not yet written as lost.
void IoRecordAbandon(const char *pszWhy);

// Files under a temporary name rather than unnamed ones, as on a file system
// that has none; for tests.
void IoRecordUseNamedTemporaries(bool fNamed);

}  // namespace plat
