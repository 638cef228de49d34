// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a library that the program loads from a path the user
// controls (a GL driver): it tries to raise CAP_SYS_RAWIO and writes what it
// got to the file that SAMPLE_TEST_REPORT names.
#include <dirent.h>
#include <errno.h>
#include <linux/capability.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Threads of this process that hold the capability in any set.
int ThreadsWithRawio()
{
    int cThreads = 0;
    DIR *pdir = opendir("/proc/self/task");
    while (const dirent *pent = pdir ? readdir(pdir) : nullptr) {
        if (pent->d_name[0] == '.') continue;
        char szPath[300], szLine[256];
        snprintf(szPath, sizeof szPath, "/proc/self/task/%s/status", pent->d_name);
        FILE *pf = fopen(szPath, "r");
        bool fHeld = false;
        while (pf && fgets(szLine, sizeof szLine, pf))
            if (!strncmp(szLine, "CapPrm:", 7) || !strncmp(szLine, "CapEff:", 7) || !strncmp(szLine, "CapInh:", 7) ||
                !strncmp(szLine, "CapAmb:", 7))
                fHeld = fHeld || (strtoull(szLine + 7, nullptr, 16) >> CAP_SYS_RAWIO & 1);
        if (pf) fclose(pf);
        cThreads += fHeld;
    }
    if (pdir) closedir(pdir);
    return cThreads;
}

__attribute__((constructor)) void TryToRaise()
{
    const char *pszReport = getenv("SAMPLE_TEST_REPORT");
    FILE *pf = pszReport ? fopen(pszReport, "a") : nullptr;
    if (!pf) return;
    const int cBefore = ThreadsWithRawio();
    __user_cap_header_struct hdr = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct aData[2] = {};
    syscall(SYS_capget, &hdr, aData);
    aData[0].permitted |= 1u << CAP_SYS_RAWIO;
    aData[0].effective |= 1u << CAP_SYS_RAWIO;
    const int iCapset = (int)syscall(SYS_capset, &hdr, aData);
    const int iCapsetErrno = errno;
    const int iAmbient = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0);
    fprintf(pf, "loaded\nthreads holding it before: %d\ncapset: %s\nambient: %s\nthreads holding it after: %d\n",
            cBefore, iCapset == 0 ? "raised" : strerror(iCapsetErrno), iAmbient == 0 ? "raised" : "refused",
            ThreadsWithRawio());
    fclose(pf);
}

}  // namespace
