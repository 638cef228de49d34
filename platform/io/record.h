// SPDX-License-Identifier: GPL-3.0-or-later
// The burst recorder: with PM_RECORD=DIR every burst that the bus delivers
// is also written to DIR/burst-N.sr, N counting from 1, as a sigrok session
// file. The bus calls it with its lock held, which guards its state too.
#pragma once

#include "platform/io/device.h"

namespace plat {

// Records into pszDir from now on (null or empty: not at all), numbering
// from 1 again.
void IoRecordTo(const char *pszDir);

// Records a burst read from dev. The device's own rate is the sample rate,
// or else one sample per ulNsPerRead. A burst that cannot be recorded is
// reported on stderr; the samples themselves are not touched.
void IoRecordBurst(const BYTE *pb, size_t cb, const IoDevice &dev, ULONG ulNsPerRead);

}  // namespace plat
