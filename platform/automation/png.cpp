// SPDX-License-Identifier: GPL-3.0-or-later
#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/automation/script.h"
#include "platform/fb/framebuffer.h"

namespace plat {
namespace {

// A new file beside pszPath, named after it: "dir/.name.<pid>.<n>".
int CreateTemporary(PCSZ pszPath, std::string *pstrTemp)
{
    const std::string strPath = pszPath;
    const size_t ichSlash = strPath.rfind('/');
    // The slash stays with the directory: for "out/a.png", process 41 first tries
    // "out/.a.png.41.0". Staying in the same directory lets the final rename work without crossing
    // file systems.
    const std::string strDir = ichSlash == std::string::npos ? "" : strPath.substr(0, ichSlash + 1);
    const std::string strBase = ichSlash == std::string::npos ? strPath : strPath.substr(ichSlash + 1);
    for (unsigned n = 0;; n++) {
        *pstrTemp = strDir + "." + strBase + "." + std::to_string(getpid()) + "." + std::to_string(n);
        // O_EXCL refuses a name that already exists instead of opening it, so EEXIST just moves on
        // to the next number. Other failures return -1 with errno set.
        const int fd = open(pstrTemp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

// Removes the unfinished file; false, with errno as the failure left it.
bool Discard(const std::string &strTemp)
{
    // unlink may change errno, and the script's error message is built from it after
    // WriteDesktopPng returns.
    const int iErrno = errno;
    unlink(strTemp.c_str());
    errno = iErrno;
    return false;
}

}  // namespace

bool WriteDesktopPng(PCSZ pszPath)
{
    std::vector<png_byte> rgb(DESKTOP_CX * DESKTOP_CY * 3);
    {
        // The lock covers only the copy into rgb; compression and disk writes then work from that
        // copy without holding up drawing.
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        FbLandPending();
        for (LONG row = 0; row < DESKTOP_CY; row++) {
            // FbRow counts from the bottom and PNG from the top, so row 0 of the image reads
            // FbRow(DESKTOP_CY - 1).
            const uint32_t *src = FbRow(DESKTOP_CY - 1 - row);
            png_byte *dst = &rgb[row * DESKTOP_CX * 3];
            for (LONG x = 0; x < DESKTOP_CX; x++) {
                dst[3 * x] = (png_byte)(src[x] >> 16);
                dst[3 * x + 1] = (png_byte)(src[x] >> 8);
                dst[3 * x + 2] = (png_byte)src[x];
            }
        }
    }
    // Written under a name of its own beside the shot and renamed over it
    // only when whole, so that a full disk never leaves a truncated PNG.
    std::string strTemp;
    const int fd = CreateTemporary(pszPath, &strTemp);
    if (fd < 0) return false;
    FILE *pf = fdopen(fd, "wb");
    if (!pf) {
        close(fd);
        return Discard(strTemp);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in the calls below jumps back here with a nonzero setjmp result and takes the
    // cleanup branch. The null tests must come first, because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        const int iErrno = errno;
        png_destroy_write_struct(&png, &info);
        fclose(pf);
        errno = iErrno;
        return Discard(strTemp);
    }
    png_init_io(png, pf);
    png_set_IHDR(png, info, DESKTOP_CX, DESKTOP_CY, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG row = 0; row < DESKTOP_CY; row++)
        png_write_row(png, &rgb[row * DESKTOP_CX * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Bytes still in the stdio buffer reach the file here, so a full disk may show up only now.
    const bool fWritten = fflush(pf) == 0 && !ferror(pf);
    const int iErrno = errno;
    const bool fClosed = fclose(pf) == 0;
    // The first failure is the one to report, so a later fclose must not replace its errno.
    if (!fWritten) errno = iErrno;
    if (!fWritten || !fClosed) return Discard(strTemp);
    // Readers of pszPath see either the old file or the complete new one, since rename swaps them
    // in one step.
    if (rename(strTemp.c_str(), pszPath) != 0) return Discard(strTemp);
    return true;
}

}  // namespace plat
