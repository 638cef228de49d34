// SPDX-License-Identifier: GPL-3.0-or-later
// The port reader: a small process that holds CAP_SYS_RAWIO on the
// program's behalf, so that the program, and every library it loads, holds
// none. It shares one socket and one shared-memory file with the program and
// does one thing: on request, grant the one port, read the burst into the
// shared memory, revoke, answer.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "platform/port/hardware.h"

namespace plat {

constexpr uint32_t IO_READER_ASK = 0x4B534150;     // "PASK"
constexpr uint32_t IO_READER_ANSWER = 0x534E4150;  // "PANS"
constexpr uint32_t IO_READER_READY = 0x59445250;   // "PRDY"
// One string input's count is 32 bits.
constexpr uint64_t IO_READER_MAX_COUNT = 0xFFFFFFFFull;

// One packet each way; anything else (an empty packet too) is malformed.
struct IoReaderRequest {
    uint32_t ulMagic;  // IO_READER_ASK
    uint16_t usPort;   // 0x000 to 0x3FF
    uint16_t usZero;
    uint64_t ullCount;  // 1 to IO_READER_MAX_COUNT
};

// The reader's first packet, once it has locked itself down, is an answer
// with IO_READER_READY and iErrno 0, or the errno of the step that failed.
struct IoReaderAnswer {
    uint32_t ulMagic;  // IO_READER_ANSWER, or IO_READER_READY
    int32_t iOutcome;  // IoGrantOutcome
    int32_t iErrno;
    uint32_t fHeldRawio;
    uint64_t ullRead;  // bytes now at the start of the shared memory
};

struct IoReaderEnds {
    int fdSocket;
    int fdMemory;
    pid_t pid;
};

// Starts a reader whose bursts go through calls and waits until it holds
// nothing but its two ends and CAP_SYS_RAWIO: false with errno set. envp is
// the process's environment, which the reader wipes in its copy. The reader
// ends when its socket is closed or its parent ends.
bool IoForkPortReader(const IoHardwareCalls &calls, char **envp, IoReaderEnds *pends);

// One burst through the reader into pb; the shared memory is emptied again.
IoGrantResult IoReaderBurst(const IoReaderEnds &ends, USHORT usPort, BYTE *pb, size_t cb);

// The reader the process started with, if any; tests may put another one in
// its place (nullptr: none) and get the one before.
const IoReaderEnds *IoProcessPortReader();
const IoReaderEnds *IoSetProcessPortReader(const IoReaderEnds *pends);

}  // namespace plat
