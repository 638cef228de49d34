#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/automation/script.h"
#include "platform/fb/framebuffer.h"

namespace plat {

bool WriteDesktopPng(PCSZ pszPath) {
    std::vector<png_byte> rgb(DESKTOP_CX * DESKTOP_CY * 3);
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        FbLandPending();
        for (LONG row = 0; row < DESKTOP_CY; row++) {
            const uint32_t *src = FbRow(DESKTOP_CY - 1 - row);
            png_byte *dst = &rgb[row * DESKTOP_CX * 3];
            for (LONG x = 0; x < DESKTOP_CX; x++) {
                dst[3 * x] = (png_byte)(src[x] >> 16);
                dst[3 * x + 1] = (png_byte)(src[x] >> 8);
                dst[3 * x + 2] = (png_byte)src[x];
            }
        }
    }
    FILE *pf = fopen(pszPath, "wb");
    if (!pf) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(pf);
        return false;
    }
    png_init_io(png, pf);
    png_set_IHDR(png, info, DESKTOP_CX, DESKTOP_CY, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG row = 0; row < DESKTOP_CY; row++) png_write_row(png, &rgb[row * DESKTOP_CX * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(pf) == 0;
}

}  // namespace plat
