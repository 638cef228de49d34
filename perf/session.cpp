// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sessions of the program as a user runs it (headless, driven by a
// script): a 7680 kB buffer on the demo port, one burst, then 100 scroll
// steps (clicks on the scroll bar's right arrow), against the same session
// with the process bound to the one core this benchmark started on, the
// sessions of a pair run one right after the other, in alternating order.
// The counters: the session's time and processor time (user and system)
// unbound over bound ("x_bound", "x_bound_cpu"), and the same for the 100
// steps alone ("steps_..."): the time between the shots the script takes
// before and after them (as this process sees the files written), less that
// of a session without steps (the writing of a shot), and the processor time
// of a session less that of one without. The process
// may use the whole machine, or with the argument 2, that core and one other
// (as `taskset -c 0,1` gives it).
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "perf/reference.h"

namespace {

constexpr int C_STEPS = 100;

struct SESSION {
    double sWall, sCpu;
    double sSteps;  // from the shot before the steps to the one after them
};

const std::string &Folder()
{
    static std::string strDir = [] {
        char szDir[] = "/tmp/perf_session.XXXXXX";
        return std::string(mkdtemp(szDir) ? szDir : "/tmp");
    }();
    return strDir;
}

// Configure: 7680 kB at the demo port 0x378; then Sample, a shot, the steps
// and a shot again: the shots' times bracket the steps.
std::string ScriptPath(int cSteps)
{
    std::string strPath = Folder() + "/steps" + std::to_string(cSteps) + ".script";
    std::ofstream out(strPath);
    out << "key Alt+C\nkey Tab\nkey Tab\ntype 7680\nkey Tab\nkey Tab\ntype 0x378\nkey Enter\nkey Alt+S\n";
    out << "shot " << Folder() << "/before.png\n";
    for (int i = 0; i < cSteps; i++)
        out << "click 620 22\n";
    out << "shot " << Folder() << "/after.png\n";
    return strPath;
}

// When the shots are written, as this process learns it (file times are too
// coarse): the time from the first to the second, or -1.
double BetweenShots(int fdNotify)
{
    perfref::CLOCK::time_point tpBefore{}, tpAfter{};
    bool fBefore = false;
    alignas(struct inotify_event) char ach[4096];
    for (;;) {
        struct pollfd pfd = {fdNotify, POLLIN, 0};
        if (poll(&pfd, 1, 10000) <= 0) return -1;
        ssize_t cb = read(fdNotify, ach, sizeof ach);
        auto tpNow = perfref::CLOCK::now();
        for (char *p = ach; cb > 0 && p < ach + cb;) {
            auto *pev = reinterpret_cast<struct inotify_event *>(p);
            if (pev->len > 0 && strcmp(pev->name, "before.png") == 0) {
                tpBefore = tpNow;
                fBefore = true;
            } else if (pev->len > 0 && strcmp(pev->name, "after.png") == 0 && fBefore) {
                tpAfter = tpNow;
                return perfref::Seconds(tpAfter - tpBefore);
            }
            p += sizeof(struct inotify_event) + pev->len;
        }
    }
}

SESSION Run(const std::string &strScript, const cpu_set_t &set)
{
    int fdNotify = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fdNotify, Folder().c_str(), IN_MOVED_TO);
    auto t0 = perfref::CLOCK::now();
    pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof set, &set);
        int fdNull = open("/dev/null", O_WRONLY);
        dup2(fdNull, 2);
        setenv("PM_DISPLAY", "headless", 1);
        setenv("PM_SCRIPT", strScript.c_str(), 1);
        execl(SAMPLE_PROGRAM, SAMPLE_PROGRAM, (char *)nullptr);
        _exit(127);
    }
    double sSteps = BetweenShots(fdNotify);
    close(fdNotify);
    int status = 0;
    struct rusage ru = {};
    wait4(pid, &status, 0, &ru);
    double sWall = perfref::Seconds(perfref::CLOCK::now() - t0);
    auto Sec = [](const struct timeval &tv) { return (double)tv.tv_sec + (double)tv.tv_usec / 1e6; };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return SESSION{-1, -1, -1};
    return SESSION{sWall, Sec(ru.ru_utime) + Sec(ru.ru_stime), sSteps};
}

void BM_Session(benchmark::State &state)
{
    const int cpuOwn = sched_getcpu();
    cpu_set_t setAll, setOne;
    sched_getaffinity(0, sizeof setAll, &setAll);
    CPU_ZERO(&setOne);
    CPU_SET(cpuOwn, &setOne);
    cpu_set_t setFree = setAll;
    if (state.range(0) == 2) {
        CPU_ZERO(&setFree);
        CPU_SET(cpuOwn, &setFree);
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
            if (cpu != cpuOwn && CPU_ISSET(cpu, &setAll)) {
                CPU_SET(cpu, &setFree);
                break;
            }
        }
    }
    const std::string strSteps = ScriptPath(C_STEPS), strNone = ScriptPath(0);
    perfref::SAMPLES wall, cpu, steps, aFreeWall[2], aFreeCpu[2], aBoundWall[2], aBoundCpu[2], stepFree, stepBound;
    bool fBoundFirst = false;
    for (auto _ : state) {
        SESSION aFree[2], aBound[2];
        for (int k = 0; k < 2; k++) {
            const std::string &strScript = k == 0 ? strSteps : strNone;
            fBoundFirst = !fBoundFirst;
            if (fBoundFirst) aBound[k] = Run(strScript, setOne);
            aFree[k] = Run(strScript, setFree);
            if (!fBoundFirst) aBound[k] = Run(strScript, setOne);
        }
        if (aFree[0].sSteps < 0 || aBound[0].sSteps < 0 || aFree[1].sSteps < 0 || aBound[1].sSteps < 0) {
            state.SkipWithError("a session did not end well");
            break;
        }
        wall.Add(aFree[0].sWall / aBound[0].sWall);
        cpu.Add(aFree[0].sCpu / aBound[0].sCpu);
        steps.Add((aFree[0].sSteps - aFree[1].sSteps) / (aBound[0].sSteps - aBound[1].sSteps));
        stepFree.Add((aFree[0].sSteps - aFree[1].sSteps) / C_STEPS * 1e6);
        stepBound.Add((aBound[0].sSteps - aBound[1].sSteps) / C_STEPS * 1e6);
        for (int k = 0; k < 2; k++) {
            aFreeWall[k].Add(aFree[k].sWall);
            aFreeCpu[k].Add(aFree[k].sCpu);
            aBoundWall[k].Add(aBound[k].sWall);
            aBoundCpu[k].Add(aBound[k].sCpu);
        }
        state.SetIterationTime(aFree[0].sWall);
    }
    // The steps' processor time from the medians: single sessions vary too
    // much in their start-up for a difference of two of them to say much.
    auto Steps = [](const perfref::SAMPLES *a) { return a[0].Median() - a[1].Median(); };
    state.counters["x_bound"] = wall.Median();
    state.counters["x_bound_cpu"] = cpu.Median();
    state.counters["steps_x_bound"] = steps.Median();
    state.counters["steps_x_bound_cpu"] = Steps(aFreeCpu) / Steps(aBoundCpu);
    state.counters["session_ms"] = aFreeWall[0].Median() * 1e3;
    state.counters["bound_ms"] = aBoundWall[0].Median() * 1e3;
    state.counters["step_us"] = stepFree.Median();
    state.counters["bound_step_us"] = stepBound.Median();
}

// The argument: the cores the unbound session may use (0: all, 2: two).
BENCHMARK(BM_Session)
    ->ArgName("cores")
    ->Arg(0)
    ->Arg(2)
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(perfref::Runs);

}  // namespace

PERF_MAIN();
