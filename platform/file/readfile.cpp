// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file/readfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace plat {
namespace {

// Reads a regular file into memory under a byte limit. ReadRegularFile opens and checks it,
// ReadAll fills the buffer in steps of this size, and KindOf and SizeText word the refusals. The
// limit is tested against the reported size first and against the bytes really read afterwards.
constexpr size_t CB_STEP = 64 * 1024;

const char *KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

std::string SizeText(uint64_t cb)
{
    // Only exact multiples get a unit, so nothing is rounded: 3 << 29 gives "1536 MiB", 1000 gives
    // "1000 bytes".
    if (cb >= (1u << 30) && cb % (1u << 30) == 0) return std::to_string(cb >> 30) + " GiB";
    if (cb >= (1u << 20) && cb % (1u << 20) == 0) return std::to_string(cb >> 20) + " MiB";
    return std::to_string(cb) + " bytes";
}

// Reads to the end, or past cbMax; false with errno set. Each read asks for
// a whole step: some files under /proc refuse reads of odd sizes.
bool ReadAll(int fd, uint64_t cbMax, uint64_t cbClaimed, std::vector<BYTE> *pab)
{
    // The spare step lets the last read, which finds the end, fit without reallocating.
    pab->reserve((size_t)std::min(cbClaimed, cbMax) + CB_STEP);
    for (;;) {
        const size_t cbHave = pab->size();
        // At exactly cbMax one more read must tell the end from excess, so the overshoot is at
        // most one step.
        if (cbHave > cbMax) return true;
        pab->resize(cbHave + CB_STEP);
        const ssize_t cb = read(fd, pab->data() + cbHave, CB_STEP);
        pab->resize(cbHave + (cb > 0 ? (size_t)cb : 0));
        if (cb == 0) return true;
        if (cb < 0 && errno != EINTR) return false;
    }
}

}  // namespace

bool ReadRegularFile(const char *pszPath, uint64_t cbMax, std::vector<BYTE> *pab, std::string *pstrWhy,
                     struct stat *pst)
{
    // Swapping releases the old capacity, which clear() would keep.
    std::vector<BYTE>().swap(*pab);
    const int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *pstrWhy = strerror(errno);
        return false;
    }
    struct stat st;
    bool fOk = false;
    // Asks the open descriptor, not the path, so the status belongs to the very file that is read.
    if (fstat(fd, &st) != 0)
        *pstrWhy = strerror(errno);
    else if (!S_ISREG(st.st_mode))
        *pstrWhy = std::string("not a regular file (") + KindOf(st.st_mode) + ")";
    else if ((uint64_t)st.st_size > cbMax)
        *pstrWhy = "larger than " + SizeText(cbMax);
    else if (!ReadAll(fd, cbMax, (uint64_t)st.st_size, pab))
        *pstrWhy = strerror(errno);
    else if (pab->size() > cbMax)
        *pstrWhy = "larger than " + SizeText(cbMax);
    else
        fOk = true;
    close(fd);
    // A failed read may have left part of the file here.
    if (!fOk) std::vector<BYTE>().swap(*pab);
    if (fOk && pst != nullptr) *pst = st;
    return fOk;
}

}  // namespace plat
