// SPDX-License-Identifier: GPL-3.0-or-later
// The file device: a recording played back byte by byte, over and over. The
// k-th read of the port returns byte k mod the recording's length.
#include <string.h>

#include <algorithm>

#include "platform/io/device.h"

namespace plat {
namespace {

// The recording is repeated in memory up to at least this size, so that even
// a one-byte file plays back in large copies rather than one per read.
constexpr size_t MIN_SPAN = 64 * 1024;

class FileDevice final : public IoDevice {
public:
    FileDevice(std::vector<BYTE> abData, IoSignalInfo info)
        : m_cbData(abData.size()), m_abSpan(std::move(abData)), m_info(std::move(info))
    {
        const size_t cRepeats = (MIN_SPAN + m_cbData - 1) / m_cbData;
        m_abSpan.resize(cRepeats * m_cbData);
        for (size_t i = 1; i < cRepeats; ++i)
            memcpy(m_abSpan.data() + i * m_cbData, m_abSpan.data(), m_cbData);
    }

    size_t ReadBurst(IoClock, BYTE *pb, size_t cb) override
    {
        // The span holds whole copies, so after the first piece every
        // piece starts at its beginning.
        size_t iFrom = (size_t)(m_ullReads % m_cbData);
        m_ullReads += cb;
        for (size_t cbLeft = cb; cbLeft > 0;) {
            const size_t n = std::min(cbLeft, m_abSpan.size() - iFrom);
            memcpy(pb, m_abSpan.data() + iFrom, n);
            pb += n;
            cbLeft -= n;
            iFrom = 0;
        }
        return cb;
    }

    IoSignalInfo SignalInfo() const override { return m_info; }

private:
    size_t m_cbData;
    std::vector<BYTE> m_abSpan;
    IoSignalInfo m_info;
    uint64_t m_ullReads = 0;
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeFileDevice(std::vector<BYTE> abData, IoSignalInfo info)
{
    return std::make_unique<FileDevice>(std::move(abData), std::move(info));
}

}  // namespace plat
