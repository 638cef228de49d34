// SPDX-License-Identifier: GPL-3.0-or-later
// Icon images to ARGB: palette, nibble and bit order, rows from the bottom,
// row padding and the transparency rule of the masks.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/icon.h"
#include "platform/fb/framebuffer.h"

using namespace plat;

namespace {

// An icon image written in its stored format, pixel by pixel.
struct ICONBUF {
    // The sizes are declared before the buffers because Stride reads cx while the initializer list
    // is sizing them.
    USHORT cx, cy;
    // The buffers start zeroed, so a pixel that Set never touches has colour 0 and both mask bits
    // 0, which makes it opaque black.
    std::vector<BYTE> abColor, abAnd, abXor;
    // Points into the three vectors above, so it is good only while this ICONBUF lives, and a
    // copy's image would still point at the original's buffers.
    ICONIMAGE image;

    ICONBUF(USHORT cxNew, USHORT cyNew)
        : cx(cxNew), cy(cyNew), abColor(Stride(4) * cyNew), abAnd(Stride(1) * cyNew), abXor(Stride(1) * cyNew)
    {
        image = ICONIMAGE{cx, cy, abColor.data(), abAnd.data(), abXor.data()};
    }
    // Bytes in one stored row, rounded up to a multiple of 4. At 24 pixels, 4 bits each give (96 +
    // 31) / 32 * 4 = 12 bytes, and 1 bit each gives (24 + 31) / 32 * 4 = 4, of which 3 are used.
    size_t Stride(int cBits) const { return ((size_t)cx * cBits + 31) / 32 * 4; }
    // yTop counts from the top, as the ARGB result does.
    void Set(int x, int yTop, BYTE iColor, bool fAnd, bool fXor)
    {
        size_t y = cy - 1 - yTop;
        BYTE &b = abColor[y * Stride(4) + x / 2];
        // Replaces one nibble and keeps its neighbour's. iColor must be 0 to 15, as a larger value
        // at an odd x would spill into the pixel to its left.
        b = x % 2 == 0 ? (BYTE)((b & 0x0F) | iColor << 4) : (BYTE)((b & 0xF0) | iColor);
        // The leftmost pixel is the highest bit: x = 9 gives 0x80 >> 1 = 0x40 in byte 1.
        BYTE bBit = (BYTE)(0x80 >> (x % 8));
        BYTE &bAnd = abAnd[y * Stride(1) + x / 8];
        BYTE &bXor = abXor[y * Stride(1) + x / 8];
        bAnd = fAnd ? bAnd | bBit : bAnd & ~bBit;
        bXor = fXor ? bXor | bBit : bXor & ~bBit;
    }
};

std::vector<uint32_t> ToArgb(const ICONIMAGE &image)
{
    // Filled with a value the tests never expect, so that a pixel the conversion skips fails
    // instead of passing as a transparent 0.
    std::vector<uint32_t> aul((size_t)image.cx * image.cy, 0x12345678);
    IconImageToArgb(&image, aul.data());
    return aul;
}

}  // namespace

TEST(Palette16, ClassicOrder)
{
    const struct {
        int i;
        uint32_t ulRgb;
    } ac[] = {{0, 0x000000}, {1, 0x000080}, {4, 0x800000},  {6, 0x808000},  {7, 0xC0C0C0},
              {8, 0x808080}, {9, 0x0000FF}, {12, 0xFF0000}, {14, 0xFFFF00}, {15, 0xFFFFFF}};
    for (const auto &c : ac)
        EXPECT_EQ(g_aulPalette16[c.i], c.ulRgb) << c.i;
}

TEST(IconImage, StoredBytesInTheirOrder)
{
    // 8 x 2: the top row is stored second; its first byte 0x1E holds pixels 0 and 1.
    const BYTE abColor[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 0x77, 0x77, 0x77};
    const BYTE abAnd[] = {0x00, 0, 0, 0, 0x20, 0, 0, 0};
    const BYTE abXor[] = {0x00, 0, 0, 0, 0x00, 0, 0, 0};
    const ICONIMAGE image = {8, 2, abColor, abAnd, abXor};
    std::vector<uint32_t> aul = ToArgb(image);
    EXPECT_EQ(aul[0], 0xFF000080u) << "high nibble first: colour 1, dark blue";
    EXPECT_EQ(aul[1], 0xFFFFFF00u) << "then the low nibble: colour 14, yellow";
    EXPECT_EQ(aul[2], 0u) << "mask bit 0x20 is the third pixel: AND 1, XOR 0 is transparent";
    EXPECT_EQ(aul[3], 0xFFC0C0C0u);
    EXPECT_EQ(aul[8], 0xFFFFFFFFu) << "the bottom row, stored first";
}

TEST(IconImage, MasksDecideTransparency)
{
    ICONBUF ib(16, 16);  // mask rows are 2 bytes padded to 4
    const struct {
        bool fAnd, fXor;
        bool fTransparent;
    } ac[] = {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, false}};
    // Pixels 9 to 12 lie in the second mask byte, bits 0x40 down to 0x08, so a wrong byte or bit
    // order shows. Colour 12 is the 0xFF0000 expected below.
    for (int i = 0; i < 4; i++)
        ib.Set(9 + i, 5, 12, ac[i].fAnd, ac[i].fXor);
    std::vector<uint32_t> aul = ToArgb(ib.image);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(aul[5 * 16 + 9 + i], ac[i].fTransparent ? 0u : 0xFFFF0000u)
            << "AND " << ac[i].fAnd << " XOR " << ac[i].fXor;
}

TEST(IconImage, EveryPixelInItsPlace)
{
    // At 32 pixels a mask row fills its 4 bytes exactly; at 16 and 24 it carries 2 and 1 bytes of
    // padding.
    for (USHORT cx : {16, 32, 24}) {
        ICONBUF ib(cx, 20);
        for (int y = 0; y < ib.cy; y++)
            for (int x = 0; x < ib.cx; x++)
                ib.Set(x, y, (BYTE)((x + 3 * y) % 16), (x * y) % 5 == 0, (x + y) % 7 == 0);
        std::vector<uint32_t> aul = ToArgb(ib.image);
        for (int y = 0; y < ib.cy; y++)
            for (int x = 0; x < ib.cx; x++) {
                // At (0,0) both mask bits are set and the pixel stays opaque; at (1,0) only the
                // AND bit is, so 0 is expected.
                bool fTransparent = (x * y) % 5 == 0 && (x + y) % 7 != 0;
                uint32_t ul = fTransparent ? 0 : 0xFF000000u | g_aulPalette16[(x + 3 * y) % 16];
                ASSERT_EQ(aul[(size_t)y * cx + x], ul) << cx << " wide, at " << x << "," << y;
            }
    }
}

TEST(IconImage, LargestImageOfTheIcon)
{
    // The largest image comes last in one list and first in the other, so neither position can
    // pass for size. Comparing addresses also requires a pointer into the icon's own array.
    ICONBUF ib16(16, 16), ib32(32, 32), ib20(20, 30);
    const ICONIMAGE aSmallFirst[] = {ib16.image, ib32.image};
    const ICONIMAGE aLargeFirst[] = {ib32.image, ib16.image, ib20.image};
    const ICONTEMPLATE icSmallFirst = {2, aSmallFirst};
    const ICONTEMPLATE icLargeFirst = {3, aLargeFirst};
    const ICONTEMPLATE icEmpty = {0, nullptr};
    EXPECT_EQ(IconLargestImage(&icSmallFirst), &aSmallFirst[1]);
    EXPECT_EQ(IconLargestImage(&icLargeFirst), &aLargeFirst[0]);
    EXPECT_EQ(IconLargestImage(&icEmpty), nullptr);
    EXPECT_EQ(IconLargestImage(nullptr), nullptr);
}
