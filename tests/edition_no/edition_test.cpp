// SPDX-License-Identifier: GPL-3.0-or-later
// The Norwegian edition's texts, menu, dialog template and icon. "\x9B" is
// "ø" in code page 865.
#include "tests/app/edition_check.h"

namespace {

const editioncheck::EDITION norwegian = {
    "~Fil",
    "~Lagre",
    "L~agre som...",
    "Hent...",
    "~Konfigurere...",
    "~Hjelp",
    "S\x9Bk",
    "Type s\x9Bk:",
    "Konfigurere",
    "Hjelpelinjer",
    "Rate",
    "Samplebuffer:",
    "Toppfart",
    "Stillbar",
    "Avbryt",
    "ikke nok minne",
    "for stor (2 GB eller mer)",
};

TEST(NorwegianEdition, Menu) { editioncheck::CheckMenu(norwegian); }
TEST(NorwegianEdition, DialogTemplate) { editioncheck::CheckDialog(norwegian); }
TEST(NorwegianEdition, Texts) { editioncheck::CheckTexts(norwegian); }
TEST(NorwegianEdition, Icon) { editioncheck::CheckIcon(); }

// "Hent..." has no mnemonic; "ø" shows as itself, not as a stand-in.
TEST(NorwegianEdition, LoadHasNoMnemonicAndOSlashIsAGlyph)
{
    EXPECT_EQ(plat::TestMnemonic(szMenuLoad), 0);
    EXPECT_EQ(plat::TestCp865ToUnicode(0x9B), 0xF8u);
    EXPECT_EQ(plat::TestCp865ToUnicode(0xF3), 0x2264u);
}

}  // namespace
