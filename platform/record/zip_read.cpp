// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a ZIP archive held in memory, with libdeflate's checksum and
// inflater: stored and deflated entries, no ZIP64. The directory is checked
// whole before any entry is unpacked, so that a hostile archive is refused
// for what it declares rather than for what it would take.
#include <libdeflate.h>
#include <string.h>

#include <algorithm>
#include <set>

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

// One directory record at i, checked against its local header; *pcbRecord
// is the record's length.
bool Item(const BYTE *pb, size_t iCentral, size_t iEnd, size_t i, ZipItem *pitem, SPAN *pspan, size_t *pcbRecord,
          std::string *pstrWhy)
{
    if (i + ZIP_CENTRAL_SIZE > iEnd || ZipGet32(pb + i) != ZIP_CENTRAL_SIG)
        return Fail(pstrWhy, "the ZIP directory is damaged");
    const uint16_t uFlags = ZipGet16(pb + i + 8), uMethod = ZipGet16(pb + i + 10);
    const uint32_t uCrc = ZipGet32(pb + i + 16), cbPacked = ZipGet32(pb + i + 20), cbSize = ZipGet32(pb + i + 24);
    const size_t cbName = ZipGet16(pb + i + 28), cbRest = (size_t)ZipGet16(pb + i + 30) + ZipGet16(pb + i + 32);
    const uint64_t iLocal = ZipGet32(pb + i + 42);
    if (i + ZIP_CENTRAL_SIZE + cbName > iEnd) return Fail(pstrWhy, "the ZIP directory is damaged");
    *pcbRecord = ZIP_CENTRAL_SIZE + cbName + cbRest;
    const std::string strName(reinterpret_cast<const char *>(pb + i + ZIP_CENTRAL_SIZE), cbName);
    const std::string strEntry = "entry " + Quoted(strName) + ": ";
    if (cbPacked == ZIP_MAX_FIELD || cbSize == ZIP_MAX_FIELD || iLocal == ZIP_MAX_FIELD)
        return Fail(pstrWhy, strEntry + "ZIP64, which is not read");
    if (uFlags & 1) return Fail(pstrWhy, strEntry + "encrypted");
    if (uMethod != 0 && uMethod != 8)
        return Fail(pstrWhy, strEntry + "compression method " + std::to_string(uMethod) + " is not read");
    if (uMethod == 0 && cbPacked != cbSize) return Fail(pstrWhy, strEntry + "its stored size and length differ");
    if (uMethod == 8 && cbSize / DEFLATE_MAX_RATIO > (uint64_t)cbPacked + 1)
        return Fail(pstrWhy, strEntry + "its length is more than its deflated data can hold");
    // Every entry lies before the directory.
    if (iLocal + ZIP_LOCAL_SIZE > iCentral || ZipGet32(pb + iLocal) != ZIP_LOCAL_SIG)
        return Fail(pstrWhy, strEntry + "its header is damaged");
    const BYTE *pbLocal = pb + iLocal;
    const size_t cbLocalName = ZipGet16(pbLocal + 26);
    const uint64_t iData = iLocal + ZIP_LOCAL_SIZE + cbLocalName + ZipGet16(pbLocal + 28);
    if (iData > iCentral) return Fail(pstrWhy, strEntry + "its header is damaged");
    if (cbLocalName != cbName || memcmp(pbLocal + ZIP_LOCAL_SIZE, strName.data(), cbName) != 0) {
        const std::string strLocal(reinterpret_cast<const char *>(pbLocal + ZIP_LOCAL_SIZE), cbLocalName);
        return Fail(pstrWhy, strEntry + "its header names it " + Quoted(strLocal));
    }
    if (ZipGet16(pbLocal + 8) != uMethod) return Fail(pstrWhy, strEntry + "its header's method is not the directory's");
    // Without a data descriptor (flag 8) the header holds the checksum and the sizes too.
    if (!(uFlags & 8)) {
        if (ZipGet32(pbLocal + ZIP_LOCAL_CRC_AT) != uCrc)
            return Fail(pstrWhy, strEntry + "its header's checksum is not the directory's");
        if (ZipGet32(pbLocal + 18) != cbPacked || ZipGet32(pbLocal + 22) != cbSize)
            return Fail(pstrWhy, strEntry + "its header's sizes are not the directory's");
    }
    if (iData + cbPacked > iCentral) return Fail(pstrWhy, strEntry + "it runs past the end of the archive");
    *pitem = ZipItem{strName, uMethod, uCrc, cbPacked, cbSize, iData};
    *pspan = SPAN{iLocal, iData + cbPacked, 0};
    return true;
}

}  // namespace

bool ZipList(const BYTE *pb, size_t cb, std::vector<ZipItem> *pitems, std::string *pstrWhy)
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
    const size_t cEntries = ZipGet16(pb + iEnd + 10);
    const uint64_t cbCentral = ZipGet32(pb + iEnd + 12), iCentral = ZipGet32(pb + iEnd + 16);
    if (iCentral == ZIP_MAX_FIELD || cEntries == 0xFFFF) return Fail(pstrWhy, "a ZIP64 archive, which is not read");
    if (iCentral + cbCentral > iEnd) return Fail(pstrWhy, "the ZIP directory lies outside the archive");
    std::vector<ZipItem> items(cEntries);
    std::vector<SPAN> aspan(cEntries);
    std::set<std::string> names;
    size_t i = (size_t)iCentral;
    for (size_t n = 0; n < cEntries; ++n) {
        size_t cbRecord;
        if (!Item(pb, (size_t)iCentral, iEnd, i, &items[n], &aspan[n], &cbRecord, pstrWhy)) return false;
        if (!names.insert(items[n].strName).second)
            return Fail(pstrWhy, "entry " + Quoted(items[n].strName) + ": its name is given twice");
        aspan[n].iItem = n;
        i += cbRecord;
    }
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
