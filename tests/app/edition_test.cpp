// SPDX-License-Identifier: GPL-3.0-or-later
// The English edition's texts, menu, dialog template and icon.
#include "tests/app/edition_check.h"

namespace {

// Supplies the English wording to the shared checks, one test for each. The strings fill EDITION
// by position and all have the same type, so a swapped pair still compiles and shows up only as a
// failed comparison.
const editioncheck::EDITION english = {
    "~File",
    "~Save",
    "S~ave as...",
    "~Load...",
    "~Configure...",
    "~Help",
    "Search",
    "Type search:",
    "Configure",
    "Grid:",
    "Sampling rate",
    "Sample buffer:",
    "Top speed",
    "Adjustable",
    "Cancel",
    "not enough memory",
    "too large (2 GB or more)",
};

TEST(EnglishEdition, Menu) { editioncheck::CheckMenu(english); }
TEST(EnglishEdition, DialogTemplate) { editioncheck::CheckDialog(english); }
TEST(EnglishEdition, Texts) { editioncheck::CheckTexts(english); }
TEST(EnglishEdition, Icon) { editioncheck::CheckIcon(); }

}  // namespace
