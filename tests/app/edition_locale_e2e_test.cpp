// SPDX-License-Identifier: GPL-3.0-or-later
// The window system's own texts (the system menu, opened here) in each
// built edition: a locale that names a language decides, and where none
// does (C, POSIX, no locale at all) the edition does, so that the Norwegian
// edition never shows an English system menu beside its Norwegian menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_program.h"
#include "tests/support/tempdir.h"

namespace {

// The desktop with the main window's system menu open.
apptest::SHOT SystemMenuShot(const char *pszProgram, const std::vector<std::string> &astrLocale)
{
    std::vector<std::string> astrEnv = {"LC_ALL=", "LC_MESSAGES=", "LANG="};
    astrEnv.insert(astrEnv.end(), astrLocale.begin(), astrLocale.end());
    const pmtest::TempDir dir("run");
    const std::string &strDir = dir.Path();
    apptest::RUN run = apptest::RunProgram(pszProgram, "click 10 431\nshot menu.png\n", astrEnv, strDir);
    EXPECT_EQ(run.iStatus, 0) << run.strStderr;
    return apptest::ReadShot(strDir + "/menu.png");
}

std::string Shown(const std::vector<std::string> &astr)
{
    std::string str;
    for (const std::string &s : astr)
        str += (str.empty() ? "" : " ") + (s.back() == '=' ? s + "(empty)" : s);
    return str;
}

TEST(EditionLocale, WhereTheLocaleNamesNoLanguageTheSystemMenuFollowsTheEdition)
{
    struct CASE {
        const char *pszProgram;
        std::vector<std::string> astrLocale;
        bool fAsLanguage;  // the same as under the edition's own language, else as under the other
    };
    const CASE aCases[] = {
        {"sample-no", {"LC_ALL=C"}, true},
        {"sample-no", {"LC_ALL=C.UTF-8"}, true},
        {"sample-no", {"LC_MESSAGES=POSIX"}, true},
        {"sample-no", {}, true},
        {"sample-no", {"LANG=en_US.UTF-8"}, false},
        {"sample-no", {"LC_ALL=C", "LANG=en_GB"}, true},
        {"sample", {"LC_ALL=C"}, true},
        {"sample", {}, true},
        {"sample", {"LANG=nb_NO.UTF-8"}, false},
    };
    for (const CASE &c : aCases) {
        SCOPED_TRACE(std::string(c.pszProgram) + " " + Shown(c.astrLocale));
        const bool fNorwegian = std::string(c.pszProgram) == "sample-no";
        const apptest::SHOT own = SystemMenuShot(c.pszProgram, {fNorwegian ? "LANG=nb_NO.UTF-8" : "LANG=en_US.UTF-8"});
        const apptest::SHOT other =
            SystemMenuShot(c.pszProgram, {fNorwegian ? "LANG=en_US.UTF-8" : "LANG=nb_NO.UTF-8"});
        ASSERT_EQ(own.apix.size(), 640u * 480u);
        ASSERT_NE(own.apix, other.apix) << "the system menu did not open, or its language shows nowhere";
        const apptest::SHOT shot = SystemMenuShot(c.pszProgram, c.astrLocale);
        EXPECT_TRUE(shot.apix == (c.fAsLanguage ? own : other).apix)
            << "the system menu is not in " << ((c.fAsLanguage == fNorwegian) ? "Norwegian" : "English");
    }
}

}  // namespace
