// SPDX-License-Identifier: GPL-3.0-or-later
unsigned long g_ulBusClock = 0;
