// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/vnc_password.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/file/readfile.h"
// Last: it gives TRUE its own value, for its own rfbBool.
#include <rfb/rfb.h>

namespace plat {

namespace {

// A password file holds a line, not a document.
constexpr uint64_t CB_PASSWORD_FILE = 4096;

// A folder where only this user may look: theirs, a directory, no access
// for the group or others.
bool Private(const char *pszDir)
{
    struct stat st;
    return lstat(pszDir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool WriteNew(const std::string &strPath, const std::string &str, std::string *pstrWhy)
{
    int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, str.data(), str.size()) != (ssize_t)str.size() || close(fd) != 0) {
        *pstrWhy = strPath + ": " + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool VncReadPasswordFile(const char *pszPath, std::string *pstrPassword, std::string *pstrWhy)
{
    std::vector<BYTE> ab;
    struct stat st;
    if (!ReadRegularFile(pszPath, CB_PASSWORD_FILE, &ab, pstrWhy, &st)) {
        *pstrWhy = "cannot read the password: " + *pstrWhy;
        return false;
    }
    if (st.st_uid != geteuid()) {
        *pstrWhy = "it belongs to another user; a password file must be yours alone";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        char sz[8];
        snprintf(sz, sizeof sz, "%04o", (unsigned)(st.st_mode & 07777));
        *pstrWhy = std::string("its permissions ") + sz +
                   " let others read or change it; it must be yours alone (chmod 600 " + pszPath + ")";
        return false;
    }
    std::string strLine(ab.begin(), ab.end());
    strLine = strLine.substr(0, strLine.find('\n'));
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (strLine.empty()) {
        *pstrWhy = "the first line, the password, is empty";
        return false;
    }
    *pstrPassword = strLine;
    return true;
}

bool VncMakePassword(std::string *pstrPassword, VNCPASSWORDFILES *pf, std::string *pstrWhy)
{
    static const char s_szAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned C_LETTERS = sizeof s_szAlphabet - 1;
    std::string str;
    while (str.size() < VNC_PASSWORD_CHARS) {
        unsigned char ab[32];
        if (getrandom(ab, sizeof ab, 0) != (ssize_t)sizeof ab) {
            *pstrWhy = std::string("no random numbers for a password: ") + strerror(errno);
            return false;
        }
        // Only bytes below the largest multiple of the alphabet, so that each letter is as likely.
        for (unsigned char b : ab)
            if (b < 256 / C_LETTERS * C_LETTERS && str.size() < VNC_PASSWORD_CHARS) str += s_szAlphabet[b % C_LETTERS];
    }
    const char *pszRuntime = getenv("XDG_RUNTIME_DIR");
    const char *pszTmp = getenv("TMPDIR");
    std::string strBase = pszRuntime != nullptr && *pszRuntime == '/' && Private(pszRuntime) ? pszRuntime
                          : pszTmp != nullptr && *pszTmp == '/'                              ? pszTmp
                                                                                             : "/tmp";
    std::string strTemplate = strBase + "/sample-vnc-XXXXXX";
    std::vector<char> ach(strTemplate.begin(), strTemplate.end());
    ach.push_back(0);
    // mkdtemp makes it 0700, under a name no one else could have taken.
    if (mkdtemp(ach.data()) == nullptr) {
        *pstrWhy = "cannot make a folder for the password in " + strBase + ": " + strerror(errno);
        return false;
    }
    *pf = VNCPASSWORDFILES{ach.data(), std::string(ach.data()) + "/passwd", std::string(ach.data()) + "/passwd.vnc"};
    if (!WriteNew(pf->strPlain, str + "\n", pstrWhy)) return false;
    // The folder is the user's alone, so the library's writing is safe in it.
    std::vector<char> achVnc(pf->strVnc.begin(), pf->strVnc.end());
    achVnc.push_back(0);
    if (rfbEncryptAndStorePasswd(str.data(), achVnc.data()) != 0) {
        *pstrWhy = pf->strVnc + ": " + strerror(errno);
        return false;
    }
    *pstrPassword = str;
    return true;
}

void VncRemovePasswordFiles(const VNCPASSWORDFILES &f)
{
    if (f.strDir.empty()) return;
    unlink(f.strPlain.c_str());
    unlink(f.strVnc.c_str());
    rmdir(f.strDir.c_str());
}

}  // namespace plat
