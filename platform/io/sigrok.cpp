// SPDX-License-Identifier: GPL-3.0-or-later
// The sigrok device: a port read from a logic analyser that libsigrok drives.
// A burst is one acquisition of as many samples, at the device's own rate.
#include <stdio.h>

#include <string>

#include "platform/io/device.h"
#include "platform/io/options.h"
#include "platform/io/sigrok_glue.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

class SigrokDevice final : public IoDevice {
public:
    SigrokDevice(SrgDevice *pdev, std::string strName) : m_pdev(pdev), m_strName(std::move(strName)) {}
    ~SigrokDevice() override { SrgClose(m_pdev); }

    void ReadBurst(IoClock, BYTE *pb, size_t cb) override
    {
        char achWhy[512];
        const size_t cGot = SrgAcquire(m_pdev, pb, cb, achWhy, sizeof achWhy);
        // What did not arrive keeps its old bytes.
        if (cGot < cb)
            fprintf(stderr, "port bus: %s: %zu of %zu samples read: %s\n", m_strName.c_str(), cGot, cb, achWhy);
    }

    IoSignalInfo SignalInfo() const override
    {
        IoSignalInfo info;
        info.ullRateHz = SrgSampleRate(m_pdev);
        for (unsigned u = 0; u < 8; ++u)
            if (const char *psz = SrgBitName(m_pdev, u)) info.astrBits[u] = psz;
        return info;
    }

private:
    SrgDevice *m_pdev;
    std::string m_strName;
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeSigrokDevice(const std::vector<std::string> &astrArgs, std::string *pstrWhy)
{
    auto Refuse = [pstrWhy](const std::string &strWhy) {
        *pstrWhy = strWhy;
        return std::unique_ptr<IoDevice>();
    };
    if (astrArgs.empty()) return Refuse("sigrok needs a libsigrok driver name (demo, fx2lafw, ...)");
    IoOptions opt;
    std::string strWhy;
    if (!IoParseOptions("sigrok", std::vector<std::string>(astrArgs.begin() + 1, astrArgs.end()),
                        {"conn", "samplerate", "pattern", "byte"}, &opt, &strWhy))
        return Refuse(strWhy);
    unsigned uByte = 0;
    if (const char *psz = opt.Get("byte")) {
        const std::string str = psz;
        if (str.size() > 2 || str.find_first_not_of("0123456789") != std::string::npos)
            return Refuse("sigrok: bad byte " + Quoted(str) + " (0 is the first eight channels)");
        uByte = (unsigned)std::stoul(str);
    }
    const SrgOptions srgopt = {astrArgs[0].c_str(), opt.Get("conn"), opt.Get("samplerate"), opt.Get("pattern"), uByte};
    char achWhy[1024];
    SrgDevice *pdev = SrgOpen(&srgopt, achWhy, sizeof achWhy);
    if (!pdev) return Refuse(achWhy);
    return std::make_unique<SigrokDevice>(pdev, "sigrok " + astrArgs[0]);
}

}  // namespace plat
