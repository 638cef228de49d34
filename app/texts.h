// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of an edition, in code page 865. The build links one text set:
// texts_en.cpp (English) or texts_no.cpp (Norwegian).
#pragma once

extern const char szTitle[];
extern const char szNoMemory[];
extern const char szTooLarge[];
extern const char szSearch[];
extern const char szTypeSearch[];

extern const char szMenuFile[];
extern const char szMenuSave[];
extern const char szMenuSaveAs[];
extern const char szMenuLoad[];
extern const char szMenuConfigure[];
extern const char szMenuHelp[];

extern const char szDlgTitle[];
extern const char szDlgGrid[];
extern const char szDlgRate[];
extern const char szDlgBuffer[];
extern const char szDlgTopSpeed[];
extern const char szDlgAdjustable[];
extern const char szDlgCancel[];
