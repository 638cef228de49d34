// CAP_SYS_RAWIO, the one capability that port permissions need. The program
// keeps it permitted but not in effect, and makes it effective only for the
// moment in which ioperm grants a port.
#include <errno.h>
#include <sys/capability.h>

#include "platform/io/hardware.h"

namespace plat {

int IoSetRawioEffective(bool fEffective)
{
    cap_t caps = cap_get_proc();
    if (!caps)
        return -1;
    const cap_value_t cap = CAP_SYS_RAWIO;
    int iResult = cap_set_flag(caps, CAP_EFFECTIVE, 1, &cap, fEffective ? CAP_SET : CAP_CLEAR);
    if (iResult == 0)
        iResult = cap_set_proc(caps);
    const int iErrno = errno;
    cap_free(caps);
    errno = iErrno;
    return iResult;
}

namespace {

// An executable given the capability with setcap (+ep), or run by root,
// starts with it in effect. Capabilities belong to each thread, so it is
// dropped before main, while the process has its one thread: every thread
// made later inherits the set without it.
__attribute__((constructor)) void DropRawioAtStart()
{
    IoSetRawioEffective(false);
}

}  // namespace
}  // namespace plat
