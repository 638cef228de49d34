// SPDX-License-Identifier: GPL-3.0-or-later
// The bench line kinds. A new kind is a row here and the function it names.
#include "platform/bench/kinds.h"

#include <algorithm>

#include "platform/io/options.h"
#include "platform/record/session.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

std::unique_ptr<IoDevice> MakeDemo(const IoBenchLine &, std::string *) { return IoMakeDemoDevice(); }

std::unique_ptr<IoDevice> MakeWave(const IoBenchLine &, std::string *) { return IoMakeWaveDevice(); }

// A file device holds a copy of short data up to this size (see file.cpp).
constexpr uint64_t CB_FILE_SPAN = 64 * 1024;

std::unique_ptr<IoDevice> MakeFile(const IoBenchLine &line, std::string *pstrWhy)
{
    std::vector<BYTE> ab;
    if (!IoReadBenchData(line, IoBenchPath(line, line.astrArgs[0]), &ab, pstrWhy)) return nullptr;
    line.room.Keep(std::max<uint64_t>(ab.size(), CB_FILE_SPAN));
    return IoMakeFileDevice(std::move(ab));
}

// The sr line's options: byte=K for eight logic channels, or channel=NAME
// (with range=LOW:HIGH) for an analog one.
bool SrChoice(const std::vector<std::string> &astrWords, IoSessionChoice *pchoice, IoChannelChoice *panalog,
              std::string *pstrWhy)
{
    IoOptions opt;
    if (!IoParseOptions("sr", astrWords, {"byte", "channel", "range"}, &opt, pstrWhy) ||
        !IoTakeChannelChoice("sr", opt, panalog, pstrWhy))
        return false;
    if (const char *psz = opt.Get("byte")) {
        const std::string str = psz;
        if (panalog->strChannel.size()) {
            *pstrWhy = "sr: byte= chooses eight logic channels, channel= one analog channel: not both";
            return false;
        }
        if (str.size() > 2 || str.find_first_not_of("0123456789") != std::string::npos) {
            *pstrWhy = "sr: bad byte " + Quoted(str) + " (0 is the first eight channels)";
            return false;
        }
        pchoice->uByte = (unsigned)std::stoul(str);
    }
    pchoice->strAnalog = panalog->strChannel;
    return true;
}

std::unique_ptr<IoDevice> MakeSr(const IoBenchLine &line, std::string *pstrWhy)
{
    IoSessionChoice choice;
    IoChannelChoice analog;
    if (!SrChoice(std::vector<std::string>(line.astrArgs.begin() + 1, line.astrArgs.end()), &choice, &analog, pstrWhy))
        return nullptr;
    const std::string strPath = IoBenchPath(line, line.astrArgs[0]);
    const std::string strFile = "session file " + IoBenchQuotedPath(strPath);
    std::vector<BYTE> ab, abSamples;
    if (!IoReadBenchData(line, strPath, &ab, pstrWhy)) return nullptr;
    // The file itself is held while it is looked over and unpacked.
    const uint64_t cbLeft = line.room.Left() - std::min<uint64_t>(line.room.Left(), ab.size());
    choice.cbRoom = cbLeft;
    IoSessionPlan plan;
    std::string strWhy;
    if (!IoPlanSession(ab, choice, &plan, &strWhy)) {
        *pstrWhy = strFile + ": " + strWhy;
        return nullptr;
    }
    // Measured on what the file declares, before anything is unpacked.
    if (plan.cSamples > IO_BENCH_MAX_DATA) {
        *pstrWhy = strFile + ": its " + std::to_string(plan.cSamples) + " samples are more than the " +
                   std::to_string(IO_BENCH_MAX_DATA) + " (1 GiB) that a port plays";
        return nullptr;
    }
    if (plan.cbMemory > cbLeft) {
        *pstrWhy = IoBenchRoom::Refusal(strFile, plan.cbMemory, cbLeft);
        return nullptr;
    }
    if (plan.info.fAnalog && !analog.fRange) {
        if (!IoSessionExtent(ab, plan, &analog.range.dLow, &analog.range.dHigh, &strWhy)) {
            *pstrWhy = strFile + ": " + strWhy;
            return nullptr;
        }
    }
    const IoRange range = analog.range;
    const IoLevels levels = [range](const float *pf, size_t cf, BYTE *pb) {
        for (size_t i = 0; i < cf; ++i)
            pb[i] = IoRangeByte(range, pf[i]);
    };
    if (!IoReadSession(ab, plan, levels, &abSamples, &strWhy)) {
        *pstrWhy = strFile + ": " + strWhy;
        return nullptr;
    }
    if (plan.info.fAnalog) {
        plan.info.dOffset = IoRangeOffset(range);
        plan.info.dScale = IoRangeScale(range);
    }
    line.room.Keep(std::max<uint64_t>(abSamples.size(), CB_FILE_SPAN));
    return IoMakeFileDevice(std::move(abSamples), plan.info);
}

std::unique_ptr<IoDevice> MakeConst(const IoBenchLine &line, std::string *pstrWhy)
{
    const std::string &strByte = line.astrArgs[0];
    uint64_t ullByte;
    if (!IoParseBenchNumber(strByte, &ullByte)) {
        *pstrWhy = "bad number " + Quoted(strByte);
        return nullptr;
    }
    if (ullByte > 0xFF) {
        *pstrWhy = "const " + IoBenchHex(ullByte) + " is above 0xFF";
        return nullptr;
    }
    return IoMakeConstDevice((BYTE)ullByte);
}

std::unique_ptr<IoDevice> MakeSigrok(const IoBenchLine &line, std::string *pstrWhy)
{
    return IoMakeSigrokDevice(line.astrArgs, pstrWhy);
}

// Each sigrok line opens a device, which libsigrok keeps memory for (50 kB
// for the demo driver, a driver's own buffers for hardware) that no one can
// measure before it is opened; far more analysers than any bench has.
constexpr size_t C_SIGROK_LINES_MAX = 64;

constexpr IoBenchKind g_aKinds[] = {
    {"demo", 0, 0, nullptr, MakeDemo, IO_BENCH_ANY},
    {"wave", 0, 0, nullptr, MakeWave, IO_BENCH_ANY},
    {"file", 1, 1, "the path of a data file", MakeFile, IO_BENCH_ANY},
    {"sr", 1, IO_BENCH_ANY, "the path of a session file", MakeSr, IO_BENCH_ANY},
    {"const", 1, 1, "the byte that every read returns", MakeConst, IO_BENCH_ANY},
    {"sigrok", 0, IO_BENCH_ANY, nullptr, MakeSigrok, C_SIGROK_LINES_MAX},
};

}  // namespace

std::span<const IoBenchKind> IoBenchKinds() { return g_aKinds; }

}  // namespace plat
