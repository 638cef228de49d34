// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a ZIP archive held in memory, with libdeflate's checksum and
// inflater: stored and deflated entries, no ZIP64.
#include <libdeflate.h>

#include "platform/record/zip.h"
#include "platform/record/zip_format.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

// More than this unpacked is refused: no sample buffer could hold it.
constexpr uint64_t MAX_UNPACKED = 4ull << 30;

uint32_t Crc(const BYTE *pb, size_t cb) { return libdeflate_crc32(0, pb, cb); }

bool Fail(std::string *pstrWhy, const std::string &strWhy)
{
    *pstrWhy = strWhy;
    return false;
}

// An entry's data: stored, or deflated without a zlib header.
bool Extract(const BYTE *pb, size_t cb, uint16_t uMethod, size_t cbOut, std::vector<BYTE> *pabOut, std::string *pstrWhy)
{
    if (uMethod == 0) {
        if (cb != cbOut) return Fail(pstrWhy, "its stored size and length differ");
        pabOut->assign(pb, pb + cb);
        return true;
    }
    if (uMethod != 8) return Fail(pstrWhy, "compression method " + std::to_string(uMethod) + " is not read");
    // Deflate shrinks data at most about 1032 times; a larger claim is false.
    if (cbOut / 1032 > cb + 1) return Fail(pstrWhy, "its length is more than its deflated data can hold");
    pabOut->resize(cbOut);
    libdeflate_decompressor *pdec = libdeflate_alloc_decompressor();
    if (!pdec) return Fail(pstrWhy, "no memory to inflate it");
    size_t cbGot = 0;
    const libdeflate_result res = libdeflate_deflate_decompress(pdec, pb, cb, pabOut->data(), cbOut, &cbGot);
    libdeflate_free_decompressor(pdec);
    if (res != LIBDEFLATE_SUCCESS || cbGot != cbOut) return Fail(pstrWhy, "its deflated data is damaged");
    return true;
}

}  // namespace

bool ZipRead(const std::vector<BYTE> &ab, std::map<std::string, std::vector<BYTE>> *pentries, std::string *pstrWhy)
{
    if (ab.size() < ZIP_END_SIZE) return Fail(pstrWhy, "not a ZIP archive");
    // The end record lies at the end, before a comment of up to 64 kB.
    size_t iEnd = ab.size() - ZIP_END_SIZE;
    const size_t iLowest = iEnd > 0xFFFF ? iEnd - 0xFFFF : 0;
    while (ZipGet32(&ab[iEnd]) != ZIP_END_SIG) {
        if (iEnd == iLowest) return Fail(pstrWhy, "not a ZIP archive");
        --iEnd;
    }
    const size_t cEntries = ZipGet16(&ab[iEnd + 10]);
    const uint64_t cbCentral = ZipGet32(&ab[iEnd + 12]), iCentral = ZipGet32(&ab[iEnd + 16]);
    if (iCentral == ZIP_MAX_FIELD || cEntries == 0xFFFF) return Fail(pstrWhy, "a ZIP64 archive, which is not read");
    if (iCentral + cbCentral > iEnd) return Fail(pstrWhy, "the ZIP directory lies outside the archive");
    size_t i = (size_t)iCentral;
    uint64_t cbUnpacked = 0;
    for (size_t n = 0; n < cEntries; ++n) {
        if (i + ZIP_CENTRAL_SIZE > iEnd || ZipGet32(&ab[i]) != ZIP_CENTRAL_SIG)
            return Fail(pstrWhy, "the ZIP directory is damaged");
        const uint16_t uFlags = ZipGet16(&ab[i + 8]), uMethod = ZipGet16(&ab[i + 10]);
        const uint32_t uCrc = ZipGet32(&ab[i + 16]), cbStored = ZipGet32(&ab[i + 20]), cbOut = ZipGet32(&ab[i + 24]);
        const size_t cbName = ZipGet16(&ab[i + 28]), cbRest = (size_t)ZipGet16(&ab[i + 30]) + ZipGet16(&ab[i + 32]);
        const uint64_t iLocal = ZipGet32(&ab[i + 42]);
        if (i + ZIP_CENTRAL_SIZE + cbName > iEnd) return Fail(pstrWhy, "the ZIP directory is damaged");
        const std::string strName(reinterpret_cast<const char *>(&ab[i + ZIP_CENTRAL_SIZE]), cbName);
        const std::string strEntry = "entry " + Quoted(strName) + ": ";
        if (cbStored == ZIP_MAX_FIELD || cbOut == ZIP_MAX_FIELD || iLocal == ZIP_MAX_FIELD)
            return Fail(pstrWhy, strEntry + "ZIP64, which is not read");
        if (uFlags & 1) return Fail(pstrWhy, strEntry + "encrypted");
        if (iLocal + ZIP_LOCAL_SIZE > ab.size() || ZipGet32(&ab[iLocal]) != ZIP_LOCAL_SIG)
            return Fail(pstrWhy, strEntry + "its header is damaged");
        // Without a data descriptor (flag 8) the header holds the checksum too.
        if (!(uFlags & 8) && ZipGet32(&ab[iLocal + ZIP_LOCAL_CRC_AT]) != uCrc)
            return Fail(pstrWhy, strEntry + "its header's checksum is not the directory's");
        const uint64_t iData = iLocal + ZIP_LOCAL_SIZE + ZipGet16(&ab[iLocal + 26]) + ZipGet16(&ab[iLocal + 28]);
        if (iData + cbStored > ab.size()) return Fail(pstrWhy, strEntry + "it runs past the end of the archive");
        cbUnpacked += cbOut;
        if (cbUnpacked > MAX_UNPACKED) return Fail(pstrWhy, "the archive unpacks to more than 4 GiB");
        std::vector<BYTE> abOut;
        std::string strWhy;
        if (!Extract(ab.data() + iData, cbStored, uMethod, cbOut, &abOut, &strWhy))
            return Fail(pstrWhy, strEntry + strWhy);
        if (Crc(abOut.data(), abOut.size()) != uCrc) return Fail(pstrWhy, strEntry + "its checksum does not match");
        (*pentries)[strName] = std::move(abOut);
        i += ZIP_CENTRAL_SIZE + cbName + cbRest;
    }
    return true;
}

}  // namespace plat
