// SPDX-License-Identifier: GPL-3.0-or-later
// The man pages against the code: every PM_ setting the code reads, every
// kind of bench line, every script command and every exit status has an
// entry of its own in the section that tells of it, in the English page and
// in the Norwegian edition's.
// The lists come from the code itself, so a new one that the pages lack
// fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bench/kinds.h"

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_DIR = fs::path(TEST_DATA_DIR) / "../..";

std::string ReadAll(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool IsWordChar(char ch) { return isalnum((unsigned char)ch) || ch == '_'; }

// Every word of the characters given that follows strBefore in the text and
// is followed by strAfter; with fWordStart, strBefore must start a word.
void Collect(const std::string &strText, const std::string &strBefore, const char *pszChars,
             const std::string &strAfter, bool fWordStart, std::set<std::string> *pset)
{
    for (size_t i = strText.find(strBefore); i != std::string::npos; i = strText.find(strBefore, i + 1)) {
        if (fWordStart && i > 0 && IsWordChar(strText[i - 1])) continue;
        const size_t iWord = i + strBefore.size();
        const size_t iEnd = strText.find_first_not_of(pszChars, iWord);
        if (iEnd != std::string::npos && iEnd > iWord && strText.compare(iEnd, strAfter.size(), strAfter) == 0)
            pset->insert(strText.substr(iWord, iEnd - iWord));
    }
}

const char UPPER[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
const char LOWER[] = "abcdefghijklmnopqrstuvwxyz-";
const char DIGITS[] = "0123456789";

// The program's and the platform's sources, not the tests'.
std::vector<fs::path> ProgramSources()
{
    std::vector<fs::path> a;
    for (const char *pszDir : {"platform", "app", "common", "capture", "view", "display"})
        for (const auto &e : fs::recursive_directory_iterator(SOURCE_DIR / pszDir))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h") a.push_back(e.path());
    return a;
}

struct FROMCODE {
    std::set<std::string> settings, kinds, commands, statuses;
};

FROMCODE FromCode()
{
    FROMCODE fc;
    for (const fs::path &p : ProgramSources()) {
        const std::string str = ReadAll(p);
        Collect(str, "getenv(\"PM_", UPPER, "\")", false, &fc.settings);
        // The port reader is a process of its own; its status is not the program's.
        if (p.filename() != "portreader.cpp") {
            Collect(str, "exit(", DIGITS, "", true, &fc.statuses);
            Collect(str, "_exit(", DIGITS, "", true, &fc.statuses);
        }
    }
    std::set<std::string> settings;
    for (const std::string &str : fc.settings)
        settings.insert("PM_" + str);
    fc.settings = settings;
    Collect(ReadAll(SOURCE_DIR / "app/main.cpp"), "return ", DIGITS, ";", true, &fc.statuses);
    for (const plat::IoBenchKind &k : plat::IoBenchKinds())
        fc.kinds.insert(k.pszName);
    Collect(ReadAll(SOURCE_DIR / "platform/bench/bench.cpp"), "words[0] == \"", LOWER, "\"", false, &fc.kinds);
    const std::string strScript = ReadAll(SOURCE_DIR / "platform/automation/script.cpp");
    Collect(strScript, "v == \"", LOWER, "\"", true, &fc.commands);
    Collect(strScript, "v != \"", LOWER, "\"", true, &fc.commands);
    return fc;
}

// A page's tagged paragraphs (.TP, .TQ), section by section, as words with
// the macros, quotes and font changes taken out.
std::map<std::string, std::vector<std::vector<std::string>>> Tags(const std::string &strPage)
{
    std::map<std::string, std::vector<std::vector<std::string>>> mTags;
    std::istringstream in(strPage);
    std::string strLine, strSection;
    bool fTag = false;
    while (std::getline(in, strLine)) {
        if (strLine.rfind(".\\\"", 0) == 0) continue;
        if (strLine.rfind(".SH ", 0) == 0) {
            strSection = strLine.substr(4);
            strSection.erase(std::remove(strSection.begin(), strSection.end(), '"'), strSection.end());
            mTags[strSection];
            fTag = false;
        } else if (strLine == ".TP" || strLine == ".TQ") {
            fTag = true;
        } else if (fTag) {
            fTag = false;
            // The macro (.B, .BI, ...), then font changes (\\fB, \\f[CR]) and quotes out, \\- as -.
            size_t i = strLine[0] == '.' ? strLine.find_first_of(" ") : 0;
            std::string str;
            for (i = i == std::string::npos ? strLine.size() : i; i < strLine.size(); i++) {
                if (strLine.compare(i, 2, "\\f") == 0 && i + 2 < strLine.size()) {
                    i = strLine[i + 2] == '[' ? strLine.find(']', i) : i + 2;
                    if (i == std::string::npos) break;
                } else if (strLine.compare(i, 2, "\\-") == 0) {
                    str += '-';
                    i++;
                } else {
                    str += strLine[i] == '"' ? ' ' : strLine[i];
                }
            }
            std::istringstream words(str);
            std::vector<std::string> a;
            for (std::string w; words >> w;)
                a.push_back(w);
            mTags[strSection].push_back(a);
        }
    }
    return mTags;
}

struct SECTIONS {
    const char *pszSettings, *pszKinds, *pszCommands, *pszStatuses;
    std::vector<std::string> astrRequired;
};

// What the page lacks: "SECTION: name" for a missing entry, "SECTION" for a missing section.
std::vector<std::string> Lacks(const std::string &strPage, const FROMCODE &fc, const SECTIONS &s)
{
    auto mTags = Tags(strPage);
    std::vector<std::string> a;
    for (const std::string &str : s.astrRequired)
        if (!mTags.count(str)) a.push_back(str);
    // An entry is tagged by its name as the first word, or as the second after a placeholder (port demo).
    auto Has = [&](const char *pszSection, const std::string &strName, bool fSecond) {
        for (const auto &words : mTags[pszSection])
            if ((!words.empty() && words[0] == strName) || (fSecond && words.size() > 1 && words[1] == strName))
                return true;
        return false;
    };
    auto Check = [&](const char *pszSection, const std::set<std::string> &set, bool fSecond) {
        for (const std::string &str : set)
            if (!Has(pszSection, str, fSecond)) a.push_back(std::string(pszSection) + ": " + str);
    };
    Check(s.pszSettings, fc.settings, false);
    Check(s.pszKinds, fc.kinds, true);
    Check(s.pszCommands, fc.commands, false);
    Check(s.pszStatuses, fc.statuses, false);
    return a;
}

const SECTIONS ENGLISH = {"ENVIRONMENT",
                          "BENCH FILES",
                          "SCRIPTS",
                          "EXIT STATUS",
                          {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "BENCH FILES", "SCRIPTS",
                           "EXAMPLES", "EXIT STATUS", "FILES", "SEE ALSO"}};

const SECTIONS NORWEGIAN = {"MILJØ",
                            "BENKFILER",
                            "SKRIPT",
                            "AVSLUTNINGSSTATUS",
                            {"NAVN", "OVERSIKT", "BESKRIVELSE", "VALG", "MILJØ", "BENKFILER", "SKRIPT", "EKSEMPLER",
                             "AVSLUTNINGSSTATUS", "FILER", "SE OGSÅ"}};

std::string Joined(const std::vector<std::string> &a)
{
    std::string str;
    for (const std::string &s : a)
        str += s + "\n";
    return str;
}

TEST(ManPage, TheListsFromTheCodeHoldWhatTheProgramIsKnownToHave)
{
    const FROMCODE fc = FromCode();
    for (const char *psz : {"PM_DISPLAY", "PM_PORTS", "PM_SCRIPT", "PM_RECORD", "PM_VNC_LISTEN"})
        EXPECT_TRUE(fc.settings.count(psz)) << psz;
    for (const char *psz : {"bus-ns", "demo", "file", "sigrok"})
        EXPECT_TRUE(fc.kinds.count(psz)) << psz;
    for (const char *psz : {"move", "key", "type", "shot", "close"})
        EXPECT_TRUE(fc.commands.count(psz)) << psz;
    for (const char *psz : {"0", "1", "2", "3", "128"})
        EXPECT_TRUE(fc.statuses.count(psz)) << psz;
}

TEST(ManPage, TellsOfEverySettingBenchLineScriptCommandAndExitStatus)
{
    const FROMCODE fc = FromCode();
    EXPECT_EQ(Joined(Lacks(ReadAll(SOURCE_DIR / "docs/sample.1"), fc, ENGLISH)), "") << "docs/sample.1";
    EXPECT_EQ(Joined(Lacks(ReadAll(SOURCE_DIR / "docs/sample-no.1"), fc, NORWEGIAN)), "") << "docs/sample-no.1";
}

// A page that lacks one of each, and a section: the check names exactly those.
TEST(ManPage, TheCheckNamesWhatAPageLacks)
{
    FROMCODE fc;
    fc.settings = {"PM_DISPLAY", "PM_NEW"};
    fc.kinds = {"bus-ns", "demo", "new"};
    fc.commands = {"press", "release", "shot"};
    fc.statuses = {"0", "2", "128"};
    const std::string strPage = ".TH X 1\n.SH NAME\nx\n.SH ENVIRONMENT\n.TP\n.B PM_DISPLAY\nwhere\n"
                                ".TP\n.BR PM_NEWER \" and \" PM_NEW_TOO\nnot it\n"
                                ".SH \"BENCH FILES\"\n.TP\n.BI \"bus\\-ns \" ns\nns\n.TP\n.IB port \" demo\"\nd\n"
                                ".SH SCRIPTS\n.TP\n.BI press \" x y\"\ndown\n.TQ\n.BI release \" x y\"\nup\n"
                                ".PP\nshot is told of in a paragraph, not as an entry\n"
                                ".SH \"EXIT STATUS\"\n.TP\n.B 0\nok\n.TP\n.B 128 + \\fIN\\fP\nsignal\n";
    EXPECT_EQ(Joined(Lacks(strPage, fc, ENGLISH)), "SYNOPSIS\nDESCRIPTION\nOPTIONS\nEXAMPLES\nFILES\nSEE ALSO\n"
                                                   "ENVIRONMENT: PM_NEW\nBENCH FILES: new\nSCRIPTS: shot\n"
                                                   "EXIT STATUS: 2\n");
}

}  // namespace
