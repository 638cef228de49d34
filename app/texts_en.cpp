// SPDX-License-Identifier: GPL-3.0-or-later
// The English edition's texts.
#include "app/texts.h"

const char szTitle[] = "Sampling";
// After the title when a buffer size is refused: "Sampling - 3000000 kB: ...".
const char szNoMemory[] = "not enough memory";
const char szTooLarge[] = "too large (2 GB or more)";
const char szSearch[] = "Search";
const char szTypeSearch[] = "Type search:";

const char szMenuFile[] = "~File";
const char szMenuSave[] = "~Save";
const char szMenuSaveAs[] = "S~ave as...";
const char szMenuLoad[] = "~Load...";
const char szMenuConfigure[] = "~Configure...";
const char szMenuHelp[] = "~Help";

const char szDlgTitle[] = "Configure";
const char szDlgGrid[] = "Grid:";
const char szDlgRate[] = "Sampling rate";
const char szDlgBuffer[] = "Sample buffer:";
const char szDlgTopSpeed[] = "Top speed";
const char szDlgAdjustable[] = "Adjustable";
const char szDlgCancel[] = "Cancel";
