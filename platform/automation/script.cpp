// SPDX-License-Identifier: GPL-3.0-or-later
// The automation script: one command a line, each run once the platform is
// idle, as a user would drive the program.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/script.h"
#include "platform/bus/bus.h"
#include "platform/file/readfile.h"
#include "platform/pm/queue.h"
#include "platform/pm/services.h"
#include "platform/record/record.h"
#include "platform/testapi.h"
#include "platform/text/quote.h"

namespace plat {

namespace {

// How long one command may wait for the program to become idle (a burst
// that waits on a device not counted), and how long the program may take to
// end after the script, besides writing its recordings.
constexpr ULONG IDLE_TIMEOUT_MS = 30000;
constexpr unsigned EXIT_GRACE_S = 10;
// Far beyond any script a person or a test writes.
constexpr uint64_t MAX_SCRIPT_BYTES = 64ull << 20;

// One parsed line. x and y serve the mouse verbs, ri serves "key", and strRest holds the text of
// "type" or the path of "shot".
struct COMMAND {
    int iLine;
    std::string strVerb;
    std::string strRest;
    LONG x = 0, y = 0;
    RAWINPUT ri = {};
};

// Empty means that no script was given, which ScriptEnd relies on; otherwise it is the path that
// starts the error messages.
std::string g_strScript;
// The script's commands, and how many of them have begun to run.
std::vector<COMMAND> g_acmd;
// Atomic because the script thread counts up while ScriptEnd reads it from its caller's thread.
std::atomic<size_t> g_cStarted{0};

// Set once a command has failed while the program runs.
std::atomic<bool> g_fFailed{false};

void Tell(const std::string &strMessage)
{
    fprintf(stderr, "%s\n", Printable(strMessage).c_str());
    fflush(stderr);
}

std::string Where(int iLine) { return g_strScript + ":" + std::to_string(iLine) + ": "; }

// A script that cannot run at all: nothing has started yet.
[[noreturn]] void Fail(const std::string &strMessage)
{
    Tell(strMessage);
    _exit(2);
}

[[noreturn]] void Fail(int iLine, const std::string &strWhat) { Fail(Where(iLine) + strWhat); }

// Asks the main window to close and gives the program the grace to end its
// own way, and beyond it the time its end takes to write the bursts it
// recorded (which the recorder bounds); one still running then is told,
// each burst it has not written told as lost, and the caller ends it.
void CloseAndAwaitEnd(const char *pszAfter)
{
    RAWINPUT ri = {};
    ri.kind = RAW_CLOSEMAIN;
    InputPost(ri);
    const auto tClosed = std::chrono::steady_clock::now();
    sleep(EXIT_GRACE_S);
    if (IoRecordEndWriting()) {
        Tell(g_strScript + ": the program is still writing its recordings " + std::to_string(EXIT_GRACE_S) +
             " s after the script " + pszAfter + "; waiting for them");
        IoRecordAwaitEnd();
        sleep(EXIT_GRACE_S);
    }
    const auto cSeconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - tClosed);
    Tell(g_strScript + ": the program was still running " + std::to_string(cSeconds.count()) + " s after the script " +
         pszAfter);
    IoRecordAbandon("the script ended the program before it was written");
}

// A command that fails while the program runs: the program ends its own way
// (what it recorded written), then with status 2.
[[noreturn]] void FailRunning(int iLine, const std::string &strWhat)
{
    Tell(Where(iLine) + strWhat);
    g_fFailed = true;
    CloseAndAwaitEnd("failed");
    _exit(2);
}

bool ParsePoint(const std::string &s, LONG *px, LONG *py)
{
    std::istringstream in(s);
    long x, y;
    std::string junk;
    // Reading a further word must fail, so "10 20 30" is refused as well as "10".
    if (!(in >> x >> y) || (in >> junk)) return false;
    if (x < 0 || y < 0 || x >= 640 || y >= 480) return false;
    *px = (LONG)x;
    *py = (LONG)y;
    return true;
}

std::vector<COMMAND> Parse(const char *pszPath)
{
    std::vector<BYTE> ab;
    std::string strWhy;
    if (!ReadRegularFile(pszPath, MAX_SCRIPT_BYTES, &ab, &strWhy)) Fail(g_strScript + ": " + strWhy);
    std::istringstream in(std::string(ab.begin(), ab.end()));
    std::vector<COMMAND> a;
    std::string line;
    for (int iLine = 1; std::getline(in, line); iLine++) {
        COMMAND c;
        c.iLine = iLine;
        // A comment is a whole line; elsewhere '#' is a character like any other.
        size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos || line[b] == '#') continue;
        // A command's text goes on as a C string, which a NUL byte would cut.
        if (line.find('\0') != std::string::npos)
            Fail(iLine, Quoted(line) + " holds a NUL byte, which no command takes");
        size_t e = line.find_first_of(" \t", b);
        c.strVerb = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (e != std::string::npos) {
            size_t r = line.find_first_not_of(" \t", e);
            if (r != std::string::npos) c.strRest = line.substr(r);
        }
        if (c.strVerb != "type") {
            while (!c.strRest.empty() &&
                   (c.strRest.back() == ' ' || c.strRest.back() == '\t' || c.strRest.back() == '\r'))
                c.strRest.pop_back();
        } else if (!c.strRest.empty() && c.strRest.back() == '\r') {
            c.strRest.pop_back();
        }
        const std::string &v = c.strVerb;
        if (v == "move" || v == "press" || v == "release" || v == "click") {
            if (!ParsePoint(c.strRest, &c.x, &c.y)) Fail(iLine, v + " needs X Y within 640 x 480");
        } else if (v == "key") {
            if (!KeyFromName(c.strRest.c_str(), &c.ri)) Fail(iLine, "unknown key name " + Quoted(c.strRest));
        } else if (v == "shot") {
            if (c.strRest.empty()) Fail(iLine, "shot needs a file name");
        } else if (v == "close") {
            if (!c.strRest.empty()) Fail(iLine, "close takes nothing");
        } else if (v != "type") {
            Fail(iLine, "unknown command " + Quoted(v));
        }
        a.push_back(c);
    }
    return a;
}

void Run()
{
    for (const COMMAND &c : g_acmd) {
        if (!ScriptWaitIdle(IDLE_TIMEOUT_MS)) FailRunning(c.iLine, "the program did not become idle");
        g_cStarted++;
        const std::string &v = c.strVerb;
        if (v == "move") {
            TestMouseMove(c.x, c.y);
        } else if (v == "press") {
            TestPress(c.x, c.y);
        } else if (v == "release") {
            TestRelease(c.x, c.y);
        } else if (v == "click") {
            TestClick(c.x, c.y);
        } else if (v == "key") {
            InputPost(c.ri);
        } else if (v == "type") {
            PostTypedText(c.strRest.c_str());
        } else if (v == "shot") {
            if (!WriteDesktopPng(c.strRest.c_str()))
                FailRunning(c.iLine, "cannot write " + Quoted(c.strRest, 256) + ": " + strerror(errno));
        } else if (v == "close") {
            RAWINPUT ri = {};
            ri.kind = RAW_CLOSE;
            InputPost(ri);
        }
    }
    ScriptWaitIdle(IDLE_TIMEOUT_MS);
    CloseAndAwaitEnd("ended");
    _exit(3);
}

}  // namespace

bool ScriptWaitIdle(ULONG ulIdleMs)
{
    // Looked at in steps, so that the steps a burst waits through are left out.
    constexpr ULONG STEP_MS = 100;
    ULONG ulCounted = 0;
    for (;;) {
        const ULONG ulStep = std::clamp<ULONG>(ulIdleMs - ulCounted, 1, STEP_MS);
        if (WaitPlatformIdle(ulStep)) return true;
        if (IoBusBurstWaits()) continue;
        ulCounted += ulStep;
        if (ulCounted >= ulIdleMs) return false;
    }
}

void ScriptStart()
{
    const char *psz = getenv("PM_SCRIPT");
    if (!psz || !*psz) return;
    g_strScript = psz;
    // Filled before the thread starts and not changed afterwards, so Run and ScriptEnd can both
    // read it without a lock.
    g_acmd = Parse(psz);
    std::thread(Run).detach();
}

bool ScriptEnd()
{
    if (g_strScript.empty()) return true;
    if (g_fFailed) return false;
    const size_t cStarted = g_cStarted;
    if (cStarted >= g_acmd.size()) return true;
    Tell(Where(g_acmd[cStarted].iLine) + Quoted(g_acmd[cStarted].strVerb) +
         ": the program has ended, so this command and those after it cannot run");
    return false;
}

}  // namespace plat
