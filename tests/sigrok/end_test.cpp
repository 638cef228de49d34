// SPDX-License-Identifier: GPL-3.0-or-later
// A way out of a burst that waits on a device: Esc or the window's close,
// arriving on another thread as a display's input does, ends it. What came
// stays, the rest of the buffer keeps its old bytes, the short burst is told,
// and the Esc that ended it reaches no window. A script waits for such a
// burst however long it takes.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/automation/script.h"
#include "platform/pm/backend.h"
#include "tests/io/io_test.h"
#include "tests/sigrok/fakes.h"
#include "tests/sigrok/tools.h"
#include "tests/support/pmtest.h"

#ifdef SAMPLE_HAVE_LIBSIGROK

#include "platform/io/sigrok_glue.h"

namespace {

constexpr BYTE OLD = 0xA5;
// The demo driver at a thousand samples a second, with a trigger that never fires.
constexpr char WAITING_BENCH[] = "0x378 sigrok demo samplerate=1k trigger=D7=e timeout=20\n";

class SigrokEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        pmtest::Init();
        m_hwnd = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 100, 100);
        WinSetFocus(HWND_DESKTOP, m_hwnd);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        pmtest::Clear();
    }
    void TearDown() override
    {
        WinDestroyWindow(m_hwnd);
        plat::TestRunUntilIdle();
        plat::IoBusForget();
    }
    // The Esc key messages the window received.
    int EscapesSeen() const
    {
        int c = 0;
        for (const pmtest::MSGREC &rec : pmtest::Log())
            c += rec.hwnd == m_hwnd && rec.msg == WM_CHAR && SHORT2FROMMP(rec.mp2) == VK_ESC;
        return c;
    }

    HWND m_hwnd = 0;
};

// Waits for the acquisition's session loop to run (the fake counts it; a
// minute at most), then posts the event, as a display's thread does.
std::thread PostWhileWaiting(plat::RAWKIND kind)
{
    return std::thread([kind] {
        for (int i = 0; i < 60000 && srfake::g_cRunning.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::RAWINPUT ri = {};
        ri.kind = kind;
        if (kind == plat::RAW_KEY) ri.vk = VK_ESC;
        plat::InputPost(ri);
    });
}

TEST_F(SigrokEnd, EscOrTheCloseEndsABurstThatWaits)
{
    for (plat::RAWKIND kind : {plat::RAW_KEY, plat::RAW_CLOSE, plat::RAW_CLOSEMAIN}) {
        UseBench(WAITING_BENCH);
        const size_t cb = 65536;
        LowBuffer buf(cb, OLD);
        StderrCapture err;
        std::thread poster = PostWhileWaiting(kind);
        PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
        poster.join();
        EXPECT_EQ(err.Text(), "port bus: sigrok demo: 0 of 65536 samples read: ended on request\n") << kind;
        EXPECT_EQ(buf.Bytes(0, cb), std::vector<BYTE>(cb, OLD));
        EXPECT_FALSE(plat::IoBusBurstWaits());
        ASSERT_TRUE(plat::TestRunUntilIdle());
        EXPECT_EQ(EscapesSeen(), 0);
    }
}

// A script's command waits as long as a burst waits on a device, which can
// be far longer than the program may otherwise stay busy; a program busy
// otherwise is still waited for only so long.
TEST_F(SigrokEnd, AScriptWaitsThroughABurstThatWaitsButNotForEver)
{
    constexpr ULONG IDLE_MS = 1000;
    const HAB hab = pmtest::Init();
    UseBench("0x378 sigrok demo samplerate=1k trigger=D7=e timeout=3\n");
    for (const bool fBurst : {true, false}) {
        std::atomic<int> iIdle{-1};
        std::thread waiter([&] {
            for (int i = 0; i < 60000 && fBurst && srfake::g_cRunning.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            iIdle = plat::ScriptWaitIdle(IDLE_MS) ? 1 : 0;
            WinPostMsg(m_hwnd, WM_NULL, 0, 0);
        });
        if (fBurst) {
            const size_t cb = 4096;
            LowBuffer buf(cb, OLD);
            StderrCapture err;
            PrivilegedSample(0x378, IoQueryDataSelector(), buf.Offset(), (ULONG)cb);
            EXPECT_EQ(err.Text(),
                      "port bus: sigrok demo: 0 of 4096 samples read: the trigger did not fire within 3 s\n");
        } else {
            // Busy with something else, as a program stuck in a loop is.
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * IDLE_MS));
        }
        // Idle as main's loop is, until the waiter has its answer.
        QMSG qmsg;
        while (iIdle.load() < 0 && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
        waiter.join();
        EXPECT_EQ(iIdle.load(), fBurst ? 1 : 0) << (fBurst ? "a burst that waits" : "busy otherwise");
    }
}

// Outside such a burst Esc is a key like any other, and nothing is ended.
TEST_F(SigrokEnd, EscOutsideABurstIsAKey)
{
    UseBench(WAITING_BENCH);
    EXPECT_FALSE(plat::IoBusBurstWaits());
    EXPECT_FALSE(plat::IoBusEndBurst());
    ASSERT_TRUE(plat::TestKey("Esc"));
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(EscapesSeen(), 1);
    // A burst the bus computes itself cannot be ended: it is whole.
    UseBench("0x378 sigrok demo samplerate=1G pattern=incremental\n0x379 const 0x5A\n");
    EXPECT_EQ(Capture(0x379, 1000), std::vector<BYTE>(1000, 0x5A));
}

// A request names its burst: one for a burst that has ended does not end
// the next, and one made before the burst began ends it as it begins.
TEST(SigrokEndRequest, EndsOnlyTheBurstItNames)
{
    SrgOptions opt = {};
    opt.pszDriver = "demo";
    opt.pszSamplerate = "1G";
    opt.pszPattern = "incremental";
    char achWhy[512] = "";
    SrgDevice *pdev = SrgOpen(&opt, achWhy, sizeof achWhy);
    ASSERT_NE(pdev, nullptr) << achWhy;
    std::vector<BYTE> ab(5000, OLD);
    SrgEndAcquisition(pdev, 7);
    EXPECT_EQ(SrgAcquire(pdev, 8, ab.data(), ab.size(), achWhy, sizeof achWhy), ab.size()) << achWhy;
    EXPECT_EQ(ab[4999], (BYTE)4999);
    ab.assign(ab.size(), OLD);
    EXPECT_EQ(SrgAcquire(pdev, 7, ab.data(), ab.size(), achWhy, sizeof achWhy), 0u);
    EXPECT_STREQ(achWhy, "ended on request");
    EXPECT_EQ(ab, std::vector<BYTE>(ab.size(), OLD));
    SrgClose(pdev);
}

}  // namespace

#endif
