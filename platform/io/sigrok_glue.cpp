// SPDX-License-Identifier: GPL-3.0-or-later
// libsigrok behind the sigrok device: one context per process, each driver
// initialised once, a session per open device, one acquisition at a time.
#include "platform/io/sigrok_glue.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/text/quote.h"

#ifdef SAMPLE_HAVE_LIBSIGROK

#include <glib.h>
#include <libsigrok/libsigrok.h>

#include <mutex>
#include <set>
#include <vector>

// Runs logic acquisitions through libsigrok for callers that hold only an opaque SrgDevice.
// SrgOpen starts the library and the driver where needed, opens the first device scanned and has
// Configure give it a session with OnData as its callback. SrgAcquire notes the caller's buffer in
// the SrgDevice and runs the session, during which OnData fills that buffer. One process-wide
// Sigrok keeps the context and the open devices; its mutex is held throughout an open, a close, an
// acquisition and the shutdown at exit. Without SAMPLE_HAVE_LIBSIGROK, stubs take over and opening
// fails with a reason.
struct SrgDevice {
    sr_dev_inst *psdi = nullptr;
    sr_session *psession = nullptr;
    std::string strDriver;
    uint64_t ullRate = 0;
    unsigned uByte = 0;
    std::vector<std::string> astrBits;
    // The acquisition under way.
    unsigned char *pbOut = nullptr;
    size_t cWant = 0, cGot = 0;
};

namespace {

struct Sigrok {
    std::mutex mtx;
    sr_context *pctx = nullptr;
    std::set<sr_dev_driver *> initialised;
    // Only fully configured devices are entered, and ShutDown closes those still here.
    std::set<SrgDevice *> open;
    // Keeps SrgOpen from starting libsigrok again once the exit handler has run.
    bool fShutDown = false;
};

// libsigrok's warnings and errors during this thread's call under way.
thread_local std::string *t_pstrLog = nullptr;

// Never destroyed: devices may be closed by the bus after main returns.
Sigrok &TheSigrok()
{
    static Sigrok *p = new Sigrok;
    return *p;
}

int OnLog(void *, int iLevel, const char *pszFormat, va_list args)
{
    // The levels grow with verbosity, so what lies above SR_LOG_WARN is information or debugging.
    if (iLevel > SR_LOG_WARN) return SR_OK;
    char ach[512];
    vsnprintf(ach, sizeof ach, pszFormat, args);
    // With a capture alive on this thread the message joins its text, parted by "; ", and ends up
    // in a reason string; otherwise it goes to stderr.
    std::string *pstr = t_pstrLog;
    if (pstr)
        *pstr += std::string(pstr->empty() ? "" : "; ") + ach;
    else
        fprintf(stderr, "libsigrok: %s\n", ach);
    return SR_OK;
}

// Collects what libsigrok says on this thread while it lives.
class LogCapture {
public:
    // Captures nest: the one in SetPattern hides its messages from the one in SrgOpen, which gets
    // the pointer back afterwards.
    LogCapture() : m_pstrOuter(t_pstrLog) { t_pstrLog = &m_str; }
    ~LogCapture() { t_pstrLog = m_pstrOuter; }
    // " (libsigrok: what it said)", or nothing.
    std::string Said() const { return m_str.empty() ? "" : " (libsigrok: " + m_str + ")"; }

private:
    std::string *m_pstrOuter;
    std::string m_str;
};

void Say(char *ach, size_t cb, const std::string &str) { snprintf(ach, cb, "%s", str.c_str()); }

// The caller holds the mutex and keeps the object itself. The session goes before the device it
// uses, and the nulls let a second call do nothing, as when SrgClose follows ShutDown.
void CloseLocked(SrgDevice *pdev)
{
    if (pdev->psession) sr_session_destroy(pdev->psession);
    if (pdev->psdi) sr_dev_close(pdev->psdi);
    pdev->psession = nullptr;
    pdev->psdi = nullptr;
}

// At exit every device still open is closed and the drivers cleaned up.
void ShutDown()
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    // The objects are not deleted, since their owners may still call SrgClose on them.
    for (SrgDevice *pdev : sr.open)
        CloseLocked(pdev);
    sr.open.clear();
    sr_exit(sr.pctx);
    sr.pctx = nullptr;
    sr.fShutDown = true;
}

// Called while SrgAcquire runs the session and holds the mutex, so it must not lock it again.
void OnData(const sr_dev_inst *, const sr_datafeed_packet *ppacket, void *pv)
{
    SrgDevice *pdev = static_cast<SrgDevice *>(pv);
    if (ppacket->type != SR_DF_LOGIC) return;
    const sr_datafeed_logic *plogic = static_cast<const sr_datafeed_logic *>(ppacket->payload);
    // The length counts bytes, a unit holds unitsize of them.
    const size_t cbUnit = plogic->unitsize;
    if (cbUnit == 0 || pdev->uByte >= cbUnit) return;
    // With units of 2 bytes, uByte 1 and a length of 8, there are 4 units and the bytes at 1, 3, 5
    // and 7 are stored.
    const unsigned char *pbIn = static_cast<const unsigned char *>(plogic->data) + pdev->uByte;
    const size_t cUnits = plogic->length / cbUnit;
    // A packet may hold more than is still wanted; the surplus is dropped, so that nothing is
    // written past the caller's buffer.
    for (size_t i = 0; i < cUnits && pdev->cGot < pdev->cWant; ++i)
        pdev->pbOut[pdev->cGot++] = pbIn[i * cbUnit];
}

sr_dev_driver *FindDriver(sr_context *pctx, const char *pszName)
{
    sr_dev_driver **ppdrv = sr_driver_list(pctx);
    for (size_t i = 0; ppdrv && ppdrv[i]; ++i)
        if (std::string(ppdrv[i]->name) == pszName) return ppdrv[i];
    return nullptr;
}

// The caller frees the returned list, but not the device instances in it, which belong to the
// driver.
GSList *Scan(sr_dev_driver *pdrv, const char *pszConn)
{
    GSList *popts = nullptr;
    sr_config conn = {SR_CONF_CONN, nullptr};
    if (pszConn) {
        // A new variant's reference is floating; sinking it makes it ours, to be released once
        // after the scan.
        conn.data = g_variant_ref_sink(g_variant_new_string(pszConn));
        popts = g_slist_append(popts, &conn);
    }
    GSList *pdevs = sr_driver_scan(pdrv, popts);
    g_slist_free(popts);
    if (conn.data) g_variant_unref(conn.data);
    return pdevs;
}

// The pattern is set where the driver lists patterns: on the device, or on
// a channel group (the demo driver keeps them on its logic group). False
// with the reason, and the patterns there are, on a fault.
bool SetPattern(sr_dev_inst *psdi, const char *pszPattern, std::string *pstrWhy)
{
    sr_dev_driver *pdrv = sr_dev_inst_driver_get(psdi);
    // The null entry stands for the device itself, which is tried before its channel groups.
    std::vector<sr_channel_group *> apcg = {nullptr};
    for (GSList *p = sr_dev_inst_channel_groups_get(psdi); p; p = p->next)
        apcg.push_back(static_cast<sr_channel_group *>(p->data));
    for (sr_channel_group *pcg : apcg) {
        GVariant *pvar = nullptr;
        {
            // Where there are no patterns is no fault of the user's.
            LogCapture quiet;
            if (sr_config_list(pdrv, psdi, pcg, SR_CONF_PATTERN_MODE, &pvar) != SR_OK) continue;
        }
        // The first place that lists patterns decides: a refusal there is final and no further
        // group is tried.
        const int iRet = sr_config_set(psdi, pcg, SR_CONF_PATTERN_MODE, g_variant_new_string(pszPattern));
        if (iRet != SR_OK) {
            gchar *psz = g_variant_print(pvar, FALSE);
            *pstrWhy = std::string(sr_strerror(iRet)) + "; the patterns are " + psz;
            g_free(psz);
        }
        g_variant_unref(pvar);
        return iRet == SR_OK;
    }
    *pstrWhy = "the driver has no patterns";
    return false;
}

// Everything after the device is open; false with the reason on a fault.
bool Configure(SrgDevice *pdev, const SrgOptions *popt, const LogCapture &log, std::string *pstrWhy)
{
    const std::string strName = "sigrok " + pdev->strDriver;
    unsigned cLogic = 0;
    std::vector<std::string> astrLogic;
    for (GSList *p = sr_dev_inst_channels_get(pdev->psdi); p; p = p->next) {
        sr_channel *pch = static_cast<sr_channel *>(p->data);
        // Only logic channels are read; the others would only cost time.
        if (pch->type != SR_CHANNEL_LOGIC) {
            sr_dev_channel_enable(pch, FALSE);
            continue;
        }
        ++cLogic;
        astrLogic.push_back(pch->name);
    }
    // Bytes are counted over the logic channels alone. With 12 of them byte 1 passes (8 < 12), and
    // its bits 0 to 3 take the names of logic channels 8 to 11; with 8 of them it is refused (8 >=
    // 8).
    if (popt->uByte * 8 >= cLogic) {
        *pstrWhy = strName + ": byte=" + std::to_string(popt->uByte) + " is past its " + std::to_string(cLogic) +
                   " logic channels";
        return false;
    }
    for (unsigned i = 0; i < 8; ++i)
        pdev->astrBits.push_back(popt->uByte * 8 + i < cLogic ? astrLogic[popt->uByte * 8 + i] : "");
    pdev->uByte = popt->uByte;
    if (popt->pszSamplerate) {
        uint64_t ullRate = 0;
        // The parser turns 200k into 200000. A rate of zero is refused as well as a string it
        // cannot read.
        if (sr_parse_sizestring(popt->pszSamplerate, &ullRate) != SR_OK || ullRate == 0) {
            *pstrWhy = strName + ": bad samplerate " + plat::Quoted(popt->pszSamplerate) + " (say 200k, 1M, 24M)";
            return false;
        }
        const int iRet = sr_config_set(pdev->psdi, nullptr, SR_CONF_SAMPLERATE, g_variant_new_uint64(ullRate));
        if (iRet != SR_OK) {
            *pstrWhy = strName + ": samplerate " + popt->pszSamplerate + " refused: " + sr_strerror(iRet) + log.Said();
            return false;
        }
    }
    GVariant *pvar = nullptr;
    // The rate is asked of the driver even after being set, so that the value kept is the one it
    // reports. If it reports none, the rate stays 0.
    if (sr_config_get(sr_dev_inst_driver_get(pdev->psdi), pdev->psdi, nullptr, SR_CONF_SAMPLERATE, &pvar) == SR_OK) {
        pdev->ullRate = g_variant_get_uint64(pvar);
        g_variant_unref(pvar);
    }
    if (popt->pszPattern) {
        std::string strWhy;
        if (!SetPattern(pdev->psdi, popt->pszPattern, &strWhy)) {
            *pstrWhy = strName + ": pattern " + plat::Quoted(popt->pszPattern) + " refused: " + strWhy + log.Said();
            return false;
        }
    }
    // Each step runs only if the one before succeeded. A session made before a later step fails
    // stays in pdev, where SrgOpen's CloseLocked finds it.
    int iRet = sr_session_new(TheSigrok().pctx, &pdev->psession);
    if (iRet == SR_OK) iRet = sr_session_dev_add(pdev->psession, pdev->psdi);
    if (iRet == SR_OK) iRet = sr_session_datafeed_callback_add(pdev->psession, OnData, pdev);
    if (iRet != SR_OK) {
        *pstrWhy = strName + ": no session: " + sr_strerror(iRet) + log.Said();
        return false;
    }
    return true;
}

}  // namespace

SrgDevice *SrgOpen(const SrgOptions *popt, char *achWhy, size_t cbWhy)
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    LogCapture log;
    const std::string strName = std::string("sigrok ") + popt->pszDriver;
    if (sr.fShutDown) {
        Say(achWhy, cbWhy, strName + ": libsigrok has already been shut down");
        return nullptr;
    }
    if (!sr.pctx) {
        // Set before sr_init, so that what libsigrok says about a failed start is captured too.
        sr_log_callback_set(OnLog, nullptr);
        const int iRet = sr_init(&sr.pctx);
        if (iRet != SR_OK) {
            Say(achWhy, cbWhy, strName + ": libsigrok does not start: " + sr_strerror(iRet) + log.Said());
            return nullptr;
        }
        // Registered only after a successful start, so ShutDown has a context to give to sr_exit.
        atexit(ShutDown);
    }
    sr_dev_driver *pdrv = FindDriver(sr.pctx, popt->pszDriver);
    if (!pdrv) {
        Say(achWhy, cbWhy, strName + ": libsigrok has no such driver (sigrok-cli -L lists them)");
        return nullptr;
    }
    // A second initialisation of a driver would lose the first one's state.
    if (!sr.initialised.count(pdrv)) {
        const int iRet = sr_driver_init(sr.pctx, pdrv);
        if (iRet != SR_OK) {
            Say(achWhy, cbWhy, strName + ": driver does not start: " + sr_strerror(iRet) + log.Said());
            return nullptr;
        }
        // Entered only on success, so a driver that failed to start is tried again at the next
        // open.
        sr.initialised.insert(pdrv);
    }
    GSList *pdevs = Scan(pdrv, popt->pszConn);
    if (!pdevs) {
        Say(achWhy, cbWhy,
            strName + ": no device found" + (popt->pszConn ? std::string(" at conn=") + popt->pszConn : "") +
                log.Said() + "; is it plugged in, and may this user open it?");
        return nullptr;
    }
    SrgDevice *pdev = new SrgDevice;
    pdev->strDriver = popt->pszDriver;
    // Of several devices found the first is taken; conn narrows the choice. Freeing the list
    // releases its nodes and leaves the instance alone.
    sr_dev_inst *psdi = static_cast<sr_dev_inst *>(pdevs->data);
    g_slist_free(pdevs);
    const int iRet = sr_dev_open(psdi);
    if (iRet != SR_OK) {
        Say(achWhy, cbWhy, strName + ": cannot open the device: " + sr_strerror(iRet) + log.Said());
        delete pdev;
        return nullptr;
    }
    // Set only once the device is open, since CloseLocked closes whatever is noted here.
    pdev->psdi = psdi;
    std::string strWhy;
    if (!Configure(pdev, popt, log, &strWhy)) {
        CloseLocked(pdev);
        delete pdev;
        Say(achWhy, cbWhy, strWhy);
        return nullptr;
    }
    sr.open.insert(pdev);
    return pdev;
}

void SrgClose(SrgDevice *pdev)
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    CloseLocked(pdev);
    sr.open.erase(pdev);
    delete pdev;
}

// Needs no lock: the rate is settled before SrgOpen returns and does not change afterwards.
uint64_t SrgSampleRate(const SrgDevice *pdev) { return pdev->ullRate; }

// The pointer leads into the device's own strings and is valid until SrgClose.
const char *SrgBitName(const SrgDevice *pdev, unsigned i)
{
    return i < pdev->astrBits.size() && !pdev->astrBits[i].empty() ? pdev->astrBits[i].c_str() : nullptr;
}

size_t SrgAcquire(SrgDevice *pdev, unsigned char *pb, size_t cb, char *achWhy, size_t cbWhy)
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    LogCapture log;
    // ShutDown leaves the session null, so a burst asked for during exit ends here.
    if (!pdev->psession) {
        Say(achWhy, cbWhy, "the device is closed");
        return 0;
    }
    // These must be in place before the session starts, because OnData writes through them.
    pdev->pbOut = pb;
    pdev->cWant = cb;
    pdev->cGot = 0;
    // Set for each acquisition, as cb may differ from one to the next.
    int iRet = sr_config_set(pdev->psdi, nullptr, SR_CONF_LIMIT_SAMPLES, g_variant_new_uint64(cb));
    if (iRet == SR_OK) iRet = sr_session_start(pdev->psession);
    // Blocks until the session stops; the samples arrive during this call.
    if (iRet == SR_OK) iRet = sr_session_run(pdev->psession);
    pdev->pbOut = nullptr;
    if (iRet != SR_OK)
        Say(achWhy, cbWhy, std::string(sr_strerror(iRet)) + log.Said());
    else if (pdev->cGot < cb)
        Say(achWhy, cbWhy, "the acquisition ended early" + log.Said());
    // Samples stored before a fault still count; they fill pb from the front.
    return pdev->cGot;
}

#else  // no libsigrok in this build

// Completes the type, so that the delete in SrgClose compiles.
struct SrgDevice {};

SrgDevice *SrgOpen(const SrgOptions *popt, char *achWhy, size_t cbWhy)
{
    snprintf(achWhy, cbWhy, "sigrok %s: this build has no libsigrok (install libsigrok-dev and build again)",
             popt->pszDriver);
    return nullptr;
}

void SrgClose(SrgDevice *pdev) { delete pdev; }

uint64_t SrgSampleRate(const SrgDevice *) { return 0; }

const char *SrgBitName(const SrgDevice *, unsigned) { return nullptr; }

// Zero samples leave pb untouched, and the reason is filled in as the caller expects.
size_t SrgAcquire(SrgDevice *, unsigned char *, size_t, char *achWhy, size_t cbWhy)
{
    snprintf(achWhy, cbWhy, "this build has no libsigrok");
    return 0;
}

#endif
