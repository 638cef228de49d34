// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and a grace that the test ends: preloaded, writev waits until the
// file named in PMTEST_WRITES_WAIT_FOR is there, and the first sleep until
// the one in PMTEST_GRACE_ENDS_WITH is, so that a test holds the recorder's
// writing for as long as it likes and past the end of the script's grace.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace {

void WaitFor(const char *pszPath)
{
    while (pszPath && access(pszPath, F_OK) != 0)
        usleep(10000);
}

std::atomic<bool> g_fSlept{false};

}  // namespace

extern "C" ssize_t writev(int fd, const struct iovec *piov, int ciov)
{
    using Fn = ssize_t (*)(int, const struct iovec *, int);
    static const Fn pfnReal = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "writev"));
    WaitFor(getenv("PMTEST_WRITES_WAIT_FOR"));
    return pfnReal(fd, piov, ciov);
}

extern "C" unsigned int sleep(unsigned int uSeconds)
{
    const char *pszGrace = getenv("PMTEST_GRACE_ENDS_WITH");
    if (pszGrace && !g_fSlept.exchange(true)) {
        WaitFor(pszGrace);
        return 0;
    }
    using Fn = unsigned int (*)(unsigned int);
    static const Fn pfnReal = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sleep"));
    return pfnReal(uSeconds);
}
