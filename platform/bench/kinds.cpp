// SPDX-License-Identifier: GPL-3.0-or-later
// The bench line kinds. A new kind is a row here and the function it names.
#include "platform/bench/kinds.h"

#include "platform/record/session.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

std::unique_ptr<IoDevice> MakeDemo(const IoBenchLine &, std::string *) { return IoMakeDemoDevice(); }

std::unique_ptr<IoDevice> MakeWave(const IoBenchLine &, std::string *) { return IoMakeWaveDevice(); }

std::unique_ptr<IoDevice> MakeFile(const IoBenchLine &line, std::string *pstrWhy)
{
    std::vector<BYTE> ab;
    if (!IoReadBenchData(IoBenchPath(line, line.astrArgs[0]), &ab, pstrWhy)) return nullptr;
    return IoMakeFileDevice(std::move(ab));
}

std::unique_ptr<IoDevice> MakeSr(const IoBenchLine &line, std::string *pstrWhy)
{
    const std::string strPath = IoBenchPath(line, line.astrArgs[0]);
    std::vector<BYTE> ab, abSamples;
    if (!IoReadBenchData(strPath, &ab, pstrWhy)) return nullptr;
    std::string strWhy;
    if (!IoParseSessionFile(ab, &abSamples, &strWhy)) {
        *pstrWhy = "session file " + IoBenchQuotedPath(strPath) + ": " + strWhy;
        return nullptr;
    }
    return IoMakeFileDevice(std::move(abSamples));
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

constexpr IoBenchKind g_aKinds[] = {
    {"demo", 0, 0, nullptr, MakeDemo},
    {"wave", 0, 0, nullptr, MakeWave},
    {"file", 1, 1, "the path of a data file", MakeFile},
    {"sr", 1, 1, "the path of a session file", MakeSr},
    {"const", 1, 1, "the byte that every read returns", MakeConst},
    {"sigrok", 0, IO_BENCH_ANY, nullptr, MakeSigrok},
};

}  // namespace

std::span<const IoBenchKind> IoBenchKinds() { return g_aKinds; }

}  // namespace plat
