// SPDX-License-Identifier: GPL-3.0-or-later
// The bench-file parser on any text: a rejection always names its line and
// says what is wrong, and an accepted bench is one that can run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/bench/bench.h"

namespace {

const char kszName[] = "fuzz.bench";
// A reason quotes a few words, each cut short.
constexpr size_t MAX_ERROR_BYTES = 1500;

[[noreturn]] void Fail(const std::string &strText, const std::string &strWhat)
{
    fprintf(stderr, "bench_fuzz: %s\n--- bench text (%zu bytes) ---\n%s\n---\n", strWhat.c_str(), strText.size(),
            strText.c_str());
    abort();
}

// The line numbered ulLine (from 1), without its line feed.
std::string LineOf(const std::string &strText, ULONG ulLine)
{
    size_t i = 0;
    for (ULONG ul = 1; ul < ulLine; ul++)
        i = strText.find('\n', i) + 1;
    return strText.substr(i, strText.find('\n', i) - i);
}

// The text of the lines before ulLine, each with its line feed.
std::string LinesBefore(const std::string &strText, ULONG ulLine)
{
    size_t i = 0;
    for (ULONG ul = 1; ul < ulLine; ul++)
        i = strText.find('\n', i) + 1;
    return strText.substr(0, i);
}

bool IsBlank(const std::string &strLine)
{
    return strLine.substr(0, strLine.find('#')).find_first_not_of(" \t\r\v\f") == std::string::npos;
}

// "fuzz.bench:<line>: <reason>", the line one that the text has and that holds
// more than blanks and a comment; the lines before it pass on their own, and
// with it they fail with the same words.
void CheckRejection(const std::string &strText, const std::string &strError)
{
    const std::string strPrefix = std::string(kszName) + ":";
    if (strError.compare(0, strPrefix.size(), strPrefix) != 0)
        Fail(strText, "rejection without the file's name: '" + strError + "'");
    size_t i = strPrefix.size();
    ULONG ulLine = 0;
    const size_t iDigits = i;
    while (i < strError.size() && strError[i] >= '0' && strError[i] <= '9' && ulLine < 100000000)
        ulLine = ulLine * 10 + (ULONG)(strError[i++] - '0');
    if (i == iDigits || strError[iDigits] == '0') Fail(strText, "rejection without a line number: '" + strError + "'");
    if (strError.compare(i, 2, ": ") != 0 || strError.size() <= i + 2)
        Fail(strText, "rejection without a reason: '" + strError + "'");
    // What reaches the terminal: no control byte, and no word of megabytes.
    for (char ch : strError) {
        if ((unsigned char)ch < 0x20 || ch == 0x7F) Fail(strText, "rejection with a control byte: '" + strError + "'");
    }
    if (strError.size() > MAX_ERROR_BYTES) Fail(strText, "rejection of " + std::to_string(strError.size()) + " bytes");
    const ULONG cLines = 1 + (ULONG)std::count(strText.begin(), strText.end(), '\n');
    if (ulLine > cLines)
        Fail(strText, "rejection names line " + std::to_string(ulLine) + " of " + std::to_string(cLines));
    if (IsBlank(LineOf(strText, ulLine))) Fail(strText, "rejection of a blank or comment line: '" + strError + "'");
    plat::IoBench bench;
    std::string strAlone;
    const std::string strBefore = LinesBefore(strText, ulLine);
    if (!plat::IoParseBench(strBefore, kszName, FUZZ_DATA_DIR, &bench, &strAlone))
        Fail(strText, "'" + strError + "', but the lines before it fail alone: '" + strAlone + "'");
    strAlone.clear();
    if (plat::IoParseBench(strBefore + LineOf(strText, ulLine), kszName, FUZZ_DATA_DIR, &bench, &strAlone) ||
        strAlone != strError)
        Fail(strText, "'" + strError + "', but the lines up to it give '" + strAlone + "'");
}

// Each port once, a read time in range, and every device answers a burst.
void CheckBench(const std::string &strText, plat::IoBench *pbench)
{
    if (pbench->ulNsPerRead < 1 || pbench->ulNsPerRead > 1000000000)
        Fail(strText, "accepted bus-ns " + std::to_string(pbench->ulNsPerRead));
    std::set<USHORT> ports;
    for (auto &[usPort, pdev] : pbench->devices) {
        if (!ports.insert(usPort).second) Fail(strText, "port " + std::to_string(usPort) + " accepted twice");
        if (!pdev) Fail(strText, "port " + std::to_string(usPort) + " has no device");
        BYTE ab[300];
        pdev->ReadBurst(plat::IoClock{0, pbench->ulNsPerRead}, ab, sizeof ab);
        pdev->ReadBurst(plat::IoClock{sizeof ab, pbench->ulNsPerRead}, ab, 7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pbData, size_t cbData)
{
    const std::string strText(reinterpret_cast<const char *>(pbData), cbData);
    // A path could name any file of the machine, up to 1 GiB of one under
    // /proc: data files stay inside the fuzzer's own data folder.
    if (strText.find('/') != std::string::npos) return 0;
    plat::IoBench bench;
    std::string strError;
    if (plat::IoParseBench(strText, kszName, FUZZ_DATA_DIR, &bench, &strError))
        CheckBench(strText, &bench);
    else
        CheckRejection(strText, strError);
    return 0;
}
