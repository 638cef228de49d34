// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of a test's own under $TMPDIR (else /tmp), removed with all it
// holds when the object goes, whether the test passed or failed. In a header
// alone, so that a benchmark that shares a test's helpers needs nothing more.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pmtest {

// Where temporary files go: $TMPDIR when it is an absolute path, else /tmp.
inline std::string TempBase()
{
    const char *psz = getenv("TMPDIR");
    return psz != nullptr && *psz == '/' ? psz : "/tmp";
}

class TempDir {
public:
    // A fresh empty folder named sample-<pszWhat>-XXXXXX.
    explicit TempDir(const char *pszWhat)
    {
        const std::string strTemplate = TempBase() + "/sample-" + pszWhat + "-XXXXXX";
        std::vector<char> ach(strTemplate.begin(), strTemplate.end());
        ach.push_back('\0');
        if (mkdtemp(ach.data()) == nullptr) throw std::runtime_error("cannot make a folder " + strTemplate);
        m_strPath = ach.data();
    }
    ~TempDir() { Remove(); }
    TempDir(TempDir &&other) noexcept : m_strPath(std::exchange(other.m_strPath, std::string())) {}
    TempDir &operator=(TempDir &&other) noexcept
    {
        if (this != &other) {
            Remove();
            m_strPath = std::exchange(other.m_strPath, std::string());
        }
        return *this;
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return m_strPath; }
    // A name in it.
    std::string operator/(const std::string &strName) const { return m_strPath + "/" + strName; }

private:
    // Symbolic links in it are removed, never followed.
    void Remove()
    {
        std::error_code ec;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
    }

    std::string m_strPath;
};

}  // namespace pmtest
