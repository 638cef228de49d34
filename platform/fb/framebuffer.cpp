#include "platform/fb/framebuffer.h"

#include "platform/gpi.h"

namespace plat {

namespace {

// Never destroyed: painter threads may still draw while the process exits.
struct FRAMEBUFFER {
    std::recursive_mutex mtx;
    uint32_t aPixels[DESKTOP_CX * DESKTOP_CY];
    RECTL rclDirty;
    bool fDirty;
};

FRAMEBUFFER &Fb() {
    static FRAMEBUFFER *pfb = new FRAMEBUFFER();
    return *pfb;
}

}  // namespace

std::recursive_mutex &DesktopMutex() { return Fb().mtx; }

uint32_t *FbRow(LONG y) { return &Fb().aPixels[(DESKTOP_CY - 1 - y) * DESKTOP_CX]; }

void FbMarkDirty(const RECTL &rcl) {
    FRAMEBUFFER &fb = Fb();
    if (rcl.xLeft >= rcl.xRight || rcl.yBottom >= rcl.yTop) return;
    if (!fb.fDirty) {
        fb.rclDirty = rcl;
        fb.fDirty = true;
        return;
    }
    if (rcl.xLeft < fb.rclDirty.xLeft) fb.rclDirty.xLeft = rcl.xLeft;
    if (rcl.yBottom < fb.rclDirty.yBottom) fb.rclDirty.yBottom = rcl.yBottom;
    if (rcl.xRight > fb.rclDirty.xRight) fb.rclDirty.xRight = rcl.xRight;
    if (rcl.yTop > fb.rclDirty.yTop) fb.rclDirty.yTop = rcl.yTop;
}

bool FbTakeDirty(RECTL *prcl) {
    FRAMEBUFFER &fb = Fb();
    if (!fb.fDirty) return false;
    *prcl = fb.rclDirty;
    fb.fDirty = false;
    return true;
}

uint32_t FbColorRgb(LONG lColor) {
    switch (lColor) {
        case CLR_DEFAULT:
        case CLR_BLACK: return 0x000000;
        case CLR_WHITE: return 0xFFFFFF;
        case CLR_BACKGROUND: return 0xFFFFFF;
        case CLR_BLUE: return 0x0000FF;
        case CLR_RED: return 0xFF0000;
        case CLR_PINK: return 0xFF00FF;
        case CLR_GREEN: return 0x00FF00;
        case CLR_CYAN: return 0x00FFFF;
        case CLR_YELLOW: return 0xFFFF00;
        case CLR_NEUTRAL: return 0x000000;
        case CLR_DARKGRAY: return 0x808080;
        case CLR_DARKBLUE: return 0x000080;
        case CLR_DARKRED: return 0x800000;
        case CLR_DARKPINK: return 0x800080;
        case CLR_DARKGREEN: return 0x008000;
        case CLR_DARKCYAN: return 0x008080;
        case CLR_BROWN: return 0x808000;
        case CLR_PALEGRAY: return 0xC0C0C0;
        case SYSCLR_WINDOW: return 0xC0C0C0;
        case SYSCLR_BUTTONLIGHT: return 0xFFFFFF;
        case SYSCLR_BUTTONMIDDLE: return 0xC0C0C0;
        case SYSCLR_BUTTONDARK: return 0x808080;
        case SYSCLR_WINDOWTEXT: return 0x000000;
        case SYSCLR_DISABLEDTEXT: return 0x808080;
        case SYSCLR_ACTIVETITLE: return 0x000080;
        case SYSCLR_ACTIVETITLETEXT: return 0xFFFFFF;
        case SYSCLR_INACTIVETITLE: return 0x808080;
        case SYSCLR_MENU: return 0xC0C0C0;
        case SYSCLR_MENUHILITEBGND: return 0x000080;
        case SYSCLR_MENUHILITE: return 0xFFFFFF;
        case SYSCLR_ENTRYFIELD: return 0xFFFFFF;
        case SYSCLR_HILITEBACKGROUND: return 0x000080;
        case SYSCLR_HILITEFOREGROUND: return 0xFFFFFF;
        case SYSCLR_BACKGROUND: return 0x008080;
        default: return 0x000000;
    }
}

}  // namespace plat
