// SPDX-License-Identifier: GPL-3.0-or-later
// The bench file parser: one line per port, '#' comments, numbers in C syntax.
#include "platform/bench/bench.h"

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/bench/kinds.h"
#include "platform/dos/room.h"
#include "platform/file/readfile.h"
#include "platform/text/quote.h"

namespace plat {
namespace {

// Turns the text of a bench into an IoBench: devices by port, plus the time one port read takes.
// IoReadBench loads the file and works out the directory that relative data paths start from;
// IoParseBench then feeds the text line by line to one Parser, which remembers the ports, kind
// counts and memory room across lines. The first bad line ends the parse, and the caller's bench
// is replaced only once the whole text has passed. Port hands each kind's maker an IoBenchLine,
// which is also what the path and data file helpers take.
constexpr ULONG MAX_NS_PER_READ = 1000000000;
// Far beyond any bench of 65536 ports.
constexpr uint64_t MAX_BENCH_FILE = 64ull << 20;
// Paths are quoted in messages up to this length.
constexpr size_t CCH_PATH_SHOWN = 256;

// There is no quoting: a '#' cuts the line even inside a word, so "a#b" yields "a", and no path
// can hold a blank or a '#'. '\r' counts as a blank, so lines ending in CR LF parse the same.
std::vector<std::string> Words(const std::string &strLine)
{
    std::vector<std::string> words;
    const std::string strCode = strLine.substr(0, strLine.find('#'));
    const char *pszSpace = " \t\r\v\f";
    size_t i = strCode.find_first_not_of(pszSpace);
    while (i != std::string::npos) {
        const size_t iEnd = strCode.find_first_of(pszSpace, i);
        words.push_back(strCode.substr(i, iEnd == std::string::npos ? std::string::npos : iEnd - i));
        // After the last word iEnd is npos; searching from there finds nothing, which ends the
        // loop.
        i = strCode.find_first_not_of(pszSpace, iEnd);
    }
    return words;
}

// The kinds, for messages: demo, wave or const.
std::string KindNames()
{
    std::vector<std::string> astr;
    for (const IoBenchKind &k : IoBenchKinds())
        astr.push_back(k.pszName);
    return ListedWithOr(astr);
}

// One bench file being read: what each line says, or why it cannot be used.
class Parser {
public:
    Parser(const char *pszName, const char *pszBaseDir, IoBench *pbench)
        : m_pszName(pszName), m_strBaseDir(pszBaseDir), m_pbench(pbench)
    {
    }

    // False means the line was refused and Error() says why; blank and comment-only lines pass.
    bool Line(ULONG ulLine, const std::string &strLine)
    {
        m_ulLine = ulLine;
        const std::vector<std::string> words = Words(strLine);
        if (words.empty()) return true;
        // Paths and options go on as C strings, which a NUL byte would cut.
        for (const std::string &strWord : words) {
            if (strWord.find('\0') != std::string::npos)
                return Fail(Quoted(strWord) + " holds a NUL byte, which no name or value can");
        }
        if (words[0] == "bus-ns") return BusNs(words);
        // The first digit alone decides, so "12ab" is reported as a bad port number rather than an
        // unknown keyword.
        if (words[0][0] >= '0' && words[0][0] <= '9') return Port(words);
        return Fail("unknown keyword " + Quoted(words[0]) + " (a line gives bus-ns or a port number)");
    }

    const std::string &Error() const { return m_strError; }

private:
    bool BusNs(const std::vector<std::string> &words)
    {
        // Zero stands for "not given yet", which works because lines are counted from 1.
        if (m_ulBusNsLine != 0) return Fail("bus-ns is already given on line " + std::to_string(m_ulBusNsLine));
        uint64_t ull;
        if (words.size() < 2) return Fail("bus-ns needs the nanoseconds that one port read takes");
        if (!IoParseBenchNumber(words[1], &ull)) return Fail("bad number " + Quoted(words[1]));
        if (ull < 1 || ull > MAX_NS_PER_READ)
            return Fail("bus-ns must lie between 1 and " + std::to_string(MAX_NS_PER_READ));
        // Checked before anything is stored, so a line with surplus words sets nothing.
        if (!End(words, 2)) return false;
        m_ulBusNsLine = m_ulLine;
        m_pbench->ulNsPerRead = (ULONG)ull;
        return true;
    }

    bool Port(const std::vector<std::string> &words)
    {
        uint64_t ullPort;
        if (!IoParseBenchNumber(words[0], &ullPort)) return Fail("bad port number " + Quoted(words[0]));
        // Must come before the casts to USHORT below: 0x10378 would otherwise pass as port 0x378.
        if (ullPort > 0xFFFF) return Fail("port " + IoBenchHex(ullPort) + " is above 0xFFFF");
        const auto it = m_portLines.find((USHORT)ullPort);
        if (it != m_portLines.end())
            return Fail("port " + IoBenchHex(ullPort) + " is already given on line " + std::to_string(it->second));
        if (words.size() < 2) return Fail("port " + IoBenchHex(ullPort) + " needs a device: " + KindNames());
        const std::string &strKind = words[1];
        const auto kinds = IoBenchKinds();
        const auto pkind =
            std::find_if(kinds.begin(), kinds.end(), [&](const IoBenchKind &k) { return strKind == k.pszName; });
        if (pkind == kinds.end()) return Fail("unknown device " + Quoted(strKind) + " (" + KindNames() + ")");
        const std::vector<std::string> astrArgs(words.begin() + 2, words.end());
        if (astrArgs.size() < pkind->cArgsMin) return Fail(strKind + " needs " + pkind->pszNeeds);
        // More arguments than the kind takes, so End always fails here; it names the first surplus
        // word, after the port, the kind and cArgsMax arguments.
        if (astrArgs.size() > pkind->cArgsMax) return End(words, 2 + pkind->cArgsMax);
        // A kind's first line creates its count at zero. The reference stays good until the
        // increment below, as nothing else is put into this map meanwhile.
        size_t &cLines = m_kindLines[pkind->pszName];
        if (cLines == pkind->cLinesMax)
            return Fail("a bench holds at most " + std::to_string(pkind->cLinesMax) + " " + strKind + " lines");
        std::string strWhy;
        // Each line of the bench is given the same m_room, so available memory is looked up at
        // most once per parse.
        std::unique_ptr<IoDevice> pdev = pkind->pfnMake(IoBenchLine{astrArgs, m_strBaseDir, m_room}, &strWhy);
        if (!pdev) return Fail(strWhy);
        ++cLines;
        m_portLines[(USHORT)ullPort] = m_ulLine;
        m_pbench->devices.emplace_back((USHORT)ullPort, std::move(pdev));
        return true;
    }

    // cUsed is the count of words understood, and so the index of the first one too many: "bus-ns
    // 500 x" with cUsed 2 complains about "x".
    bool End(const std::vector<std::string> &words, size_t cUsed)
    {
        return words.size() <= cUsed || Fail("unexpected " + Quoted(words[cUsed]) + " at the end of the line");
    }

    // Returns false so that a check can refuse its line in one return statement.
    bool Fail(const std::string &strWhat)
    {
        m_strError = Printable(std::string(m_pszName) + ":" + std::to_string(m_ulLine) + ": " + strWhat);
        return false;
    }

    // Kept as a pointer, so the name must outlive the parser; the base directory is copied.
    const char *m_pszName;
    std::string m_strBaseDir;
    IoBench *m_pbench;
    ULONG m_ulLine = 0;
    ULONG m_ulBusNsLine = 0;
    // The line that gave each port, for the message about a duplicate.
    std::map<USHORT, ULONG> m_portLines;
    std::map<std::string, size_t> m_kindLines;  // the lines of each kind so far
    std::string m_strError;
    IoBenchRoom m_room;
};

// Sizes in messages, rounded towards the side of the refusal.
std::string MiBUp(uint64_t cb) { return std::to_string((cb + (1 << 20) - 1) >> 20) + " MiB"; }
// One byte over 10 MiB needed with 10 MiB left reads "11 MiB" against "10 MiB"; rounding both
// alike could show equal figures in a refusal.
std::string MiBDown(uint64_t cb) { return std::to_string(cb >> 20) + " MiB"; }

}  // namespace

// Accepts digits only, with no sign, blank or suffix, and leaves *pull alone on failure. "0x1F" is
// 31, "010" is 8, and a lone "0" is decimal.
bool IoParseBenchNumber(const std::string &str, uint64_t *pull)
{
    unsigned uBase = 10;
    size_t i = 0;
    if (str.size() > 1 && str[0] == '0' && (str[1] == 'x' || str[1] == 'X')) {
        uBase = 16;
        i = 2;
    } else if (str.size() > 1 && str[0] == '0') {
        uBase = 8;
        i = 1;
    }
    // Catches the empty string and a bare "0x".
    if (i >= str.size()) return false;
    uint64_t ull = 0;
    for (; i < str.size(); ++i) {
        const char ch = str[i];
        unsigned uDigit;
        if (ch >= '0' && ch <= '9')
            uDigit = (unsigned)(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            uDigit = (unsigned)(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            uDigit = (unsigned)(ch - 'A' + 10);
        else
            return false;
        // Tests for overflow before multiplying. In decimal, 1844674407370955161 may still take a
        // 5, giving UINT64_MAX, but not a 6. The base test refuses "08" and "1A".
        if (uDigit >= uBase || ull > (UINT64_MAX - uDigit) / uBase) return false;
        ull = ull * uBase + uDigit;
    }
    *pull = ull;
    return true;
}

std::string IoBenchHex(uint64_t ull)
{
    // The longest result is "0x", 16 digits and the final NUL: 19 bytes.
    char ach[24];
    snprintf(ach, sizeof ach, "0x%llX", (unsigned long long)ull);
    return ach;
}

std::string IoBenchPath(const IoBenchLine &line, const std::string &strWord)
{
    return strWord[0] == '/' ? strWord : line.strBaseDir + "/" + strWord;
}

std::string IoBenchQuotedPath(const std::string &strPath) { return Quoted(strPath, CCH_PATH_SHOWN); }

// The room is measured on the first call and remembered. The subtraction is capped, so keeping
// more than the room gives 0 instead of wrapping round.
uint64_t IoBenchRoom::Left()
{
    if (!m_fRead) {
        m_cbRoom = AllocationRoom();
        m_fRead = true;
    }
    return m_cbRoom - std::min(m_cbRoom, m_cbKept);
}

std::string IoBenchRoom::Refusal(const std::string &strWhat, uint64_t cbNeed, uint64_t cbLeft)
{
    return strWhat + " takes " + MiBUp(cbNeed) + " of memory, more than the " + MiBDown(cbLeft) +
           " this session has room for";
}

bool IoReadBenchData(const IoBenchLine &line, const std::string &strPath, std::vector<BYTE> *pab, std::string *pstrWhy)
{
    std::string strWhy;
    // A regular file's size is measured before it is read; what is no
    // regular file is refused by the reading, whatever it claims.
    struct stat st;
    // Refuses a file too big for the room before loading it. A failed stat or a size above
    // IO_BENCH_MAX_DATA falls through, so that ReadRegularFile supplies the reason.
    if (stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size <= IO_BENCH_MAX_DATA &&
        (uint64_t)st.st_size > line.room.Left()) {
        *pstrWhy =
            IoBenchRoom::Refusal("data file " + IoBenchQuotedPath(strPath), (uint64_t)st.st_size, line.room.Left());
        return false;
    }
    if (!ReadRegularFile(strPath.c_str(), IO_BENCH_MAX_DATA, pab, &strWhy)) {
        *pstrWhy = "cannot read data file " + IoBenchQuotedPath(strPath) + ": " + strWhy;
        return false;
    }
    if (pab->empty()) {
        *pstrWhy = "data file " + IoBenchQuotedPath(strPath) + " is empty";
        return false;
    }
    return true;
}

bool IoParseBench(const std::string &strText, const char *pszName, const char *pszBaseDir, IoBench *pbench,
                  std::string *pstrError)
{
    // Filled in place of *pbench, which therefore stays as it was if a line fails.
    IoBench bench;
    Parser parser(pszName, pszBaseDir, &bench);
    ULONG ulLine = 1;
    // Using <= gives text without a final newline its last line, and empty text one blank line,
    // which makes a valid bench without devices. After the last line i is size + 1, which ends the
    // loop.
    for (size_t i = 0; i <= strText.size(); ++ulLine) {
        size_t iEnd = strText.find('\n', i);
        if (iEnd == std::string::npos) iEnd = strText.size();
        if (!parser.Line(ulLine, strText.substr(i, iEnd - i))) {
            *pstrError = parser.Error();
            return false;
        }
        i = iEnd + 1;
    }
    *pbench = std::move(bench);
    return true;
}

bool IoReadBench(const char *pszPath, IoBench *pbench, std::string *pstrError)
{
    std::vector<BYTE> ab;
    std::string strWhy;
    if (!ReadRegularFile(pszPath, MAX_BENCH_FILE, &ab, &strWhy)) {
        *pstrError = "cannot read bench file " + IoBenchQuotedPath(pszPath) + ": " + strWhy;
        return false;
    }
    const std::string strPath = pszPath;
    const size_t iSlash = strPath.rfind('/');
    // "x" gives ".", "/x" gives "/" where the plain cut would be empty, and "a/b/x" gives "a/b".
    const std::string strBaseDir = iSlash == std::string::npos ? "." : iSlash == 0 ? "/" : strPath.substr(0, iSlash);
    // Built from the byte range, not as a C string, so NUL bytes survive for the parser to refuse.
    return IoParseBench(std::string(ab.begin(), ab.end()), pszPath, strBaseDir.c_str(), pbench, pstrError);
}

// Needs no file; the read time stays at whatever a new IoBench holds.
IoBench IoDemoBench()
{
    IoBench bench;
    bench.devices.emplace_back((USHORT)0x378, IoMakeDemoDevice());
    bench.devices.emplace_back((USHORT)0x379, IoMakeWaveDevice());
    return bench;
}

}  // namespace plat
