// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text/language.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

namespace plat {

// The first of the variables that is set and not empty decides, as POSIX
// has it for the messages category; its language is what comes before
// "_", "." or "@" ("nb_NO.UTF-8" is "nb").
LANGUAGE PlatformLanguage()
{
    const char *pszLocale = nullptr;
    for (const char *pszName : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *psz = getenv(pszName);
        if (psz && *psz) {
            pszLocale = psz;
            break;
        }
    }
    if (!pszLocale) return EditionLanguage();
    size_t cch = strcspn(pszLocale, "_.@");
    // "C.UTF-8" and "POSIX" name no language.
    if ((cch == 1 && pszLocale[0] == 'C') || (cch == 5 && strncmp(pszLocale, "POSIX", 5) == 0))
        return EditionLanguage();
    for (const char *pszCode : {"nb", "nn", "no"})
        if (cch == strlen(pszCode) && strncmp(pszLocale, pszCode, cch) == 0) return LANGUAGE_NORWEGIAN;
    return LANGUAGE_ENGLISH;
}

// Weak, so that the Norwegian edition's definition takes its place; the
// English edition, the tests and the tools link none.
[[gnu::weak]] LANGUAGE EditionLanguage() { return LANGUAGE_ENGLISH; }

}  // namespace plat
