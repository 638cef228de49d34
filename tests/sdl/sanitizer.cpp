// SPDX-License-Identifier: GPL-3.0-or-later
// SDL, D-Bus, the X libraries and the GL drivers keep allocations for the
// life of the process, some in libraries they have unloaded again, which no
// suppression can name: this test program does not look for leaks.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
