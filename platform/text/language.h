// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the platform's own texts (the system menu), learned as
// programs on this system learn it: from LC_ALL, else LC_MESSAGES, else LANG.
#pragma once

namespace plat {

enum LANGUAGE { LANGUAGE_ENGLISH, LANGUAGE_NORWEGIAN };

// Read afresh at every call; anything but Norwegian (nb, nn, no) is English.
LANGUAGE PlatformLanguage();

}  // namespace plat
