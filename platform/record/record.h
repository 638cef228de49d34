// SPDX-License-Identifier: GPL-3.0-or-later
// The burst recorder: with PM_RECORD=DIR every burst that the bus delivers
// is also written to DIR/burst-N.sr, N counting from 1, as a sigrok session
// file. The bus calls it with its lock held, which guards its state too. It knows
// nothing of devices: the bus tells it what each burst's signal is.
#pragma once

#include "platform/record/signal_info.h"
#include "platform/types.h"

namespace plat {

// Records into pszDir from now on (null or empty: not at all), numbering
// from 1 again.
void IoRecordTo(const char *pszDir);

// Whether bursts are being recorded.
bool IoRecording();

// Records a burst of the signal info describes (its rate already filled in).
// A burst that cannot be recorded is reported on stderr; the samples
// themselves are not touched.
void IoRecordBurst(const BYTE *pb, size_t cb, const IoSignalInfo &info);

}  // namespace plat
