// SPDX-License-Identifier: GPL-3.0-or-later
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "io_test.h"

// Helpers shared by the I/O tests: buffers in low memory, bursts fetched through privileged code
// or straight from a device, standard error caught in a temporary file, and a bench set from text.
// Capture() lets the sampler fill a LowBuffer and copies the bytes out.
LowBuffer::LowBuffer(size_t cb, BYTE bFill) : m_cb(cb)
{
    // mmap refuses a length of zero, so an empty buffer still maps one byte, and the destructor
    // unmaps by the same rule.
    void *pv = mmap(nullptr, cb ? cb : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (pv == MAP_FAILED) abort();
    m_pb = static_cast<BYTE *>(pv);
    memset(m_pb, bFill, cb);
}

LowBuffer::~LowBuffer() { munmap(m_pb, m_cb ? m_cb : 1); }

std::vector<BYTE> Capture(USHORT usPort, size_t cb)
{
    LowBuffer buf(cb);
    PrivilegedSample(usPort, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
    return buf.Bytes(0, cb);
}

std::vector<BYTE> DeviceBurst(plat::IoDevice &dev, uint64_t ullClock, ULONG ulNs, size_t cb)
{
    std::vector<BYTE> ab(cb);
    EXPECT_EQ(dev.ReadBurst(plat::IoClock{ullClock, ulNs}, ab.data(), cb), cb) << "a burst that always arrives whole";
    return ab;
}

StderrCapture::StderrCapture()
{
    fflush(stderr);
    m_fdSaved = dup(2);
    m_pf = tmpfile();
    dup2(fileno(m_pf), 2);
}

StderrCapture::~StderrCapture()
{
    Restore();
    fclose(m_pf);
    close(m_fdSaved);
}

void StderrCapture::Restore()
{
    // Flushed before the switch, so that buffered text lands in the file. Text() and the
    // destructor both come here; a second call just repeats the dup2.
    fflush(stderr);
    dup2(m_fdSaved, 2);
}

std::string StderrCapture::Text()
{
    Restore();
    std::string str;
    rewind(m_pf);
    char ach[4096];
    size_t cb;
    while ((cb = fread(ach, 1, sizeof ach, m_pf)) > 0)
        str.append(ach, cb);
    return str;
}

void UseBench(const std::string &strText)
{
    std::string strError;
    ASSERT_TRUE(plat::IoBusUseBenchText(strText, "test.bench", TEST_DATA_DIR "/io", &strError)) << strError;
}

std::string DataPath(const char *pszName) { return std::string(TEST_DATA_DIR "/io/") + pszName; }
