// SPDX-License-Identifier: GPL-3.0-or-later
// Text found in a file, a script or the environment, fit for a message on a
// terminal: raw control bytes or a word of megabytes must not reach it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace plat {

// Every byte that is neither printable ASCII nor part of a well-formed UTF-8
// character from U+00A0 on is written \xNN; nothing is cut.
std::string Printable(const std::string &str);

// 'str', printable, cut after cbMax bytes; a cut one says how long it was:
// 'abc...' (10485760 bytes).
std::string Quoted(const std::string &str, size_t cbMax = 64);

// Names for a message: "a", "a or b", "a, b or c".
std::string ListedWithOr(const std::vector<std::string> &astr);

}  // namespace plat
