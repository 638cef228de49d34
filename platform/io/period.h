// SPDX-License-Identifier: GPL-3.0-or-later
// Filling a burst from signals that repeat: each signal's levels are worked
// out once over one period of reads and kept as a table, and a burst is then
// ORed together from the tables in one pass, a vector at a time. The reads of
// a period give exactly what the signal gives, so a burst is the same byte
// for byte as one worked out read by read.
#pragma once

#include <numeric>
#include <vector>

#include "platform/io/runs.h"

namespace plat {

// The reads a table holds beyond its period, so that any block of a burst
// (and the vector that ends it) is one contiguous stretch of the table.
constexpr size_t IO_BLOCK = 4096;
constexpr size_t IO_TABLE_SLACK = IO_BLOCK + 64;
// The longest period kept as a table; a signal with a longer one (a read
// time that shares few factors with the signal's period) is filled run by
// run instead.
constexpr uint64_t IO_LONGEST_PERIOD = 1u << 20;

// The levels of one signal at every read of its period, for one read time.
struct IoPeriodTable {
    uint64_t cReads = 0;      // the period in reads; 0 when it is too long to keep
    std::vector<BYTE> ab;     // cReads + IO_TABLE_SLACK levels from read 0 on
    bool fFromBurst = false;  // read 0 is each burst's first read, not the bus clock's
};

// The table of a signal that holds level(u) through quantum u of Q ns and
// repeats after cQuanta quanta.
template <uint64_t Q, class Level>
IoPeriodTable IoMakePeriodTable(uint64_t cQuanta, ULONG ulNsPerRead, Level level, bool fFromBurst = false)
{
    IoPeriodTable tab;
    tab.fFromBurst = fFromBurst;
    const uint64_t ullPeriodNs = Q * cQuanta;
    const uint64_t cReads = ullPeriodNs / std::gcd(ullPeriodNs, (uint64_t)ulNsPerRead);
    if (cReads > IO_LONGEST_PERIOD) return tab;
    tab.cReads = cReads;
    tab.ab.assign(cReads + IO_TABLE_SLACK, 0);
    IoOrRuns<Q>(IoClock{0, ulNsPerRead}, tab.ab.data(), tab.ab.size(), level);
    return tab;
}

// The tables of signals that count from the same read, ORed together into
// fewer, wherever a group's common period is at most cMaxReads: a burst is
// then made from fewer tables. Tables without a period (cReads 0) are left
// out: those signals are filled run by run.
std::vector<IoPeriodTable> IoMergeTables(const std::vector<const IoPeriodTable *> &aptab, uint64_t cMaxReads);

// ORs the signal in run by run where its period was too long for a table.
template <uint64_t Q, class Level>
inline void IoOrUntabulated(const IoPeriodTable &tab, IoClock clock, BYTE *pb, size_t cb, Level level)
{
    if (tab.fFromBurst) clock.ullReads = 0;
    if (tab.cReads == 0) IoOrRuns<Q>(clock, pb, cb, level);
}

// Stores at pb the cb reads from clock.ullReads on of the OR of the signals
// whose tables are given (each with cReads != 0).
void IoFillFromTables(IoClock clock, BYTE *pb, size_t cb, const IoPeriodTable *const *aptab, size_t ctab);

}  // namespace plat
