// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the port bus tests: privileged and ordinary capture routines,
// memory below 4 GB, and the text written to stderr.
#pragma once

#include <string>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/io.h"

// Privileged routines that keep their frame: none of them ends in a sibling
// call, so each call they make comes back to them.
void PrivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount);
void PrivilegedDisableInterrupts();
void PrivilegedEnableInterrupts();

// A privileged routine written the way the program writes its own.
void PlainPrivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount);

// The same calls from ordinary code.
void UnprivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount);
void UnprivilegedDisableInterrupts();

// A block below 4 GB, filled with bFill, as the program's buffer is.
class LowBuffer {
public:
    explicit LowBuffer(size_t cb, BYTE bFill = 0);
    ~LowBuffer();
    LowBuffer(const LowBuffer &) = delete;
    LowBuffer &operator=(const LowBuffer &) = delete;

    BYTE *Data() { return m_pb; }
    ULONG Offset() const { return (ULONG)(uintptr_t)m_pb; }
    size_t Size() const { return m_cb; }
    std::vector<BYTE> Bytes(size_t iFrom, size_t cb) const { return {m_pb + iFrom, m_pb + iFrom + cb}; }

private:
    BYTE *m_pb;
    size_t m_cb;
};

// A privileged burst of cb reads of the port, as the program takes it.
std::vector<BYTE> Capture(USHORT usPort, size_t cb);

// cb reads from a device that always fills its burst, the first at the given
// clock.
std::vector<BYTE> DeviceBurst(plat::IoDevice &dev, uint64_t ullClock, ULONG ulNs, size_t cb);

// Everything written to stderr between construction and Text().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    // Ends the capture.
    std::string Text();

private:
    void Restore();

    int m_fdSaved;
    FILE *m_pf;
};

// Bench text from a string, data files relative to the test data folder.
void UseBench(const std::string &strText);

std::string DataPath(const char *pszName);
