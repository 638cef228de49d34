// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a ZIP archive held in memory, with libdeflate's checksum and
// inflater: stored and deflated entries, ZIP64 records too. The directory is
// checked whole before any entry is unpacked, so that a hostile archive is
// refused for what it declares rather than for what it would take.
#include <libdeflate.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <set>
#include <string>

#include "platform/record/zip.h"
#include "platform/record/zip_format.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

// Deflate shrinks data at most about 1032 times; a larger claim is false.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

bool Fail(std::string *pstrWhy, const std::string &strWhy)
{
    *pstrWhy = strWhy;
    return false;
}

// Where an entry's bytes lie in the archive, from its local header to the
// end of its data.
struct SPAN {
    uint64_t iFrom, iTo;
    size_t iItem;
};

// The ZIP64 extra field among the cb bytes of extra fields at pb: its
// values, or false where there is none or the fields are damaged.
bool Zip64Field(const BYTE *pb, size_t cb, const BYTE **ppbValues, size_t *pcbValues)
{
    for (size_t i = 0; cb - i >= ZIP_EXTRA_HEADER_SIZE;) {
        const size_t cbField = ZipGet16(pb + i + 2);
        if (cbField > cb - i - ZIP_EXTRA_HEADER_SIZE) return false;
        if (ZipGet16(pb + i) == ZIP64_EXTRA_ID) {
            *ppbValues = pb + i + ZIP_EXTRA_HEADER_SIZE;
            *pcbValues = cbField;
            return true;
        }
        i += ZIP_EXTRA_HEADER_SIZE + cbField;
    }
    return false;
}

// The 64-bit values of a ZIP64 extra field, taken in turn.
class Zip64Values {
public:
    Zip64Values(const BYTE *pb, size_t cb) : m_pb(pb), m_cb(cb) {}
    bool Take(uint64_t *pull)
    {
        if (m_cb - m_i < 8) return false;
        *pull = ZipGet64(m_pb + m_i);
        m_i += 8;
        return true;
    }
    // Skips one value, which is there whether or not it is taken.
    bool Skip()
    {
        uint64_t ull;
        return Take(&ull);
    }

private:
    const BYTE *m_pb;
    size_t m_cb, m_i = 0;
};

// One directory record at i, checked against its local header; *pcbRecord
// is the record's length. Records lie before iEnd, entries before iCentral.
bool Item(const BYTE *pb, uint64_t iCentral, size_t iEnd, size_t i, ZipItem *pitem, SPAN *pspan, size_t *pcbRecord,
          std::string *pstrWhy)
{
    if (i > iEnd || iEnd - i < ZIP_CENTRAL_SIZE || ZipGet32(pb + i) != ZIP_CENTRAL_SIG)
        return Fail(pstrWhy, "the ZIP directory is damaged");
    const uint16_t uFlags = ZipGet16(pb + i + 8), uMethod = ZipGet16(pb + i + 10);
    const uint32_t uCrc = ZipGet32(pb + i + 16);
    uint64_t cbPacked = ZipGet32(pb + i + 20), cbSize = ZipGet32(pb + i + 24), iLocal = ZipGet32(pb + i + 42);
    const size_t cbName = ZipGet16(pb + i + 28), cbExtra = ZipGet16(pb + i + 30), cbComment = ZipGet16(pb + i + 32);
    if (iEnd - i - ZIP_CENTRAL_SIZE < cbName + cbExtra) return Fail(pstrWhy, "the ZIP directory is damaged");
    *pcbRecord = ZIP_CENTRAL_SIZE + cbName + cbExtra + cbComment;
    const std::string strName(reinterpret_cast<const char *>(pb + i + ZIP_CENTRAL_SIZE), cbName);
    const std::string strEntry = "entry " + Quoted(strName) + ": ";
    // A field of the largest value has its true value in the ZIP64 extra field.
    if (cbPacked == ZIP_MAX_FIELD || cbSize == ZIP_MAX_FIELD || iLocal == ZIP_MAX_FIELD) {
        const BYTE *pbValues;
        size_t cbValues;
        if (!Zip64Field(pb + i + ZIP_CENTRAL_SIZE + cbName, cbExtra, &pbValues, &cbValues))
            return Fail(pstrWhy, strEntry + "its ZIP64 extra field is missing or damaged");
        Zip64Values values(pbValues, cbValues);
        if ((cbSize == ZIP_MAX_FIELD && !values.Take(&cbSize)) ||
            (cbPacked == ZIP_MAX_FIELD && !values.Take(&cbPacked)) ||
            (iLocal == ZIP_MAX_FIELD && !values.Take(&iLocal)))
            return Fail(pstrWhy, strEntry + "its ZIP64 extra field is missing or damaged");
    }
    if (uFlags & 1) return Fail(pstrWhy, strEntry + "encrypted");
    if (uMethod != 0 && uMethod != 8)
        return Fail(pstrWhy, strEntry + "compression method " + std::to_string(uMethod) + " is not read");
    if (uMethod == 0 && cbPacked != cbSize) return Fail(pstrWhy, strEntry + "its stored size and length differ");
    if (uMethod == 8 && cbPacked < UINT64_MAX && cbSize / DEFLATE_MAX_RATIO > cbPacked + 1)
        return Fail(pstrWhy, strEntry + "its length is more than its deflated data can hold");
    // Every entry lies before the directory.
    if (iLocal > iCentral || iCentral - iLocal < ZIP_LOCAL_SIZE || ZipGet32(pb + iLocal) != ZIP_LOCAL_SIG)
        return Fail(pstrWhy, strEntry + "its header is damaged");
    const BYTE *pbLocal = pb + iLocal;
    const size_t cbLocalName = ZipGet16(pbLocal + 26), cbLocalExtra = ZipGet16(pbLocal + 28);
    const uint64_t iData = iLocal + ZIP_LOCAL_SIZE + cbLocalName + cbLocalExtra;
    if (iData > iCentral) return Fail(pstrWhy, strEntry + "its header is damaged");
    if (cbLocalName != cbName || memcmp(pbLocal + ZIP_LOCAL_SIZE, strName.data(), cbName) != 0) {
        const std::string strLocal(reinterpret_cast<const char *>(pbLocal + ZIP_LOCAL_SIZE), cbLocalName);
        return Fail(pstrWhy, strEntry + "its header names it " + Quoted(strLocal));
    }
    if (ZipGet16(pbLocal + 8) != uMethod) return Fail(pstrWhy, strEntry + "its header's method is not the directory's");
    // Without a data descriptor (flag 8) the header holds the checksum and
    // the sizes too, both of them in its ZIP64 extra field where either is.
    if (!(uFlags & 8)) {
        if (ZipGet32(pbLocal + ZIP_LOCAL_CRC_AT) != uCrc)
            return Fail(pstrWhy, strEntry + "its header's checksum is not the directory's");
        uint64_t cbLocalPacked = ZipGet32(pbLocal + 18), cbLocalSize = ZipGet32(pbLocal + 22);
        if (cbLocalPacked == ZIP_MAX_FIELD || cbLocalSize == ZIP_MAX_FIELD) {
            const BYTE *pbValues;
            size_t cbValues;
            if (!Zip64Field(pbLocal + ZIP_LOCAL_SIZE + cbLocalName, cbLocalExtra, &pbValues, &cbValues))
                return Fail(pstrWhy, strEntry + "its header's ZIP64 extra field is missing or damaged");
            Zip64Values values(pbValues, cbValues);
            if (!(cbLocalSize == ZIP_MAX_FIELD ? values.Take(&cbLocalSize) : values.Skip()) ||
                !(cbLocalPacked == ZIP_MAX_FIELD ? values.Take(&cbLocalPacked) : values.Skip()))
                return Fail(pstrWhy, strEntry + "its header's ZIP64 extra field is missing or damaged");
        }
        if (cbLocalPacked != cbPacked || cbLocalSize != cbSize)
            return Fail(pstrWhy, strEntry + "its header's sizes are not the directory's");
    }
    if (cbPacked > iCentral - iData) return Fail(pstrWhy, strEntry + "it runs past the end of the archive");
    *pitem = ZipItem{strName, uMethod, uCrc, cbPacked, cbSize, iData};
    *pspan = SPAN{iLocal, iData + cbPacked, 0};
    return true;
}

// The ZIP64 end record that the locator at iLocator finds: the number of
// entries, the directory's size and place for those of the end record at
// iEnd that hold the largest value (the others must agree), and where the
// directory must end.
bool End64(const BYTE *pb, size_t iLocator, size_t iEnd, uint64_t *pcEntries, uint64_t *pcbCentral, uint64_t *piCentral,
           size_t *piDirEnd, std::string *pstrWhy)
{
    const uint64_t iEnd64 = ZipGet64(pb + iLocator + 8);
    if (ZipGet32(pb + iLocator + 4) != 0 || iEnd64 > iLocator || iLocator - iEnd64 < ZIP64_END_SIZE ||
        ZipGet32(pb + iEnd64) != ZIP64_END_SIG)
        return Fail(pstrWhy, "the ZIP64 end record is damaged");
    const BYTE *pbEnd64 = pb + iEnd64;
    const uint64_t cbRecord = ZipGet64(pbEnd64 + 4);
    if (cbRecord < ZIP64_END_SIZE - 12 || cbRecord > iLocator - iEnd64 - 12)
        return Fail(pstrWhy, "the ZIP64 end record is damaged");
    const uint64_t cEntries = ZipGet64(pbEnd64 + 32), cbCentral = ZipGet64(pbEnd64 + 40),
                   iCentral = ZipGet64(pbEnd64 + 48);
    if (ZipGet32(pbEnd64 + 16) != 0 || ZipGet32(pbEnd64 + 20) != 0 || ZipGet64(pbEnd64 + 24) != cEntries)
        return Fail(pstrWhy, "a ZIP archive on several disks, which is not read");
    const uint64_t cEnd = ZipGet16(pb + iEnd + 10), cbEnd = ZipGet32(pb + iEnd + 12),
                   iEndCentral = ZipGet32(pb + iEnd + 16);
    if ((cEnd != ZIP_MAX_COUNT && cEnd != cEntries) || (cbEnd != ZIP_MAX_FIELD && cbEnd != cbCentral) ||
        (iEndCentral != ZIP_MAX_FIELD && iEndCentral != iCentral))
        return Fail(pstrWhy, "the ZIP64 end record and the end record disagree");
    *pcEntries = cEntries;
    *pcbCentral = cbCentral;
    *piCentral = iCentral;
    *piDirEnd = (size_t)iEnd64;
    return true;
}

constexpr uint64_t CB_MIB = 1 << 20;
// What a listed entry takes beyond its name: its item and its span (up to
// three times over while their vectors grow, and the item again in the
// session's plan), and its name's node in the set of names.
constexpr uint64_t CB_LISTED = 4 * sizeof(ZipItem) + 3 * sizeof(SPAN) + sizeof(std::string) + 64;

// The memory that listing cEntries records of cbCentral bytes takes at most:
// each name past the string's own room is held twice.
uint64_t Listing(uint64_t cEntries, uint64_t cbCentral)
{
    return cEntries * CB_LISTED + 2 * (cbCentral - cEntries * ZIP_CENTRAL_SIZE);
}

// The directory's cEntries records in cbCentral bytes at iCentral, checked
// and listed.
bool List(const BYTE *pb, uint64_t cEntries, uint64_t cbCentral, uint64_t iCentral, size_t iDirEnd,
          std::vector<ZipItem> *pitems, std::string *pstrWhy)
{
    // Room is made only for the records there, each as it is read.
    std::vector<ZipItem> items;
    std::vector<SPAN> aspan;
    std::set<std::string> names;
    size_t i = (size_t)iCentral;
    for (uint64_t n = 0; n < cEntries; ++n) {
        ZipItem item;
        SPAN span;
        size_t cbRecord;
        if (!Item(pb, iCentral, iDirEnd, i, &item, &span, &cbRecord, pstrWhy)) return false;
        if (!names.insert(item.strName).second)
            return Fail(pstrWhy, "entry " + Quoted(item.strName) + ": its name is given twice");
        span.iItem = items.size();
        items.push_back(std::move(item));
        aspan.push_back(span);
        i += cbRecord;
    }
    // The records fill the directory: a count that leaves some out is damage,
    // as libzip, and so the sigrok tools, have it.
    if (i != iCentral + (size_t)cbCentral)
        return Fail(pstrWhy, "the ZIP directory is damaged: its end record counts " + std::to_string(cEntries) +
                                 " entries, which do not fill its " + std::to_string(cbCentral) + " bytes");
    // No byte belongs to two entries: a file that unpacks one entry's data
    // over and over under many names is no session anyone wrote.
    std::sort(aspan.begin(), aspan.end(), [](const SPAN &a, const SPAN &b) { return a.iFrom < b.iFrom; });
    for (size_t k = 1; k < aspan.size(); ++k)
        if (aspan[k].iFrom < aspan[k - 1].iTo)
            return Fail(pstrWhy, "entry " + Quoted(items[aspan[k].iItem].strName) + ": it overlaps entry " +
                                     Quoted(items[aspan[k - 1].iItem].strName));
    *pitems = std::move(items);
    return true;
}

}  // namespace

bool ZipList(const BYTE *pb, size_t cb, uint64_t cbRoom, std::vector<ZipItem> *pitems, std::string *pstrWhy)
{
    pitems->clear();
    if (cb < ZIP_END_SIZE) return Fail(pstrWhy, "not a ZIP archive");
    // The end record lies at the end, before a comment of up to 64 kB.
    size_t iEnd = cb - ZIP_END_SIZE;
    const size_t iLowest = iEnd > 0xFFFF ? iEnd - 0xFFFF : 0;
    while (ZipGet32(pb + iEnd) != ZIP_END_SIG) {
        if (iEnd == iLowest) return Fail(pstrWhy, "not a ZIP archive");
        --iEnd;
    }
    uint64_t cEntries = ZipGet16(pb + iEnd + 10), cbCentral = ZipGet32(pb + iEnd + 12),
             iCentral = ZipGet32(pb + iEnd + 16);
    // The directory ends before the end record, or before the ZIP64 one.
    size_t iDirEnd = iEnd;
    if (iEnd >= ZIP64_LOCATOR_SIZE && ZipGet32(pb + iEnd - ZIP64_LOCATOR_SIZE) == ZIP64_LOCATOR_SIG) {
        if (!End64(pb, iEnd - ZIP64_LOCATOR_SIZE, iEnd, &cEntries, &cbCentral, &iCentral, &iDirEnd, pstrWhy))
            return false;
    } else if (cEntries == ZIP_MAX_COUNT || cbCentral == ZIP_MAX_FIELD || iCentral == ZIP_MAX_FIELD) {
        return Fail(pstrWhy, "the ZIP64 end record is missing");
    }
    if (iCentral > iDirEnd || cbCentral > iDirEnd - iCentral)
        return Fail(pstrWhy, "the ZIP directory lies outside the archive");
    // Each record takes its fixed part at least: more entries than that are
    // false.
    if (cEntries > cbCentral / ZIP_CENTRAL_SIZE) return Fail(pstrWhy, "the ZIP directory is damaged");
    // ZIP64's counts are as large as the directory's bytes allow, and each
    // entry listed takes more memory than its record: measured first.
    const uint64_t cbListing = Listing(cEntries, cbCentral);
    if (cbListing > cbRoom)
        return Fail(pstrWhy, "its directory of " + std::to_string(cEntries) + " entries takes " +
                                 std::to_string((cbListing + CB_MIB - 1) / CB_MIB) +
                                 " MiB of memory to list, more than the " + std::to_string(cbRoom / CB_MIB) +
                                 " MiB this session has room for");
    try {
        return List(pb, cEntries, cbCentral, iCentral, iDirEnd, pitems, pstrWhy);
    } catch (const std::bad_alloc &) {
        return Fail(pstrWhy, "no memory for its directory");
    }
}

bool ZipExtract(const BYTE *pb, const ZipItem &item, BYTE *pbOut, std::string *pstrWhy)
{
    const BYTE *pbData = pb + item.iData;
    if (item.uMethod == 0) {
        if (item.cbSize) memcpy(pbOut, pbData, item.cbSize);
    } else {
        libdeflate_decompressor *pdec = libdeflate_alloc_decompressor();
        if (!pdec) return Fail(pstrWhy, "no memory to inflate it");
        size_t cbGot = 0;
        const libdeflate_result res =
            libdeflate_deflate_decompress(pdec, pbData, item.cbPacked, pbOut, item.cbSize, &cbGot);
        libdeflate_free_decompressor(pdec);
        if (res != LIBDEFLATE_SUCCESS || cbGot != item.cbSize) return Fail(pstrWhy, "its deflated data is damaged");
    }
    if (libdeflate_crc32(0, pbOut, item.cbSize) != item.uCrc) return Fail(pstrWhy, "its checksum does not match");
    return true;
}

}  // namespace plat
