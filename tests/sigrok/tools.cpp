// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sigrok/tools.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

namespace srtest {

// Gives the sigrok tests their outside help: what is installed, the output of shell commands, and
// whole files read and written. HaveLibsigrok is settled when the program is built, HaveSigrokCli
// when it runs.
bool HaveLibsigrok()
{
#ifdef SAMPLE_HAVE_LIBSIGROK
    return true;
#else
    return false;
#endif
}

bool HaveSigrokCli()
{
    // Asked once for the whole process, as each try starts a shell.
    static const bool fHave = system("sigrok-cli --version >/dev/null 2>&1") == 0;
    return fHave;
}

std::vector<BYTE> Run(const std::string &strCommand, int *piStatus)
{
    std::vector<BYTE> ab;
    FILE *pf = popen(strCommand.c_str(), "r");
    if (!pf) {
        *piStatus = -1;
        return ab;
    }
    BYTE abChunk[65536];
    size_t cb;
    while ((cb = fread(abChunk, 1, sizeof abChunk, pf)) > 0)
        ab.insert(ab.end(), abChunk, abChunk + cb);
    // Reached only at the end of the output, so the command is never left blocked on a full pipe.
    const int iWait = pclose(pf);
    *piStatus = WIFEXITED(iWait) ? WEXITSTATUS(iWait) : -1;
    return ab;
}

std::vector<BYTE> ReadAll(const std::string &strPath)
{
    std::vector<BYTE> ab;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) return ab;
    BYTE abChunk[65536];
    size_t cb;
    while ((cb = fread(abChunk, 1, sizeof abChunk, pf)) > 0)
        ab.insert(ab.end(), abChunk, abChunk + cb);
    fclose(pf);
    return ab;
}

void WriteAll(const std::string &strPath, const std::vector<BYTE> &ab)
{
    FILE *pf = fopen(strPath.c_str(), "wb");
    fwrite(ab.data(), 1, ab.size(), pf);
    fclose(pf);
}

}  // namespace srtest

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed blocks aside and unmaps the oldest of
// them later, while another test runs: a test that limits the address space
// from what is mapped now would find its room grow under it. A small
// quarantine unmaps them soon after.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
#endif
