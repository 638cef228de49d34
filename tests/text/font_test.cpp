// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/font.h"
#include "tests/support/tempdir.h"

using namespace plat;

namespace {

// Checks how the font code measures text, finds mnemonics and reports a font file it cannot use,
// comparing numbers and messages without drawing. Width passes the whole string's length and
// treats "~" as a mnemonic mark unless told otherwise, so a case that means a literal "~" passes
// false. The loaded font is shared by the whole process, which is why the threaded test must come
// before the others.
LONG Width(PCSZ psz, bool fMnemonic = true) { return FontTextWidth(psz, (LONG)strlen(psz), fMnemonic); }

}  // namespace

// First in this program, so that the threads race for the first load.
TEST(Font, FirstUseFromManyThreadsAgrees)
{
    const int cThreads = 8;
    std::vector<std::thread> athr;
    std::vector<LONG> acx(cThreads), acy(cThreads);
    // Ints, not bools: vector<bool> packs its elements into shared words, so threads writing
    // neighbouring ones would race.
    std::vector<int> afOk(cThreads);
    for (int i = 0; i < cThreads; i++)
        athr.emplace_back([&, i] {
            // Half of them measure without calling FontInit first.
            afOk[i] = i % 2 == 0 ? FontInit() : true;
            // Each thread writes only its own slot of vectors sized beforehand, so the results
            // need no lock.
            acx[i] = Width("Type search:");
            acy[i] = FontHeight();
        });
    for (std::thread &thr : athr)
        thr.join();
    for (int i = 0; i < cThreads; i++) {
        EXPECT_TRUE(afOk[i]);
        // Measured again here, after the joins, so a thread that saw a half-loaded font would
        // differ.
        EXPECT_EQ(acx[i], Width("Type search:"));
        EXPECT_EQ(acy[i], FontHeight());
    }
    // Without this, widths that were all 0 would agree and pass.
    EXPECT_GT(acx[0], 0);
}

TEST(Font, MetricsAreTheLaidOutOnes)
{
    ASSERT_TRUE(FontInit());
    ASSERT_TRUE(FontInit());  // idempotent
    // The controls and dialog units are laid out for this line box.
    EXPECT_EQ(FontAscent(), 10);
    EXPECT_EQ(FontDescent(), 2);
    EXPECT_EQ(FontHeight(), FontAscent() + FontDescent());
    EXPECT_EQ(FontAvgCharWidth(), 6);
}

TEST(Font, MnemonicTakesNoRoom)
{
    static const struct {
        PCSZ pszMnemonic;
        PCSZ pszShown;
    } s_acases[] = {
        {"~Sample", "Sample"},
        {"S~ave as...", "Save as..."},
        {"L~agre som...", "Lagre som..."},
        {"Hent...", "Hent..."},
        {"a~~b", "a~b"},  // "~~" is one "~"
        {"abc~", "abc"},  // a "~" at the end shows nothing
        {"~", ""},
        {"", ""},
    };
    // The shown text is measured with mnemonics off, so "a~~b" must be as wide as the three
    // literal characters "a~b".
    for (const auto &c : s_acases)
        EXPECT_EQ(Width(c.pszMnemonic, true), Width(c.pszShown, false)) << c.pszMnemonic;
    // Shows that "~" has a width of its own, so the equalities above come from skipping it.
    EXPECT_GT(Width("~", false), 0);
    EXPECT_EQ(Width("~Sample", false), Width("~", false) + Width("Sample", false));
}

TEST(Font, WidthsAddUp)
{
    // The literal with "b" is split because a hex escape takes every hex digit after it, and "b"
    // is one.
    static const PCSZ s_apsz[] = {"Type ",
                                  "search:",
                                  "Konfig",
                                  "urere",
                                  "a\xF3",
                                  ("x\xF3"
                                   "b"),
                                  "S\x9B",
                                  "k",
                                  "0x3F8",
                                  "f",
                                  "i"};
    // All 121 ordered pairs: kerning, an "fi" ligature or rounding per string would make a joined
    // text differ from its parts.
    for (PCSZ pszA : s_apsz)
        for (PCSZ pszB : s_apsz) {
            std::string str = std::string(pszA) + pszB;
            EXPECT_EQ(Width(str.c_str()), Width(pszA) + Width(pszB)) << str;
        }
}

TEST(Font, WidthCountsOnlyCchCharacters)
{
    EXPECT_EQ(FontTextWidth("Sample", 3, false), Width("Sam"));
    EXPECT_EQ(FontTextWidth("Sample", 0, false), 0);
    // A negative count measures as empty, and so does a null text below, whatever its count.
    EXPECT_EQ(FontTextWidth("Sample", -1, false), 0);
    EXPECT_EQ(FontTextWidth(nullptr, 5, false), 0);
    // A "~" cut off by cch underlines nothing and takes no room.
    EXPECT_EQ(FontTextWidth("ab~c", 3, true), Width("ab"));
    // Control codes are not shown.
    EXPECT_EQ(FontTextWidth("a\tb\n", 4, false), Width("ab"));
}

TEST(Font, TextsFitTheirControls)
{
    // Room left for the control's border, or for its 12-pixel circle and gap.
    static const struct {
        PCSZ psz;
        LONG cxControl;
        LONG cxReserved;
    } s_acases[] = {
        {"~Sample", 70, 16},
        {"Search", 40, 4},
        {"S\x9Bk", 40, 4},
        {"x=a", 38, 16},
        {"a\xF3x\xF3"
         "b",
         60, 16},
        {"01*", 70, 16},
        {"Type search:", 90, 12},
        {"Type s\x9Bk:", 90, 12},
    };
    // For example, "Search" in a 40-pixel control with 4 reserved may be at most 36 pixels wide.
    for (const auto &c : s_acases)
        EXPECT_LE(Width(c.psz) + c.cxReserved, c.cxControl) << c.psz;
}

TEST(Font, MnemonicLetter)
{
    // The expected letter is in lower case, and 0 means the text has no mnemonic. The casts are
    // needed where CHAR is signed, since 0x9B would not fit and braces forbid narrowing.
    static const struct {
        PCSZ psz;
        CHAR ch;
    } s_acases[] = {
        {"S~ave as...", 'a'},
        {"~Sample", 's'},
        {"~Konfigurere...", 'k'},
        {"~Zoom", 'z'},
        {"x~1", '1'},
        {"Hent...", 0},
        {"", 0},
        {"abc~", 0},
        {"a~~b", 0},            // a literal "~"
        {"~~~X", 'x'},          // a literal "~", then the mnemonic
        {"~A~B", 'a'},          // the first one counts
        {"~\x9D", (CHAR)0x9B},  // Ø gives ø
        {"~\x8F", (CHAR)0x86},  // Å gives å
        {"~\x9B", (CHAR)0x9B},
    };
    for (const auto &c : s_acases)
        EXPECT_EQ(FontMnemonic(c.psz), c.ch) << c.psz;
    EXPECT_EQ(FontMnemonic(nullptr), 0);
}

TEST(Font, UnusableFileIsReportedWithPathAndPackage)
{
    const pmtest::TempDir dir("font");
    const std::string strBad = dir / "bad.ttf";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // FontCanLoad opens it.
    std::ofstream(strBad) << "not a font";
    // One path does not exist and the other opens but holds no font, so both ways to fail must
    // give the same help.
    const PCSZ apszPath[] = {"/nonexistent/DejaVuSans.ttf", strBad.c_str()};
    for (PCSZ pszPath : apszPath) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(FontCanLoad(pszPath));
        std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(pszPath), std::string::npos) << strErr;
        EXPECT_NE(strErr.find("fonts-dejavu-core"), std::string::npos) << strErr;
    }
}
