// SPDX-License-Identifier: GPL-3.0-or-later
// The sigrok device: a port read from a logic analyser that libsigrok drives.
// A burst is one acquisition of as many samples, at the device's own rate.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "platform/io/device.h"
#include "platform/io/options.h"
#include "platform/io/sigrok_glue.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

// A trigger that has not fired by then ends the burst.
constexpr double DEFAULT_TIMEOUT_S = 10;
// A day in seconds. In milliseconds that is 86400000, which fits the unsigned ulTimeoutMs.
constexpr double MAX_TIMEOUT_S = 86400;
// The session's loop times in whole milliseconds (a GLib timeout source):
// a shorter time-out could not be kept.
constexpr double MIN_TIMEOUT_S = 0.001;

// Owns its SrgDevice from construction on and closes it when destroyed. ReadBurst and EndBurst
// both name a burst by clock.ullReads, and that number is how a request to end finds the right
// acquisition.
class SigrokDevice final : public IoDevice {
public:
    SigrokDevice(SrgDevice *pdev, std::string strName) : m_pdev(pdev), m_strName(std::move(strName)) {}
    ~SigrokDevice() override { SrgClose(m_pdev); }

    size_t ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        char achWhy[512];
        // achWhy starts out unset. SrgAcquire writes a reason whenever it returns fewer than cb
        // samples, and only then is it printed.
        const size_t cGot = SrgAcquire(m_pdev, clock.ullReads, pb, cb, achWhy, sizeof achWhy);
        // What did not arrive keeps its old bytes.
        if (cGot < cb)
            fprintf(stderr, "port bus: %s: %zu of %zu samples read: %s\n", m_strName.c_str(), cGot, cb, achWhy);
        return cGot;
    }

    IoSignalInfo SignalInfo() const override
    {
        IoSignalInfo info;
        info.ullRateHz = SrgSampleRate(m_pdev);
        IoRange range;
        // An analog port has one channel and a scale instead of eight bit names, so this branch
        // fills in offset and scale and returns before the names are asked for.
        if (const char *pszAnalog = SrgAnalogChannel(m_pdev, &range.dLow, &range.dHigh)) {
            info.fLogic = false;
            info.fAnalog = true;
            info.strAnalog = pszAnalog;
            info.dOffset = IoRangeOffset(range);
            info.dScale = IoRangeScale(range);
            return info;
        }
        // Bits without a channel give null and keep the default name in astrBits.
        for (unsigned u = 0; u < 8; ++u)
            if (const char *psz = SrgBitName(m_pdev, u)) info.astrBits[u] = psz;
        return info;
    }

    bool CanEndBurst() const override { return true; }
    void EndBurst(IoClock clock) override { SrgEndAcquisition(m_pdev, clock.ullReads); }

private:
    SrgDevice *m_pdev;
    std::string m_strName;
};

}  // namespace

// The first argument is the driver's name and the rest are KEY=VALUE words. What can be judged
// from the text alone is checked here, before libsigrok is touched; what depends on the device is
// left to SrgOpen.
std::unique_ptr<IoDevice> IoMakeSigrokDevice(const std::vector<std::string> &astrArgs, std::string *pstrWhy)
{
    auto Refuse = [pstrWhy](const std::string &strWhy) {
        *pstrWhy = strWhy;
        return std::unique_ptr<IoDevice>();
    };
    if (astrArgs.empty()) return Refuse("sigrok needs a libsigrok driver name (demo, fx2lafw, ...)");
    IoOptions opt;
    std::string strWhy;
    if (!IoParseOptions(
            "sigrok", std::vector<std::string>(astrArgs.begin() + 1, astrArgs.end()),
            {"conn", "samplerate", "pattern", "byte", "trigger", "pretrigger", "timeout", "channel", "range"}, &opt,
            &strWhy))
        return Refuse(strWhy);
    IoChannelChoice choice;
    if (!IoTakeChannelChoice("sigrok", opt, &choice, &strWhy)) return Refuse(strWhy);
    unsigned uByte = 0;
    if (const char *psz = opt.Get("byte")) {
        const std::string str = psz;
        // Even byte=0 is refused beside channel=, since the test is whether the key was given and
        // not what it says.
        if (!choice.strChannel.empty())
            return Refuse("sigrok: byte= chooses eight logic channels, channel= one analog channel: not both");
        // At most two digits pass, and IoParseOptions lets no empty value through, so std::stoul
        // below has a number it can always read.
        if (str.size() > 2 || str.find_first_not_of("0123456789") != std::string::npos)
            return Refuse("sigrok: bad byte " + Quoted(str) + " (0 is the first eight channels)");
        uByte = (unsigned)std::stoul(str);
    }
    const char *pszTrigger = opt.Get("trigger");
    // -1 means none was asked for, and Configure then leaves the device's capture ratio alone. 0
    // is a real request: no samples before the trigger.
    int iPretrigger = -1;
    if (const char *psz = opt.Get("pretrigger")) {
        const std::string str = psz;
        if (!pszTrigger) return Refuse("sigrok: pretrigger= places a trigger (trigger=)");
        // The order of the tests matters: std::stoul runs only on one to three digits, so it can
        // neither throw nor overflow.
        if (str.size() > 3 || str.find_first_not_of("0123456789") != std::string::npos || std::stoul(str) > 100)
            return Refuse("sigrok: bad pretrigger " + Quoted(str) +
                          " (the percent of the burst before the trigger, 0 to 100)");
        iPretrigger = (int)std::stoul(str);
    }
    double dTimeout = DEFAULT_TIMEOUT_S;
    if (const char *psz = opt.Get("timeout")) {
        if (!pszTrigger) return Refuse("sigrok: timeout= is how long a trigger (trigger=) may take to fire");
        if (!IoParseDecimal(psz, &dTimeout) || dTimeout < 0 || dTimeout > MAX_TIMEOUT_S)
            return Refuse("sigrok: bad timeout " + Quoted(psz) + " (seconds, from 0.001 to a day: say 10 or 0.5)");
        // Values from 0 up to just under a millisecond pass the check above and get this message
        // of their own: 0.0004 would otherwise round to a time-out of 0 ms.
        if (dTimeout < MIN_TIMEOUT_S)
            return Refuse("sigrok: timeout " + Quoted(psz) +
                          " is shorter than a millisecond, the step the acquisition's timer counts in");
    }
    // The pointers put in here are borrowed from opt, choice and astrArgs, all of which outlive
    // the SrgOpen call. SrgOpen must copy what it wants to keep, as it does with the driver's
    // name.
    SrgOptions srgopt = {};
    srgopt.pszDriver = astrArgs[0].c_str();
    srgopt.pszConn = opt.Get("conn");
    srgopt.pszSamplerate = opt.Get("samplerate");
    srgopt.pszPattern = opt.Get("pattern");
    srgopt.uByte = uByte;
    srgopt.pszTrigger = pszTrigger;
    srgopt.iPretrigger = iPretrigger;
    // Adding 0.5 before the cast rounds to the nearest millisecond: 0.0027 s gives 2.7 + 0.5 =
    // 3.2, so 3 ms.
    srgopt.ulTimeoutMs = (unsigned)(dTimeout * 1000 + 0.5);
    srgopt.pszChannel = choice.strChannel.empty() ? nullptr : choice.strChannel.c_str();
    srgopt.fRange = choice.fRange;
    srgopt.dLow = choice.range.dLow;
    srgopt.dHigh = choice.range.dHigh;
    char achWhy[1024];
    SrgDevice *pdev = SrgOpen(&srgopt, achWhy, sizeof achWhy);
    // SrgOpen has already released whatever it had opened, so there is nothing to close on this
    // path.
    if (!pdev) return Refuse(achWhy);
    return std::make_unique<SigrokDevice>(pdev, "sigrok " + astrArgs[0]);
}

}  // namespace plat
