// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole file that a user names: only a regular file, and never more
// than a bound, whatever its size claims (a file under /proc reports 0).
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Opens without blocking (a FIFO without a writer would wait forever), checks
// that it is a regular file, then reads at most cbMax bytes. On a fault:
// false, and *pstrWhy says why ("not a regular file (a FIFO)", "larger than
// 1 GiB", or the system's reason). pst, if given, receives what the opened
// file's status was, for checks of its owner and permissions.
bool ReadRegularFile(const char *pszPath, uint64_t cbMax, std::vector<BYTE> *pab, std::string *pstrWhy,
                     struct stat *pst = nullptr);

}  // namespace plat
