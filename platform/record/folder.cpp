// SPDX-License-Identifier: GPL-3.0-or-later
// Every name is looked up relative to the folder's descriptor, nothing is
// opened that another user could have put there (O_EXCL and O_NOFOLLOW on
// a name of our own choosing, O_NONBLOCK so that a FIFO could not hold us),
// and a final name is only ever made by a link or a rename that fails when
// the name exists. The file mode is 0666 less the umask, as for any file a
// program creates.
#include "platform/record/folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// After this many taken names in a row the folder is read again, so that a
// folder filling up with other runs' files is not walked a name at a time.
constexpr unsigned TAKEN_BEFORE_RESCAN = 16;
// Numbers from here on are someone else's game, not a run's count.
constexpr uint64_t ULL_NUMBER_LIMIT = 1000000000000000ull;

std::string BurstName(uint64_t ull) { return "burst-" + std::to_string(ull) + ".sr"; }

// N of a name "burst-N.sr" (decimal, no sign or leading zero), else 0.
uint64_t NumberOf(const char *psz)
{
    if (strncmp(psz, "burst-", 6) != 0) return 0;
    const char *pch = psz + 6;
    if (*pch < '1' || *pch > '9') return 0;
    uint64_t ull = 0;
    for (; *pch >= '0' && *pch <= '9'; ++pch) {
        ull = ull * 10 + (uint64_t)(*pch - '0');
        if (ull >= ULL_NUMBER_LIMIT) return 0;
    }
    return strcmp(pch, ".sr") == 0 ? ull : 0;
}

std::string Why(const std::string &strWhat, int iErrno) { return strWhat + ": " + strerror(iErrno); }

// Why a file could not be made in the folder: a removed folder gives
// ENOENT or EPERM, which would not say so.
std::string WhyNotMade(int fdDir, const std::string &strPath, int iErrno)
{
    struct stat st;
    const std::string strWhat = "cannot create a file in '" + strPath + "'";
    if (fstat(fdDir, &st) == 0 && st.st_nlink == 0) return strWhat + ": the folder was removed";
    return Why(strWhat, iErrno);
}

}  // namespace

RecordFolder::~RecordFolder()
{
    if (m_fdDir >= 0) close(m_fdDir);
}

bool RecordFolder::Open(std::string *pstrWhy)
{
    if (m_fdDir >= 0) return true;
    m_fdDir = open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (m_fdDir < 0) {
        *pstrWhy = Why("cannot open the folder '" + m_strPath + "'", errno);
        return false;
    }
    // The unnamed file is linked in through its /proc name where the
    // process may not link a descriptor itself.
    if (access("/proc/self/fd", X_OK) != 0) m_fNamedTemp = true;
    NumberOn();
    return true;
}

void RecordFolder::NumberOn()
{
    const int fd = dup(m_fdDir);
    if (fd < 0) return;
    // The dup shares the offset: the next scan starts from the beginning again.
    lseek(fd, 0, SEEK_SET);
    DIR *pdir = fdopendir(fd);
    if (!pdir) {
        close(fd);
        return;
    }
    while (const dirent *pent = readdir(pdir)) {
        const uint64_t ull = NumberOf(pent->d_name);
        if (ull >= m_ullNext) m_ullNext = ull + 1;
    }
    closedir(pdir);
}

bool RecordFolder::Begin(int *pfd, std::string *pstrWhy)
{
    if (!Open(pstrWhy)) return false;
    m_strTemp.clear();
    if (!m_fNamedTemp) {
        *pfd = openat(m_fdDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (*pfd >= 0) return true;
        // Only a file system without unnamed files makes us use names.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            *pstrWhy = WhyNotMade(m_fdDir, m_strPath, errno);
            return false;
        }
        m_fNamedTemp = true;
    }
    for (int iTry = 0; iTry < 100; ++iTry) {
        uint64_t ullRandom;
        if (getrandom(&ullRandom, sizeof ullRandom, 0) != (ssize_t)sizeof ullRandom) {
            *pstrWhy = Why("cannot choose a temporary name", errno);
            return false;
        }
        char achName[40];
        snprintf(achName, sizeof achName, ".burst-%016llx.tmp", (unsigned long long)ullRandom);
        *pfd = openat(m_fdDir, achName, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (*pfd >= 0) {
            m_strTemp = achName;
            return true;
        }
        if (errno != EEXIST) break;
    }
    *pstrWhy = WhyNotMade(m_fdDir, m_strPath, errno);
    return false;
}

void RecordFolder::Abandon(int fd)
{
    close(fd);
    if (!m_strTemp.empty()) unlinkat(m_fdDir, m_strTemp.c_str(), 0);
    m_strTemp.clear();
}

bool RecordFolder::Finish(int fd, std::string *pstrName, std::string *pstrWhy)
{
    const std::string strFdPath = "/proc/self/fd/" + std::to_string(fd);
    unsigned cTaken = 0;
    for (;;) {
        const std::string strName = BurstName(m_ullNext);
        int iResult;
        if (m_strTemp.empty()) {
            iResult = linkat(fd, "", m_fdDir, strName.c_str(), AT_EMPTY_PATH);
            if (iResult != 0 && errno == ENOENT)
                iResult = linkat(AT_FDCWD, strFdPath.c_str(), m_fdDir, strName.c_str(), AT_SYMLINK_FOLLOW);
        } else {
            iResult = renameat2(m_fdDir, m_strTemp.c_str(), m_fdDir, strName.c_str(), RENAME_NOREPLACE);
            // Where the file system cannot rename without replacing, a link
            // to the new name and the old one's removal do the same.
            if (iResult != 0 && errno == EINVAL) {
                iResult = linkat(m_fdDir, m_strTemp.c_str(), m_fdDir, strName.c_str(), 0);
                if (iResult == 0) unlinkat(m_fdDir, m_strTemp.c_str(), 0);
            }
            if (iResult == 0) m_strTemp.clear();
        }
        if (iResult == 0) {
            ++m_ullNext;
            *pstrName = strName;
            if (close(fd) != 0) {
                *pstrWhy = Why("cannot close '" + m_strPath + "/" + strName + "'", errno);
                unlinkat(m_fdDir, strName.c_str(), 0);
                return false;
            }
            return true;
        }
        if (errno != EEXIST) break;
        // Taken by an earlier run, another program or another user: the
        // next number, and past a few, the folder read again.
        ++m_ullNext;
        if (++cTaken % TAKEN_BEFORE_RESCAN == 0) NumberOn();
        if (m_ullNext >= ULL_NUMBER_LIMIT) {
            errno = EEXIST;
            break;
        }
    }
    *pstrWhy = Why("cannot give the file a name in '" + m_strPath + "'", errno);
    Abandon(fd);
    return false;
}

}  // namespace plat
