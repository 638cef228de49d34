// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the platform's own texts (the system menu), learned as
// programs on this system learn it: from LC_ALL, else LC_MESSAGES, else LANG;
// where they name no language, from the edition the executable is.
#pragma once

namespace plat {

enum LANGUAGE { LANGUAGE_ENGLISH, LANGUAGE_NORWEGIAN };

// Read afresh at every call; a language but Norwegian (nb, nn, no) is
// English; no locale, C or POSIX, is the edition's.
LANGUAGE PlatformLanguage();

// The language of the edition this executable is: English, unless it links
// platform/text/edition_no.cpp, as the Norwegian edition does.
LANGUAGE EditionLanguage();

}  // namespace plat
