// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a session file: version 1 (one "logic-1" entry) or 2 (numbered
// chunks "logic-1-1", "logic-1-2", ..., and "analog-1-N-1", ... for analog
// channel N), the metadata's ini text naming the rate, the channels and the
// sample unit. Everything is checked against what the file declares before
// a sample is unpacked; then each chunk is unpacked once, straight into the
// samples or through one chunk's room.
#include <math.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <new>

#include "platform/record/session.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

// Far more than any metadata or version entry sigrok writes.
constexpr uint64_t CB_MAX_METADATA = 1 << 20;
// A rate above this is no sampler's.
constexpr double MAX_RATE_HZ = 1e18;

// Its false result lets a failed check store its reason and leave in one statement, return
// Fail(...). pstrWhy is written unconditionally, so it must not be null.
bool Fail(std::string *pstrWhy, const std::string &strWhy)
{
    *pstrWhy = strWhy;
    return false;
}

std::string Trim(const std::string &str)
{
    // Text of nothing but blanks gives an empty string; this case must leave before i is used as a
    // position. The carriage return in the set lets metadata with CRLF line ends parse like any
    // other.
    const size_t i = str.find_first_not_of(" \t\r\n");
    return i == std::string::npos ? "" : str.substr(i, str.find_last_not_of(" \t\r\n") - i + 1);
}

// The keys of one section of the metadata.
std::map<std::string, std::string> Section(const std::string &strText, const std::string &strSection)
{
    // Keys from repeated sections of the same name land in one map, and a repeated key keeps its
    // last value.
    std::map<std::string, std::string> keys;
    bool fIn = false;
    size_t i = 0;
    while (i < strText.size()) {
        size_t iEnd = strText.find('\n', i);
        if (iEnd == std::string::npos) iEnd = strText.size();
        const std::string strLine = Trim(strText.substr(i, iEnd - i));
        i = iEnd + 1;
        // Every bracketed line switches fIn on or off, so a section ends where the next begins.
        // Keys are split at the first '=', so a value may itself contain one; lines without '='
        // are skipped.
        if (!strLine.empty() && strLine[0] == '[')
            fIn = strLine == "[" + strSection + "]";
        else if (fIn && strLine.find('=') != std::string::npos)
            keys[Trim(strLine.substr(0, strLine.find('=')))] = Trim(strLine.substr(strLine.find('=') + 1));
    }
    return keys;
}

// Decimal digits and nothing else, at most nine of them.
bool SmallNumber(const std::string &str, unsigned *pu)
{
    // Nine digits reach at most 999999999, which fits a 32-bit unsigned, so the stoul below can
    // neither throw nor be cut short by the cast. On failure *pu is left as it was, which
    // PlanLogic relies on for its defaults.
    if (str.empty() || str.size() > 9 || str.find_first_not_of("0123456789") != std::string::npos) return false;
    *pu = (unsigned)std::stoul(str);
    return true;
}

// A rate as libsigrok writes it ("20 MHz", "1.5 kHz", "250000 Hz") or
// reads it ("20M", "20000000").
bool ParseRate(const std::string &str, uint64_t *pullHz)
{
    double d = 0;
    const std::from_chars_result res = std::from_chars(str.data(), str.data() + str.size(), d);
    // Written as !(d >= 0) so that a NaN, which from_chars accepts as text, is refused along with
    // negative numbers.
    if (res.ec != std::errc() || res.ptr == str.data() || !(d >= 0)) return false;
    std::string strUnit = Trim(std::string(res.ptr, str.data() + str.size()));
    static const struct {
        char ch;
        double dScale;
    } aprefix[] = {{'k', 1e3}, {'K', 1e3}, {'M', 1e6}, {'m', 1e6}, {'G', 1e9}, {'g', 1e9}};
    // At most one prefix letter is taken off, and what is left must be empty or the unit. "20 MHz"
    // parses as 20, then "MHz" scales it to 2e7 and leaves "Hz"; "20M" leaves nothing.
    for (const auto &p : aprefix)
        if (!strUnit.empty() && strUnit[0] == p.ch) {
            d *= p.dScale;
            strUnit.erase(0, 1);
            break;
        }
    if (!strUnit.empty() && strUnit != "Hz" && strUnit != "hz") return false;
    // This also turns away infinity, and it must come before llround, whose result is only defined
    // within the range of long long (about 9.2e18).
    if (!(d <= MAX_RATE_HZ)) return false;
    *pullHz = (uint64_t)llround(d);
    return true;
}

// A name from the file goes into a recording's metadata and into messages.
bool PlainName(const std::string &str)
{
    // The cast matters where char is signed: without it the bytes of UTF-8 names, 0x80 and up,
    // would compare as negative and count as control characters.
    return std::none_of(str.begin(), str.end(), [](char ch) { return (unsigned char)ch < 0x20 || ch == 0x7F; });
}

// The first entry of that name, or null. The pointer goes into items, so it holds only while that
// vector is left unchanged.
const ZipItem *Find(const std::vector<ZipItem> &items, const std::string &strName)
{
    for (const ZipItem &item : items)
        if (item.strName == strName) return &item;
    return nullptr;
}

// A small entry (the version, the metadata) as text.
bool Text(const std::vector<BYTE> &abFile, const ZipItem &item, std::string *pstr, std::string *pstrWhy)
{
    // The size is checked before the string is allocated, so a huge declared length costs no
    // memory.
    if (item.cbSize > CB_MAX_METADATA)
        return Fail(pstrWhy, "entry " + Quoted(item.strName) + ": larger than 1 MiB, which no session file has");
    pstr->assign(item.cbSize, '\0');
    std::string strWhy;
    if (!ZipExtract(abFile.data(), item, reinterpret_cast<BYTE *>(pstr->data()), &strWhy))
        return Fail(pstrWhy, "entry " + Quoted(item.strName) + ": " + strWhy);
    return true;
}

// The chunks strStem + "1", strStem + "2", ... in order. A chunk missing
// between two others is refused: the samples after it would be lost.
bool Chunks(const std::vector<ZipItem> &items, const std::string &strStem, std::vector<ZipItem> *pchunks,
            std::string *pstrWhy)
{
    // Keyed by number, so that chunk 10 comes after chunk 2 whatever order the archive lists them
    // in. The pointers refer to items, and the entries are copied into *pchunks before returning.
    std::map<unsigned, const ZipItem *> numbered;
    for (const ZipItem &item : items) {
        unsigned u;
        if (item.strName.compare(0, strStem.size(), strStem) != 0) continue;
        const std::string strNumber = item.strName.substr(strStem.size());
        // A leading zero is refused, so "1" and "01" cannot both claim chunk 1, and there is no
        // chunk 0. Entries whose remainder is no such number are passed over, not reported.
        if (SmallNumber(strNumber, &u) && strNumber[0] != '0') numbered[u] = &item;
    }
    pchunks->clear();
    unsigned uNext = 1;
    for (const auto &[u, pitem] : numbered) {
        if (u != uNext)
            return Fail(pstrWhy, "chunk " + Quoted(strStem + std::to_string(uNext)) + " is missing, but " +
                                     Quoted(pitem->strName) + " is there");
        pchunks->push_back(*pitem);
        ++uNext;
    }
    // Finding no chunk at all is a success with an empty list; the callers decide what that means.
    return true;
}

uint64_t Sum(const std::vector<ZipItem> &chunks)
{
    uint64_t cb = 0;
    for (const ZipItem &item : chunks)
        cb += item.cbSize;
    return cb;
}

uint64_t Largest(const std::vector<ZipItem> &chunks)
{
    uint64_t cb = 0;
    for (const ZipItem &item : chunks)
        cb = std::max(cb, item.cbSize);
    return cb;
}

// Plans the reading of one byte of each sample unit, that is of eight neighbouring channels.
// device is not const because operator[] is used on it; that would insert a missing key, hence the
// count() tests before the optional ones.
bool PlanLogic(const std::vector<ZipItem> &items, std::map<std::string, std::string> &device, unsigned uByte,
               IoSessionPlan *pplan, std::string *pstrWhy)
{
    const std::string strCapture = device["capturefile"];
    unsigned cbUnit = 1, cChannels;
    if (device.count("unitsize") && (!SmallNumber(device["unitsize"], &cbUnit) || cbUnit < 1 || cbUnit > 8))
        return Fail(pstrWhy, "unit size " + Quoted(device["unitsize"]) + " is not 1 to 8");
    cChannels = 8 * cbUnit;
    if (device.count("total probes") && !SmallNumber(device["total probes"], &cChannels))
        return Fail(pstrWhy, "total probes " + Quoted(device["total probes"]) + " is not a number");
    // The declared count may be less than the unit has bits for, but never more. With unitsize=2
    // and total probes=12, bytes 0 and 1 can be chosen; with total probes=8 only byte 0 can.
    cChannels = std::min(cChannels, 8 * cbUnit);
    if (cChannels == 0) return Fail(pstrWhy, "the session holds no logic channels");
    // The unit size is tested first, which also keeps 8 * uByte from overflowing.
    if (uByte >= cbUnit || 8 * uByte >= cChannels)
        return Fail(pstrWhy, "byte=" + std::to_string(uByte) + " is past its " + std::to_string(cChannels) +
                                 " logic channels (byte=0 to byte=" + std::to_string((cChannels + 7) / 8 - 1) + ")");
    if (!Chunks(items, strCapture + "-", &pplan->chunks, pstrWhy)) return false;
    // Version 1 keeps all samples in one entry named by capturefile itself, which is then treated
    // as a single chunk. With both forms present there is no telling which holds the samples, so
    // that is refused.
    if (const ZipItem *pwhole = Find(items, strCapture)) {
        if (!pplan->chunks.empty())
            return Fail(pstrWhy, "it holds its samples both in " + Quoted(strCapture) + " and in numbered chunks");
        pplan->chunks.push_back(*pwhole);
    }
    // Probe keys count from 1, channels from 0: byte 1, bit 0 is channel 8, named by "probe9".
    // Bits past the last channel, and channels with no name or an empty one, are called D and
    // their number.
    for (unsigned uBit = 0; uBit < 8; ++uBit) {
        const unsigned uChannel = 8 * uByte + uBit;
        const std::string strKey = "probe" + std::to_string(uChannel + 1);
        std::string &strName = pplan->info.astrBits[uBit];
        strName = uChannel < cChannels && device.count(strKey) && !device[strKey].empty()
                      ? device[strKey]
                      : std::string("D").append(std::to_string(uChannel));
        if (!PlainName(strName)) return Fail(pstrWhy, "channel name " + Quoted(strName) + " has control characters");
    }
    pplan->cbUnit = cbUnit;
    pplan->uByte = uByte;
    // The division is made over the total, not for each chunk, since a unit may straddle two
    // chunks. An incomplete unit at the very end is dropped: chunks of 5 and 4 bytes with 2-byte
    // units give 4 samples.
    pplan->cSamples = Sum(pplan->chunks) / cbUnit;
    // One output byte for each sample, plus the buffer EachChunk needs. Single-byte units are
    // unpacked in place by IoReadSession and need no buffer. Keep this in step with what that
    // method allocates.
    pplan->cbMemory = pplan->cSamples + (cbUnit > 1 ? Largest(pplan->chunks) : 0);
    return true;
}

// Finds the channel's number by its name, then plans its chunks. All keys are gone through even
// after a match, so that a failure can list the analog channels there are.
bool PlanAnalog(const std::vector<ZipItem> &items, std::map<std::string, std::string> &device,
                const std::string &strName, IoSessionPlan *pplan, std::string *pstrWhy)
{
    std::string strNumber;
    std::vector<std::string> astrAnalog;
    bool fLogicName = false;
    for (const auto &[strKey, strValue] : device) {
        if (strKey.compare(0, 6, "analog") == 0 && strKey.size() > 6 &&
            strKey.find_first_not_of("0123456789", 6) == std::string::npos) {
            astrAnalog.push_back(Quoted(strValue));
            // If two analog channels share the name, the last key in the map's text order wins:
            // "analog9" over "analog10".
            if (strValue == strName) strNumber = strKey.substr(6);
        }
        fLogicName = fLogicName || (strKey.compare(0, 5, "probe") == 0 && strValue == strName);
    }
    if (strNumber.empty()) {
        if (fLogicName)
            return Fail(pstrWhy,
                        "channel " + Quoted(strName) +
                            " is a logic channel: logic channels are read eight at a time (byte= chooses which)");
        return Fail(pstrWhy, "it has no analog channel " + Quoted(strName) + " (" +
                                 (astrAnalog.empty() ? "it has none" : "it has " + ListedWithOr(astrAnalog)) + ")");
    }
    if (!PlainName(strName)) return Fail(pstrWhy, "channel name " + Quoted(strName) + " has control characters");
    // The closing hyphen of the stem keeps channel 1 from picking up the chunks of channel 10.
    if (!Chunks(items, "analog-1-" + strNumber + "-", &pplan->chunks, pstrWhy)) return false;
    // Tested for each chunk and not for the total, because IoSessionExtent and IoReadSession
    // handle each chunk as an array of whole floats.
    for (const ZipItem &item : pplan->chunks)
        if (item.cbSize % sizeof(float) != 0)
            return Fail(pstrWhy, "entry " + Quoted(item.strName) + ": its length is no whole number of 32-bit values");
    // A fresh IoSignalInfo says logic, not analog. PlanLogic leaves that alone; here both flags
    // must be turned, as IoReadSession chooses its path by fAnalog.
    pplan->info.fLogic = false;
    pplan->info.fAnalog = true;
    pplan->info.strAnalog = strName;
    pplan->cbUnit = sizeof(float);
    pplan->cSamples = Sum(pplan->chunks) / sizeof(float);
    // Each 4-byte value becomes one output byte, so chunks of 12 and 8 bytes need 5 bytes for the
    // samples and 12 for the buffer.
    pplan->cbMemory = pplan->cSamples + Largest(pplan->chunks);
    return true;
}

// Each chunk of the plan unpacked in turn into a buffer of the largest
// one's size; pfn is given the chunk and its place in the whole.
template <typename FN>
bool EachChunk(const std::vector<BYTE> &abFile, const IoSessionPlan &plan, FN pfn, std::string *pstrWhy)
{
    try {
        // A vector of floats, so that the callbacks may read the bytes as floats with the right
        // alignment. The size is rounded up: a largest chunk of 5 bytes gets 2 floats, 8 bytes.
        std::vector<float> afChunk((Largest(plan.chunks) + sizeof(float) - 1) / sizeof(float));
        BYTE *pbChunk = reinterpret_cast<BYTE *>(afChunk.data());
        uint64_t ib = 0;
        for (const ZipItem &item : plan.chunks) {
            std::string strWhy;
            if (!ZipExtract(abFile.data(), item, pbChunk, &strWhy))
                return Fail(pstrWhy, "entry " + Quoted(item.strName) + ": " + strWhy);
            // The buffer is used again for the next chunk, so pfn must finish with the bytes
            // before it returns. ib counts the unpacked bytes of the chunks before this one.
            pfn(pbChunk, (size_t)item.cbSize, ib);
            ib += item.cbSize;
        }
    } catch (const std::bad_alloc &) {
        return Fail(pstrWhy, "no memory to unpack it");
    }
    return true;
}

}  // namespace

bool IoPlanSession(const std::vector<BYTE> &abFile, const IoSessionChoice &choice, IoSessionPlan *pplan,
                   std::string *pstrWhy)
{
    std::vector<ZipItem> items;
    if (!ZipList(abFile.data(), abFile.size(), choice.cbRoom, &items, pstrWhy)) return false;
    std::string strVersion, strMeta;
    const ZipItem *pversion = Find(items, "version");
    if (pversion && !Text(abFile, *pversion, &strVersion, pstrWhy)) return false;
    // A missing version entry leaves the text empty and is refused by the next test. Missing
    // metadata is let through here and fails later, for want of a capturefile or of the analog
    // channel.
    strVersion = Trim(strVersion);
    if (strVersion != "1" && strVersion != "2") return Fail(pstrWhy, "not a sigrok session file (no version 1 or 2)");
    const ZipItem *pmeta = Find(items, "metadata");
    if (pmeta && !Text(abFile, *pmeta, &strMeta, pstrWhy)) return false;
    std::map<std::string, std::string> device = Section(strMeta, "device 1");
    // Filled in locally and moved out at the end, so a failure leaves *pplan as it was.
    IoSessionPlan plan;
    if (device.count("samplerate") && !ParseRate(device["samplerate"], &plan.info.ullRateHz))
        return Fail(pstrWhy, "sample rate " + Quoted(device["samplerate"]) + " is not a rate");
    if (!choice.strAnalog.empty()) {
        if (!PlanAnalog(items, device, choice.strAnalog, &plan, pstrWhy)) return false;
    } else {
        // PlanLogic builds its chunk names from this value and counts on its not being empty.
        if (device["capturefile"].empty()) return Fail(pstrWhy, "the session holds no logic data");
        if (!PlanLogic(items, device, choice.uByte, &plan, pstrWhy)) return false;
    }
    // Catches both a session with no chunks and one whose data is shorter than a single unit.
    if (plan.cSamples == 0) return Fail(pstrWhy, "the session holds no samples");
    *pplan = std::move(plan);
    return true;
}

// The lowest and highest finite value of an analog plan. It reads the chunks as floats without
// looking at the plan's kind, so it is meant for plans with fAnalog set. The plan must come from
// the same abFile.
bool IoSessionExtent(const std::vector<BYTE> &abFile, const IoSessionPlan &plan, double *pdLow, double *pdHigh,
                     std::string *pstrWhy)
{
    // Starting the wrong way round makes fLow <= fHigh the sign that a finite value was seen. NaNs
    // and infinities are skipped; if there is nothing else, both results are 0.
    float fLow = INFINITY, fHigh = -INFINITY;
    auto Extent = [&](const BYTE *pb, size_t cb, uint64_t) {
        const float *pf = reinterpret_cast<const float *>(pb);
        for (size_t i = 0; i < cb / sizeof(float); ++i)
            if (isfinite(pf[i])) {
                fLow = std::min(fLow, pf[i]);
                fHigh = std::max(fHigh, pf[i]);
            }
    };
    if (!EachChunk(abFile, plan, Extent, pstrWhy)) return false;
    *pdLow = fLow <= fHigh ? fLow : 0;
    *pdHigh = fLow <= fHigh ? fHigh : 0;
    return true;
}

// Gives one byte for each sample: the unit itself, the chosen byte of a wider unit, or what levels
// makes of an analog value. levels is used for analog plans only. *pab is replaced only on
// success.
bool IoReadSession(const std::vector<BYTE> &abFile, const IoSessionPlan &plan, const IoLevels &levels,
                   std::vector<BYTE> *pab, std::string *pstrWhy)
{
    std::vector<BYTE> ab;
    try {
        ab.resize(plan.cSamples);
    } catch (const std::bad_alloc &) {
        return Fail(pstrWhy, "no memory for its samples");
    }
    if (!plan.info.fAnalog && plan.cbUnit == 1) {
        // The chunks are the samples.
        uint64_t ib = 0;
        // The offsets add up to cSamples, as PlanLogic took the sum of these same sizes with a
        // unit of 1, so the last chunk ends exactly at the end of ab.
        for (const ZipItem &item : plan.chunks) {
            std::string strWhy;
            if (!ZipExtract(abFile.data(), item, ab.data() + ib, &strWhy))
                return Fail(pstrWhy, "entry " + Quoted(item.strName) + ": " + strWhy);
            ib += item.cbSize;
        }
    } else if (!plan.info.fAnalog) {
        // Sample units may run on from one chunk into the next.
        const uint64_t cbUnit = plan.cbUnit;
        auto Pick = [&](const BYTE *pb, size_t cb, uint64_t ibAt) {
            // The first place in this chunk that holds byte uByte of a unit; adding cbUnit keeps
            // the unsigned subtraction from wrapping. With 2-byte units, uByte 1 and a chunk
            // starting at byte 5, i is (1 + 2 - 1) % 2 = 0, and the unit is 5 / 2 = 2.
            size_t i = (size_t)((plan.uByte + cbUnit - ibAt % cbUnit) % cbUnit);
            // The bound on iUnit drops the incomplete last unit: of 9 bytes in 2-byte units, byte
            // 8 would be unit 4, but ab holds only 4.
            for (uint64_t iUnit = (ibAt + i) / cbUnit; i < cb && iUnit < ab.size(); i += cbUnit, ++iUnit)
                ab[iUnit] = pb[i];
        };
        if (!EachChunk(abFile, plan, Pick, pstrWhy)) return false;
    } else {
        // ibAt is a multiple of 4, since PlanAnalog admits only chunks of whole floats; a chunk
        // starting at byte 8 writes its levels from sample 2 on.
        auto Level = [&](const BYTE *pb, size_t cb, uint64_t ibAt) {
            levels(reinterpret_cast<const float *>(pb), cb / sizeof(float), ab.data() + ibAt / sizeof(float));
        };
        if (!EachChunk(abFile, plan, Level, pstrWhy)) return false;
    }
    *pab = std::move(ab);
    return true;
}

}  // namespace plat
