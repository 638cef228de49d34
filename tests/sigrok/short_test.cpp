// SPDX-License-Identifier: GPL-3.0-or-later
// A device that stops part-way through a burst, as an unplugged analyser
// does: libsigrok's demo driver, told here to end each acquisition after
// 10 ms instead of after the samples asked for (tests/sigrok/fakes.cpp),
// sends its end of data early.
// The burst keeps what came, the rest of the buffer its old bytes, and the
// failure is told on stderr.
#include <gtest/gtest.h>

#include "tests/io/io_test.h"
#include "tests/sigrok/tools.h"

#ifdef SAMPLE_HAVE_LIBSIGROK

#include "tests/sigrok/fakes.h"

namespace {

TEST(SigrokShortBurst, KeepsWhatCameAndTheOldBytesAfterIt)
{
    UseBench("0x378 sigrok demo samplerate=1M pattern=incremental\n");
    const size_t cb = 65536;
    LowBuffer buf(cb, 0xA5);
    srfake::g_ullCutMs = 10;
    StderrCapture err;
    PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
    const std::string strErr = err.Text();
    srfake::g_ullCutMs = 0;
    // 10 ms at 1 MHz.
    const size_t cGot = 10000;
    EXPECT_EQ(strErr, "port bus: sigrok demo: 10000 of 65536 samples read: the acquisition ended early\n");
    for (size_t i = 0; i < cGot; ++i)
        ASSERT_EQ(buf.Data()[i], (BYTE)i) << i;
    EXPECT_EQ(buf.Bytes(cGot, cb - cGot), std::vector<BYTE>(cb - cGot, 0xA5));
    // The next burst is whole again.
    const std::vector<BYTE> ab = Capture(0x378, cb);
    for (size_t i = 0; i < cb; ++i)
        ASSERT_EQ(ab[i], (BYTE)i) << i;
    plat::IoBusForget();
}

}  // namespace

#endif
