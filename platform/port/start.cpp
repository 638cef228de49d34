// SPDX-License-Identifier: GPL-3.0-or-later
// What runs before anything else in the process, even before the libraries'
// own initialisation: the standard descriptors, the refusal of set-user-ID
// and set-group-ID starts, and the separation of CAP_SYS_RAWIO into the port
// reader, so that nothing the program loads later can ever raise it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/port/portreader.h"

namespace plat {
namespace {

IoReaderEnds g_readerAtStart;
const IoReaderEnds *g_pProcessReader = nullptr;

const char *BaseName(const char *psz)
{
    const char *pszSlash = psz ? strrchr(psz, '/') : nullptr;
    return pszSlash ? pszSlash + 1 : psz ? psz : "sample";
}

// A closed standard descriptor would be taken by the next file opened (the
// display's socket, say), and messages meant for the terminal would go there.
void OpenStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int fdNull = open("/dev/null", O_RDWR);
        if (fdNull < 0) _exit(2);
        if (fdNull != fd) {
            dup2(fdNull, fd);
            close(fdNull);
        }
    }
}

void RefuseSetId(const char *pszName)
{
    uid_t uidReal, uidEffective, uidSaved;
    gid_t gidReal, gidEffective, gidSaved;
    getresuid(&uidReal, &uidEffective, &uidSaved);
    getresgid(&gidReal, &gidEffective, &gidSaved);
    if (uidReal == uidEffective && gidReal == gidEffective) return;
    dprintf(2,
            "%s: started set-user-ID or set-group-ID (real uid %u, effective uid %u; real gid %u, effective gid "
            "%u).\n  It refuses to run so: it would read and write files with another user's rights.\n  Real "
            "ports need only CAP_SYS_RAWIO on the executable (setcap cap_sys_rawio+ep), never set-ID bits.\n",
            pszName, (unsigned)uidReal, (unsigned)uidEffective, (unsigned)gidReal, (unsigned)gidEffective);
    _exit(2);
}

bool AsksForRealPorts(char **envp)
{
    for (char **ppsz = envp; ppsz && *ppsz; ++ppsz)
        if (strcmp(*ppsz, "PM_PORTS=hw") == 0) return true;
    return false;
}

void SeparateRawio(const char *pszName, char **envp)
{
    if (!IoRawioPermitted()) return;
    const bool fRealPorts = AsksForRealPorts(envp);
    // Root holds every other capability as well, so giving up this one
    // alone protects nothing unless the real ports are to be read.
    if (geteuid() == 0 && !fRealPorts) return;
    if (fRealPorts) {
        if (!IoForkPortReader(IoRealHardwareCalls(), envp, &g_readerAtStart)) {
            dprintf(2, "%s: cannot start the port reader: %s\n", pszName, strerror(errno));
            _exit(2);
        }
        g_pProcessReader = &g_readerAtStart;
    }
    if (IoGiveUpRawio() != 0) {
        dprintf(2, "%s: cannot give up CAP_SYS_RAWIO: %s\n  It does not run while it holds it.\n", pszName,
                strerror(errno));
        _exit(2);
    }
}

void Start(int, char **argv, char **envp)
{
    OpenStandardDescriptors();
    const char *pszName = BaseName(argv ? argv[0] : nullptr);
    RefuseSetId(pszName);
    SeparateRawio(pszName, envp);
}

// The executable's pre-initialisation array runs before the constructors of
// every shared library it loads.
__attribute__((section(".preinit_array"), used)) void (*const g_pfnStart)(int, char **, char **) = Start;

}  // namespace

const IoReaderEnds *IoProcessPortReader() { return g_pProcessReader; }

const IoReaderEnds *IoSetProcessPortReader(const IoReaderEnds *pends)
{
    const IoReaderEnds *pBefore = g_pProcessReader;
    g_pProcessReader = pends;
    return pBefore;
}

}  // namespace plat
