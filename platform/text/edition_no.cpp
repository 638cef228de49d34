// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the Norwegian edition only: the platform's own texts are
// Norwegian where the locale names no language.
#include "platform/text/language.h"

namespace plat {

LANGUAGE EditionLanguage() { return LANGUAGE_NORWEGIAN; }

}  // namespace plat
