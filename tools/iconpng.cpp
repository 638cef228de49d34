// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon 42 as PNG files for the desktop, made at build time from
// the resource itself, without the window system:
//   iconpng SIZE OUT.png             the image of that size, or the largest one
//                                    scaled by nearest neighbour, as RGBA
//   iconpng --svg OUT.svg            the largest image as a scalable drawing
//   iconpng --same A.png B.png       the two have the same pixels
// Both with an outline round the parts that a dark or a light panel hides.
//   iconpng --check PREFIX FILE...   each FILE exists under PREFIX; the PNGs
//                                    of icons/ are in a NxN folder and are
//                                    N x N RGBA images with both clear and
//                                    opaque pixels
#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/ids.h"
#include "platform/backend/icon.h"
#include "platform/os.h"

namespace {

// Shades that get an outline, and its colours: the 16 colours' light and dark grey.
constexpr int DARK_LUMA = 0x60, LIGHT_LUMA = 0xE0;
constexpr uint32_t OUTLINE_OF_DARK = 0xFFC0C0C0, OUTLINE_OF_LIGHT = 0xFF808080;

// Writes the module's icon as a square PNG, or checks a list of files. To write, main finds the
// icon in the resource table, which ends at usType 0, picks an image and has WritePng expand it to
// ARGB words, scale it and pass RGBA bytes to libpng. A missing icon or one without images is
// turned away before an image is chosen. The check reads no resource: Check looks at each file,
// takes a PNG's expected size from its path and lets CheckPng decode it. The exit status is 0 for
// success, 1 for a failure and 2 for a wrong command line.
const ICONTEMPLATE *FindIcon()
{
    for (const RESOURCE *pres = aresModule; pres->usType != 0; pres++)
        if (pres->usType == RT_POINTER && pres->id == ID_RESOURCES)
            return static_cast<const ICONTEMPLATE *>(pres->pData);
    return nullptr;
}

// The image drawn for that size, else the largest, which scales down best.
const ICONIMAGE *ChooseImage(const ICONTEMPLATE *pIcon, ULONG cx)
{
    // Both sides must match, so a 32 x 16 image is not an exact match for size 32.
    for (ULONG i = 0; i < pIcon->cImages; i++)
        if (pIcon->aImages[i].cx == cx && pIcon->aImages[i].cy == cx) return &pIcon->aImages[i];
    return plat::IconLargestImage(pIcon);
}

// The image's pixels with an outline round its parts that a panel of their
// own shade would swallow: light round the dark ones (black vanishes on a
// dark panel), grey round the white ones (which vanish on a light panel).
std::vector<uint32_t> OutlinedPixels(const ICONIMAGE *pImage)
{
    const int cx = (int)pImage->cx, cy = (int)pImage->cy;
    std::vector<uint32_t> aul((size_t)cx * cy);
    plat::IconImageToArgb(pImage, aul.data());
    // The luma (of 255) of an opaque pixel, -1 outside the image or where it is clear.
    auto Luma = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= cx || y >= cy) return -1;
        const uint32_t ul = aul[(size_t)y * cx + x];
        if ((ul >> 24) == 0) return -1;
        return (int)((((ul >> 16) & 0xFF) * 3 + ((ul >> 8) & 0xFF) * 6 + (ul & 0xFF)) / 10);
    };
    std::vector<uint32_t> aulOut = aul;
    for (int y = 0; y < cy; y++) {
        for (int x = 0; x < cx; x++) {
            if (aul[(size_t)y * cx + x] != 0) continue;
            bool fDark = false, fLight = false;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    const int iLuma = Luma(x + dx, y + dy);
                    fDark |= iLuma >= 0 && iLuma < DARK_LUMA;
                    fLight |= iLuma > LIGHT_LUMA;
                }
            }
            if (fDark)
                aulOut[(size_t)y * cx + x] = OUTLINE_OF_DARK;
            else if (fLight)
                aulOut[(size_t)y * cx + x] = OUTLINE_OF_LIGHT;
        }
    }
    return aulOut;
}

bool WritePng(const ICONIMAGE *pImage, ULONG cx, const char *pszPath)
{
    const std::vector<uint32_t> aulArgb = OutlinedPixels(pImage);
    std::vector<BYTE> abRgba((size_t)cx * cx * 4);
    for (ULONG y = 0; y < cx; y++) {
        for (ULONG x = 0; x < cx; x++) {
            const uint32_t ul = aulArgb[(size_t)(y * pImage->cy / cx) * pImage->cx + x * pImage->cx / cx];
            BYTE *pb = &abRgba[((size_t)y * cx + x) * 4];
            pb[0] = (BYTE)(ul >> 16);
            pb[1] = (BYTE)(ul >> 8);
            pb[2] = (BYTE)ul;
            pb[3] = (BYTE)(ul >> 24);
        }
    }
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = cx;
    png.height = cx;
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, pszPath, 0, abRgba.data(), 0, nullptr)) {
        fprintf(stderr, "iconpng: %s: %s\n", pszPath, png.message);
        return false;
    }
    return true;
}

// The image as a scalable drawing: a square per pixel, a row's run of one
// colour as one rectangle, edges kept crisp at every size.
bool WriteSvg(const ICONIMAGE *pImage, const char *pszPath)
{
    const std::vector<uint32_t> aul = OutlinedPixels(pImage);
    FILE *pf = fopen(pszPath, "w");
    if (pf == nullptr) {
        fprintf(stderr, "iconpng: %s: %s\n", pszPath, strerror(errno));
        return false;
    }
    fprintf(pf,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%u\" height=\"%u\" viewBox=\"0 0 %u %u\" "
            "shape-rendering=\"crispEdges\">\n",
            (unsigned)pImage->cx, (unsigned)pImage->cy, (unsigned)pImage->cx, (unsigned)pImage->cy);
    for (ULONG y = 0; y < pImage->cy; y++) {
        for (ULONG x = 0; x < pImage->cx;) {
            const uint32_t ul = aul[(size_t)y * pImage->cx + x];
            ULONG xEnd = x + 1;
            while (xEnd < pImage->cx && aul[(size_t)y * pImage->cx + xEnd] == ul)
                xEnd++;
            if (ul >> 24)
                fprintf(pf, "<rect x=\"%u\" y=\"%u\" width=\"%u\" height=\"1\" fill=\"#%06x\"/>\n", (unsigned)x,
                        (unsigned)y, (unsigned)(xEnd - x), (unsigned)(ul & 0xFFFFFF));
            x = xEnd;
        }
    }
    fprintf(pf, "</svg>\n");
    if (fclose(pf) != 0) {
        fprintf(stderr, "iconpng: %s: %s\n", pszPath, strerror(errno));
        return false;
    }
    return true;
}

// N from a path with a folder "NxN" in it, or 0.
ULONG SizeFromPath(const std::string &strPath)
{
    for (size_t i = strPath.find('/'); i != std::string::npos; i = strPath.find('/', i + 1)) {
        unsigned cx, cy;
        char chEnd;
        // The %c must read the slash that ends the folder name: "/48x48/a.png" gives 48, but
        // "/48x48.png" gives nothing. The first match from the left wins.
        if (sscanf(strPath.c_str() + i + 1, "%ux%u%c", &cx, &cy, &chEnd) == 3 && cx == cy && chEnd == '/') return cx;
    }
    return 0;
}

bool CheckPng(const std::string &strPath, ULONG cx)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, strPath.c_str())) {
        fprintf(stderr, "iconpng: %s: not a PNG: %s\n", strPath.c_str(), png.message);
        return false;
    }
    // Size and channels are judged from the file's own header, before png.format is overwritten
    // below. After that, libpng converts whatever it reads to RGBA, and a file without alpha would
    // look as if it had some.
    const bool fSize = png.width == cx && png.height == cx;
    const bool fRgba = (png.format & PNG_FORMAT_FLAG_ALPHA) && (png.format & PNG_FORMAT_FLAG_COLOR);
    png.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on png.format, so the format has to be set first.
    std::vector<BYTE> abRgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, abRgba.data(), 0, nullptr)) {
        fprintf(stderr, "iconpng: %s: %s\n", strPath.c_str(), png.message);
        return false;
    }
    bool fClear = false, fOpaque = false;
    // Alpha is the fourth byte of each pixel. Values in between, such as 0x80, count as neither
    // clear nor opaque.
    for (size_t i = 3; i < abRgba.size(); i += 4) {
        fClear |= abRgba[i] == 0;
        fOpaque |= abRgba[i] == 0xFF;
    }
    if (!fSize || !fRgba || !fClear || !fOpaque) {
        fprintf(stderr, "iconpng: %s: %ux%u%s%s%s, not %ux%u RGBA with clear and opaque pixels\n", strPath.c_str(),
                png.width, png.height, fRgba ? "" : " without colour and alpha", fClear ? "" : " with no clear pixel",
                fOpaque ? "" : " with no opaque pixel", cx, cx);
        return false;
    }
    return true;
}

// A PNG's pixels as RGBA, or false with the reason told.
bool ReadRgba(const char *pszPath, png_image *ppng, std::vector<BYTE> *pab)
{
    memset(ppng, 0, sizeof *ppng);
    ppng->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(ppng, pszPath)) {
        fprintf(stderr, "iconpng: %s: not a PNG: %s\n", pszPath, ppng->message);
        return false;
    }
    ppng->format = PNG_FORMAT_RGBA;
    pab->resize(PNG_IMAGE_SIZE(*ppng));
    if (!png_image_finish_read(ppng, nullptr, pab->data(), 0, nullptr)) {
        fprintf(stderr, "iconpng: %s: %s\n", pszPath, ppng->message);
        return false;
    }
    return true;
}

// Whether two PNGs have the same pixels; fully clear pixels are alike whatever their colour.
int Same(const char *pszA, const char *pszB)
{
    png_image pngA, pngB;
    std::vector<BYTE> abA, abB;
    if (!ReadRgba(pszA, &pngA, &abA) || !ReadRgba(pszB, &pngB, &abB)) return 1;
    if (pngA.width != pngB.width || pngA.height != pngB.height) {
        fprintf(stderr, "iconpng: %s is %ux%u, %s %ux%u\n", pszA, pngA.width, pngA.height, pszB, pngB.width,
                pngB.height);
        return 1;
    }
    size_t cDiffer = 0;
    for (size_t i = 0; i < abA.size(); i += 4)
        cDiffer += !(abA[i + 3] == 0 && abB[i + 3] == 0) && memcmp(&abA[i], &abB[i], 4) != 0;
    if (cDiffer != 0) fprintf(stderr, "iconpng: %s and %s differ in %zu pixels\n", pszA, pszB, cDiffer);
    return cDiffer == 0 ? 0 : 1;
}

int Check(const std::string &strPrefix, int cFiles, char **apszFiles)
{
    int cBad = 0;
    for (int i = 0; i < cFiles; i++) {
        const std::string strPath = strPrefix + "/" + apszFiles[i];
        struct stat st;
        if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
            fprintf(stderr, "iconpng: %s is missing or empty\n", strPath.c_str());
            cBad++;
        } else if (strPath.compare(strPrefix.size(), 5, "/bin/") == 0 && !(st.st_mode & S_IXUSR)) {
            fprintf(stderr, "iconpng: %s is not executable\n", strPath.c_str());
            cBad++;
        } else if (strPath.find("/icons/", strPrefix.size()) != std::string::npos && strPath.size() > 4 &&
                   strPath.compare(strPath.size() - 4, 4, ".png") == 0) {
            const ULONG cx = SizeFromPath(strPath.substr(strPrefix.size()));
            if (cx == 0) {
                fprintf(stderr, "iconpng: %s is in no NxN folder\n", strPath.c_str());
                cBad++;
            } else if (!CheckPng(strPath, cx)) {
                cBad++;
            }
        }
    }
    return cBad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "--check") == 0) return Check(argv[2], argc - 3, argv + 3);
    if (argc == 4 && strcmp(argv[1], "--same") == 0) return Same(argv[2], argv[3]);
    const ICONTEMPLATE *pIcon = FindIcon();
    if (pIcon == nullptr || pIcon->cImages == 0) {
        fprintf(stderr, "iconpng: the module has no icon %d\n", ID_RESOURCES);
        return 1;
    }
    if (argc == 3 && strcmp(argv[1], "--svg") == 0) return WriteSvg(plat::IconLargestImage(pIcon), argv[2]) ? 0 : 1;
    char *pszEnd = nullptr;
    const unsigned long cx = argc == 3 ? strtoul(argv[1], &pszEnd, 10) : 0;
    if (argc != 3 || *pszEnd != 0 || cx < 1 || cx > 1024) {
        fprintf(stderr, "usage: iconpng SIZE OUT.png  |  iconpng --svg OUT.svg  |  iconpng --check PREFIX FILE...  |  "
                        "iconpng --same A.png B.png\n");
        return 2;
    }
    return WritePng(ChooseImage(pIcon, (ULONG)cx), (ULONG)cx, argv[2]) ? 0 : 1;
}
