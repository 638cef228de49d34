// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sigrok/archive.h"

#include <libdeflate.h>

namespace srtest {
namespace {

// Appends the low 16 bits, low byte first as ZIP stores its numbers: 0x1234 becomes 34 12. Higher
// bits are dropped.
void Put16(std::vector<BYTE> *pab, uint32_t u)
{
    pab->push_back((BYTE)u);
    pab->push_back((BYTE)(u >> 8));
}

void Put32(std::vector<BYTE> *pab, uint32_t u)
{
    Put16(pab, u & 0xFFFF);
    Put16(pab, u >> 16);
}

// at() throws std::out_of_range past the end, so a truncated archive stops a parse instead of
// reading stray memory.
uint32_t Get16(const std::vector<BYTE> &ab, size_t i) { return ab.at(i) | (uint32_t)ab.at(i + 1) << 8; }

uint32_t Get32(const std::vector<BYTE> &ab, size_t i) { return Get16(ab, i) | Get16(ab, i + 2) << 16; }

// The fields from the version needed on, as both records have them.
void PutCommon(std::vector<BYTE> *pab, const ZIPPART &part, const std::string &strName)
{
    Put16(pab, 20);
    Put16(pab, 0);
    Put16(pab, part.uMethod);
    Put32(pab, 0);  // time and date
    Put32(pab, part.uCrc);
    // The packed size is measured from abData, but the unpacked size and CRC are written just as
    // the part declares them, so a test can make them disagree with the data.
    Put32(pab, (uint32_t)part.abData.size());
    Put32(pab, (uint32_t)part.cbSize);
    Put16(pab, (uint32_t)strName.size());
    // No extra field, so the data follows the name at once in a local record.
    Put16(pab, 0);
}

}  // namespace

ZIPPART Stored(const std::string &strName, const std::vector<BYTE> &ab)
{
    ZIPPART part;
    part.strName = strName;
    part.uCrc = libdeflate_crc32(0, ab.data(), ab.size());
    part.cbSize = ab.size();
    part.abData = ab;
    return part;
}

ZIPPART Deflated(const std::string &strName, const std::vector<BYTE> &ab)
{
    // Taken from the unpacked bytes, so the CRC and cbSize stay right once abData is replaced.
    ZIPPART part = Stored(strName, ab);
    libdeflate_compressor *pcomp = libdeflate_alloc_compressor(6);
    // Room for the worst case, so the compressor cannot run out of space; the second resize cuts
    // to what it wrote.
    part.abData.resize(libdeflate_deflate_compress_bound(pcomp, ab.size()));
    part.abData.resize(
        libdeflate_deflate_compress(pcomp, ab.data(), ab.size(), part.abData.data(), part.abData.size()));
    libdeflate_free_compressor(pcomp);
    part.uMethod = 8;
    return part;
}

std::vector<BYTE> LocalRecord(const ZIPPART &part)
{
    const std::string &strLocal = part.strLocalName.empty() ? part.strName : part.strLocalName;
    std::vector<BYTE> ab;
    Put32(&ab, 0x04034B50);
    PutCommon(&ab, part, strLocal);
    ab.insert(ab.end(), strLocal.begin(), strLocal.end());
    ab.insert(ab.end(), part.abData.begin(), part.abData.end());
    return ab;
}

std::vector<BYTE> Archive(const std::vector<ZIPPART> &parts)
{
    std::vector<BYTE> ab, abCentral;
    size_t iPreviousData = 0;
    for (const ZIPPART &part : parts) {
        // A nested entry points at the previous entry's data: after a part named "a" at offset 0,
        // that is 0 + 30 + 1 = 31.
        const size_t iLocal = part.fInPrevious ? iPreviousData : ab.size();
        if (!part.fInPrevious) {
            const std::vector<BYTE> abRecord = LocalRecord(part);
            ab.insert(ab.end(), abRecord.begin(), abRecord.end());
        }
        const std::string &strLocal = part.strLocalName.empty() ? part.strName : part.strLocalName;
        iPreviousData = iLocal + 30 + strLocal.size();
        Put32(&abCentral, 0x02014B50);
        // Made on Unix (3), which is why the attributes below carry a Unix mode in their upper
        // half.
        Put16(&abCentral, 3 << 8 | 20);
        PutCommon(&abCentral, part, part.strName);
        Put16(&abCentral, 0);  // comment
        Put16(&abCentral, 0);  // disk
        Put16(&abCentral, 0);  // internal attributes
        Put32(&abCentral, 0100644u << 16);
        Put32(&abCentral, (uint32_t)iLocal);
        abCentral.insert(abCentral.end(), part.strName.begin(), part.strName.end());
    }
    const size_t iCentral = ab.size();
    ab.insert(ab.end(), abCentral.begin(), abCentral.end());
    Put32(&ab, 0x06054B50);
    Put32(&ab, 0);  // disks
    Put16(&ab, (uint32_t)parts.size());
    Put16(&ab, (uint32_t)parts.size());
    Put32(&ab, (uint32_t)abCentral.size());
    Put32(&ab, (uint32_t)iCentral);
    // With no archive comment the end record is exactly 22 bytes, where Parts looks first.
    Put16(&ab, 0);
    return ab;
}

std::vector<ZIPPART> Parts(const std::vector<BYTE> &ab)
{
    std::vector<ZIPPART> parts;
    size_t iEnd = ab.size() - 22;
    // Steps back over a trailing comment. Without an end record the index finally wraps below zero
    // and at() throws.
    while (Get32(ab, iEnd) != 0x06054B50)
        --iEnd;
    size_t i = Get32(ab, iEnd + 16);
    for (size_t n = Get16(ab, iEnd + 10); n > 0; --n) {
        ZIPPART part;
        part.uMethod = (uint16_t)Get16(ab, i + 10);
        part.uCrc = Get32(ab, i + 16);
        const size_t cbPacked = Get32(ab, i + 20), cbName = Get16(ab, i + 28);
        part.cbSize = Get32(ab, i + 24);
        part.strName.assign(ab.begin() + (long)i + 46, ab.begin() + (long)(i + 46 + cbName));
        const size_t iLocal = Get32(ab, i + 42);
        // The local header's own name and extra lengths locate the data, as they may differ from
        // the directory's.
        const size_t iData = iLocal + 30 + Get16(ab, iLocal + 26) + Get16(ab, iLocal + 28);
        part.abData.assign(ab.begin() + (long)iData, ab.begin() + (long)(iData + cbPacked));
        parts.push_back(part);
        // Past the fixed 46 bytes, the name, the extra field and the comment.
        i += 46 + cbName + Get16(ab, i + 30) + Get16(ab, i + 32);
    }
    return parts;
}

std::vector<BYTE> Bytes(const std::string &str) { return std::vector<BYTE>(str.begin(), str.end()); }

}  // namespace srtest
