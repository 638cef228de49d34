// SPDX-License-Identifier: GPL-3.0-or-later
// libvncclient, the tests' viewer, keeps a few bytes of a connection that
// failed its handshake; the server's own leaks still count.
extern "C" const char *__lsan_default_suppressions() { return "leak:libvncclient.so\n"; }
