// SPDX-License-Identifier: GPL-3.0-or-later
// Bench files: the syntax, the faults each reported with its line, and the
// data files found beside the bench file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/testapi.h"
#include "tests/support/tempdir.h"

namespace {

// Feeds bench text and bench files to the parser, then checks either the bytes read back from the
// ports or the line and wording of the fault. Text goes in through UseBench or IoBusUseBenchText,
// the latter with a name to quote in messages and a directory for data files. Capture is given
// only a port and a count, so it reads whatever bench was installed last. That bench outlives a
// test's body, so TearDown drops it before the next test.
class BenchFile : public ::testing::Test {
protected:
    void TearDown() override { plat::IoBusForget(); }
};

// The bytes expected from cb reads of a port that plays pattern.bin from its start. Read k gives
// byte k % 251, so 300 reads are the whole recording followed by its first 49 bytes.
std::vector<BYTE> PatternBytes(size_t cb)
{
    FILE *pf = fopen(DataPath("pattern.bin").c_str(), "rb");
    std::vector<BYTE> abData(251);
    EXPECT_EQ(fread(abData.data(), 1, abData.size(), pf), 251u);
    fclose(pf);
    std::vector<BYTE> ab(cb);
    for (size_t k = 0; k < cb; ++k)
        ab[k] = abData[k % abData.size()];
    return ab;
}

TEST_F(BenchFile, CommentsBlanksAndNumberSyntax)
{
    // Numbers follow C's prefixes: 0x1F4 is 500, 0377 is 255 (port 0xFF), 012 is 10 and 768 is
    // port 0x300. The lines also mix tabs, a CRLF ending, trailing blanks and comments after a
    // value.
    UseBench("# a bench\n"
             "\n"
             "bus-ns 0x1F4   # 500 ns\r\n"
             "\t0377 const 012\n"
             "768 demo\n"
             "0X301\tfile pattern.bin   \n"
             "  # the end\n");
    EXPECT_EQ(Capture(0xFF, 64), std::vector<BYTE>(64, 10));
    EXPECT_EQ(Capture(0x301, 300), PatternBytes(300));
    // Taken after the two captures, whose 364 reads have already moved the clock that the demo
    // signals follow.
    const uint64_t ullClock = plat::IoBusClock();
    // A fresh demo device, started at the same clock with 500 ns per read, must give the same
    // samples; a bus-ns that was not applied would shift them.
    EXPECT_EQ(Capture(0x300, 5000), DeviceBurst(*plat::IoMakeDemoDevice(), ullClock, 500, 5000));
    EXPECT_EQ(Capture(0x302, 16), std::vector<BYTE>(16, 0xFF));
}

// The bounds of bus-ns themselves are accepted; the numbers beyond them are
// refused in the table below.
TEST_F(BenchFile, BusNsTakesItsBounds)
{
    // Parsed into a local bench, so the stored number is compared directly and not inferred from
    // samples.
    for (ULONG ulNs : {1ul, 1000000000ul}) {
        plat::IoBench bench;
        std::string strError;
        ASSERT_TRUE(plat::IoParseBench("bus-ns " + std::to_string(ulNs) + "\n", "my.bench", ".", &bench, &strError))
            << strError;
        EXPECT_EQ(bench.ulNsPerRead, ulNs);
    }
}

TEST_F(BenchFile, FaultsNameTheLineAndTheReason)
{
    const struct {
        const char *pszText;
        // Counted from 1, with blank and comment lines included. In the repeated-port case 888 is
        // 0x378 in decimal, so the clash is found by value and blamed on the later line, 4.
        int iLine;
        // A fragment looked for anywhere in the message, so a case may leave out the rest of the
        // wording.
        const char *pszReason;
    } cases[] = {
        {"0x378 blink\n", 1, "unknown device 'blink' (demo, wave, file, sr, const or sigrok)"},
        {"# fine\nfrobnicate 3\n", 2, "unknown keyword 'frobnicate'"},
        {"0x37G demo\n", 1, "bad port number '0x37G'"},
        {"089 demo\n", 1, "bad port number '089'"},
        {"0x demo\n", 1, "bad port number '0x'"},
        {"0x10000 demo\n", 1, "port 0x10000 is above 0xFFFF"},
        {"99999999999999999999 demo\n", 1, "bad port number"},
        {"0x378 demo\n\n0x379 wave\n888 const 1\n", 4, "port 0x378 is already given on line 1"},
        {"0x378\n", 1, "port 0x378 needs a device: demo, wave, file, sr, const or sigrok"},
        {"0x378 demo extra\n", 1, "unexpected 'extra'"},
        {"0x379 wave 3\n", 1, "unexpected '3'"},
        {"0x301 const\n", 1, "const needs the byte"},
        {"0x301 const 0x100\n", 1, "const 0x100 is above 0xFF"},
        {"0x301 const -1\n", 1, "bad number '-1'"},
        {"0x301 const 5 6\n", 1, "unexpected '6'"},
        {"0x300 file\n", 1, "file needs the path of a data file"},
        {"0x303 sr\n", 1, "sr needs the path of a session file"},
        {"0x300 file missing.bin\n", 1, "cannot read data file '" TEST_DATA_DIR "/io/missing.bin': No such file"},
        {"0x300 file .\n", 1, "cannot read data file '" TEST_DATA_DIR "/io/.': not a regular file (a directory)"},
        {"0x300 file /dev/zero\n", 1, "cannot read data file '/dev/zero': not a regular file (a character device)"},
        {"0x300 file /dev/urandom\n", 1, "'/dev/urandom': not a regular file (a character device)"},
        {"0x300 sr /dev/zero\n", 1, "cannot read data file '/dev/zero': not a regular file (a character device)"},
        {"0x300 file empty.bin\n", 1, "data file '" TEST_DATA_DIR "/io/empty.bin' is empty"},
        {"0x300 file pattern.bin more\n", 1, "unexpected 'more'"},
        {"bus-ns\n", 1, "bus-ns needs"},
        {"bus-ns 0\n", 1, "bus-ns must lie between 1 and 1000000000"},
        {"bus-ns 1000000001\n", 1, "bus-ns must lie between"},
        {"bus-ns 12x\n", 1, "bad number '12x'"},
        {"bus-ns 1000 2000\n", 1, "unexpected '2000'"},
        {"bus-ns 100\n0x378 demo\nbus-ns 200\n", 3, "bus-ns is already given on line 1"},
    };
    for (const auto &c : cases) {
        // Fresh for each case, so that a message left by the one before cannot satisfy the checks.
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(c.pszText, "my.bench", TEST_DATA_DIR "/io", &strError)) << c.pszText;
        const std::string strWhere = "my.bench:" + std::to_string(c.iLine) + ": ";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(strError.rfind(strWhere, 0), 0u) << c.pszText << " gave: " << strError;
        EXPECT_NE(strError.find(c.pszReason), std::string::npos) << c.pszText << " gave: " << strError;
    }
}

// A NUL byte would end a name or value where the system reads it as a C
// string (a path, a driver's option), so a line that holds one is refused
// whatever word it is in; in a comment it does no harm.
TEST_F(BenchFile, ANulByteInALineIsRefused)
{
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length; a plain C string would end at the first NUL.
    // The character after \0 must not be an octal digit, or it would join the escape.
    const struct {
        std::string strText, strWord;  // strWord empty: taken
    } cases[] = {
        {"0x300 sr capture.sr byte=\0\n"s, "byte=\\x00"},
        {"0x300 sigrok demo byte=\0\n"s, "byte=\\x00"},
        {"0x300 sr capture.sr byte=1\0junk\n"s, "byte=1\\x00junk"},
        {"0x300 file pattern.bin\0.txt\n"s, "pattern.bin\\x00.txt"},
        {"0x300 const 1\0\n"s, "1\\x00"},
        {"bus-ns 1000 # \0\n0x300 file pattern.bin # \0\n"s, ""},
    };
    for (const auto &c : cases) {
        std::string strError;
        const bool fTaken = plat::IoBusUseBenchText(c.strText, "my.bench", TEST_DATA_DIR "/io", &strError);
        EXPECT_EQ(fTaken, c.strWord.empty()) << strError;
        if (!c.strWord.empty()) {
            // The whole word is quoted, including what follows the NUL. Cut at the NUL,
            // pattern.bin\0.txt would name a data file that exists.
            EXPECT_EQ(strError, "my.bench:1: '" + c.strWord + "' holds a NUL byte, which no name or value can");
        }
    }
}

// A FIFO without a writer would block start-up; a file under /proc claims a
// size of 0 and may give far more than any buffer holds.
TEST_F(BenchFile, DataFilesThatAreNotFilesAreRefusedAtOnce)
{
    const pmtest::TempDir dir("bench");
    const std::string strFifo = dir / "fifo";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    // The FIFO is refused by its type. The /proc entry passes as a regular file of size 0, so its
    // limit has to come from the bytes actually read.
    const struct {
        std::string strText, strReason;
    } cases[] = {
        {"0x300 file " + strFifo + "\n", "'" + strFifo + "': not a regular file (a FIFO)"},
        {"0x300 file /proc/self/pagemap\n", "'/proc/self/pagemap': larger than 1 GiB"},
    };
    for (const auto &c : cases) {
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(c.strText, "my.bench", ".", &strError));
        EXPECT_EQ(strError, "my.bench:1: cannot read data file " + c.strReason);
    }
}

// A data file is measured against the memory the session may still take
// before it is read, together with what the lines before it keep.
TEST_F(BenchFile, DataFilesMustFitTheMemoryLeft)
{
    const pmtest::TempDir dir("bench");
    const std::string strFile = dir / "big.bin";
    FILE *pf = fopen(strFile.c_str(), "wb");
    ASSERT_NE(pf, nullptr);
    // Sets the length to 3 MiB without writing any data.
    ASSERT_EQ(ftruncate(fileno(pf), 3 << 20), 0);
    fclose(pf);
    plat::TestLimitMemory(8 << 20);
    std::string strError;
    const bool fOne = plat::IoBusUseBenchText("0x300 file big.bin\n", "my.bench", dir.Path().c_str(), &strError);
    const bool fThree = plat::IoBusUseBenchText("0x300 file big.bin\n0x301 file big.bin\n0x302 file big.bin\n",
                                                "my.bench", dir.Path().c_str(), &strError);
    // The results wait in flags so that the limit is reset before any check. An ASSERT placed
    // above this call could return early and leave the limit set for later tests.
    plat::TestLimitMemory(0);
    EXPECT_TRUE(fOne);
    EXPECT_FALSE(fThree);
    EXPECT_EQ(strError.rfind("my.bench:3: data file '" + strFile + "' takes 3 MiB of memory, more than the ", 0), 0u)
        << strError;
}

// What the parser quotes from the file reaches the terminal escaped and cut.
TEST_F(BenchFile, FoundWordsAreQuotedPrintableAndCut)
{
    const std::string strLong(10 << 20, 'x');
    // Words are cut at 64 characters and paths at 256, the latter being "./" and 254 more. The
    // byte count given is the uncut length, so the path has 10485760 + 2.
    const struct {
        std::string strText, strError;
    } cases[] = {
        {strLong + " demo\n", "b:1: unknown keyword '" + strLong.substr(0, 64) + "...' (10485760 bytes) (a line"},
        {"0x\x1B[2J demo\n", "b:1: bad port number '0x\\x1B[2J'"},
        {"0x300 file " + strLong + "\n",
         "b:1: cannot read data file './" + strLong.substr(0, 254) + "...' (10485762 bytes): "},
        {"0x300 \x01\x02\x7F\n", "b:1: unknown device '\\x01\\x02\\x7F'"},
        {"0x300 sigrok demo \x1B=1\n", "b:1: sigrok: unknown option '\\x1B'"},
    };
    for (const auto &c : cases) {
        std::string strError;
        EXPECT_FALSE(plat::IoBusUseBenchText(c.strText, "b", ".", &strError));
        EXPECT_EQ(strError.rfind(c.strError, 0), 0u) << strError.substr(0, 400);
        // Bounds the part after the expected prefix, where the long word could otherwise appear
        // again uncut.
        EXPECT_LT(strError.size(), 500u);
    }
}

TEST_F(BenchFile, FaultLeavesThePortSpaceAsItWas)
{
    UseBench("0x300 const 0x42\n");
    std::string strError;
    // The first line is valid and only the second fails. If ports were installed line by line,
    // 0x300 would now read 0x43.
    EXPECT_FALSE(plat::IoBusUseBenchText("0x300 const 0x43\n0x301 nonsense\n", "b", ".", &strError));
    EXPECT_EQ(Capture(0x300, 8), std::vector<BYTE>(8, 0x42));
}

TEST_F(BenchFile, DataFilesLieBesideTheBenchFile)
{
    // From another working directory, by an absolute and a relative path.
    char achCwd[4096];
    ASSERT_NE(getcwd(achCwd, sizeof achCwd), nullptr);
    // From here, a data path taken from the working directory would not lead to the test data.
    ASSERT_EQ(chdir("/tmp"), 0);
    std::string strError;
    EXPECT_TRUE(plat::IoBusUseBenchFile(DataPath("pattern.bench").c_str(), &strError)) << strError;
    EXPECT_EQ(Capture(0x300, 600), PatternBytes(600));
    ASSERT_EQ(chdir(TEST_DATA_DIR), 0);
    EXPECT_TRUE(plat::IoBusUseBenchFile("io/pattern.bench", &strError)) << strError;
    // The earlier 600 reads ended at byte 98 of the recording, so a match from byte 0 shows that
    // loading the bench again starts playback afresh.
    EXPECT_EQ(Capture(0x300, 600), PatternBytes(600));
    ASSERT_EQ(chdir(achCwd), 0);
}

TEST_F(BenchFile, MissingBenchFileIsNamed)
{
    std::string strError;
    EXPECT_FALSE(plat::IoBusUseBenchFile("/nonexistent/ports.bench", &strError));
    // The message has no line number, since no line was read.
    EXPECT_EQ(strError, "cannot read bench file '/nonexistent/ports.bench': No such file or directory");
}

}  // namespace
