// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a session file: version 1 (one "logic-1" entry) or 2 (numbered
// chunks "logic-1-1", "logic-1-2", ...), the metadata's ini text naming the
// channels and the sample unit.
#include <stdlib.h>

#include <map>

#include "platform/record/session.h"
#include "platform/record/zip.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

std::string Trim(const std::string &str)
{
    const size_t i = str.find_first_not_of(" \t\r\n");
    return i == std::string::npos ? "" : str.substr(i, str.find_last_not_of(" \t\r\n") - i + 1);
}

// The keys of one section of the metadata.
std::map<std::string, std::string> Section(const std::string &strText, const std::string &strSection)
{
    std::map<std::string, std::string> keys;
    bool fIn = false;
    size_t i = 0;
    while (i < strText.size()) {
        size_t iEnd = strText.find('\n', i);
        if (iEnd == std::string::npos) iEnd = strText.size();
        const std::string strLine = Trim(strText.substr(i, iEnd - i));
        i = iEnd + 1;
        if (!strLine.empty() && strLine[0] == '[')
            fIn = strLine == "[" + strSection + "]";
        else if (fIn && strLine.find('=') != std::string::npos)
            keys[Trim(strLine.substr(0, strLine.find('=')))] = Trim(strLine.substr(strLine.find('=') + 1));
    }
    return keys;
}

bool Fail(std::string *pstrWhy, const std::string &strWhy)
{
    *pstrWhy = strWhy;
    return false;
}

}  // namespace

bool IoParseSessionFile(const std::vector<BYTE> &abFile, std::vector<BYTE> *pab, std::string *pstrWhy)
{
    std::map<std::string, std::vector<BYTE>> entries;
    if (!ZipRead(abFile, &entries, pstrWhy)) return false;
    auto Text = [&](const char *pszName) {
        const auto it = entries.find(pszName);
        return it == entries.end() ? std::string() : std::string(it->second.begin(), it->second.end());
    };
    const std::string strVersion = Trim(Text("version"));
    if (strVersion != "1" && strVersion != "2") return Fail(pstrWhy, "not a sigrok session file (no version 1 or 2)");
    std::map<std::string, std::string> device = Section(Text("metadata"), "device 1");
    const std::string strCapture = device["capturefile"];
    if (strCapture.empty()) return Fail(pstrWhy, "the session holds no logic data");
    const unsigned long cbUnit = device.count("unitsize") ? strtoul(device["unitsize"].c_str(), nullptr, 10) : 1;
    if (cbUnit < 1 || cbUnit > 8) return Fail(pstrWhy, "unit size " + Quoted(device["unitsize"]) + " is not 1 to 8");
    // Version 2 splits the samples into numbered chunks; version 1 has one.
    std::vector<BYTE> abUnits;
    for (unsigned uChunk = 1; entries.count(strCapture + "-" + std::to_string(uChunk)); ++uChunk) {
        const std::vector<BYTE> &ab = entries[strCapture + "-" + std::to_string(uChunk)];
        abUnits.insert(abUnits.end(), ab.begin(), ab.end());
    }
    if (abUnits.empty() && entries.count(strCapture)) abUnits = entries[strCapture];
    pab->clear();
    for (size_t i = 0; i + cbUnit <= abUnits.size(); i += cbUnit)
        pab->push_back(abUnits[i]);
    return pab->empty() ? Fail(pstrWhy, "the session holds no samples") : true;
}

}  // namespace plat
