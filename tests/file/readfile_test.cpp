// SPDX-License-Identifier: GPL-3.0-or-later
// Files that a user names are read only if they are regular files, without
// blocking on the way, and never past their bound whatever size they claim.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file/readfile.h"
#include "tests/support/tempdir.h"

namespace {

class ReadRegular : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(m_strDir + "/ten") << "0123456789";
        std::ofstream(m_strDir + "/empty");
        ASSERT_EQ(mkfifo((m_strDir + "/fifo").c_str(), 0600), 0);
    }
    const pmtest::TempDir m_dir{"readfile"};
    const std::string &m_strDir = m_dir.Path();
};

TEST_F(ReadRegular, OnlyRegularFilesWithinTheBound)
{
    const struct {
        std::string strPath;
        uint64_t cbMax;
        size_t cbRead;       // what a read that succeeds gives
        const char *pszWhy;  // the fault, or nullptr
    } acase[] = {
        {m_strDir + "/ten", 10, 10, nullptr},
        {m_strDir + "/ten", 9, 0, "larger than 9 bytes"},
        {m_strDir + "/empty", 10, 0, nullptr},
        {m_strDir, 1 << 20, 0, "not a regular file (a directory)"},
        {m_strDir + "/fifo", 1 << 20, 0, "not a regular file (a FIFO)"},
        {"/dev/zero", 1 << 20, 0, "not a regular file (a character device)"},
        {"/dev/urandom", 1 << 20, 0, "not a regular file (a character device)"},
        // Claims a size of 0, and would give 8 bytes for every page of the address space.
        {"/proc/self/pagemap", 1 << 20, 0, "larger than 1 MiB"},
        {m_strDir + "/missing", 10, 0, "No such file or directory"},
    };
    for (const auto &c : acase) {
        std::vector<BYTE> ab(3, 0xAA);
        std::string strWhy;
        const bool fOk = plat::ReadRegularFile(c.strPath.c_str(), c.cbMax, &ab, &strWhy);
        EXPECT_EQ(fOk, c.pszWhy == nullptr) << c.strPath << ": " << strWhy;
        if (c.pszWhy) {
            EXPECT_EQ(strWhy, c.pszWhy) << c.strPath;
        }
        EXPECT_EQ(ab.size(), c.cbRead) << c.strPath;
    }
}

TEST_F(ReadRegular, KeepsTheBytesInOrder)
{
    std::vector<BYTE> ab;
    std::string strWhy;
    ASSERT_TRUE(plat::ReadRegularFile((m_strDir + "/ten").c_str(), 1 << 30, &ab, &strWhy)) << strWhy;
    EXPECT_EQ(std::string(ab.begin(), ab.end()), "0123456789");
}

}  // namespace
