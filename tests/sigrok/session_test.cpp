// SPDX-License-Identifier: GPL-3.0-or-later
// The sr line: a session file played back on a port, whether sigrok-cli or
// the recorder wrote it; damaged and hostile files are refused with the
// reason, before they take memory.
#include <libdeflate.h>
#include <math.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/io/options.h"
#include "platform/record/record.h"
#include "platform/record/zip.h"
#include "tests/app/run_program.h"
#include "tests/io/io_test.h"
#include "tests/sigrok/archive.h"
#include "tests/sigrok/tools.h"
#include "tests/support/cgroup.h"
#include "tests/support/tempdir.h"

namespace {

class SessionLine : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("PM_RECORD");
        plat::IoBusForget();
    }
    const pmtest::TempDir m_dir{"sigrok"};
    const std::string &m_strDir = m_dir.Path();
};

TEST_F(SessionLine, ACaptureOfSigrokCliPlaysBack)
{
    SKIP_WITHOUT_SIGROK_CLI();
    // sigrok-cli deflates its entries.
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0 -g Logic --config pattern=incremental --samples 3000 -o " +
                    m_strDir + "/cli.sr",
                &iStatus);
    ASSERT_EQ(iStatus, 0);
    UseBench("0x300 sr " + m_strDir + "/cli.sr\n");
    const std::vector<BYTE> ab = Capture(0x300, 6000);
    for (size_t i = 0; i < ab.size(); ++i)
        ASSERT_EQ(ab[i], (BYTE)(i % 3000)) << i;
}

// A length that the deflated data cannot hold is refused before memory is
// taken for it.
TEST_F(SessionLine, AFalseLengthIsRefused)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::string strFile = m_strDir + "/cli.sr";
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0 --samples 1000 -o " + strFile, &iStatus);
    ASSERT_EQ(iStatus, 0);
    std::vector<BYTE> ab = srtest::ReadAll(strFile);
    const std::string str(ab.begin(), ab.end());
    // The directory's record of the samples: its name lies 46 bytes in, the length 24.
    const size_t iRecord = str.rfind("logic-1-1") - 46;
    ASSERT_EQ(str.compare(iRecord, 4, "PK\x01\x02"), 0);
    ab[iRecord + 27] = 0x40;
    srtest::WriteAll(strFile, ab);
    std::string strError;
    EXPECT_FALSE(plat::IoBusUseBenchText("0x300 sr cli.sr\n", "my.bench", m_strDir.c_str(), &strError));
    EXPECT_NE(strError.find("entry 'logic-1-1': its length is more than its deflated data can hold"), std::string::npos)
        << strError;
}

// Sixteen channels make two-byte units: the port reads the first byte of each.
TEST_F(SessionLine, TheFirstEightOfSixteenChannelsPlayBack)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::string strFile = m_strDir + "/wide.sr";
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0:logic_channels=16 --samples 2000 -o " + strFile, &iStatus);
    ASSERT_EQ(iStatus, 0);
    const std::vector<BYTE> abUnits = srtest::Run("sigrok-cli -i " + strFile + " -O binary", &iStatus);
    ASSERT_EQ(abUnits.size(), 4000u);
    std::vector<BYTE> abLow;
    for (size_t i = 0; i < abUnits.size(); i += 2)
        abLow.push_back(abUnits[i]);
    UseBench("0x300 sr " + strFile + "\n");
    EXPECT_EQ(Capture(0x300, 2000), abLow);
}

// A capture of 3000 samples of the incremental pattern (sample i is i mod
// 256) as sigrok-cli writes it, and its entries.
struct CliCapture {
    std::vector<srtest::ZIPPART> parts;  // version, metadata, logic-1-1
    std::string strMeta;
    std::vector<BYTE> abSamples;
};

CliCapture TakeCliCapture(const std::string &strDir)
{
    CliCapture cap;
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0 -g Logic --config pattern=incremental --samples 3000 -o " +
                    strDir + "/cli.sr",
                &iStatus);
    EXPECT_EQ(iStatus, 0);
    cap.parts = srtest::Parts(srtest::ReadAll(strDir + "/cli.sr"));
    EXPECT_EQ(cap.parts.size(), 3u);
    const std::vector<BYTE> abMeta = srtest::Run("unzip -p " + strDir + "/cli.sr metadata", &iStatus);
    cap.strMeta.assign(abMeta.begin(), abMeta.end());
    for (size_t i = 0; i < 3000; ++i)
        cap.abSamples.push_back((BYTE)i);
    return cap;
}

std::vector<BYTE> Slice(const std::vector<BYTE> &ab, size_t iFrom, size_t iTo)
{
    return std::vector<BYTE>(ab.begin() + (long)iFrom, ab.begin() + (long)iTo);
}

std::string Replaced(std::string str, const std::string &strOld, const std::string &strNew)
{
    const size_t i = str.find(strOld);
    EXPECT_NE(i, std::string::npos) << strOld;
    return i == std::string::npos ? str : str.replace(i, strOld.size(), strNew);
}

// What this process maps now, from /proc/self/status.
uint64_t MappedNow()
{
    std::ifstream in("/proc/self/status");
    std::string strKey;
    uint64_t ckb = 0;
    while (in >> strKey)
        if (strKey == "VmSize:" && in >> ckb) return ckb * 1024;
    return 0;
}

// The address space held to what is mapped now and cb more, as ulimit -v
// would, while the object lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(uint64_t cb)
    {
        getrlimit(RLIMIT_AS, &m_rlOld);
        const struct rlimit rl = {MappedNow() + cb, m_rlOld.rlim_max};
        m_fSet = rl.rlim_cur <= m_rlOld.rlim_cur && setrlimit(RLIMIT_AS, &rl) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_fSet) setrlimit(RLIMIT_AS, &m_rlOld);
    }
    bool Set() const { return m_fSet; }

private:
    struct rlimit m_rlOld;
    bool m_fSet;
};

constexpr uint64_t CB_MIB = 1 << 20;

// What sample k of a long capture is: a pattern that repeats every 4 MiB.
BYTE LongSample(uint64_t k)
{
    const uint64_t i = k % (4 * CB_MIB);
    return (BYTE)(i + (i >> 10) + (i >> 17));
}

// 256 MiB of samples in 64 deflated chunks of 4 MiB, as sigrok-cli lays out
// a long capture: a file of about a megabyte.
std::vector<BYTE> LongCapture(const CliCapture &cap)
{
    std::vector<BYTE> abChunk(4 * CB_MIB);
    for (size_t i = 0; i < abChunk.size(); ++i)
        abChunk[i] = LongSample(i);
    srtest::ZIPPART chunk = srtest::Deflated("", abChunk);
    std::vector<srtest::ZIPPART> parts = {cap.parts[0], cap.parts[1]};
    for (int n = 1; n <= 64; ++n) {
        chunk.strName = "logic-1-" + std::to_string(n);
        parts.push_back(chunk);
    }
    return srtest::Archive(parts);
}

// Archives made from sigrok-cli's entries: the layouts a session file may
// have are played, and one whose entries are not what they claim, or whose
// metadata or options do not fit, is refused with the reason before any
// sample is unpacked.
TEST_F(SessionLine, CraftedArchivesAreReadOrRefusedWithTheReason)
{
    SKIP_WITHOUT_SIGROK_CLI();
    using srtest::Bytes;
    using srtest::Deflated;
    using srtest::Stored;
    using srtest::ZIPPART;
    const CliCapture cap = TakeCliCapture(m_strDir);
    ASSERT_EQ(cap.parts.size(), 3u);
    const ZIPPART &version = cap.parts[0], &meta = cap.parts[1], &logic = cap.parts[2];
    ASSERT_EQ(logic.strName, "logic-1-1");
    auto Meta = [&](const std::string &strOld, const std::string &strNew) {
        return Stored("metadata", Bytes(Replaced(cap.strMeta, strOld, strNew)));
    };
    const std::vector<BYTE> &ab = cap.abSamples;
    const ZIPPART first = Stored("logic-1-1", Slice(ab, 0, 1000)), second = Stored("logic-1-2", Slice(ab, 1000, 2000)),
                  third = Stored("logic-1-3", Slice(ab, 2000, 3000));
    // Chunk 2's local record inside chunk 1's data: two entries, one set of bytes.
    ZIPPART outer = Stored("logic-1-1", srtest::LocalRecord(Stored("logic-1-2", ab))), inner = Stored("logic-1-2", ab);
    inner.fInPrevious = true;
    ZIPPART misnamed = logic;
    misnamed.strLocalName = "logic-1-9";
    // More than a port plays, in data that could hold it (deflate shrinks at most about 1032 times).
    ZIPPART huge = Stored("logic-1-1", std::vector<BYTE>(1 << 20, 0x5A));
    huge.uMethod = 8;
    huge.cbSize = (1ull << 30) + 1;
    ZIPPART wrongLength = Stored("logic-1-1", ab);
    wrongLength.cbSize = 2999;
    struct CASE {
        const char *pszCase;
        std::vector<ZIPPART> parts;
        const char *pszOptions;
        const char *pszSaid;  // null: played
    } acase[] = {
        {"as sigrok-cli wrote it", {version, meta, logic}, "", nullptr},
        {"in three stored chunks", {version, meta, first, second, third}, "", nullptr},
        {"its chunks in another order", {version, meta, third, first, second}, "", nullptr},
        {"one entry, as version 1 has it", {version, meta, Stored("logic-1", ab)}, "", nullptr},
        {"deflated metadata beside stored samples", {version, meta, Stored("logic-1-1", ab)}, "", nullptr},
        {"two entries over the same bytes",
         {version, meta, outer, inner},
         "",
         "entry 'logic-1-2': it overlaps entry 'logic-1-1'"},
        {"a header that names its entry otherwise",
         {version, meta, misnamed},
         "",
         "entry 'logic-1-1': its header names it 'logic-1-9'"},
        {"a name given twice", {version, meta, logic, logic}, "", "entry 'logic-1-1': its name is given twice"},
        {"a chunk missing",
         {version, meta, first, third},
         "",
         "chunk 'logic-1-2' is missing, but 'logic-1-3' is there"},
        {"the samples twice over",
         {version, meta, Stored("logic-1", ab), logic},
         "",
         "it holds its samples both in 'logic-1' and in numbered chunks"},
        {"a unit size that is no number",
         {version, Meta("unitsize=1", "unitsize=1x"), logic},
         "",
         "unit size '1x' is not 1 to 8"},
        {"a unit size of 0", {version, Meta("unitsize=1", "unitsize=0"), logic}, "", "unit size '0' is not 1 to 8"},
        {"a rate that is no rate",
         {version, Meta("samplerate=200 kHz", "samplerate=fast"), logic},
         "",
         "sample rate 'fast' is not a rate"},
        {"no logic channels",
         {version, Meta("total probes=8", "total probes=0"), logic},
         "",
         "the session holds no logic channels"},
        {"channel counts that are no number",
         {version, Meta("total probes=8", "total probes=8x"), logic},
         "",
         "total probes '8x' is not a number"},
        {"metadata of more than 1 MiB",
         {version, Stored("metadata", Bytes(cap.strMeta + std::string(1 << 20, '#'))), logic},
         "",
         "entry 'metadata': larger than 1 MiB, which no session file has"},
        {"a stored entry whose length is not its size",
         {version, meta, wrongLength},
         "",
         "entry 'logic-1-1': its stored size and length differ"},
        {"more samples than a port plays",
         {version, meta, huge},
         "",
         "its 1073741825 samples are more than the 1073741824 (1 GiB) that a port plays"},
        {"a byte past its channels",
         {version, meta, logic},
         " byte=1",
         "byte=1 is past its 8 logic channels (byte=0 to byte=0)"},
        {"a logic channel named as an analog one",
         {version, meta, logic},
         " channel=D3",
         "channel 'D3' is a logic channel: logic channels are read eight at a time (byte= chooses which)"},
        {"an analog channel it does not have",
         {version, meta, logic},
         " channel=A0",
         "it has no analog channel 'A0' (it has none)"},
    };
    int n = 0;
    for (const CASE &c : acase) {
        SCOPED_TRACE(c.pszCase);
        const std::string strName = "crafted-" + std::to_string(++n) + ".sr";
        srtest::WriteAll(m_strDir + "/" + strName, srtest::Archive(c.parts));
        std::string strError;
        const bool fTaken = plat::IoBusUseBenchText("0x300 sr " + strName + c.pszOptions + "\n", "my.bench",
                                                    m_strDir.c_str(), &strError);
        if (!c.pszSaid) {
            ASSERT_TRUE(fTaken) << strError;
            EXPECT_EQ(Capture(0x300, 3000), ab);
            continue;
        }
        EXPECT_FALSE(fTaken);
        EXPECT_EQ(strError, "my.bench:1: session file '" + m_strDir + "/" + strName + "': " + c.pszSaid);
    }
    // Options are refused before the file is read.
    const struct {
        const char *pszOptions, *pszSaid;
    } aoptions[] = {
        {" byte=x", "sr: bad byte 'x' (0 is the first eight channels)"},
        {" byte=100", "sr: bad byte '100' (0 is the first eight channels)"},
        {" range=0:1", "sr: range= needs channel=, the analog channel it maps"},
        {" channel=A0 range=1:0", "sr: range '1:0' is empty: LOW must lie below HIGH"},
        {" byte=0 channel=A0", "sr: byte= chooses eight logic channels, channel= one analog channel: not both"},
        {" rate=1M", "sr: unknown option 'rate' (byte, channel or range)"},
        {" byte=0 byte=1", "sr: byte is given twice"},
        {" more", "sr: 'more' is not KEY=VALUE"},
    };
    for (const auto &o : aoptions) {
        SCOPED_TRACE(o.pszOptions);
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(std::string("0x300 sr missing.sr") + o.pszOptions + "\n", "my.bench",
                                             m_strDir.c_str(), &strError));
        EXPECT_EQ(strError, std::string("my.bench:1: ") + o.pszSaid);
    }
}

// An archive that says its samples take cb bytes, with data that could
// hold them and cannot be unpacked.
std::vector<BYTE> ClaimingCapture(const CliCapture &cap, uint64_t cb)
{
    srtest::ZIPPART claim = srtest::Stored("logic-1-1", std::vector<BYTE>(cb / 1000, 0x5A));
    claim.uMethod = 8;
    claim.cbSize = cb;
    return srtest::Archive({cap.parts[0], cap.parts[1], claim});
}

// Under ulimit -v: a long capture takes the memory of its samples and little
// more (not a copy per step of the reading), a bench whose lines together
// need more than the session has is refused at the line that passes it, and
// a file that declares more than the room is refused before it is unpacked.
TEST_F(SessionLine, MemoryIsMeasuredBeforeItIsTaken)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const CliCapture cap = TakeCliCapture(m_strDir);
    ASSERT_EQ(cap.parts.size(), 3u);
    srtest::WriteAll(m_strDir + "/long.sr", LongCapture(cap));
    srtest::WriteAll(m_strDir + "/claim.sr", ClaimingCapture(cap, 900 * CB_MIB));
    // Room for the samples and the largest margin the room keeps, and 64 MiB.
    const AddressSpaceLimit limit(256 * CB_MIB + 256 * CB_MIB + 64 * CB_MIB);
    if (!limit.Set()) GTEST_SKIP() << "the address space is limited more already";
    std::string strError;
    ASSERT_TRUE(plat::IoBusUseBenchText("0x300 sr long.sr\n", "my.bench", m_strDir.c_str(), &strError)) << strError;
    const std::vector<BYTE> ab = Capture(0x300, 4 * CB_MIB + 4096);
    size_t cWrong = 0;
    for (size_t k = 0; k < ab.size(); ++k)
        cWrong += ab[k] != LongSample(k);
    EXPECT_EQ(cWrong, 0u);
    plat::IoBusForget();
    EXPECT_FALSE(
        plat::IoBusUseBenchText("0x300 sr long.sr\n0x301 sr long.sr\n", "my.bench", m_strDir.c_str(), &strError));
    EXPECT_EQ(strError.rfind(
                  "my.bench:2: session file '" + m_strDir + "/long.sr' takes 256 MiB of memory, more than the ", 0),
              0u)
        << strError;
    EXPECT_NE(strError.find(" MiB this session has room for"), std::string::npos) << strError;
    EXPECT_FALSE(plat::IoBusUseBenchText("0x300 sr claim.sr\n", "my.bench", m_strDir.c_str(), &strError));
    EXPECT_EQ(strError.rfind("my.bench:1: session file '" + m_strDir + "/claim.sr' takes 900 MiB of memory", 0), 0u)
        << strError;
}

// A directory declares as many entries as its bytes can hold: the listing
// of them is measured against the room before it is made, where a file that
// fitted was given twice its size in bookkeeping first.
TEST_F(SessionLine, AnArchivesDirectoryIsMeasuredBeforeItIsListed)
{
    const uint64_t cbCentral = 200 * CB_MIB;
    std::vector<BYTE> abFile(cbCentral + 22);
    BYTE *pbEnd = abFile.data() + cbCentral;
    const uint64_t cEntries = 0xFFFF;  // as many as the ordinary record holds
    const uint32_t aulEnd[] = {0x06054B50, 0, (uint32_t)(cEntries | cEntries << 16), (uint32_t)cbCentral, 0};
    memcpy(pbEnd, aulEnd, sizeof aulEnd);
    // The true count is larger still: ZIP64's records say so.
    std::vector<BYTE> ab64(56 + 20);
    const uint64_t cDeclared = cbCentral / 46;
    const uint32_t aul64[] = {0x06064B50, 44, 0, 45 | 45 << 16, 0, 0};
    memcpy(ab64.data(), aul64, 24);
    memcpy(ab64.data() + 24, &cDeclared, 8);
    memcpy(ab64.data() + 32, &cDeclared, 8);
    memcpy(ab64.data() + 40, &cbCentral, 8);
    const uint64_t iCentral = 0, i64 = cbCentral;
    memcpy(ab64.data() + 48, &iCentral, 8);
    const uint32_t aulLocator[] = {0x07064B50, 0, (uint32_t)i64, (uint32_t)(i64 >> 32), 1};
    memcpy(ab64.data() + 56, aulLocator, 20);
    abFile.insert(abFile.begin() + (ptrdiff_t)cbCentral, ab64.begin(), ab64.end());
    srtest::WriteAll(m_strDir + "/many.sr", abFile);
    abFile = std::vector<BYTE>();
    // Room for the file, not for twice its size.
    const AddressSpaceLimit limit(512 * CB_MIB);
    if (!limit.Set()) GTEST_SKIP() << "the address space is limited more already";
    std::string strError;
    EXPECT_FALSE(plat::IoBusUseBenchText("0x300 sr many.sr\n", "my.bench", m_strDir.c_str(), &strError));
    EXPECT_EQ(strError.rfind("my.bench:1: session file '" + m_strDir + "/many.sr': its directory of " +
                                 std::to_string(cDeclared) + " entries takes ",
                             0),
              0u)
        << strError;
    EXPECT_NE(strError.find(" MiB of memory to list, more than the "), std::string::npos) << strError;
}

// In a memory-limited session (a cgroup, as a desktop scope is), a file that
// declares more than the session has stops start-up with its line and exit
// status 2: the kernel's killer is never called.
TEST_F(SessionLine, ALimitedSessionRefusesTheLineAndIsNotKilled)
{
    SKIP_WITHOUT_SIGROK_CLI();
    pmtest::MemoryCgroup cg(300 * CB_MIB);
    if (!cg.Made()) GTEST_SKIP() << "no memory cgroup: " << cg.Why();
    const CliCapture cap = TakeCliCapture(m_strDir);
    ASSERT_EQ(cap.parts.size(), 3u);
    srtest::WriteAll(m_strDir + "/claim.sr", ClaimingCapture(cap, 900 * CB_MIB));
    srtest::WriteAll(m_strDir + "/ports.bench", srtest::Bytes("0x378 sr claim.sr\n"));
    const apptest::RUN run =
        apptest::RunProgram("sample", "close\n", {"PM_PORTS=" + m_strDir + "/ports.bench"}, "", cg.ProcsFile());
    EXPECT_EQ(run.iStatus, 2) << run.strStderr;
    EXPECT_NE(run.strStderr.find("ports.bench:1: session file '" + m_strDir +
                                 "/claim.sr' takes 900 MiB of memory, more than the "),
              std::string::npos)
        << run.strStderr;
    EXPECT_EQ(cg.OomKills(), 0u);
}

// Sixteen channels make two-byte units, and a unit may begin in one chunk
// and end in the next: byte=0 and byte=1 each read their half of every unit.
TEST_F(SessionLine, UnitsRunOnFromOneChunkIntoTheNext)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::string strFile = m_strDir + "/wide.sr";
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0:logic_channels=16 --samples 2000 -o " + strFile, &iStatus);
    ASSERT_EQ(iStatus, 0);
    const std::vector<BYTE> abUnits = srtest::Run("sigrok-cli -i " + strFile + " -O binary", &iStatus);
    ASSERT_EQ(abUnits.size(), 4000u);
    std::vector<srtest::ZIPPART> parts = srtest::Parts(srtest::ReadAll(strFile));
    ASSERT_EQ(parts.size(), 3u);
    parts.pop_back();
    // Odd sizes, and a last half unit that is no sample.
    std::vector<BYTE> abTail = Slice(abUnits, 2001, 4000);
    abTail.push_back(0x77);
    parts.push_back(srtest::Stored("logic-1-1", Slice(abUnits, 0, 1001)));
    parts.push_back(srtest::Stored("logic-1-2", Slice(abUnits, 1001, 2001)));
    parts.push_back(srtest::Stored("logic-1-3", abTail));
    srtest::WriteAll(strFile, srtest::Archive(parts));
    for (unsigned uByte : {0u, 1u}) {
        SCOPED_TRACE(uByte);
        std::vector<BYTE> abHalf;
        for (size_t i = uByte; i < abUnits.size(); i += 2)
            abHalf.push_back(abUnits[i]);
        UseBench("0x300 sr " + strFile + " byte=" + std::to_string(uByte) + "\n");
        EXPECT_EQ(Capture(0x300, 2000), abHalf);
    }
    std::string strError;
    EXPECT_FALSE(plat::IoBusUseBenchText("0x300 sr wide.sr byte=2\n", "my.bench", m_strDir.c_str(), &strError));
    EXPECT_NE(strError.find("byte=2 is past its 16 logic channels (byte=0 to byte=1)"), std::string::npos) << strError;
}

// A capture sigrok-cli made at 20 MHz with four channels renamed, replayed
// and recorded again, reads as it did: the rate and the names go through.
TEST_F(SessionLine, ARecordingOfAReplayKeepsItsRateAndChannelNames)
{
    SKIP_WITHOUT_SIGROK_CLI();
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=0 --config samplerate=20M --samples 3000 "
                "-C D0=RX,D1=CLK,D2=MOSI,D3=CS -o " +
                    m_strDir + "/named.sr",
                &iStatus);
    ASSERT_EQ(iStatus, 0);
    const std::string strRec = m_strDir + "/rec";
    ASSERT_EQ(mkdir(strRec.c_str(), 0755), 0);
    setenv("PM_RECORD", strRec.c_str(), 1);
    UseBench("0x300 sr " + m_strDir + "/named.sr\n");
    const std::vector<BYTE> ab = Capture(0x300, 3000);
    plat::IoRecordFlush();
    unsetenv("PM_RECORD");
    const std::vector<BYTE> abShow = srtest::Run("sigrok-cli -i " + strRec + "/burst-1.sr --show", &iStatus);
    const std::string strShow(abShow.begin(), abShow.end());
    EXPECT_EQ(iStatus, 0);
    EXPECT_NE(strShow.find("Samplerate: 20000000\n"), std::string::npos) << strShow;
    EXPECT_NE(strShow.find("- RX: logic\n- CLK: logic\n- MOSI: logic\n- CS: logic\n"), std::string::npos) << strShow;
    EXPECT_EQ(srtest::Run("sigrok-cli -i " + strRec + "/burst-1.sr -O binary", &iStatus), ab);
}

// The values of a deflated entry of 32-bit floats.
std::vector<float> Floats(const srtest::ZIPPART &part)
{
    std::vector<float> af(part.cbSize / sizeof(float));
    libdeflate_decompressor *pdec = libdeflate_alloc_decompressor();
    size_t cbGot = 0;
    EXPECT_EQ(
        libdeflate_deflate_decompress(pdec, part.abData.data(), part.abData.size(), af.data(), part.cbSize, &cbGot),
        LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(pdec);
    return af;
}

// An analog channel of a capture with logic and analog channels is a port
// of its own: each value mapped onto 0 to 255 by the range given, or by the
// channel's own lowest and highest values, and recorded as an analog channel
// whose values are what the bytes stand for.
TEST_F(SessionLine, AnAnalogChannelIsAnAnalogPort)
{
    SKIP_WITHOUT_SIGROK_CLI();
    const std::string strFile = m_strDir + "/mixed.sr";
    int iStatus;
    srtest::Run("sigrok-cli --driver demo:analog_channels=2:logic_channels=8 -g A1 --config pattern=sine "
                "--samples 1000 -o " +
                    strFile,
                &iStatus);
    ASSERT_EQ(iStatus, 0);
    std::vector<float> af;
    for (const srtest::ZIPPART &part : srtest::Parts(srtest::ReadAll(strFile)))
        if (part.strName == "analog-1-10-1") af = Floats(part);
    ASSERT_EQ(af.size(), 1000u);
    const float fLow = *std::min_element(af.begin(), af.end()), fHigh = *std::max_element(af.begin(), af.end());
    ASSERT_LT(fLow, fHigh);
    const struct {
        const char *pszOptions;
        double dLow, dHigh;
    } acase[] = {{" channel=A1 range=-20:20", -20, 20}, {" channel=A1", fLow, fHigh}};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszOptions);
        std::vector<BYTE> abWant;
        for (float f : af)
            abWant.push_back(plat::IoRangeByte(plat::IoRange{c.dLow, c.dHigh}, f));
        const std::string strRec = m_strDir + "/rec" + std::to_string(&c - acase);
        ASSERT_EQ(mkdir(strRec.c_str(), 0755), 0);
        setenv("PM_RECORD", strRec.c_str(), 1);
        UseBench(std::string("0x300 sr ") + strFile + c.pszOptions + "\n");
        EXPECT_EQ(Capture(0x300, 1000), abWant);
        plat::IoRecordFlush();
        unsetenv("PM_RECORD");
        const std::vector<BYTE> abShow = srtest::Run("sigrok-cli -i " + strRec + "/burst-1.sr --show", &iStatus);
        const std::string strShow(abShow.begin(), abShow.end());
        EXPECT_NE(strShow.find("Samplerate: 200000\n"), std::string::npos) << strShow;
        EXPECT_NE(strShow.find("- A1: analog\n"), std::string::npos) << strShow;
        EXPECT_EQ(strShow.find(": logic\n"), std::string::npos) << strShow;
        // The recorded values lie within half a step of the file's.
        const std::vector<BYTE> abCsv = srtest::Run("sigrok-cli -i " + strRec + "/burst-1.sr -O csv", &iStatus);
        std::istringstream in(std::string(abCsv.begin(), abCsv.end()));
        std::string strLine;
        size_t n = 0, cFar = 0;
        const double dStep = (c.dHigh - c.dLow) / 255;
        while (std::getline(in, strLine)) {
            if (strLine.empty() || strLine[0] == ';' || !(isdigit((unsigned char)strLine[0]) || strLine[0] == '-'))
                continue;
            const double d = std::stod(strLine);
            cFar += n < af.size() && fabs(d - af[n]) > dStep / 2 + 1e-4;
            ++n;
        }
        EXPECT_EQ(n, af.size());
        EXPECT_EQ(cFar, 0u);
    }
}

TEST_F(SessionLine, ARecordingPlaysBack)
{
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abRecorded = Capture(0x378, 2 << 20);
    plat::IoRecordFlush();
    unsetenv("PM_RECORD");
    UseBench("0x300 sr " + m_strDir + "/burst-1.sr\n");
    EXPECT_EQ(Capture(0x300, 2 << 20), abRecorded);
}

void Put16At(std::vector<BYTE> *pab, size_t i, uint64_t u)
{
    for (size_t k = 0; k < 2; ++k)
        pab->at(i + k) = (BYTE)(u >> 8 * k);
}
void Put32At(std::vector<BYTE> *pab, size_t i, uint64_t u)
{
    for (size_t k = 0; k < 4; ++k)
        pab->at(i + k) = (BYTE)(u >> 8 * k);
}
void Put64At(std::vector<BYTE> *pab, size_t i, uint64_t u)
{
    for (size_t k = 0; k < 8; ++k)
        pab->at(i + k) = (BYTE)(u >> 8 * k);
}
uint64_t Get64At(const std::vector<BYTE> &ab, size_t i)
{
    uint64_t u = 0;
    for (size_t k = 0; k < 8; ++k)
        u |= (uint64_t)ab.at(i + k) << 8 * k;
    return u;
}

TEST_F(SessionLine, DamagedFilesAreRefused)
{
    // Stored, so that a byte in the middle is a sample.
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    setenv("PM_RECORD_LEVEL", "0", 1);
    UseBench("0x378 demo\n");
    Capture(0x378, 1024);
    plat::IoRecordFlush();
    unsetenv("PM_RECORD");
    unsetenv("PM_RECORD_LEVEL");
    std::vector<BYTE> abGood = srtest::ReadAll(m_strDir + "/burst-1.sr");
    ASSERT_GT(abGood.size(), 1024u);
    std::vector<BYTE> abFlipped = abGood;
    abFlipped[abFlipped.size() / 2] ^= 1;  // a sample
    std::vector<BYTE> abCut(abGood.begin(), abGood.end() - 30);
    // The first entry's checksum in its local header.
    std::vector<BYTE> abHeaderCrc = abGood;
    abHeaderCrc[14] ^= 1;
    // The entry's name in its local header and in the directory at the end.
    std::string strNoVersion(abGood.begin(), abGood.end());
    strNoVersion.replace(strNoVersion.find("version"), 7, "versioN");
    strNoVersion.replace(strNoVersion.rfind("version"), 7, "versioN");
    // An end record (the last 22 bytes) that counts no entries.
    std::vector<BYTE> abNoCount = abGood;
    Put16At(&abNoCount, abNoCount.size() - 22 + 8, 0);
    Put16At(&abNoCount, abNoCount.size() - 22 + 10, 0);
    struct CASE {
        const char *pszName;
        std::vector<BYTE> ab;
        const char *pszSaid;
    } acase[] = {
        {"flipped.sr", abFlipped, "entry 'logic-1-1': its checksum does not match"},
        {"cut.sr", abCut, "not a ZIP archive"},
        {"headercrc.sr", abHeaderCrc, "entry 'version': its header's checksum is not the directory's"},
        {"noversion.sr", std::vector<BYTE>(strNoVersion.begin(), strNoVersion.end()), "not a sigrok session file"},
        {"text.sr", std::vector<BYTE>{'h', 'e', 'l', 'l', 'o'}, "not a ZIP archive"},
        {"nocount.sr", abNoCount,
         "the ZIP directory is damaged: its end record counts 0 entries, which do not fill its "},
    };
    for (const CASE &c : acase) {
        srtest::WriteAll(m_strDir + "/" + c.pszName, c.ab);
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(std::string("0x300 sr ") + c.pszName + "\n", "my.bench", m_strDir.c_str(),
                                             &strError));
        EXPECT_NE(strError.find("my.bench:1: session file '" + m_strDir + "/" + c.pszName + "': " + c.pszSaid),
                  std::string::npos)
            << strError;
    }
}

// A ZIP64 count may declare millions of entries where the 32-bit one held
// at most 65535: a directory takes memory for the records it holds, not for
// those it declares.
TEST_F(SessionLine, ADirectoryTakesMemoryOnlyForTheRecordsItHolds)
{
    // 64 MiB of directory with no record in it, declaring as many as fit.
    const uint64_t cbCentral = 64 * CB_MIB, cEntries = cbCentral / 46;
    std::vector<BYTE> ab(cbCentral + 56 + 20 + 22, 0);
    size_t i = cbCentral;
    auto Put = [&](uint64_t u, size_t cb) {
        for (size_t k = 0; k < cb; ++k)
            ab[i++] = (BYTE)(u >> 8 * k);
    };
    Put(0x06064B50, 4);  // the ZIP64 end record
    Put(44, 8);
    Put(45, 2);
    Put(45, 2);
    Put(0, 8);  // its disk and the directory's
    Put(cEntries, 8);
    Put(cEntries, 8);
    Put(cbCentral, 8);
    Put(0, 8);           // where the directory begins
    Put(0x07064B50, 4);  // the locator
    Put(0, 4);
    Put(cbCentral, 8);
    Put(1, 4);
    Put(0x06054B50, 4);  // the end record
    Put(0, 4);
    Put(0xFFFF, 2);
    Put(0xFFFF, 2);
    Put(0xFFFFFFFF, 4);
    Put(0xFFFFFFFF, 4);
    Put(0, 2);
    ASSERT_EQ(i, ab.size());
    std::vector<plat::ZipItem> items;
    std::string strWhy;
    bool fListed = true;
    {
        const AddressSpaceLimit limit(16 * CB_MIB);
        if (!limit.Set()) GTEST_SKIP() << "the address space is limited more already";
        EXPECT_NO_THROW(fListed = plat::ZipList(ab.data(), ab.size(), UINT64_MAX, &items, &strWhy));
    }
    EXPECT_FALSE(fListed);
    EXPECT_EQ(strWhy, "the ZIP directory is damaged");
}

// An archive whose records are all in their ZIP64 forms, as one past 4 GB
// has them, with its every ZIP64 field damaged in turn: each is refused
// with the reason before anything is unpacked.
TEST_F(SessionLine, DamagedZip64RecordsAreRefused)
{
    // Stored, so that the samples' entry is the archive's bytes.
    setenv("PM_RECORD", m_strDir.c_str(), 1);
    setenv("PM_RECORD_LEVEL", "0", 1);
    plat::ZipUseZip64Always(true);
    UseBench("0x378 demo\n");
    const std::vector<BYTE> abSamples = Capture(0x378, 3000);
    plat::IoRecordFlush();
    plat::ZipUseZip64Always(false);
    unsetenv("PM_RECORD");
    unsetenv("PM_RECORD_LEVEL");
    const std::vector<BYTE> abGood = srtest::ReadAll(m_strDir + "/burst-1.sr");
    const std::string strGood(abGood.begin(), abGood.end());
    // Where the records lie: the end record last, the locator before it, the
    // ZIP64 end record where the locator says; the samples' directory record
    // with its ZIP64 values (size, deflated size, header's place) 4 bytes
    // into its extra field, and their local header's (the two sizes).
    const size_t iEnd = abGood.size() - 22, iLocator = iEnd - 20, iEnd64 = (size_t)Get64At(abGood, iLocator + 8);
    ASSERT_EQ(strGood.compare(iLocator, 4, "PK\x06\x07"), 0);
    ASSERT_EQ(strGood.compare(iEnd64, 4, "PK\x06\x06"), 0);
    const size_t iRecord = strGood.rfind("PK\x01\x02"), iExtra = iRecord + 46 + 9;
    ASSERT_EQ(strGood.compare(iRecord + 46, 9, "logic-1-1"), 0);
    ASSERT_EQ(abGood[iExtra], 1);
    const size_t iLocal = (size_t)Get64At(abGood, iExtra + 4 + 16), iLocalExtra = iLocal + 30 + 9;
    ASSERT_EQ(strGood.compare(iLocal, 4, "PK\x03\x04"), 0);
    ASSERT_EQ(abGood[iLocalExtra], 1);
    // The samples' entry of the sizes given, in the directory and its header.
    auto Sizes = [&](std::vector<BYTE> *pab, uint64_t cbSize, uint64_t cbPacked) {
        Put64At(pab, iExtra + 4, cbSize);
        Put64At(pab, iExtra + 12, cbPacked);
        Put64At(pab, iLocalExtra + 4, cbSize);
        Put64At(pab, iLocalExtra + 12, cbPacked);
    };
    const struct {
        const char *pszCase;
        std::function<void(std::vector<BYTE> *)> damage;
        const char *pszSaid;  // null: played
    } acase[] = {
        {"as written", [](std::vector<BYTE> *) {}, nullptr},
        {"a locator that finds itself", [&](std::vector<BYTE> *pab) { Put64At(pab, iLocator + 8, iLocator); },
         "the ZIP64 end record is damaged"},
        {"a locator past the end", [&](std::vector<BYTE> *pab) { Put64At(pab, iLocator + 8, UINT64_MAX - 3); },
         "the ZIP64 end record is damaged"},
        {"a locator of another disk", [&](std::vector<BYTE> *pab) { Put32At(pab, iLocator + 4, 1); },
         "the ZIP64 end record is damaged"},
        {"a locator that finds no ZIP64 end record", [&](std::vector<BYTE> *pab) { Put64At(pab, iLocator + 8, 0); },
         "the ZIP64 end record is damaged"},
        {"a ZIP64 end record longer than the archive",
         [&](std::vector<BYTE> *pab) { Put64At(pab, iEnd64 + 4, UINT64_MAX - 3); }, "the ZIP64 end record is damaged"},
        {"a ZIP64 end record shorter than its fields", [&](std::vector<BYTE> *pab) { Put64At(pab, iEnd64 + 4, 40); },
         "the ZIP64 end record is damaged"},
        {"a directory on another disk", [&](std::vector<BYTE> *pab) { Put32At(pab, iEnd64 + 20, 1); },
         "a ZIP archive on several disks, which is not read"},
        {"entries on other disks", [&](std::vector<BYTE> *pab) { Put64At(pab, iEnd64 + 24, 2); },
         "a ZIP archive on several disks, which is not read"},
        {"an end record of another count", [&](std::vector<BYTE> *pab) { Put16At(pab, iEnd + 10, 2); },
         "the ZIP64 end record and the end record disagree"},
        {"more entries than the directory can hold",
         [&](std::vector<BYTE> *pab) {
             Put64At(pab, iEnd64 + 24, 1ull << 40);
             Put64At(pab, iEnd64 + 32, 1ull << 40);
         },
         "the ZIP directory is damaged"},
        {"a directory past the end", [&](std::vector<BYTE> *pab) { Put64At(pab, iEnd64 + 48, 1ull << 62); },
         "the ZIP directory lies outside the archive"},
        {"a directory whose size wraps past the end",
         [&](std::vector<BYTE> *pab) { Put64At(pab, iEnd64 + 40, UINT64_MAX - 7); },
         "the ZIP directory lies outside the archive"},
        {"the largest values and no ZIP64 end record",
         [&](std::vector<BYTE> *pab) { pab->erase(pab->begin() + (long)iEnd64, pab->begin() + (long)iEnd); },
         "the ZIP64 end record is missing"},
        {"an entry without its ZIP64 extra field", [&](std::vector<BYTE> *pab) { Put16At(pab, iExtra, 0x5455); },
         "entry 'logic-1-1': its ZIP64 extra field is missing or damaged"},
        {"a ZIP64 extra field short of a value", [&](std::vector<BYTE> *pab) { Put16At(pab, iExtra + 2, 16); },
         "entry 'logic-1-1': its ZIP64 extra field is missing or damaged"},
        {"a ZIP64 extra field longer than its record",
         [&](std::vector<BYTE> *pab) { Put16At(pab, iExtra + 2, 0xFFFF); },
         "entry 'logic-1-1': its ZIP64 extra field is missing or damaged"},
        {"a header's place that wraps past the end",
         [&](std::vector<BYTE> *pab) { Put64At(pab, iExtra + 20, UINT64_MAX - 10); },
         "entry 'logic-1-1': its header is damaged"},
        {"a header's place past the end", [&](std::vector<BYTE> *pab) { Put64At(pab, iExtra + 20, 1ull << 62); },
         "entry 'logic-1-1': its header is damaged"},
        {"a stored entry whose size and length differ", [&](std::vector<BYTE> *pab) { Put64At(pab, iExtra + 4, 2999); },
         "entry 'logic-1-1': its stored size and length differ"},
        {"an entry past the end", [&](std::vector<BYTE> *pab) { Sizes(pab, 1ull << 62, 1ull << 62); },
         "entry 'logic-1-1': it runs past the end of the archive"},
        {"an entry whose size wraps past the end", [&](std::vector<BYTE> *pab) { Sizes(pab, UINT64_MAX, UINT64_MAX); },
         "entry 'logic-1-1': it runs past the end of the archive"},
        {"a deflated entry longer than its data can hold",
         [&](std::vector<BYTE> *pab) {
             Put16At(pab, iRecord + 10, 8);
             Put16At(pab, iLocal + 8, 8);
             Put64At(pab, iExtra + 4, 1ull << 40);
         },
         "entry 'logic-1-1': its length is more than its deflated data can hold"},
        {"a header without its ZIP64 extra field", [&](std::vector<BYTE> *pab) { Put16At(pab, iLocalExtra, 0x5455); },
         "entry 'logic-1-1': its header's ZIP64 extra field is missing or damaged"},
        {"a header's ZIP64 extra field short of a size",
         [&](std::vector<BYTE> *pab) { Put16At(pab, iLocalExtra + 2, 8); },
         "entry 'logic-1-1': its header's ZIP64 extra field is missing or damaged"},
        {"a header of other sizes", [&](std::vector<BYTE> *pab) { Put64At(pab, iLocalExtra + 12, 2999); },
         "entry 'logic-1-1': its header's sizes are not the directory's"},
    };
    int n = 0;
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszCase);
        std::vector<BYTE> ab = abGood;
        c.damage(&ab);
        const std::string strName = "zip64-" + std::to_string(++n) + ".sr";
        srtest::WriteAll(m_strDir + "/" + strName, ab);
        std::string strError;
        const bool fTaken =
            plat::IoBusUseBenchText("0x300 sr " + strName + "\n", "my.bench", m_strDir.c_str(), &strError);
        if (!c.pszSaid) {
            ASSERT_TRUE(fTaken) << strError;
            EXPECT_EQ(Capture(0x300, 3000), abSamples);
            continue;
        }
        EXPECT_FALSE(fTaken);
        EXPECT_NE(strError.find("my.bench:1: session file '" + m_strDir + "/" + strName + "': " + c.pszSaid),
                  std::string::npos)
            << strError;
    }
}

}  // namespace
