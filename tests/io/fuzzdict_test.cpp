// SPDX-License-Identifier: GPL-3.0-or-later
// The bench fuzz target's dictionary held to the bench syntax: every kind of
// line in the table and every option a kind takes are words of it, and it
// names no option that no kind takes, so that a new kind or option does not
// go unfuzzed and a removed one does not linger.
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/bench/bench.h"
#include "platform/bench/kinds.h"

namespace {

const std::string DICT_PATH = std::string(TEST_DATA_DIR) + "/../../fuzz/bench.dict";

// The words of a libFuzzer dictionary: each line's quoted string (after an
// optional name=), with \\, \" and \xNN undone; # starts a comment line.
std::set<std::string> DictWords(const std::string &strPath)
{
    std::set<std::string> words;
    std::ifstream in(strPath);
    std::string line;
    while (std::getline(in, line)) {
        const size_t iOpen = line.find('"');
        if (line.empty() || line[0] == '#' || iOpen == std::string::npos) continue;
        std::string str;
        for (size_t i = iOpen + 1; i < line.size() && line[i] != '"'; i++) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                str += line[i];
            } else if (line[i + 1] == 'x' && i + 3 < line.size()) {
                str += (char)std::stoi(line.substr(i + 2, 2), nullptr, 16);
                i += 3;
            } else {
                str += line[++i];
            }
        }
        words.insert(str);
    }
    return words;
}

// The options a kind takes, as its refusal of an unknown one lists them
// ("unknown option 'x' (byte, channel or range)"); empty if it takes none.
std::set<std::string> OptionsOf(const plat::IoBenchKind &kind)
{
    const std::string strUnknown = "fuzzdict-unknown";
    // The words the kind needs before its options: none, or a path or name.
    for (const std::string strBefore : {"", " x", " x x"}) {
        const std::string strText = "0x300 " + std::string(kind.pszName) + strBefore + " " + strUnknown + "=1\n";
        plat::IoBench bench;
        std::string strError;
        if (plat::IoParseBench(strText, "fuzz.bench", ".", &bench, &strError)) continue;
        const std::string strSays = "unknown option '" + strUnknown + "' (";
        const size_t iList = strError.find(strSays);
        if (iList == std::string::npos) continue;
        std::string strList = strError.substr(iList + strSays.size());
        strList = strList.substr(0, strList.find(')'));
        std::set<std::string> keys;
        for (size_t i = 0; i < strList.size();) {
            size_t iEnd = strList.find_first_of(", ", i);
            if (iEnd == std::string::npos) iEnd = strList.size();
            const std::string strWord = strList.substr(i, iEnd - i);
            if (!strWord.empty() && strWord != "or") keys.insert(strWord);
            i = iEnd + 1;
        }
        return keys;
    }
    return {};
}

TEST(FuzzDictionary, HoldsEveryKindAndOptionAndNoOtherOption)
{
    const std::set<std::string> words = DictWords(DICT_PATH);
    ASSERT_FALSE(words.empty()) << DICT_PATH;
    EXPECT_TRUE(words.count("bus-ns")) << "the one line that is not a port's";
    std::set<std::string> keys;
    for (const plat::IoBenchKind &kind : plat::IoBenchKinds()) {
        EXPECT_TRUE(words.count(kind.pszName)) << "kind " << kind.pszName << " is not in " << DICT_PATH;
        const std::set<std::string> options = OptionsOf(kind);
        // A kind that takes any number of words takes them as options.
        EXPECT_EQ(options.empty(), kind.cArgsMax != plat::IO_BENCH_ANY) << kind.pszName;
        for (const std::string &strKey : options) {
            EXPECT_TRUE(words.count(strKey + "="))
                << kind.pszName << "'s option " << strKey << "= is not in " << DICT_PATH;
            keys.insert(strKey);
        }
    }
    for (const std::string &strWord : words) {
        if (strWord.size() > 1 && strWord.back() == '=') {
            EXPECT_TRUE(keys.count(strWord.substr(0, strWord.size() - 1)))
                << "no kind takes " << strWord << " that " << DICT_PATH << " names";
        }
    }
}

}  // namespace
