// SPDX-License-Identifier: GPL-3.0-or-later
// The display's password: a file the user names is taken only when it is
// theirs alone and a plain file; one made for the run is where no other
// user can read it, in both formats.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/backend/vnc_password.h"
#include "tests/support/tempdir.h"

// libvncclient's answer to a challenge: DES as VNC does it, the password the key.
extern "C" void rfbClientEncryptBytes(unsigned char *bytes, char *passwd);

using namespace plat;

namespace {

// Serves as user id and group id alike: NobodyCanRead drops to it, and the file that must count as
// another user's is given to it.
constexpr uid_t NOBODY = 65534;

// An environment variable, given back as it was when this goes.
class EnvKept {
public:
    // The name is kept as a pointer, so it must outlive the object; the string literals passed
    // here do. The value is copied, because a later setenv or unsetenv may invalidate what getenv
    // returned.
    explicit EnvKept(const char *pszName) : m_pszName(pszName)
    {
        const char *psz = getenv(pszName);
        // Unset and set to nothing are kept apart, so a variable that was missing is removed again
        // rather than left behind empty.
        m_fSet = psz != nullptr;
        if (m_fSet) m_strValue = psz;
    }
    ~EnvKept()
    {
        if (m_fSet)
            setenv(m_pszName, m_strValue.c_str(), 1);
        else
            unsetenv(m_pszName);
    }
    // A copy would put the old value back a second time, at whatever moment it happened to go.
    EnvKept(const EnvKept &) = delete;
    EnvKept &operator=(const EnvKept &) = delete;

private:
    const char *m_pszName;
    bool m_fSet;
    std::string m_strValue;
};

// The mode is set with chmod after the file is made, because the umask would strip bits from a
// mode given at creation: under 022, 0620 would become 0600. The unnamed stream is closed at the
// end of its statement, so the text is on file before the mode changes.
std::string Write(const std::string &strDir, const char *pszName, const std::string &strText, mode_t mode)
{
    std::string str = strDir + "/" + pszName;
    std::ofstream(str) << strText;
    chmod(str.c_str(), mode);
    return str;
}

// Whether the user nobody can open a file for reading: a child of the test
// that has dropped to that user tries.
bool NobodyCanRead(const std::string &strPath)
{
    pid_t pid = fork();
    if (pid == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. A failed drop exits with 2, so that an open done as root is not taken for one
        // done as nobody.
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(2);
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program.
        _exit(open(strPath.c_str(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit code 1 (not opened), 2 (not dropped) and death by a signal all read as false. A false
    // therefore means something only where the drop is known to work, which the caller shows first
    // with a file everyone can read.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Contents(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What vncpasswd writes for a password: DES as VNC does it, with the key
// every VNC program shares, of the password padded to 8 bytes.
std::string VncPasswd(const std::string &strPassword)
{
    // The library call encrypts a 16-byte challenge as two separate 8-byte blocks. The password
    // fills the first, with the zeros as its padding, and the second is thrown away.
    unsigned char ab[16] = {};
    memcpy(ab, strPassword.data(), std::min<size_t>(strPassword.size(), 8));
    // The key is passed as a C string, so the final 0 ends it; the parameter is not const, hence
    // an array of its own.
    char szKey[] = {23, 82, 107, 6, 35, 78, 88, 7, 0};
    rfbClientEncryptBytes(ab, szKey);
    // The length is given because the encrypted bytes may include a 0, which would otherwise cut
    // the string short.
    return std::string((const char *)ab, 8);
}

TEST(VncPassword, AFileIsTakenOnlyWhenItIsTheUsersAloneAndAPlainFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "the file of another user needs root to make";
    const pmtest::TempDir dir("vncpw-test");
    const std::string &strDir = dir.Path();
    std::string strFifo = strDir + "/fifo";
    // Opening a FIFO to read normally waits for a writer, and none ever comes here: a reader that
    // did so would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    std::string strTheirs = Write(strDir, "theirs", "bench42\n", 0600);
    // The mode stays 0600, so the owner is the one thing wrong with this file.
    ASSERT_EQ(chown(strTheirs.c_str(), NOBODY, NOBODY), 0);
    std::string strLink = strDir + "/link";
    // The second line must not become part of the password: the expected value is "bench42" alone.
    std::string strMine = Write(strDir, "mine", "bench42\nsecond line\n", 0600);
    ASSERT_EQ(symlink(strMine.c_str(), strLink.c_str()), 0);
    const struct CASE {
        const char *pszWhat;
        std::string strPath;
        const char *pszPassword;  // nullptr: refused
        // A part of the reason, looked for when the file is refused; rows that are accepted leave
        // it empty.
        const char *pszWhy;
    } acase[] = {
        {"the user's alone", strMine, "bench42", ""},
        {"through a link", strLink, "bench42", ""},
        {"with a CR LF", Write(strDir, "crlf", "bench42\r\n", 0400), "bench42", ""},
        {"without a line end", Write(strDir, "bare", "bench42", 0600), "bench42", ""},
        {"readable by others", Write(strDir, "o", "bench42\n", 0604), nullptr, "permissions 0604"},
        {"readable by the group", Write(strDir, "g", "bench42\n", 0640), nullptr, "permissions 0640"},
        {"writable by the group", Write(strDir, "gw", "bench42\n", 0620), nullptr, "permissions 0620"},
        {"the usual 0644", Write(strDir, "u", "bench42\n", 0644), nullptr, "chmod 600"},
        {"another user's", strTheirs, nullptr, "belongs to another user"},
        {"a FIFO, which would block", strFifo, nullptr, "not a regular file (a FIFO)"},
        {"endless zeros", "/dev/zero", nullptr, "not a regular file (a character device)"},
        {"a folder", strDir, nullptr, "not a regular file (a directory)"},
        {"missing", strDir + "/missing", nullptr, "cannot read the password: No such file"},
        {"too large", Write(strDir, "big", std::string(5000, 'x'), 0600), nullptr, "larger than"},
        {"an empty first line", Write(strDir, "empty", "\nbench42\n", 0600), nullptr, "is empty"},
    };
    for (const CASE &c : acase) {
        // The starting value differs from every expected password, so a call that returned true
        // without filling it in would fail the comparison below.
        std::string strPassword = "unchanged", strWhy;
        bool f = VncReadPasswordFile(c.strPath.c_str(), &strPassword, &strWhy);
        EXPECT_EQ(f, c.pszPassword != nullptr) << c.pszWhat << ": " << strWhy;
        if (f)
            EXPECT_EQ(strPassword, c.pszPassword) << c.pszWhat;
        else
            EXPECT_NE(strWhy.find(c.pszWhy), std::string::npos) << c.pszWhat << ": " << strWhy;
    }
}

// Checks the helper VncPasswd against a known result, since the next test uses it to judge the
// file the program writes.
TEST(VncPassword, TheVncpasswdFormatIsTheOneEveryViewerReads)
{
    // vncpasswd's file for "password", as published with VNC's sources and tools.
    EXPECT_EQ(VncPasswd("password"), std::string("\xdb\xd8\x3c\xfd\x72\x7a\x14\x58", 8));
}

TEST(VncPassword, ARunsPasswordIsTheUsersAloneInBothFormats)
{
    const pmtest::TempDir runtime("vncpw-test"), shared("vncpw-test"), tmp("vncpw-test");
    const std::string &strRuntime = runtime.Path(), &strShared = shared.Path(), &strTmp = tmp.Path();
    chmod(strRuntime.c_str(), 0700);
    chmod(strShared.c_str(), 0755);
    // As /tmp is, so that what nobody cannot read there is the files' doing.
    chmod(strTmp.c_str(), 01777);
    // Declared before the loop changes either variable, and restored by the destructors even when
    // an ASSERT leaves the test early.
    const EnvKept keptRuntime("XDG_RUNTIME_DIR"), keptTmp("TMPDIR");
    const struct CASE {
        const char *pszWhat;
        const char *pszRuntime;  // XDG_RUNTIME_DIR, nullptr unset
        std::string strUnder;    // where the folder must be
    } acase[] = {
        {"under the runtime folder", strRuntime.c_str(), strRuntime},
        {"a runtime folder others may enter is passed over", strShared.c_str(), strTmp},
        {"a relative runtime folder is passed over", "relative", strTmp},
        {"without a runtime folder", nullptr, strTmp},
    };
    if (geteuid() == 0) {
        ASSERT_TRUE(NobodyCanRead("/etc/passwd")) << "the check as nobody works";
    }
    // Lives outside the loop, so a password is compared with those of all earlier rows.
    std::set<std::string> astrSeen;
    for (const CASE &c : acase) {
        if (c.pszRuntime)
            setenv("XDG_RUNTIME_DIR", c.pszRuntime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", strTmp.c_str(), 1);
        std::string strPassword, strWhy;
        VNCPASSWORDFILES f;
        ASSERT_TRUE(VncMakePassword(&strPassword, &f, &strWhy)) << c.pszWhat << ": " << strWhy;
        // rfind from position 0 gives 0 only when the path starts with the folder. The added slash
        // keeps a neighbour out: "/tmp/ab" is not under "/tmp/a".
        EXPECT_EQ(f.strDir.rfind(c.strUnder + "/", 0), 0u) << c.pszWhat << ": " << f.strDir;
        EXPECT_EQ(strPassword.size(), VNC_PASSWORD_CHARS);
        EXPECT_EQ(strPassword.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                  std::string::npos)
            << strPassword;
        EXPECT_TRUE(astrSeen.insert(strPassword).second) << "a password of its own each time";
        EXPECT_EQ(Contents(f.strPlain), strPassword + "\n");
        EXPECT_EQ(Contents(f.strVnc), VncPasswd(strPassword));
        struct stat st;
        ASSERT_EQ(stat(f.strDir.c_str(), &st), 0);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so none of
        // those may be set either.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.pszWhat;
        for (const std::string &str : {f.strPlain, f.strVnc}) {
            ASSERT_EQ(stat(str.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << str;
            // Becoming nobody needs root; for other users the mode check above stands alone.
            if (geteuid() == 0) {
                EXPECT_FALSE(NobodyCanRead(str)) << str;
            }
        }
        // Must come before the files are removed below. It ties both halves together: what
        // VncMakePassword writes has to pass the owner, mode and file type checks of
        // VncReadPasswordFile.
        std::string strAgain, strWhyAgain;
        EXPECT_TRUE(VncReadPasswordFile(f.strPlain.c_str(), &strAgain, &strWhyAgain)) << strWhyAgain;
        EXPECT_EQ(strAgain, strPassword) << "the program takes its own file back";
        VncRemovePasswordFiles(f);
        EXPECT_NE(access(f.strDir.c_str(), F_OK), 0) << "gone with the run";
    }
}

}  // namespace
