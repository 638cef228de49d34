// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display's password: read from a file the user names, which must be
// theirs alone, or made afresh for the run and left where only the user can
// read it, in this program's format (the first line is the password) and in
// the viewers' vncpasswd format.
#pragma once

#include <string>

namespace plat {

// VNC authentication uses this many characters of a password.
constexpr size_t VNC_PASSWORD_CHARS = 8;

// The first line of a password file. Refused (false, and *pstrWhy says why):
// what is not a regular file, a file another user owns or that the group or
// others may read or write, one larger than a few kB, an empty first line.
bool VncReadPasswordFile(const char *pszPath, std::string *pstrPassword, std::string *pstrWhy);

struct VNCPASSWORDFILES {
    std::string strDir;    // a folder of the run's own, the user's alone
    std::string strPlain;  // the password on its first line
    std::string strVnc;    // the password in vncpasswd format
};

// A random password of VNC_PASSWORD_CHARS letters and digits, written into a
// new folder under $XDG_RUNTIME_DIR where that is the user's alone, else
// under $TMPDIR or /tmp. False, and why, if that cannot be done.
bool VncMakePassword(std::string *pstrPassword, VNCPASSWORDFILES *pf, std::string *pstrWhy);

// Removes the files and their folder.
void VncRemovePasswordFiles(const VNCPASSWORDFILES &f);

}  // namespace plat
