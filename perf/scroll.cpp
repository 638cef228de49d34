// SPDX-License-Identifier: GPL-3.0-or-later
// A scroll step as the user makes it: the right arrow key, with the scroll bar
// focused, from the input event to both panes drawn again in the framebuffer
// (the program idle once more), at zoom 1 with the worst data (every bit
// changing at every sample). Steps run in rounds that alternate between the
// whole machine and every thread of the process pinned to one core, so both
// see the same machine; the counters give the median and the 99th percentile
// of each, the all-cores median over the pinned one (x_pinned), and the
// context switches per step.
#include <dirent.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/state.h"
#include "display/display.h"
#include "perf/reference.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"
#include "view/view.h"

namespace {

constexpr LONG CB_SAMPLES = 4 * 1024 * 1024;
constexpr int C_ROUNDS = 10;
constexpr int C_STEPS_PER_ROUND = 200;

// The main window as main makes it, with a buffer of alternating 0x00 and
// 0xFF and the scroll bar focused.
void StartMainWindow()
{
    static bool fStarted = false;
    if (fStarted) return;
    fStarted = true;
    apptest::StartMainWindow();

    PVOID pv = NULL;
    DosAllocMem(&pv, CB_SAMPLES, PAG_READ | PAG_WRITE | PAG_COMMIT);
    for (LONG i = 0; i < CB_SAMPLES; i++)
        ((PBYTE)pv)[i] = (i & 1) ? 0xFF : 0x00;
    appstate.pbBuffer = (PBYTE)pv;
    appstate.cbBuffer = CB_SAMPLES;
    SetScrollBar(0);
    RepaintPanes();
    WinSetFocus(HWND_DESKTOP, appstate.hwndScroll);
    plat::TestRunUntilIdle();
}

// Every thread of the process on cpu, or on every cpu the process may use
// (cpu < 0), so that the painters move along with the main thread.
void PinThreads(int cpu, const cpu_set_t &setAll)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpu >= 0)
        CPU_SET(cpu, &set);
    else
        set = setAll;
    DIR *pdir = opendir("/proc/self/task");
    while (struct dirent *pde = readdir(pdir)) {
        if (pde->d_name[0] != '.') sched_setaffinity(atoi(pde->d_name), sizeof set, &set);
    }
    closedir(pdir);
}

double Step()
{
    auto t0 = std::chrono::steady_clock::now();
    plat::TestKey("Right");
    plat::TestRunUntilIdle();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

double Quantile(std::vector<double> ad, double q)
{
    std::sort(ad.begin(), ad.end());
    return ad[(size_t)(q * (double)(ad.size() - 1))];
}

long ContextSwitches()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_nvcsw + ru.ru_nivcsw;
}

void BM_ScrollStep(benchmark::State &state)
{
    StartMainWindow();
    cpu_set_t setAll;
    sched_getaffinity(0, sizeof setAll, &setAll);
    int cpuOne = sched_getcpu();
    std::vector<double> adAll, adPinned;
    long cSwitches = 0;
    for (auto _ : state) {
        for (int r = 0; r < C_ROUNDS; r++) {
            for (int fPinned = 0; fPinned < 2; fPinned++) {
                PinThreads(fPinned ? cpuOne : -1, setAll);
                // Back to the start of the buffer before the steps run out.
                if (appstate.lViewStart > CB_SAMPLES - 480 * (C_STEPS_PER_ROUND + 2)) {
                    appstate.lViewStart = 0;
                    SetScrollPos(0);
                    RepaintPanes();
                    plat::TestRunUntilIdle();
                }
                long cBefore = ContextSwitches();
                for (int i = 0; i < C_STEPS_PER_ROUND; i++)
                    (fPinned ? adPinned : adAll).push_back(Step());
                if (!fPinned) cSwitches += ContextSwitches() - cBefore;
            }
        }
    }
    PinThreads(-1, setAll);
    state.counters["median_us"] = Quantile(adAll, 0.5);
    state.counters["p99_us"] = Quantile(adAll, 0.99);
    state.counters["pinned_median_us"] = Quantile(adPinned, 0.5);
    state.counters["pinned_p99_us"] = Quantile(adPinned, 0.99);
    state.counters["x_pinned"] = Quantile(adAll, 0.5) / Quantile(adPinned, 0.5);
    state.counters["csw_per_step"] = (double)cSwitches / (double)adAll.size();
}

BENCHMARK(BM_ScrollStep)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(perfref::Runs);

}  // namespace

PERF_MAIN();
