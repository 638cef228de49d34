// SPDX-License-Identifier: GPL-3.0-or-later
// The folder recordings go into: opened once and worked in through its
// descriptor, numbered on from the highest burst-N.sr already there, and
// each file written unnamed (or under a random name of its own) and given
// its final name only when whole, never over a name that is taken. Used by
// one thread at a time.
#pragma once

#include <stdint.h>

#include <string>

namespace plat {

class RecordFolder {
public:
    explicit RecordFolder(std::string strPath) : m_strPath(std::move(strPath)) {}
    ~RecordFolder();
    RecordFolder(const RecordFolder &) = delete;
    RecordFolder &operator=(const RecordFolder &) = delete;

    const std::string &Path() const { return m_strPath; }

    // A new file in the folder to write a recording into, open for writing
    // and not yet under any name; false with the reason.
    bool Begin(int *pfd, std::string *pstrWhy);
    // Gives the file from Begin, now whole, the next free name and closes
    // it; false with the reason, and nothing is left in the folder.
    bool Finish(int fd, std::string *pstrName, std::string *pstrWhy);
    // Closes the file from Begin and leaves nothing of it behind.
    void Abandon(int fd);

    // Whether files are written unnamed (O_TMPFILE) and linked in whole, or
    // under a random temporary name and renamed without replacing; the
    // second is for file systems without unnamed files, and for tests.
    void UseNamedTemporaries(bool fNamed) { m_fNamedTemp = fNamed; }

private:
    bool Open(std::string *pstrWhy);
    void NumberOn();

    std::string m_strPath;
    int m_fdDir = -1;
    uint64_t m_ullNext = 1;
    bool m_fNamedTemp = false;
    std::string m_strTemp;  // the temporary name of the file being written, if it has one
};

}  // namespace plat
