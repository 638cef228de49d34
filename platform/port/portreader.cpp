// SPDX-License-Identifier: GPL-3.0-or-later
// The port reader's two sides. The reader side runs in a child forked before
// any library has been initialised, so it keeps to bare system calls: no
// allocation, no stdio, no environment (libc has not even set environ yet:
// the environment comes from the pre-initialisation function's arguments).
#include "platform/port/portreader.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/io.h"

namespace plat {
namespace {

// The privileged step itself, with the interrupt flag around it as the
// program's own burst has it.
IOPL_CODE IoGrantResult ReaderBurst(const IoHardwareCalls &calls, USHORT usPort, BYTE *pb, size_t cb)
{
    IoDisableInterrupts();
    const IoGrantResult result = IoGrantAndRead(calls, usPort, pb, cb);
    IoEnableInterrupts();
    return result;
}

IoReaderAnswer Serve(const IoReaderRequest &req, int fdMemory, const IoHardwareCalls &calls)
{
    IoReaderAnswer ans = {IO_READER_ANSWER, IO_GRANT_MALFORMED, 0, 0, 0};
    if (req.ulMagic != IO_READER_ASK || req.usZero != 0 || req.ullCount == 0 || req.ullCount > IO_READER_MAX_COUNT)
        return ans;
    if (req.usPort > IO_PERM_LAST_PORT) {
        ans.iOutcome = IO_GRANT_ABOVE_BITMAP;
        return ans;
    }
    // The shared memory takes the size of each burst; the program empties it
    // again once it has the bytes.
    void *pv = MAP_FAILED;
    if (ftruncate(fdMemory, (off_t)req.ullCount) == 0)
        pv = mmap(nullptr, req.ullCount, PROT_READ | PROT_WRITE, MAP_SHARED, fdMemory, 0);
    if (pv == MAP_FAILED) {
        ans.iOutcome = IO_GRANT_NO_MEMORY;
        ans.iErrno = errno;
        return ans;
    }
    const IoGrantResult result = ReaderBurst(calls, req.usPort, static_cast<BYTE *>(pv), req.ullCount);
    munmap(pv, req.ullCount);
    ans.iOutcome = result.iOutcome;
    ans.iErrno = result.iErrno;
    ans.fHeldRawio = result.fHeldRawio;
    ans.ullRead = result.iOutcome == IO_GRANT_READ ? req.ullCount : 0;
    return ans;
}

// A sequenced-packet socket reads an empty packet and the peer's close alike
// as 0 bytes; only the close leaves the socket hung up.
bool PeerClosed(int fdSocket)
{
    pollfd pfd = {fdSocket, POLLRDHUP, 0};
    int rc;
    while ((rc = poll(&pfd, 1, 0)) < 0 && errno == EINTR) {
    }
    return rc != 0 && (rc < 0 || (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0);
}

// Every descriptor but the two goes.
bool CloseAllBut(int fdA, int fdB)
{
    const unsigned uLow = (unsigned)std::min(fdA, fdB), uHigh = (unsigned)std::max(fdA, fdB);
    return (uLow == 0 || close_range(0, uLow - 1, 0) == 0) &&
           (uHigh == uLow + 1 || close_range(uLow + 1, uHigh - 1, 0) == 0) && close_range(uHigh + 1, ~0u, 0) == 0;
}

[[noreturn]] void RunReader(int fdSocket, int fdMemory, pid_t pidParent, char **envp, const IoHardwareCalls &calls)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || getppid() != pidParent) _exit(1);
    // The terminal's interrupt is the program's to handle; the reader ends
    // when the program does.
    signal(SIGINT, SIG_IGN);
    // Wiped as well as dropped: /proc shows the strings where they lie.
    for (char **ppsz = envp; ppsz && *ppsz; ++ppsz)
        explicit_bzero(*ppsz, strlen(*ppsz));
    clearenv();
    const bool fLocked =
        CloseAllBut(fdSocket, fdMemory) && IoKeepOnlyRawio() == 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const IoReaderAnswer ready = {IO_READER_READY, 0, fLocked ? 0 : errno ? errno : EPERM, 0, 0};
    if (send(fdSocket, &ready, sizeof ready, MSG_NOSIGNAL) != (ssize_t)sizeof ready || !fLocked) _exit(1);
    for (;;) {
        // Room for more than a request, so that a longer packet shows.
        unsigned char ab[2 * sizeof(IoReaderRequest)];
        const ssize_t cb = recv(fdSocket, ab, sizeof ab, MSG_TRUNC);
        if (cb == 0 && PeerClosed(fdSocket)) _exit(0);
        if (cb < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        IoReaderAnswer ans = {IO_READER_ANSWER, IO_GRANT_MALFORMED, 0, 0, 0};
        if ((size_t)cb == sizeof(IoReaderRequest)) {
            IoReaderRequest req;
            memcpy(&req, ab, sizeof req);
            ans = Serve(req, fdMemory, calls);
        }
        if (send(fdSocket, &ans, sizeof ans, MSG_NOSIGNAL) != (ssize_t)sizeof ans) _exit(1);
    }
}

IoGrantResult Gone(int iErrno) { return {IO_GRANT_READER_GONE, iErrno, false}; }

}  // namespace

bool IoForkPortReader(const IoHardwareCalls &calls, char **envp, IoReaderEnds *pends)
{
    int afd[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, afd) != 0) return false;
    const int fdMemory = memfd_create("sample-port-burst", MFD_CLOEXEC);
    const pid_t pidParent = getpid();
    const pid_t pid = fdMemory < 0 ? -1 : fork();
    if (pid == 0) {
        close(afd[0]);
        RunReader(afd[1], fdMemory, pidParent, envp, calls);
    }
    int iErrno = errno;
    close(afd[1]);
    // The program goes on only once the reader is locked down, so that no
    // moment of its start shows it with more than it keeps.
    if (pid > 0) {
        IoReaderAnswer ready = {};
        ssize_t cb;
        do
            cb = recv(afd[0], &ready, sizeof ready, 0);
        while (cb < 0 && errno == EINTR);
        if (cb == (ssize_t)sizeof ready && ready.ulMagic == IO_READER_READY && ready.iErrno == 0) {
            *pends = {afd[0], fdMemory, pid};
            return true;
        }
        iErrno = cb < 0 ? errno : cb == (ssize_t)sizeof ready && ready.iErrno != 0 ? ready.iErrno : ECHILD;
        waitpid(pid, nullptr, 0);
    }
    close(afd[0]);
    if (fdMemory >= 0) close(fdMemory);
    errno = iErrno;
    return false;
}

IoGrantResult IoReaderBurst(const IoReaderEnds &ends, USHORT usPort, BYTE *pb, size_t cb)
{
    const IoReaderRequest req = {IO_READER_ASK, usPort, 0, cb};
    if (send(ends.fdSocket, &req, sizeof req, MSG_NOSIGNAL) != (ssize_t)sizeof req) return Gone(errno);
    IoReaderAnswer ans;
    ssize_t cbAnswer;
    do
        cbAnswer = recv(ends.fdSocket, &ans, sizeof ans, 0);
    while (cbAnswer < 0 && errno == EINTR);
    if (cbAnswer != (ssize_t)sizeof ans || ans.ulMagic != IO_READER_ANSWER) return Gone(cbAnswer < 0 ? errno : 0);
    IoGrantResult result = {ans.iOutcome, ans.iErrno, ans.fHeldRawio != 0};
    struct stat st;
    if (result.iOutcome == IO_GRANT_READ) {
        void *pv = MAP_FAILED;
        if (ans.ullRead == cb && fstat(ends.fdMemory, &st) == 0 && (uint64_t)st.st_size >= cb)
            pv = mmap(nullptr, cb, PROT_READ, MAP_SHARED, ends.fdMemory, 0);
        if (pv == MAP_FAILED) {
            result = {IO_GRANT_NO_MEMORY, errno, result.fHeldRawio};
        } else {
            memcpy(pb, pv, cb);
            munmap(pv, cb);
        }
    }
    // The pages go back to the system until the next burst.
    if (ftruncate(ends.fdMemory, 0) != 0 && result.iOutcome == IO_GRANT_READ)
        result = {IO_GRANT_NO_MEMORY, errno, result.fHeldRawio};
    return result;
}

}  // namespace plat
