// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the display tests: the thread's connection to the window
// system, pictures read back from the desktop, and a sample buffer that ends
// at an inaccessible page.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/os.h"

namespace disptest {

// Connects the test thread to the window system once per process.
HAB TestHab();

uint32_t Rgb(LONG lColor);  // a colour index as the desktop shows it

// The pixels of one window, read from the desktop, (0, 0) at its lower left.
struct Picture {
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> aPixels;

    Picture() = default;
    Picture(LONG cxIn, LONG cyIn, uint32_t rgb) : cx(cxIn), cy(cyIn), aPixels((size_t)cxIn * cyIn, rgb) {}
    uint32_t &At(LONG x, LONG y) { return aPixels[(size_t)y * cx + x]; }
    uint32_t At(LONG x, LONG y) const { return aPixels[(size_t)y * cx + x]; }
    bool operator==(const Picture &other) const = default;
};

Picture ReadWindow(HWND hwnd);

// Empty when equal; otherwise how many pixels differ and the first few.
std::string Differences(const Picture &actual, const Picture &expected);

// Fills a whole window with one colour through its own presentation space.
void FillWindow(HWND hwnd, LONG lColor);

// cb bytes that end exactly where a page without any access begins, so that
// reading one byte past them faults. Freed on destruction.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t cb);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;
    BYTE *Data() { return m_pb; }

private:
    void *m_pvMap = nullptr;
    size_t m_cbMap = 0;
    BYTE *m_pb = nullptr;
};

}  // namespace disptest
