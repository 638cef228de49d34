// SPDX-License-Identifier: GPL-3.0-or-later
// The Norwegian edition's texts; "\x9B" is "ø" in code page 865.
#include "app/texts.h"

const char szTitle[] = "Sampling";
// After the title when a buffer size is refused: "Sampling - 3000000 kB: ...".
const char szNoMemory[] = "ikke nok minne";
const char szTooLarge[] = "for stor (2 GB eller mer)";
const char szSearch[] = "S\x9Bk";
const char szTypeSearch[] = "Type s\x9Bk:";

const char szMenuFile[] = "~Fil";
const char szMenuSave[] = "~Lagre";
const char szMenuSaveAs[] = "L~agre som...";
const char szMenuLoad[] = "Hent...";
const char szMenuConfigure[] = "~Konfigurere...";
const char szMenuHelp[] = "~Hjelp";

const char szDlgTitle[] = "Konfigurere";
const char szDlgGrid[] = "Hjelpelinjer";
const char szDlgRate[] = "Rate";
const char szDlgBuffer[] = "Samplebuffer:";
const char szDlgTopSpeed[] = "Toppfart";
const char szDlgAdjustable[] = "Stillbar";
const char szDlgCancel[] = "Avbryt";
