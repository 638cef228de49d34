// The headless display: the framebuffer alone, seen through screenshots.
#include "platform/backend/backend.h"

namespace plat {

namespace {

bool Open() { return true; }
void Nothing() {}
void Title(PCSZ) {}
void Icon(const ICONTEMPLATE *) {}

}  // namespace

const BACKEND g_backendHeadless = {"headless", Open, Nothing, Nothing, Title, Icon, Nothing};

}  // namespace plat
