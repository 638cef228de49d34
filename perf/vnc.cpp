// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display seen from a viewer on loopback (libvncclient), with the
// program's own main window on its own thread as main runs it:
// - BM_ScrollStep: a click on the scroll bar's arrow, from the viewer's
//   pointer event until every pixel it changed has arrived at the viewer,
//   against the same step clicked through the test interface, from the input
//   posted until the desktop is idle again, which is all the headless display
//   shows ("x_headless", the medians' ratio; each run takes the headless
//   steps first, with no viewer connected, then the viewer's). With random samples (every step changes most of the
//   panes) or the demo bench's signals (long runs of two colours); "kB_step" is what came over the connection for a
//   step.
// - BM_Greeting: from connect() until the server's first 12 bytes, against a
//   listener of this process that accepts and writes its 12 bytes at once
//   ("x_bare"); "greeting_us" the median itself.
// - BM_Transfer: the limit for a raw step's bytes, 687 kB written over
//   loopback TCP by one thread in libvncserver's chunks and read by another.
// - BM_CursorStep: a click on the slider's arrow moves the cursor bar; what
//   the server sends for it, as raw rectangles with their headers, as a part
//   of the whole frame's bytes ("frame_fraction"), beside the one rectangle
//   around them all ("bound_fraction").
// Each runs PERF_RUNS times under the load of perf/reference.h: min, median
// and max of the runs.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "common/state.h"
#include "display/display.h"
#include "perf/reference.h"
#include "platform/fb/framebuffer.h"
#include "platform/io/device.h"
#include "platform/testapi.h"
#include "tests/vnc/viewer.h"
#include "view/view.h"

namespace {

using perfref::CLOCK;
using plat::DESKTOP_CX;
using plat::DESKTOP_CY;

constexpr LONG CB_SAMPLES = 64 * 1024;
constexpr size_t C_PIXELS = (size_t)DESKTOP_CX * DESKTOP_CY;
constexpr int C_STEPS = 100;

// Desktop points of the arrows; the main window stands at (0, 10).
constexpr POINTL PTL_SCROLL_LEFT = {150, 20}, PTL_SCROLL_RIGHT = {620, 20};
constexpr POINTL PTL_SLIDER_LEFT = {126, 197}, PTL_SLIDER_RIGHT = {134, 197};

// A viewer that copies within its frame (CopyRect) is sent a scroll's shift as a copy.
const char *const APSZ_ENCODING[] = {"raw", "tight", "zrle", "raw copyrect", "tight copyrect", "zrle copyrect"};
enum DATA { RANDOM, DEMO };

// Asks the program's thread to show other samples; its loop takes it.
constexpr ULONG WM_PERF_DATA = WM_USER + 0x7E1;

int s_iPort;
PBYTE s_apbData[2];
HWND s_hwndClient;

PBYTE MakeData(DATA data)
{
    PBYTE pb = (PBYTE)malloc(CB_SAMPLES);
    if (data == DEMO) {
        plat::IoMakeDemoDevice()->ReadBurst(plat::IoClock{0, 1000}, pb, CB_SAMPLES);
        return pb;
    }
    uint32_t ul = 16;
    for (LONG i = 0; i < CB_SAMPLES; i++) {
        ul = ul * 1664525u + 1013904223u;
        pb[i] = (BYTE)(ul >> 24);
    }
    return pb;
}

// Starts the program once: PM_DISPLAY=vnc on a free port with a password
// file, the main window, a 64 kB buffer, the view at sample 1000, the
// message loop.
void StartProgramThread()
{
    static bool fStarted = [] {
        s_iPort = vnctest::FreePort();
        setenv("PM_DISPLAY", "vnc", 1);
        setenv("PM_VNC_DISPLAY", std::to_string(s_iPort - 5900).c_str(), 1);
        // Removed when the process ends.
        static const vnctest::PasswordFile s_password("bench42\n");
        setenv("PM_VNC_PASSWORD_FILE", s_password.Path().c_str(), 1);
        vnctest::UsePassword("bench42");
        s_apbData[RANDOM] = MakeData(RANDOM);
        s_apbData[DEMO] = MakeData(DEMO);
        std::promise<void> ready;
        std::future<void> fut = ready.get_future();
        std::thread([&ready] {
            HMQ hmq = 0;
            HWND hwndClient = 0;
            if (!StartProgram(&hmq, &hwndClient)) {
                fprintf(stderr, "the main window cannot be made\n");
                exit(1);
            }
            s_hwndClient = hwndClient;
            appstate.pbBuffer = s_apbData[RANDOM];
            appstate.cbBuffer = CB_SAMPLES;
            appstate.lViewStart = 1000;
            SetScrollBar(ScrollPosOfView(appstate.lViewStart));
            RepaintPanes();
            ready.set_value();
            QMSG qmsg;
            while (WinGetMsg(appstate.hab, &qmsg, NULLHANDLE, 0, 0)) {
                if (qmsg.msg == WM_PERF_DATA) {
                    appstate.pbBuffer = s_apbData[LONGFROMMP(qmsg.mp1)];
                    appstate.lViewStart = 1000;
                    SetScrollBar(ScrollPosOfView(appstate.lViewStart));
                    RepaintPanes();
                    continue;
                }
                WinDispatchMsg(appstate.hab, &qmsg);
            }
        }).detach();
        fut.wait();
        return plat::TestWaitIdle(10000);
    }();
    (void)fStarted;
}

void ShowData(DATA data)
{
    WinPostMsg(s_hwndClient, WM_PERF_DATA, MPFROMLONG(data), 0);
    plat::TestWaitIdle(10000);
}

// The desktop as a viewer holds it: top row first.
std::vector<uint32_t> Shot()
{
    std::vector<uint32_t> aulBottomFirst(C_PIXELS), aul(C_PIXELS);
    plat::TestPixels(RECTL{0, 0, DESKTOP_CX, DESKTOP_CY}, aulBottomFirst.data());
    for (int r = 0; r < DESKTOP_CY; r++)
        std::copy_n(&aulBottomFirst[(size_t)(DESKTOP_CY - 1 - r) * DESKTOP_CX], DESKTOP_CX,
                    &aul[(size_t)r * DESKTOP_CX]);
    return aul;
}

// The bytes that have come over a viewer's connection.
uint64_t BytesReceived(const vnctest::Viewer &v)
{
    tcp_info ti{};
    socklen_t cb = sizeof ti;
    return getsockopt(v.Socket(), IPPROTO_TCP, TCP_INFO, &ti, &cb) == 0 ? ti.tcpi_bytes_received : 0;
}

// Whether the viewer's frame is the one it should get: the rows of each
// rectangle that arrives are looked at again once its update is in, each row
// once however many rectangles cross it.
class WATCH {
public:
    explicit WATCH(vnctest::Viewer &v) : m_v(v), m_afDiffer(DESKTOP_CY), m_afTouched(DESKTOP_CY)
    {
        v.fnRect = [this](int, int yTop, int, int cy) {
            for (int r = yTop; r < yTop + cy && r < DESKTOP_CY; r++)
                m_afTouched[r] = true;
        };
    }
    ~WATCH() { m_v.fnRect = nullptr; }
    void Expect(const std::vector<uint32_t> &aul)
    {
        m_aulWant = aul;
        m_cDiffer = 0;
        for (int r = 0; r < DESKTOP_CY; r++) {
            m_afDiffer[r] = false;
            Note(r);
        }
    }
    bool Arrived()
    {
        return m_v.PumpUntil([this] {
            for (int r = 0; r < DESKTOP_CY; r++)
                if (m_afTouched[r]) {
                    m_afTouched[r] = false;
                    Note(r);
                }
            return m_cDiffer == 0;
        });
    }

private:
    void Note(int r)
    {
        const uint32_t *pulGot = m_v.Row(r);
        const uint32_t *pulWant = &m_aulWant[(size_t)r * DESKTOP_CX];
        bool f = false;
        for (int x = 0; x < DESKTOP_CX; x++)
            f |= (pulGot[x] & 0xFFFFFF) != pulWant[x];
        m_cDiffer += (int)f - (int)m_afDiffer[r];
        m_afDiffer[r] = f;
    }
    vnctest::Viewer &m_v;
    std::vector<uint32_t> m_aulWant;
    std::vector<bool> m_afDiffer, m_afTouched;
    int m_cDiffer = 0;
};

// One click as a viewer makes it: press and release where it points.
void ViewerClick(vnctest::Viewer &v, POINTL ptl)
{
    v.Pointer((int)ptl.x, (int)(DESKTOP_CY - 1 - ptl.y), 1);
    v.Pointer((int)ptl.x, (int)(DESKTOP_CY - 1 - ptl.y), 0);
}

void BM_ScrollStep(benchmark::State &state)
{
    StartProgramThread();
    ShowData((DATA)state.range(1));
    // The desktop after a step right and after a step back, with no viewer.
    plat::TestClick(PTL_SCROLL_RIGHT.x, PTL_SCROLL_RIGHT.y);
    plat::TestWaitIdle(10000);
    std::vector<uint32_t> aulRight = Shot();
    plat::TestClick(PTL_SCROLL_LEFT.x, PTL_SCROLL_LEFT.y);
    plat::TestWaitIdle(10000);
    std::vector<uint32_t> aulLeft = Shot();
    if (aulRight == aulLeft) {
        state.SkipWithError("a click on the scroll bar's arrow did not scroll");
        return;
    }
    // Steps right and back, first headless with no viewer (so that no
    // server thread works beside them), then from a viewer.
    perfref::SAMPLES headless, vnc;
    uint64_t cbSteps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2 * C_STEPS; i++) {
            POINTL ptl = i % 2 ? PTL_SCROLL_LEFT : PTL_SCROLL_RIGHT;
            auto t0 = CLOCK::now();
            plat::TestClick(ptl.x, ptl.y);
            plat::TestWaitIdle(10000);
            headless.Add(perfref::Seconds(CLOCK::now() - t0));
        }
        vnctest::Viewer v;
        if (!v.Connect(s_iPort, nullptr, APSZ_ENCODING[state.range(0)])) {
            state.SkipWithError("the viewer cannot connect");
            return;
        }
        WATCH w(v);
        w.Expect(aulLeft);
        if (!w.Arrived()) {
            state.SkipWithError("the viewer never showed the desktop");
            return;
        }
        for (int i = 0; i < 2 * C_STEPS; i++) {
            w.Expect(i % 2 ? aulLeft : aulRight);
            uint64_t cbBefore = BytesReceived(v);
            auto t0 = CLOCK::now();
            ViewerClick(v, i % 2 ? PTL_SCROLL_LEFT : PTL_SCROLL_RIGHT);
            bool fArrived = w.Arrived();
            vnc.Add(perfref::Seconds(CLOCK::now() - t0));
            if (!fArrived) {
                state.SkipWithError("the step's pixels did not all arrive");
                return;
            }
            plat::TestWaitIdle(10000);
            cbSteps += BytesReceived(v) - cbBefore;
        }
    }
    state.counters["headless_us"] = headless.Median() * 1e6;
    state.counters["vnc_us"] = vnc.Median() * 1e6;
    state.counters["x_headless"] = vnc.Median() / headless.Median();
    state.counters["kB_step"] = (double)cbSteps / 1024.0 / (double)vnc.Count();
}

// A TCP connection to a loopback port; -1 if it fails.
int Connect(int iPort)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons((uint16_t)iPort);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr *)&sin, sizeof sin) == 0) return fd;
    close(fd);
    return -1;
}

// From connect() to the first 12 bytes.
double GreetingTime(int iPort)
{
    auto t0 = CLOCK::now();
    int fd = Connect(iPort);
    char ab[12];
    bool f = fd >= 0 && recv(fd, ab, sizeof ab, MSG_WAITALL) == (ssize_t)sizeof ab;
    double s = perfref::Seconds(CLOCK::now() - t0);
    if (fd >= 0) close(fd);
    return f ? s : -1;
}

// A listener on a free loopback port, *piPort.
int LoopbackListener(int cBacklog, int *piPort)
{
    int fdListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cb = sizeof sin;
    bind(fdListen, (sockaddr *)&sin, sizeof sin);
    listen(fdListen, cBacklog);
    getsockname(fdListen, (sockaddr *)&sin, &cb);
    *piPort = ntohs(sin.sin_port);
    return fdListen;
}

void BM_Greeting(benchmark::State &state)
{
    StartProgramThread();
    // The reference: a listener that greets each connection at once.
    int iBarePort;
    int fdListen = LoopbackListener(16, &iBarePort);
    std::atomic<bool> fStop{false};
    std::thread bare([&] {
        while (!fStop) {
            int fd = accept(fdListen, nullptr, nullptr);
            if (fd < 0) continue;
            ssize_t cbSent = send(fd, "RFB 003.008\n", 12, MSG_NOSIGNAL);
            (void)cbSent;
            close(fd);
        }
    });
    perfref::SAMPLES greeting, reference;
    bool fFailed = false;
    for (auto _ : state)
        for (int i = 0; i < C_STEPS; i++) {
            double s = GreetingTime(s_iPort), sBare = GreetingTime(iBarePort);
            fFailed |= s < 0 || sBare < 0;
            greeting.Add(s);
            reference.Add(sBare);
            // The server's places for a handshake free as it sees the connection go.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    fStop = true;
    close(Connect(iBarePort));
    bare.join();
    close(fdListen);
    if (fFailed) state.SkipWithError("a greeting did not come");
    state.counters["greeting_us"] = greeting.Median() * 1e6;
    state.counters["bare_us"] = reference.Median() * 1e6;
    state.counters["x_bare"] = greeting.Median() / reference.Median();
}

// The limit of a raw step's bytes: a thread of this process writes a raw
// scroll step's worth over loopback TCP in the chunks libvncserver writes,
// and another reads it; the time until the last byte is in.
void BM_Transfer(benchmark::State &state)
{
    constexpr size_t CB_STEP = 687 * 1024, CB_CHUNK = 30000;
    int iPort;
    int fdListen = LoopbackListener(1, &iPort);
    int fdRead = Connect(iPort);
    int fdWrite = accept(fdListen, nullptr, nullptr);
    int fOne = 1;
    setsockopt(fdWrite, IPPROTO_TCP, TCP_NODELAY, &fOne, sizeof fOne);
    std::vector<char> abOut(CB_STEP, 'x'), abIn(CB_STEP);
    std::atomic<int> cGo{0};
    std::atomic<bool> fStop{false};
    std::thread writer([&] {
        for (int iDone = 0; !fStop;) {
            if (cGo.load() == iDone) {
                std::this_thread::yield();
                continue;
            }
            iDone++;
            for (size_t i = 0; i < CB_STEP; i += CB_CHUNK) {
                ssize_t cbSent = send(fdWrite, abOut.data() + i, std::min(CB_CHUNK, CB_STEP - i), MSG_NOSIGNAL);
                (void)cbSent;
            }
        }
    });
    perfref::SAMPLES transfer;
    for (auto _ : state)
        for (int i = 0; i < C_STEPS; i++) {
            auto t0 = CLOCK::now();
            cGo++;
            recv(fdRead, abIn.data(), CB_STEP, MSG_WAITALL);
            transfer.Add(perfref::Seconds(CLOCK::now() - t0));
        }
    fStop = true;
    cGo++;
    writer.join();
    close(fdRead);
    close(fdWrite);
    close(fdListen);
    state.counters["transfer_us"] = transfer.Median() * 1e6;
}

void BM_CursorStep(benchmark::State &state)
{
    StartProgramThread();
    ShowData(RANDOM);
    vnctest::Viewer v;
    if (!v.Connect(s_iPort, nullptr, "raw")) {
        state.SkipWithError("the viewer cannot connect");
        return;
    }
    WATCH w(v);
    w.Expect(Shot());
    if (!w.Arrived()) {
        state.SkipWithError("the viewer never showed the desktop");
        return;
    }
    // Where the rectangles of a step lie, top-left origin.
    RECTL rclBound;
    std::function<void(int, int, int, int)> fnWatch = v.fnRect;
    v.fnRect = [&](int x, int yTop, int cx, int cy) {
        rclBound = RECTL{std::min<LONG>(rclBound.xLeft, x), std::min<LONG>(rclBound.yBottom, yTop),
                         std::max<LONG>(rclBound.xRight, x + cx), std::max<LONG>(rclBound.yTop, yTop + cy)};
        fnWatch(x, yTop, cx, cy);
    };
    int64_t llBytes = 0, llBound = 0;
    int i = 0;
    for (auto _ : state) {
        std::vector<uint32_t> aulBefore = Shot();
        POINTL ptl = i++ % 40 < 20 ? PTL_SLIDER_RIGHT : PTL_SLIDER_LEFT;
        long cbBefore = v.cbRawRects;
        rclBound = RECTL{DESKTOP_CX, DESKTOP_CY, 0, 0};
        ViewerClick(v, ptl);
        // The press and the release reach the program through the server's
        // thread, each when it gets there: the step is over once the viewer
        // shows the idle desktop and nothing more comes for 50 ms.
        std::vector<uint32_t> aulAfter;
        long cUpdates = -1;
        for (int cTries = 0; cTries < 100 && cUpdates != v.cUpdates; cTries++) {
            plat::TestWaitIdle(10000);
            aulAfter = Shot();
            w.Expect(aulAfter);
            w.Arrived();
            cUpdates = v.cUpdates;
            v.PumpUntil([] { return false; }, 50);
        }
        if (aulAfter == aulBefore || cUpdates != v.cUpdates) {
            state.SkipWithError("a click on the slider's arrow did not move the cursor bar, or did not end");
            break;
        }
        llBytes += v.cbRawRects - cbBefore;
        llBound += (int64_t)(rclBound.xRight - rclBound.xLeft) * (rclBound.yTop - rclBound.yBottom) * 4;
    }
    v.fnRect = fnWatch;
    double cbFrame = (double)C_PIXELS * 4 * (double)state.iterations();
    state.counters["frame_fraction"] = (double)llBytes / cbFrame;
    state.counters["bound_fraction"] = (double)llBound / cbFrame;
}

BENCHMARK(BM_ScrollStep)
    // encoding 0 raw, 1 tight, 2 zrle, 3-5 the same with CopyRect; data 0 random, 1 the demo bench
    ->ArgNames({"encoding", "data"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {RANDOM, DEMO}})
    ->Iterations(1)
    ->Apply(perfref::Runs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Greeting)->Iterations(1)->Apply(perfref::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transfer)->Iterations(1)->Apply(perfref::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorStep)->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace

PERF_MAIN();
