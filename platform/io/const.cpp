// SPDX-License-Identifier: GPL-3.0-or-later
// The constant device: one byte at every read, as a latch or a floating bus.
#include <string.h>

#include "platform/io/device.h"

namespace plat {
namespace {

class ConstDevice final : public IoDevice {
public:
    explicit ConstDevice(BYTE b) : m_b(b) {}

    size_t ReadBurst(IoClock, BYTE *pb, size_t cb) override
    {
        memset(pb, m_b, cb);
        return cb;
    }

private:
    BYTE m_b;
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeConstDevice(BYTE b) { return std::make_unique<ConstDevice>(b); }

}  // namespace plat
