// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a ZIP archive by hand with libdeflate: each entry is made (where
// it is made from something else), checksummed and deflated whole in memory,
// so that its local header carries its sizes and no descriptor follows it.
// What does not fit the 32-bit fields (an archive past 4 GB) goes into ZIP64
// records, as libzip reads them.
// Large entries are prepared by a few threads at once, a bounded number
// ahead of the writing, which sends each entry with one writev in order.
#include <errno.h>
#include <libdeflate.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/record/zip.h"
#include "platform/record/zip_format.h"

namespace plat {
namespace {

constexpr uint16_t ZIP_STORED = 0, ZIP_DEFLATED = 8;
// From this many bytes on an entry is prepared on a thread of its own.
constexpr size_t CB_BESIDE = 256 << 10;
constexpr unsigned MAX_WORKERS = 4;
// Entries prepared and not yet written, per worker.
constexpr size_t AHEAD_PER_WORKER = 2;

// Now as the DOS time and date that ZIP entries carry.
void DosNow(uint16_t *puTime, uint16_t *puDate)
{
    const time_t t = time(nullptr);
    struct tm tm;
    localtime_r(&t, &tm);
    *puTime = (uint16_t)(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    *puDate = (uint16_t)((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// An entry as it goes into the archive.
struct Prepared {
    uint32_t uCrc = 0;
    uint16_t uMethod = ZIP_STORED;
    const BYTE *pb = nullptr;  // the bytes written
    size_t cb = 0;
    std::unique_ptr<BYTE[]> pbMade, pbDeflated;
    bool fMade = false;  // false: no memory to make it
    bool fReady = false;
};

struct Compressor {
    explicit Compressor(int iLevel) : pc(iLevel > 0 ? libdeflate_alloc_compressor(iLevel) : nullptr) {}
    ~Compressor()
    {
        if (pc) libdeflate_free_compressor(pc);
    }
    libdeflate_compressor *pc;
};

// False where there is no memory for the bytes an entry is made from;
// where there is none for its deflated form, it is stored.
bool Prepare(const ZipEntry &e, libdeflate_compressor *pc, Prepared *pp)
{
    const BYTE *pb = e.pb;
    if (!pb) {
        pp->pbMade.reset(new (std::nothrow) BYTE[std::max<size_t>(e.cb, 1)]);
        if (!pp->pbMade) return false;
        e.fill(pp->pbMade.get());
        pb = pp->pbMade.get();
    }
    pp->uCrc = libdeflate_crc32(0, pb, e.cb);
    pp->pb = pb;
    pp->cb = e.cb;
    if (!pc || e.cb == 0) return true;
    const size_t cbBound = libdeflate_deflate_compress_bound(pc, e.cb);
    pp->pbDeflated.reset(new (std::nothrow) BYTE[cbBound]);
    if (!pp->pbDeflated) return true;
    const size_t cbDeflated = libdeflate_deflate_compress(pc, pb, e.cb, pp->pbDeflated.get(), cbBound);
    if (cbDeflated == 0 || cbDeflated >= e.cb) {
        pp->pbDeflated.reset();
        return true;
    }
    pp->uMethod = ZIP_DEFLATED;
    pp->pb = pp->pbDeflated.get();
    pp->cb = cbDeflated;
    pp->pbMade.reset();
    return true;
}

// The fields a local header and its central record share, from the version
// on; a size that does not fit is given as ZIP_MAX_FIELD by the caller.
void PutCommon(std::string *ps, uint16_t uVersion, uint16_t uTime, uint16_t uDate, const Prepared &p, uint32_t uPacked,
               uint32_t uSize, const ZipEntry &e, size_t cbExtra)
{
    ZipPut16(ps, uVersion);
    ZipPut16(ps, 0);  // flags
    ZipPut16(ps, p.uMethod);
    ZipPut16(ps, uTime);
    ZipPut16(ps, uDate);
    ZipPut32(ps, p.uCrc);
    ZipPut32(ps, uPacked);
    ZipPut32(ps, uSize);
    ZipPut16(ps, (uint16_t)e.strName.size());
    ZipPut16(ps, (uint16_t)cbExtra);
}

// A ZIP64 extra field of the values given, or nothing for none.
std::string Zip64Extra(const std::string &strValues)
{
    if (strValues.empty()) return "";
    std::string str;
    ZipPut16(&str, ZIP64_EXTRA_ID);
    ZipPut16(&str, (uint16_t)strValues.size());
    return str + strValues;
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

// The entries prepared ahead of the writing by a few threads.
class Preparers {
public:
    Preparers(const std::vector<ZipEntry> &entries, int iLevel, const std::atomic<bool> *pfStoreRest,
              std::vector<Prepared> *pprepared)
        : m_entries(entries), m_iLevel(iLevel), m_pfStoreRest(pfStoreRest), m_prepared(*pprepared)
    {
        size_t cLarge = 0;
        for (const ZipEntry &e : entries)
            cLarge += e.cb >= CB_BESIDE;
        const unsigned cCores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned cWant = (unsigned)std::min<size_t>({cLarge, MAX_WORKERS, std::max(1u, cCores - 1)});
        m_cAhead = std::max(1u, cWant) * AHEAD_PER_WORKER;
        for (unsigned u = 0; u < cWant; ++u) {
            try {
                m_threads.emplace_back([this] { Work(); });
            } catch (const std::system_error &) {
                break;
            }
        }
    }

    ~Preparers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_fStop = true;
        }
        m_cv.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    // Entry i prepared, here or by a worker.
    const Prepared &Get(size_t i)
    {
        if (m_threads.empty() || m_entries[i].cb < CB_BESIDE) {
            if (!m_pcompHere) m_pcompHere = std::make_unique<Compressor>(m_iLevel);
            m_prepared[i].fMade = Prepare(m_entries[i], Compressing(m_pcompHere->pc), &m_prepared[i]);
            return m_prepared[i];
        }
        std::unique_lock<std::mutex> lock(m_mtx);
        m_cv.wait(lock, [&] { return m_prepared[i].fReady; });
        return m_prepared[i];
    }

    // Entry i is written: its memory goes, and one more may be prepared.
    void Written(size_t i)
    {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_prepared[i].pbMade.reset();
            m_prepared[i].pbDeflated.reset();
            m_iWritten = i + 1;
        }
        m_cv.notify_all();
    }

private:
    // The compressor for an entry begun now: none once the rest is to be stored.
    libdeflate_compressor *Compressing(libdeflate_compressor *pc) const
    {
        return m_pfStoreRest && *m_pfStoreRest ? nullptr : pc;
    }

    void Work()
    {
        Compressor comp(m_iLevel);
        std::unique_lock<std::mutex> lock(m_mtx);
        for (;;) {
            while (m_iNext < m_entries.size() && m_entries[m_iNext].cb < CB_BESIDE)
                ++m_iNext;
            m_cv.wait(lock, [&] { return m_fStop || m_iNext >= m_entries.size() || m_iNext < m_iWritten + m_cAhead; });
            if (m_fStop || m_iNext >= m_entries.size()) return;
            const size_t i = m_iNext++;
            lock.unlock();
            m_prepared[i].fMade = Prepare(m_entries[i], Compressing(comp.pc), &m_prepared[i]);
            lock.lock();
            m_prepared[i].fReady = true;
            m_cv.notify_all();
        }
    }

    const std::vector<ZipEntry> &m_entries;
    const int m_iLevel;
    const std::atomic<bool> *const m_pfStoreRest;
    std::vector<Prepared> &m_prepared;
    std::mutex m_mtx;
    std::condition_variable m_cv;
    size_t m_iNext = 0, m_iWritten = 0, m_cAhead = 1;
    bool m_fStop = false;
    std::vector<std::thread> m_threads;
    std::unique_ptr<Compressor> m_pcompHere;  // the writing thread's own
};

bool Fail(std::string *pstrWhy, const std::string &strWhy)
{
    *pstrWhy = strWhy;
    return false;
}

std::atomic<bool> g_fZip64Always{false};

}  // namespace

void ZipUseZip64Always(bool fAlways) { g_fZip64Always = fAlways; }

bool ZipWrite(int fd, const std::vector<ZipEntry> &entries, int iLevel, std::string *pstrWhy,
              const std::atomic<bool> *pfStoreRest)
{
    const bool fAlways = g_fZip64Always;
    uint16_t uTime, uDate;
    DosNow(&uTime, &uDate);
    std::vector<Prepared> prepared(entries.size());
    std::vector<uint64_t> aullLocal(entries.size());
    std::vector<bool> afZip64(entries.size());
    uint64_t ullAt = 0;
    {
        Preparers preparers(entries, iLevel, pfStoreRest, &prepared);
        for (size_t i = 0; i < entries.size(); ++i) {
            const ZipEntry &e = entries[i];
            const Prepared &p = preparers.Get(i);
            if (!p.fMade) return Fail(pstrWhy, "not enough memory to make its entries");
            // A local header gives both sizes in ZIP64 or neither.
            const bool fSizes64 = fAlways || p.cb >= ZIP_MAX_FIELD || e.cb >= ZIP_MAX_FIELD;
            afZip64[i] = fSizes64 || ullAt >= ZIP_MAX_FIELD;
            std::string strSizes;
            if (fSizes64) {
                ZipPut64(&strSizes, e.cb);
                ZipPut64(&strSizes, p.cb);
            }
            const std::string strExtra = Zip64Extra(strSizes);
            std::string strLocal;
            ZipPut32(&strLocal, ZIP_LOCAL_SIG);
            PutCommon(&strLocal, afZip64[i] ? ZIP64_VERSION : ZIP_VERSION, uTime, uDate, p,
                      fSizes64 ? (uint32_t)ZIP_MAX_FIELD : (uint32_t)p.cb,
                      fSizes64 ? (uint32_t)ZIP_MAX_FIELD : (uint32_t)e.cb, e, strExtra.size());
            strLocal += e.strName;
            strLocal += strExtra;
            aullLocal[i] = ullAt;
            ullAt += strLocal.size() + p.cb;
            if (!WriteAll(fd, {{strLocal.data(), strLocal.size()}, {const_cast<BYTE *>(p.pb), p.cb}}, pstrWhy))
                return false;
            preparers.Written(i);
        }
    }
    // The directory, each value that does not fit its field in the entry's
    // ZIP64 extra field, in the order the field takes them.
    std::string strCentral;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &e = entries[i];
        const Prepared &p = prepared[i];
        std::string strValues;
        auto Field = [&](uint64_t ull) {
            if (!fAlways && ull < ZIP_MAX_FIELD) return (uint32_t)ull;
            ZipPut64(&strValues, ull);
            return (uint32_t)ZIP_MAX_FIELD;
        };
        const uint32_t uSize = Field(e.cb);
        const uint32_t uPacked = Field(p.cb);
        const uint32_t uLocal = Field(aullLocal[i]);
        const std::string strExtra = Zip64Extra(strValues);
        ZipPut32(&strCentral, ZIP_CENTRAL_SIG);
        ZipPut16(&strCentral, afZip64[i] ? ZIP64_MADE_BY : ZIP_MADE_BY);
        PutCommon(&strCentral, afZip64[i] ? ZIP64_VERSION : ZIP_VERSION, uTime, uDate, p, uPacked, uSize, e,
                  strExtra.size());
        ZipPut16(&strCentral, 0);  // comment
        ZipPut16(&strCentral, 0);  // disk
        ZipPut16(&strCentral, 0);  // internal attributes
        ZipPut32(&strCentral, ZIP_FILE_MODE);
        ZipPut32(&strCentral, uLocal);
        strCentral += e.strName;
        strCentral += strExtra;
    }
    const uint64_t cEntries = entries.size(), cbCentral = strCentral.size(), iCentral = ullAt;
    const bool fEnd64 = fAlways || cEntries >= ZIP_MAX_COUNT || cbCentral >= ZIP_MAX_FIELD || iCentral >= ZIP_MAX_FIELD;
    if (fEnd64) {
        const uint64_t iEnd64 = iCentral + cbCentral;
        ZipPut32(&strCentral, ZIP64_END_SIG);
        ZipPut64(&strCentral, ZIP64_END_SIZE - 12);  // what follows this field
        ZipPut16(&strCentral, ZIP64_MADE_BY);
        ZipPut16(&strCentral, ZIP64_VERSION);
        ZipPut32(&strCentral, 0);  // disk
        ZipPut32(&strCentral, 0);  // the directory's disk
        ZipPut64(&strCentral, cEntries);
        ZipPut64(&strCentral, cEntries);
        ZipPut64(&strCentral, cbCentral);
        ZipPut64(&strCentral, iCentral);
        ZipPut32(&strCentral, ZIP64_LOCATOR_SIG);
        ZipPut32(&strCentral, 0);  // the ZIP64 end record's disk
        ZipPut64(&strCentral, iEnd64);
        ZipPut32(&strCentral, 1);  // disks
    }
    auto Fit = [fAlways](uint64_t ull, uint64_t ullMax) { return fAlways ? ullMax : std::min(ull, ullMax); };
    ZipPut32(&strCentral, ZIP_END_SIG);
    ZipPut16(&strCentral, 0);
    ZipPut16(&strCentral, 0);
    ZipPut16(&strCentral, (uint16_t)Fit(cEntries, ZIP_MAX_COUNT));
    ZipPut16(&strCentral, (uint16_t)Fit(cEntries, ZIP_MAX_COUNT));
    ZipPut32(&strCentral, (uint32_t)Fit(cbCentral, ZIP_MAX_FIELD));
    ZipPut32(&strCentral, (uint32_t)Fit(iCentral, ZIP_MAX_FIELD));
    ZipPut16(&strCentral, 0);
    return WriteAll(fd, {{strCentral.data(), strCentral.size()}}, pstrWhy);
}

}  // namespace plat
