// SPDX-License-Identifier: GPL-3.0-or-later
// The test interface's part that sets up the simulated bench and reads what
// the platform keeps: bursts, colours, the font, resources, repeat timings.
#include "platform/testapi.h"

#include "platform/bus/bus.h"
#include "platform/controls/classes.h"
#include "platform/fb/framebuffer.h"
#include "platform/pm/services.h"
#include "platform/port/privilege.h"
#include "platform/text/font.h"

namespace plat {

bool TestUseBenchText(PCSZ pszText, PCSZ pszName, PCSZ pszBaseDir, std::string *pstrError)
{
    return IoBusUseBenchText(pszText, pszName, pszBaseDir, pstrError);
}

bool TestUseBenchFile(PCSZ pszPath, std::string *pstrError) { return IoBusUseBenchFile(pszPath, pstrError); }

uint64_t TestPortReads() { return IoBusClock(); }

IOBURST TestLastBurst() { return IoBusLastBurst(); }

bool TestInterruptsOff() { return IoInterruptsOff(); }

USHORT TestFlatDataSelector() { return IO_FLAT_DATA_SELECTOR; }

uint32_t TestColorRgb(LONG lColor) { return FbColorRgb(lColor); }

LONG TestFontHeight() { return FontHeight(); }

CHAR TestMnemonic(PCSZ psz) { return FontMnemonic(psz); }

ULONG TestCp865ToUnicode(BYTE b) { return Cp865ToUnicode(b); }

const void *TestFindResource(USHORT usType, USHORT id) { return FindResource(usType, id); }

ULONG TestRepeatDelayMs() { return REPEAT_DELAY_MS; }

ULONG TestRepeatRateMs() { return REPEAT_RATE_MS; }

}  // namespace plat
