// SPDX-License-Identifier: GPL-3.0-or-later
// The ZIP format by hand, with libdeflate's checksum and inflater: a
// session file is a few stored entries written with one writev while
// another thread checksums them, so that recording a burst costs little
// more than writing its bytes.
#include "platform/record/zip.h"

#include <errno.h>
#include <libdeflate.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <system_error>

#include "platform/text/quote.h"

namespace plat {
namespace {

constexpr uint32_t LOCAL_SIG = 0x04034B50, CENTRAL_SIG = 0x02014B50, END_SIG = 0x06054B50;
constexpr size_t LOCAL_SIZE = 30, CENTRAL_SIZE = 46, END_SIZE = 22;
constexpr uint16_t ZIP_VERSION = 20;       // 2.0: stored and deflated entries
constexpr uint16_t MADE_BY = 3 << 8 | 20;  // on Unix
constexpr uint32_t FILE_MODE = 0100644u << 16;
constexpr uint64_t MAX_FIELD = 0xFFFFFFFFu;
constexpr size_t LOCAL_CRC_AT = 14;  // where a local header holds its checksum
// From this many bytes of data on, the checksums are worked out beside the writing.
constexpr size_t CB_CRC_BESIDE = 1 << 20;
// More than this unpacked is refused: no sample buffer could hold it.
constexpr uint64_t MAX_UNPACKED = 4ull << 30;

void Put16(std::string *ps, uint16_t u)
{
    ps->push_back((char)(u & 0xFF));
    ps->push_back((char)(u >> 8));
}

void Put32(std::string *ps, uint32_t u)
{
    Put16(ps, (uint16_t)(u & 0xFFFF));
    Put16(ps, (uint16_t)(u >> 16));
}

uint16_t Get16(const BYTE *pb) { return (uint16_t)(pb[0] | pb[1] << 8); }

uint32_t Get32(const BYTE *pb) { return (uint32_t)Get16(pb) | (uint32_t)Get16(pb + 2) << 16; }

uint32_t Crc(const BYTE *pb, size_t cb) { return libdeflate_crc32(0, pb, cb); }

// Now as the DOS time and date that ZIP entries carry.
void DosNow(uint16_t *puTime, uint16_t *puDate)
{
    const time_t t = time(nullptr);
    struct tm tm;
    localtime_r(&t, &tm);
    *puTime = (uint16_t)(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    *puDate = (uint16_t)((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// The fields a local header and its central record share, from the version on.
void PutCommon(std::string *ps, uint16_t uTime, uint16_t uDate, uint32_t uCrc, const ZipEntry &e)
{
    Put16(ps, ZIP_VERSION);
    Put16(ps, 0);  // flags
    Put16(ps, 0);  // stored
    Put16(ps, uTime);
    Put16(ps, uDate);
    Put32(ps, uCrc);
    Put32(ps, (uint32_t)e.cb);
    Put32(ps, (uint32_t)e.cb);
    Put16(ps, (uint16_t)e.strName.size());
    Put16(ps, 0);  // extra field
}

bool WriteAll(int fd, std::vector<iovec> aiov, std::string *pstrWhy)
{
    size_t i = 0;
    while (i < aiov.size()) {
        const ssize_t cbDone = writev(fd, &aiov[i], (int)std::min<size_t>(aiov.size() - i, IOV_MAX));
        if (cbDone < 0 && errno == EINTR) continue;
        if (cbDone < 0) {
            *pstrWhy = strerror(errno);
            return false;
        }
        // A short write goes on from the first byte not written.
        size_t cbLeft = (size_t)cbDone;
        while (i < aiov.size() && cbLeft >= aiov[i].iov_len)
            cbLeft -= aiov[i++].iov_len;
        if (i < aiov.size()) {
            if (cbDone == 0) {
                *pstrWhy = "nothing more could be written";
                return false;
            }
            aiov[i].iov_base = static_cast<char *>(aiov[i].iov_base) + cbLeft;
            aiov[i].iov_len -= cbLeft;
        }
    }
    return true;
}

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

bool ZipWrite(int fd, const std::vector<ZipEntry> &entries, std::string *pstrWhy)
{
    uint16_t uTime, uDate;
    DosNow(&uTime, &uDate);
    size_t cbData = 0;
    for (const ZipEntry &e : entries)
        cbData += e.cb;
    // Large data is checksummed on a thread of its own while the writing
    // goes on; its local headers get their checksums afterwards.
    std::vector<uint32_t> auCrc(entries.size());
    auto Checksum = [&entries, &auCrc] {
        for (size_t i = 0; i < entries.size(); ++i)
            auCrc[i] = Crc(entries[i].pb, entries[i].cb);
    };
    std::future<void> checksums;
    if (cbData >= CB_CRC_BESIDE) {
        try {
            checksums = std::async(std::launch::async, Checksum);
        } catch (const std::system_error &) {
        }
    }
    const bool fBeside = checksums.valid();
    if (!fBeside) Checksum();
    std::vector<std::string> astrLocal(entries.size());
    std::vector<uint64_t> aullLocal(entries.size());
    std::vector<iovec> aiov;
    uint64_t ullAt = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &e = entries[i];
        std::string &strLocal = astrLocal[i];
        Put32(&strLocal, LOCAL_SIG);
        PutCommon(&strLocal, uTime, uDate, fBeside ? 0 : auCrc[i], e);
        strLocal += e.strName;
        aullLocal[i] = ullAt;
        ullAt += strLocal.size() + e.cb;
        aiov.push_back({strLocal.data(), strLocal.size()});
        aiov.push_back({const_cast<BYTE *>(e.pb), e.cb});
    }
    if (ullAt > MAX_FIELD || entries.size() > 0xFFFF) return Fail(pstrWhy, "too large for a ZIP archive without ZIP64");
    bool fOk = WriteAll(fd, std::move(aiov), pstrWhy);
    if (fBeside) checksums.get();
    // The directory and its end record.
    std::string strCentral;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &e = entries[i];
        Put32(&strCentral, CENTRAL_SIG);
        Put16(&strCentral, MADE_BY);
        PutCommon(&strCentral, uTime, uDate, auCrc[i], e);
        Put16(&strCentral, 0);  // comment
        Put16(&strCentral, 0);  // disk
        Put16(&strCentral, 0);  // internal attributes
        Put32(&strCentral, FILE_MODE);
        Put32(&strCentral, (uint32_t)aullLocal[i]);
        strCentral += e.strName;
    }
    const size_t cbCentral = strCentral.size();
    Put32(&strCentral, END_SIG);
    Put16(&strCentral, 0);
    Put16(&strCentral, 0);
    Put16(&strCentral, (uint16_t)entries.size());
    Put16(&strCentral, (uint16_t)entries.size());
    Put32(&strCentral, (uint32_t)cbCentral);
    Put32(&strCentral, (uint32_t)ullAt);
    Put16(&strCentral, 0);
    fOk = fOk && WriteAll(fd, {{strCentral.data(), strCentral.size()}}, pstrWhy);
    for (size_t i = 0; fOk && fBeside && i < entries.size(); ++i) {
        std::string strCrc;
        Put32(&strCrc, auCrc[i]);
        errno = 0;
        if (pwrite(fd, strCrc.data(), strCrc.size(), (off_t)(aullLocal[i] + LOCAL_CRC_AT)) != (ssize_t)strCrc.size())
            fOk = Fail(pstrWhy, errno ? strerror(errno) : "a checksum could not be written");
    }
    return fOk;
}

bool ZipRead(const std::vector<BYTE> &ab, std::map<std::string, std::vector<BYTE>> *pentries, std::string *pstrWhy)
{
    if (ab.size() < END_SIZE) return Fail(pstrWhy, "not a ZIP archive");
    // The end record lies at the end, before a comment of up to 64 kB.
    size_t iEnd = ab.size() - END_SIZE;
    const size_t iLowest = iEnd > 0xFFFF ? iEnd - 0xFFFF : 0;
    while (Get32(&ab[iEnd]) != END_SIG) {
        if (iEnd == iLowest) return Fail(pstrWhy, "not a ZIP archive");
        --iEnd;
    }
    const size_t cEntries = Get16(&ab[iEnd + 10]);
    const uint64_t cbCentral = Get32(&ab[iEnd + 12]), iCentral = Get32(&ab[iEnd + 16]);
    if (iCentral == MAX_FIELD || cEntries == 0xFFFF) return Fail(pstrWhy, "a ZIP64 archive, which is not read");
    if (iCentral + cbCentral > iEnd) return Fail(pstrWhy, "the ZIP directory lies outside the archive");
    size_t i = (size_t)iCentral;
    uint64_t cbUnpacked = 0;
    for (size_t n = 0; n < cEntries; ++n) {
        if (i + CENTRAL_SIZE > iEnd || Get32(&ab[i]) != CENTRAL_SIG)
            return Fail(pstrWhy, "the ZIP directory is damaged");
        const uint16_t uFlags = Get16(&ab[i + 8]), uMethod = Get16(&ab[i + 10]);
        const uint32_t uCrc = Get32(&ab[i + 16]), cbStored = Get32(&ab[i + 20]), cbOut = Get32(&ab[i + 24]);
        const size_t cbName = Get16(&ab[i + 28]), cbRest = (size_t)Get16(&ab[i + 30]) + Get16(&ab[i + 32]);
        const uint64_t iLocal = Get32(&ab[i + 42]);
        if (i + CENTRAL_SIZE + cbName > iEnd) return Fail(pstrWhy, "the ZIP directory is damaged");
        const std::string strName(reinterpret_cast<const char *>(&ab[i + CENTRAL_SIZE]), cbName);
        const std::string strEntry = "entry " + Quoted(strName) + ": ";
        if (cbStored == MAX_FIELD || cbOut == MAX_FIELD || iLocal == MAX_FIELD)
            return Fail(pstrWhy, strEntry + "ZIP64, which is not read");
        if (uFlags & 1) return Fail(pstrWhy, strEntry + "encrypted");
        if (iLocal + LOCAL_SIZE > ab.size() || Get32(&ab[iLocal]) != LOCAL_SIG)
            return Fail(pstrWhy, strEntry + "its header is damaged");
        // Without a data descriptor (flag 8) the header holds the checksum too.
        if (!(uFlags & 8) && Get32(&ab[iLocal + LOCAL_CRC_AT]) != uCrc)
            return Fail(pstrWhy, strEntry + "its header's checksum is not the directory's");
        const uint64_t iData = iLocal + LOCAL_SIZE + Get16(&ab[iLocal + 26]) + Get16(&ab[iLocal + 28]);
        if (iData + cbStored > ab.size()) return Fail(pstrWhy, strEntry + "it runs past the end of the archive");
        cbUnpacked += cbOut;
        if (cbUnpacked > MAX_UNPACKED) return Fail(pstrWhy, "the archive unpacks to more than 4 GiB");
        std::vector<BYTE> abOut;
        std::string strWhy;
        if (!Extract(ab.data() + iData, cbStored, uMethod, cbOut, &abOut, &strWhy))
            return Fail(pstrWhy, strEntry + strWhy);
        if (Crc(abOut.data(), abOut.size()) != uCrc) return Fail(pstrWhy, strEntry + "its checksum does not match");
        (*pentries)[strName] = std::move(abOut);
        i += CENTRAL_SIZE + cbName + cbRest;
    }
    return true;
}

}  // namespace plat
