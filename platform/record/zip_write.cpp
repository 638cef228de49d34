// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a ZIP archive by hand, with libdeflate's checksum: a session file
// is a few stored entries written with one writev while another thread
// checksums them, so that recording a burst costs little more than writing
// its bytes.
#include <errno.h>
#include <libdeflate.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <system_error>

#include "platform/record/zip.h"
#include "platform/record/zip_format.h"

namespace plat {
namespace {

// From this many bytes of data on, the checksums are worked out beside the writing.
constexpr size_t CB_CRC_BESIDE = 1 << 20;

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
    ZipPut16(ps, ZIP_VERSION);
    ZipPut16(ps, 0);  // flags
    ZipPut16(ps, 0);  // stored
    ZipPut16(ps, uTime);
    ZipPut16(ps, uDate);
    ZipPut32(ps, uCrc);
    ZipPut32(ps, (uint32_t)e.cb);
    ZipPut32(ps, (uint32_t)e.cb);
    ZipPut16(ps, (uint16_t)e.strName.size());
    ZipPut16(ps, 0);  // extra field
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
        ZipPut32(&strLocal, ZIP_LOCAL_SIG);
        PutCommon(&strLocal, uTime, uDate, fBeside ? 0 : auCrc[i], e);
        strLocal += e.strName;
        aullLocal[i] = ullAt;
        ullAt += strLocal.size() + e.cb;
        aiov.push_back({strLocal.data(), strLocal.size()});
        aiov.push_back({const_cast<BYTE *>(e.pb), e.cb});
    }
    if (ullAt > ZIP_MAX_FIELD || entries.size() > 0xFFFF)
        return Fail(pstrWhy, "too large for a ZIP archive without ZIP64");
    bool fOk = WriteAll(fd, std::move(aiov), pstrWhy);
    if (fBeside) checksums.get();
    // The directory and its end record.
    std::string strCentral;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &e = entries[i];
        ZipPut32(&strCentral, ZIP_CENTRAL_SIG);
        ZipPut16(&strCentral, ZIP_MADE_BY);
        PutCommon(&strCentral, uTime, uDate, auCrc[i], e);
        ZipPut16(&strCentral, 0);  // comment
        ZipPut16(&strCentral, 0);  // disk
        ZipPut16(&strCentral, 0);  // internal attributes
        ZipPut32(&strCentral, ZIP_FILE_MODE);
        ZipPut32(&strCentral, (uint32_t)aullLocal[i]);
        strCentral += e.strName;
    }
    const size_t cbCentral = strCentral.size();
    ZipPut32(&strCentral, ZIP_END_SIG);
    ZipPut16(&strCentral, 0);
    ZipPut16(&strCentral, 0);
    ZipPut16(&strCentral, (uint16_t)entries.size());
    ZipPut16(&strCentral, (uint16_t)entries.size());
    ZipPut32(&strCentral, (uint32_t)cbCentral);
    ZipPut32(&strCentral, (uint32_t)ullAt);
    ZipPut16(&strCentral, 0);
    fOk = fOk && WriteAll(fd, {{strCentral.data(), strCentral.size()}}, pstrWhy);
    for (size_t i = 0; fOk && fBeside && i < entries.size(); ++i) {
        std::string strCrc;
        ZipPut32(&strCrc, auCrc[i]);
        errno = 0;
        if (pwrite(fd, strCrc.data(), strCrc.size(), (off_t)(aullLocal[i] + ZIP_LOCAL_CRC_AT)) !=
            (ssize_t)strCrc.size())
            fOk = Fail(pstrWhy, errno ? strerror(errno) : "a checksum could not be written");
    }
    return fOk;
}

}  // namespace plat
