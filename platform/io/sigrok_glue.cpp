// SPDX-License-Identifier: GPL-3.0-or-later
// libsigrok behind the sigrok device: one context per process, each driver
// initialised once, a session per open device, one acquisition at a time.
#include "platform/io/sigrok_glue.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/io/options.h"
#include "platform/text/quote.h"

#ifdef SAMPLE_HAVE_LIBSIGROK

#include <glib.h>
#include <libsigrok/libsigrok.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

// One open device and the state of its acquisition. SrgOpen fills in the first part once;
// SrgAcquire resets the acquisition's fields for each burst under the process-wide lock, and the
// callbacks update them while the session runs. The fields for ending early have a lock of their
// own.
struct SrgDevice {
    // Null once CloseLocked has run, as are the session and the trigger. The SrgDevice itself may
    // live on after that, until SrgClose deletes it.
    sr_dev_inst *psdi = nullptr;
    sr_session *psession = nullptr;
    sr_trigger *ptrigger = nullptr;
    std::string strDriver;
    // In hertz as the device reports it after setup; stays 0 when it reports none.
    uint64_t ullRate = 0;
    // Which byte of each logic unit the port reads: 0 for channels 0 to 7, 1 for 8 to 15.
    unsigned uByte = 0;
    // Eight names for a logic port, empty where the device has no such channel; no entries at all
    // for an analog one.
    std::vector<std::string> astrBits;
    // An analog channel read instead of a logic byte, and its values' range.
    sr_channel *pchAnalog = nullptr;
    plat::IoRange range = {0, 0};
    // Kept between packets so that its memory is used again; OnAnalog sizes it to each packet.
    std::vector<float> afValues;
    unsigned ulTimeoutMs = 0;
    // The acquisition under way.
    unsigned char *pbOut = nullptr;
    // cGot never passes cWant: both data callbacks stop there and drop what the device sends
    // beyond it.
    size_t cWant = 0, cGot = 0;
    bool fFired = false;  // data came, or the trigger said it fired
    bool fTimedOut = false;
    // Requests from other threads to end an acquisition early. While
    // fRunning, sr_session_stop reaches the acquisition of burst ullRunning.
    std::mutex mtxEnd;
    // This and the three fields below are read and written under mtxEnd.
    bool fRunning = false;
    uint64_t ullRunning = 0;
    // Not cleared after use: a request counts only for the burst in ullEndFor, so an old one does
    // nothing to later bursts.
    bool fEndAsked = false;
    uint64_t ullEndFor = 0;
};

namespace {

// Threads that libsigrok starts (libusb's event thread among them) inherit
// a mask that blocks every signal: otherwise SIGTERM, which the window
// system takes as the main window's close, may be given to one of them and
// end the process with the default action, before any burst is recorded.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t set;
        sigfillset(&set);
        // The caller's own mask is kept for the destructor, since some signals may have been
        // blocked before. Only the calling thread is changed, and threads started meanwhile copy
        // its mask.
        pthread_sigmask(SIG_BLOCK, &set, &m_setOld);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_setOld, nullptr); }
    // A copy would put the old mask back a second time, possibly after someone else had changed
    // it.
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
    sigset_t m_setOld;
};

// What all devices share. mtx guards every field here and is held through whole opens, closes and
// acquisitions, so calls into libsigrok from different devices take turns.
struct Sigrok {
    std::mutex mtx;
    sr_context *pctx = nullptr;
    std::set<sr_dev_driver *> initialised;
    // The devices ShutDown has to close. SrgOpen adds one only after its setup has succeeded, and
    // SrgClose takes it out.
    std::set<SrgDevice *> open;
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
    // Higher levels are more talkative, so information and debugging messages are dropped here.
    if (iLevel > SR_LOG_WARN) return SR_OK;
    char ach[512];
    vsnprintf(ach, sizeof ach, pszFormat, args);
    // A message goes to the capture of the thread it is logged on. A thread with none, such as one
    // that libsigrok started itself, writes to stderr instead.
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
    // Captures nest: the inner one takes the messages and its destructor gives the place back to
    // the outer. They must therefore end in reverse order and on the thread that made them, as
    // locals do.
    LogCapture() : m_pstrOuter(t_pstrLog) { t_pstrLog = &m_str; }
    ~LogCapture() { t_pstrLog = m_pstrOuter; }
    // " (libsigrok: what it said)", or nothing.
    std::string Said() const { return m_str.empty() ? "" : " (libsigrok: " + m_str + ")"; }

private:
    std::string *m_pstrOuter;
    std::string m_str;
};

// Cuts a long text to cb - 1 characters and ends it with a zero. The text passes through "%s"
// because it may itself hold percent signs from a name or an option.
void Say(char *ach, size_t cb, const std::string &str) { snprintf(ach, cb, "%s", str.c_str()); }

// Needs the lock in Sigrok held. The session goes first because it refers to the device and the
// trigger. Setting the pointers to null makes a second call do nothing, which happens when
// SrgClose follows ShutDown, and lets SrgAcquire see that the device is closed.
void CloseLocked(SrgDevice *pdev)
{
    if (pdev->psession) sr_session_destroy(pdev->psession);
    if (pdev->psdi) sr_dev_close(pdev->psdi);
    if (pdev->ptrigger) sr_trigger_free(pdev->ptrigger);
    pdev->psession = nullptr;
    pdev->psdi = nullptr;
    pdev->ptrigger = nullptr;
}

// At exit every device still open is closed and the drivers cleaned up.
void ShutDown()
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    // The SrgDevice objects are closed but not deleted: their owners still hold them and call
    // SrgClose later.
    for (SrgDevice *pdev : sr.open)
        CloseLocked(pdev);
    sr.open.clear();
    sr_exit(sr.pctx);
    sr.pctx = nullptr;
    // From here on SrgOpen refuses. Without this mark it would find pctx null and start libsigrok
    // again during exit.
    sr.fShutDown = true;
}

void OnLogic(SrgDevice *pdev, const sr_datafeed_logic *plogic)
{
    // The length counts bytes, a unit holds unitsize of them.
    const size_t cbUnit = plogic->unitsize;
    // A packet whose units are too narrow for the chosen byte is skipped, since reading at that
    // offset would take a neighbouring unit's data or run past the end.
    if (cbUnit == 0 || pdev->uByte >= cbUnit || plogic->length < cbUnit) return;
    pdev->fFired = true;
    const unsigned char *pbIn = static_cast<const unsigned char *>(plogic->data) + pdev->uByte;
    const size_t cUnits = plogic->length / cbUnit;
    // Takes one byte out of each unit. With units of 2 bytes and uByte 1 the port gets bytes 1, 3,
    // 5 and so on of the packet.
    for (size_t i = 0; i < cUnits && pdev->cGot < pdev->cWant; ++i)
        pdev->pbOut[pdev->cGot++] = pbIn[i * cbUnit];
}

void OnAnalog(SrgDevice *pdev, const sr_datafeed_analog *panalog)
{
    // Only the one channel read is enabled, so its packets carry it alone.
    const GSList *pchannels = panalog->meaning ? panalog->meaning->channels : nullptr;
    if (!pchannels || pchannels->data != pdev->pchAnalog || pchannels->next || panalog->num_samples == 0) return;
    // Set before the conversion: samples have come, so the trigger's time-out must no longer end
    // the acquisition, even if this packet cannot be converted.
    pdev->fFired = true;
    pdev->afValues.resize(panalog->num_samples);
    if (sr_analog_to_float(panalog, pdev->afValues.data()) != SR_OK) return;
    for (size_t i = 0; i < panalog->num_samples && pdev->cGot < pdev->cWant; ++i)
        pdev->pbOut[pdev->cGot++] = plat::IoRangeByte(pdev->range, pdev->afValues[i]);
}

// Called by the session for each packet. SrgAcquire sets pbOut and the counters before it starts
// the session, so even an early packet finds them ready. Packets of other types, and data of the
// kind the port does not read, are ignored.
void OnData(const sr_dev_inst *, const sr_datafeed_packet *ppacket, void *pv)
{
    SrgDevice *pdev = static_cast<SrgDevice *>(pv);
    if (ppacket->type == SR_DF_TRIGGER)
        pdev->fFired = true;
    else if (ppacket->type == SR_DF_LOGIC && !pdev->pchAnalog)
        OnLogic(pdev, static_cast<const sr_datafeed_logic *>(ppacket->payload));
    else if (ppacket->type == SR_DF_ANALOG && pdev->pchAnalog)
        OnAnalog(pdev, static_cast<const sr_datafeed_analog *>(ppacket->payload));
}

// A trigger that has not fired by the time-out ends the acquisition.
gboolean OnTriggerTimeout(gpointer pv)
{
    SrgDevice *pdev = static_cast<SrgDevice *>(pv);
    // Only the wait for the trigger is limited. Once a trigger mark or any usable data has come,
    // the acquisition may run on past the time-out.
    if (!pdev->fFired) {
        pdev->fTimedOut = true;
        sr_session_stop(pdev->psession);
    }
    // The timer fires once. SrgAcquire still holds its own reference to the source and drops it
    // afterwards.
    return G_SOURCE_REMOVE;
}

// The name must match exactly, case included. The list ends with a null entry.
sr_dev_driver *FindDriver(sr_context *pctx, const char *pszName)
{
    sr_dev_driver **ppdrv = sr_driver_list(pctx);
    for (size_t i = 0; ppdrv && ppdrv[i]; ++i)
        if (std::string(ppdrv[i]->name) == pszName) return ppdrv[i];
    return nullptr;
}

GSList *Scan(sr_dev_driver *pdrv, const char *pszConn)
{
    GSList *popts = nullptr;
    sr_config conn = {SR_CONF_CONN, nullptr};
    if (pszConn) {
        // A new variant has a floating reference; sinking it makes it this function's own, to be
        // released after the scan.
        conn.data = g_variant_ref_sink(g_variant_new_string(pszConn));
        popts = g_slist_append(popts, &conn);
    }
    // popts points at conn on this stack frame, so the list is freed before returning. The list
    // that comes back is the caller's to free, and null means nothing was found.
    GSList *pdevs = sr_driver_scan(pdrv, popts);
    g_slist_free(popts);
    if (conn.data) g_variant_unref(conn.data);
    return pdevs;
}

// The pattern is set where the driver lists patterns: on the device, or on
// a channel group (the demo driver keeps them on its logic group and on each
// analog channel's own); for an analog channel only on a group that holds
// it. False with the reason, and the patterns there are, on a fault.
bool SetPattern(sr_dev_inst *psdi, sr_channel *pchAnalog, const char *pszPattern, std::string *pstrWhy)
{
    sr_dev_driver *pdrv = sr_dev_inst_driver_get(psdi);
    // The null entry stands for the device itself and is tried before the channel groups.
    std::vector<sr_channel_group *> apcg = {nullptr};
    for (GSList *p = sr_dev_inst_channel_groups_get(psdi); p; p = p->next) {
        sr_channel_group *pcg = static_cast<sr_channel_group *>(p->data);
        if (!pchAnalog || g_slist_find(pcg->channels, pchAnalog)) apcg.push_back(pcg);
    }
    for (sr_channel_group *pcg : apcg) {
        GVariant *pvar = nullptr;
        {
            // Where there are no patterns is no fault of the user's.
            LogCapture quiet;
            if (sr_config_list(pdrv, psdi, pcg, SR_CONF_PATTERN_MODE, &pvar) != SR_OK) continue;
        }
        // The first place that lists patterns decides: whether it takes the pattern or refuses it,
        // no later group is tried. The floating variant made here is taken over by sr_config_set.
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

std::string RateText(uint64_t ullRate)
{
    char *psz = sr_samplerate_string(ullRate);
    const std::string str = psz ? psz : std::to_string(ullRate) + " Hz";
    g_free(psz);
    return str;
}

// Whether the device lists the rate, where it lists its rates at all: one
// by one, or from a lowest to a highest in steps. False with the rates it
// takes on a fault.
bool RateListed(sr_dev_inst *psdi, uint64_t ullRate, std::string *pstrRates)
{
    GVariant *pvar = nullptr;
    {
        LogCapture quiet;
        // A device that lists no rates is not refused here; Configure goes on to sr_config_set,
        // which has the last word.
        if (sr_config_list(sr_dev_inst_driver_get(psdi), psdi, nullptr, SR_CONF_SAMPLERATE, &pvar) != SR_OK)
            return true;
    }
    bool fListed = true;
    gsize c = 0;
    if (GVariant *pvarSteps = g_variant_lookup_value(pvar, "samplerate-steps", G_VARIANT_TYPE("at"))) {
        const uint64_t *pull = static_cast<const uint64_t *>(g_variant_get_fixed_array(pvarSteps, &c, sizeof *pull));
        if (c == 3) {
            // The entries are lowest, highest and step. With 100, 1000 and 50, a rate of 250 is
            // listed as 150 % 50 is 0, while 260 leaves 10 and is not. A step of 0 lets any rate
            // between the ends pass, and testing it first keeps the remainder from dividing by
            // zero.
            fListed = ullRate >= pull[0] && ullRate <= pull[1] && (pull[2] == 0 || (ullRate - pull[0]) % pull[2] == 0);
            *pstrRates = RateText(pull[0]) + " to " + RateText(pull[1]) + " in steps of " + RateText(pull[2]);
        }
        // pull points into this variant, so it is released only after the texts have been made.
        g_variant_unref(pvarSteps);
    } else if (GVariant *pvarRates = g_variant_lookup_value(pvar, "samplerates", G_VARIANT_TYPE("at"))) {
        const uint64_t *pull = static_cast<const uint64_t *>(g_variant_get_fixed_array(pvarRates, &c, sizeof *pull));
        fListed = std::find(pull, pull + c, ullRate) != pull + c;
        std::vector<std::string> astrRates;
        for (gsize i = 0; i < c; ++i)
            astrRates.push_back(RateText(pull[i]));
        *pstrRates = plat::ListedWithOr(astrRates);
        g_variant_unref(pvarRates);
    }
    g_variant_unref(pvar);
    return fListed;
}

// Logic channels are read eight at a time; one analog channel alone. Only
// the channels read are enabled: the others would only cost time.
bool SetChannels(SrgDevice *pdev, const SrgOptions *popt, std::string *pstrWhy)
{
    // astrLogic keeps the logic channels in the device's order, and that order alone decides which
    // eight make up a byte. astrAll serves the error message.
    std::vector<std::string> astrLogic, astrAll;
    sr_channel *pchChosen = nullptr;
    for (GSList *p = sr_dev_inst_channels_get(pdev->psdi); p; p = p->next) {
        sr_channel *pch = static_cast<sr_channel *>(p->data);
        astrAll.push_back(pch->name);
        if (pch->type == SR_CHANNEL_LOGIC) astrLogic.push_back(pch->name);
        if (popt->pszChannel && std::string(pch->name) == popt->pszChannel) pchChosen = pch;
    }
    if (popt->pszChannel) {
        if (!pchChosen) {
            std::string strNames;
            for (const std::string &str : astrAll)
                strNames += (strNames.empty() ? "" : " ") + str;
            *pstrWhy = "there is no channel " + plat::Quoted(popt->pszChannel) + " (the channels are " + strNames + ")";
            return false;
        }
        if (pchChosen->type != SR_CHANNEL_ANALOG) {
            *pstrWhy = "channel " + plat::Quoted(popt->pszChannel) +
                       " is a logic channel: logic channels are read eight at a time (byte= chooses which)";
            return false;
        }
        // Turns the chosen channel on and all the others off. OnAnalog relies on this, as it takes
        // only packets that carry this single channel.
        for (GSList *p = sr_dev_inst_channels_get(pdev->psdi); p; p = p->next) {
            sr_channel *pch = static_cast<sr_channel *>(p->data);
            sr_dev_channel_enable(pch, pch == pchChosen);
        }
        pdev->pchAnalog = pchChosen;
        return true;
    }
    if (popt->fRange) {
        *pstrWhy = "range= is for an analog channel (channel=)";
        return false;
    }
    const unsigned cLogic = (unsigned)astrLogic.size();
    // One channel in the byte is enough. With 12 logic channels byte=1 starts at channel 8 and is
    // taken, with four names left empty below; byte=2 starts at 16 and is refused.
    if (popt->uByte * 8 >= cLogic) {
        *pstrWhy = "byte=" + std::to_string(popt->uByte) + " is past its " + std::to_string(cLogic) + " logic channels";
        return false;
    }
    // Only channels of other types are turned off here. OnLogic finds the wanted byte by its
    // offset within the unit.
    for (GSList *p = sr_dev_inst_channels_get(pdev->psdi); p; p = p->next) {
        sr_channel *pch = static_cast<sr_channel *>(p->data);
        if (pch->type != SR_CHANNEL_LOGIC) sr_dev_channel_enable(pch, FALSE);
    }
    for (unsigned i = 0; i < 8; ++i)
        pdev->astrBits.push_back(popt->uByte * 8 + i < cLogic ? astrLogic[popt->uByte * 8 + i] : "");
    pdev->uByte = popt->uByte;
    return true;
}

// The range a scope shows the channel in: ten divisions of its volts per
// division about zero, which its 8-bit samples span. False where the device
// reports no such thing.
bool DeviceRange(sr_dev_inst *psdi, sr_channel *pch, plat::IoRange *prange)
{
    std::vector<sr_channel_group *> apcg;
    for (GSList *p = sr_dev_inst_channel_groups_get(psdi); p; p = p->next) {
        sr_channel_group *pcg = static_cast<sr_channel_group *>(p->data);
        if (g_slist_find(pcg->channels, pch)) apcg.push_back(pcg);
    }
    // The device itself comes last, so a setting of the channel's own group wins over a common
    // one.
    apcg.push_back(nullptr);
    LogCapture quiet;
    for (sr_channel_group *pcg : apcg) {
        GVariant *pvar = nullptr;
        if (sr_config_get(sr_dev_inst_driver_get(psdi), psdi, pcg, SR_CONF_VDIV, &pvar) != SR_OK) continue;
        uint64_t ullNum = 0, ullDen = 0;
        // Volts per division come as a fraction of two integers. A value of another type leaves
        // both at 0 and is passed over below, as is a fraction with a zero in it.
        if (g_variant_is_of_type(pvar, G_VARIANT_TYPE("(tt)"))) g_variant_get(pvar, "(tt)", &ullNum, &ullDen);
        g_variant_unref(pvar);
        if (ullNum == 0 || ullDen == 0) continue;
        // A setting of 1/2 gives 0.5 volts per division, so the range runs from -2.5 to 2.5.
        const double dVoltsPerDiv = (double)ullNum / (double)ullDen;
        *prange = plat::IoRange{-5 * dVoltsPerDiv, 5 * dVoltsPerDiv};
        return true;
    }
    return false;
}

// The libsigrok match for a letter of the trigger option, or 0 for a letter that is none.
int TriggerMatch(char ch)
{
    switch (ch) {
        case '0':
            return SR_TRIGGER_ZERO;
        case '1':
            return SR_TRIGGER_ONE;
        case 'r':
            return SR_TRIGGER_RISING;
        case 'f':
            return SR_TRIGGER_FALLING;
        case 'e':
            return SR_TRIGGER_EDGE;
        case 'o':
            return SR_TRIGGER_OVER;
        case 'u':
            return SR_TRIGGER_UNDER;
        default:
            return 0;
    }
}

// The reverse of TriggerMatch, found by trying its letters, so the pairs are written down in one
// place. A letter added there must be added to this string too, or the device's list shows it as a
// question mark.
char TriggerLetter(int iMatch)
{
    for (char ch : std::string("01rfeou"))
        if (TriggerMatch(ch) == iMatch) return ch;
    return '?';
}

// sigrok-cli's syntax: CHANNEL=MATCHES[,CHANNEL=MATCHES...], the k-th match
// of each channel in the k-th stage. Only channels the port reads, and
// matches the device has.
bool MakeTrigger(SrgDevice *pdev, const char *pszTrigger, const LogCapture &log, std::string *pstrWhy)
{
    GVariant *pvar = nullptr;
    const int iRet =
        sr_config_list(sr_dev_inst_driver_get(pdev->psdi), pdev->psdi, nullptr, SR_CONF_TRIGGER_MATCH, &pvar);
    if (iRet != SR_OK) {
        *pstrWhy = std::string("the device has no triggers: ") + sr_strerror(iRet) + log.Said();
        return false;
    }
    gsize cMatches = 0;
    const int32_t *piMatches =
        static_cast<const int32_t *>(g_variant_get_fixed_array(pvar, &cMatches, sizeof(int32_t)));
    std::string strMatches;
    for (gsize i = 0; i < cMatches; ++i)
        strMatches += std::string(i == 0 ? "" : " ") + TriggerLetter(piMatches[i]);
    // Copied because piMatches points into the variant that the next line releases.
    std::vector<int32_t> aiMatches(piMatches, piMatches + cMatches);
    g_variant_unref(pvar);

    // Stored in pdev at once, so the failures below need no clean-up of their own: SrgOpen calls
    // CloseLocked, which frees it.
    pdev->ptrigger = sr_trigger_new(nullptr);
    const std::string strTrigger = pszTrigger;
    // The comparison includes the end so that a trailing comma is caught. "D0=r," leaves i at 5,
    // equal to the size, and the empty part is refused; "D0=r" leaves i at 5 with a size of 4, and
    // the loop ends.
    for (size_t i = 0; i <= strTrigger.size();) {
        size_t iEnd = strTrigger.find(',', i);
        if (iEnd == std::string::npos) iEnd = strTrigger.size();
        const std::string strPart = strTrigger.substr(i, iEnd - i);
        i = iEnd + 1;
        const size_t iEq = strPart.find('=');
        if (iEq == std::string::npos || iEq == 0 || iEq + 1 == strPart.size()) {
            *pstrWhy = plat::Quoted(strPart) + " is not CHANNEL=MATCHES (say D0=r, or D1=0,D2=1)";
            return false;
        }
        const std::string strChannel = strPart.substr(0, iEq);
        sr_channel *pch = nullptr;
        for (GSList *p = sr_dev_inst_channels_get(pdev->psdi); p && !pch; p = p->next)
            if (strChannel == static_cast<sr_channel *>(p->data)->name) pch = static_cast<sr_channel *>(p->data);
        if (!pch) {
            *pstrWhy = "there is no channel " + plat::Quoted(strChannel);
            return false;
        }
        // This test reads the flags that SetChannels set, so the channels must be chosen before
        // the trigger is made.
        if (!pch->enabled) {
            *pstrWhy = "channel " + plat::Quoted(strChannel) + " is not read by this port";
            return false;
        }
        for (size_t k = iEq + 1; k < strPart.size(); ++k) {
            const int iMatch = TriggerMatch(strPart[k]);
            if (!iMatch) {
                *pstrWhy = plat::Quoted(strPart.substr(k, 1)) + " is no match (0, 1, r, f, e, o or u)";
                return false;
            }
            if (std::find(aiMatches.begin(), aiMatches.end(), iMatch) == aiMatches.end()) {
                *pstrWhy =
                    "the device has no match " + plat::Quoted(strPart.substr(k, 1)) + " (it has " + strMatches + ")";
                return false;
            }
            // The place of the letter is its stage. In "D1=01,D2=1" stage 0 wants D1 low and D2
            // high, and stage 1 wants D1 high.
            const size_t iStage = k - iEq - 1;
            sr_trigger_stage *pstage = nullptr;
            // Stages are added until this one exists. A later channel with as many letters or
            // fewer finds them already there and adds its matches to them.
            while (!(pstage = static_cast<sr_trigger_stage *>(g_slist_nth_data(pdev->ptrigger->stages, iStage))))
                sr_trigger_stage_add(pdev->ptrigger);
            if (sr_trigger_match_add(pstage, pch, iMatch, 0) != SR_OK) {
                *pstrWhy = "libsigrok does not take it" + log.Said();
                return false;
            }
        }
    }
    return true;
}

// Everything after the device is open; false with the reason on a fault.
bool Configure(SrgDevice *pdev, const SrgOptions *popt, const LogCapture &log, std::string *pstrWhy)
{
    const std::string strName = "sigrok " + pdev->strDriver;
    std::string strWhy;
    // First, because the steps after it use its result: the pattern and the range need pchAnalog,
    // and the trigger needs to know which channels are enabled.
    if (!SetChannels(pdev, popt, &strWhy)) {
        *pstrWhy = strName + ": " + strWhy;
        return false;
    }
    if (popt->pszSamplerate) {
        uint64_t ullRate = 0;
        if (!plat::IoParseRate(popt->pszSamplerate, &ullRate)) {
            *pstrWhy = strName + ": bad samplerate " + plat::Quoted(popt->pszSamplerate) + " (say 200k, 1M, 24M)";
            return false;
        }
        std::string strRates;
        if (!RateListed(pdev->psdi, ullRate, &strRates)) {
            *pstrWhy = strName + ": samplerate " + popt->pszSamplerate + " refused: the device takes " + strRates;
            return false;
        }
        const int iRet = sr_config_set(pdev->psdi, nullptr, SR_CONF_SAMPLERATE, g_variant_new_uint64(ullRate));
        if (iRet != SR_OK) {
            *pstrWhy = strName + ": samplerate " + popt->pszSamplerate + " refused: " + sr_strerror(iRet) + log.Said();
            return false;
        }
    }
    GVariant *pvar = nullptr;
    // The rate is read back whether or not one was asked for, so ullRate holds what the device
    // says it uses and not what the option said.
    if (sr_config_get(sr_dev_inst_driver_get(pdev->psdi), pdev->psdi, nullptr, SR_CONF_SAMPLERATE, &pvar) == SR_OK) {
        pdev->ullRate = g_variant_get_uint64(pvar);
        g_variant_unref(pvar);
    }
    if (popt->pszPattern && !SetPattern(pdev->psdi, pdev->pchAnalog, popt->pszPattern, &strWhy)) {
        *pstrWhy = strName + ": pattern " + plat::Quoted(popt->pszPattern) + " refused: " + strWhy + log.Said();
        return false;
    }
    if (pdev->pchAnalog) {
        // A range given by the user goes before the one the device reports, which is then not
        // asked for.
        if (popt->fRange)
            pdev->range = plat::IoRange{popt->dLow, popt->dHigh};
        else if (!DeviceRange(pdev->psdi, pdev->pchAnalog, &pdev->range)) {
            *pstrWhy = strName + ": the device reports no range for channel " + pdev->pchAnalog->name +
                       ": give the values that read as 0 and 255 (range=LOW:HIGH)";
            return false;
        }
    }
    if (popt->iPretrigger >= 0) {
        const int iRet = sr_config_set(pdev->psdi, nullptr, SR_CONF_CAPTURE_RATIO,
                                       g_variant_new_uint64((uint64_t)popt->iPretrigger));
        if (iRet != SR_OK) {
            *pstrWhy = strName + ": pretrigger=" + std::to_string(popt->iPretrigger) +
                       " refused: " + sr_strerror(iRet) + log.Said();
            return false;
        }
    }
    if (popt->pszTrigger && !MakeTrigger(pdev, popt->pszTrigger, log, &strWhy)) {
        *pstrWhy = strName + ": trigger " + plat::Quoted(popt->pszTrigger) + " refused: " + strWhy;
        return false;
    }
    pdev->ulTimeoutMs = popt->ulTimeoutMs;
    // The session comes last, when the device is fully set up. Each call runs only if those before
    // it succeeded, so iRet names the first failure. Whatever exists by then is left in pdev for
    // CloseLocked.
    int iRet = sr_session_new(TheSigrok().pctx, &pdev->psession);
    if (iRet == SR_OK) iRet = sr_session_dev_add(pdev->psession, pdev->psdi);
    if (iRet == SR_OK) iRet = sr_session_datafeed_callback_add(pdev->psession, OnData, pdev);
    if (iRet == SR_OK && pdev->ptrigger) iRet = sr_session_trigger_set(pdev->psession, pdev->ptrigger);
    if (iRet != SR_OK) {
        *pstrWhy = strName + ": no session: " + sr_strerror(iRet) + log.Said();
        return false;
    }
    return true;
}

}  // namespace

// Starts libsigrok and the driver if this is their first use, scans, opens the first device found
// and configures it. A null return always comes with a reason in achWhy and leaves no device open,
// though libsigrok and the driver stay initialised for the next try.
SrgDevice *SrgOpen(const SrgOptions *popt, char *achWhy, size_t cbWhy)
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    const SignalsBlocked blocked;
    LogCapture log;
    const std::string strName = std::string("sigrok ") + popt->pszDriver;
    if (sr.fShutDown) {
        Say(achWhy, cbWhy, strName + ": libsigrok has already been shut down");
        return nullptr;
    }
    // If sr_init fails, the handler is not registered and a later open tries again. After a
    // success pctx stays set until ShutDown, so atexit is called once.
    if (!sr.pctx) {
        sr_log_callback_set(OnLog, nullptr);
        const int iRet = sr_init(&sr.pctx);
        if (iRet != SR_OK) {
            Say(achWhy, cbWhy, strName + ": libsigrok does not start: " + sr_strerror(iRet) + log.Said());
            return nullptr;
        }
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
    // When several devices answer, the first is taken; conn= is the way to narrow the scan.
    sr_dev_inst *psdi = static_cast<sr_dev_inst *>(pdevs->data);
    // Frees only the list. The device instances belong to the driver, and psdi stays usable.
    g_slist_free(pdevs);
    const int iRet = sr_dev_open(psdi);
    if (iRet != SR_OK) {
        Say(achWhy, cbWhy, strName + ": cannot open the device: " + sr_strerror(iRet) + log.Said());
        delete pdev;
        return nullptr;
    }
    pdev->psdi = psdi;
    std::string strWhy;
    // strWhy is already complete, with libsigrok's messages in it, so closing the device cannot
    // change the reason reported.
    if (!Configure(pdev, popt, log, &strWhy)) {
        CloseLocked(pdev);
        delete pdev;
        Say(achWhy, cbWhy, strWhy);
        return nullptr;
    }
    sr.open.insert(pdev);
    return pdev;
}

// Waits for a running acquisition, which holds the same lock. After ShutDown the device is already
// closed and out of the set, and only the delete is left to do. pdev must not be used again.
void SrgClose(SrgDevice *pdev)
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    CloseLocked(pdev);
    sr.open.erase(pdev);
    delete pdev;
}

uint64_t SrgSampleRate(const SrgDevice *pdev) { return pdev->ullRate; }

// Null for a bit without a channel and for every bit of an analog port. The text belongs to pdev
// and lasts until SrgClose.
const char *SrgBitName(const SrgDevice *pdev, unsigned i)
{
    return i < pdev->astrBits.size() && !pdev->astrBits[i].empty() ? pdev->astrBits[i].c_str() : nullptr;
}

// For a logic port the answer is null and the two limits are left untouched.
const char *SrgAnalogChannel(const SrgDevice *pdev, double *pdLow, double *pdHigh)
{
    if (!pdev->pchAnalog) return nullptr;
    *pdLow = pdev->range.dLow;
    *pdHigh = pdev->range.dHigh;
    return pdev->pchAnalog->name;
}

// Runs one acquisition and returns how many samples were stored from pb on; the rest of pb is not
// written. The process-wide lock is held to the end, so other devices wait their turn. A short
// count always has its reason in achWhy.
size_t SrgAcquire(SrgDevice *pdev, uint64_t ullBurst, unsigned char *pb, size_t cb, char *achWhy, size_t cbWhy)
{
    Sigrok &sr = TheSigrok();
    std::lock_guard<std::mutex> lock(sr.mtx);
    LogCapture log;
    if (!pdev->psession) {
        Say(achWhy, cbWhy, "the device is closed");
        return 0;
    }
    // True only for a request that names this very burst, so one that came late for an earlier
    // burst does not cut this one short.
    auto EndAsked = [pdev, ullBurst] {
        std::lock_guard<std::mutex> lockEnd(pdev->mtxEnd);
        return pdev->fEndAsked && pdev->ullEndFor == ullBurst;
    };
    if (EndAsked()) {
        Say(achWhy, cbWhy, "ended on request");
        return 0;
    }
    pdev->pbOut = pb;
    pdev->cWant = cb;
    pdev->cGot = 0;
    pdev->fFired = false;
    pdev->fTimedOut = false;
    // The session runs in a context of this acquisition's own, held from
    // before it starts until it has ended: a stop asked from another thread
    // then always goes through the session's loop, never runs on that
    // thread, and one left over dies with the context.
    GMainContext *pctx = g_main_context_new();
    g_main_context_push_thread_default(pctx);
    g_main_context_acquire(pctx);
    GSource *psrcTimeout = nullptr;
    int iRet = sr_config_set(pdev->psdi, nullptr, SR_CONF_LIMIT_SAMPLES, g_variant_new_uint64(cb));
    if (iRet == SR_OK) iRet = sr_session_start(pdev->psession);
    if (iRet == SR_OK) {
        // Without a trigger there is no timer, and ulTimeoutMs is not used.
        if (pdev->ptrigger) {
            psrcTimeout = g_timeout_source_new(pdev->ulTimeoutMs);
            g_source_set_callback(psrcTimeout, OnTriggerTimeout, pdev, nullptr);
            g_source_attach(psrcTimeout, pctx);
        }
        {
            // From here SrgEndAcquisition may stop the session itself. The lock sits in a block of
            // its own because EndAsked below takes the same mutex, which cannot be locked twice by
            // one thread.
            std::lock_guard<std::mutex> lockEnd(pdev->mtxEnd);
            pdev->fRunning = true;
            pdev->ullRunning = ullBurst;
        }
        // Catches a request made after the first check but before fRunning was set:
        // SrgEndAcquisition only noted it then and stopped nothing.
        if (EndAsked()) sr_session_stop(pdev->psession);
        iRet = sr_session_run(pdev->psession);
        // Held while fRunning is cleared, so a stop from another thread falls either wholly before
        // this point or not at all.
        std::lock_guard<std::mutex> lockEnd(pdev->mtxEnd);
        pdev->fRunning = false;
    }
    if (psrcTimeout) {
        // Takes the timer out of the context if the trigger fired in time; then the reference from
        // g_timeout_source_new is dropped.
        g_source_destroy(psrcTimeout);
        g_source_unref(psrcTimeout);
    }
    g_main_context_release(pctx);
    g_main_context_pop_thread_default(pctx);
    g_main_context_unref(pctx);
    pdev->pbOut = nullptr;
    // The most specific reason is tested first, as a time-out or a request also leaves the burst
    // short. A full burst without a fault can leave achWhy unwritten, so it should be read only
    // when the count is short.
    if (iRet != SR_OK)
        Say(achWhy, cbWhy, std::string(sr_strerror(iRet)) + log.Said());
    else if (pdev->fTimedOut) {
        char ach[64];
        snprintf(ach, sizeof ach, "%g", pdev->ulTimeoutMs / 1000.0);
        Say(achWhy, cbWhy, std::string("the trigger did not fire within ") + ach + " s");
    } else if (pdev->cGot < cb && EndAsked())
        Say(achWhy, cbWhy, "ended on request");
    else if (pdev->ptrigger && !pdev->fFired)
        Say(achWhy, cbWhy, "the trigger did not fire" + log.Said());
    else if (pdev->cGot < cb)
        Say(achWhy, cbWhy, "the acquisition ended early" + log.Said());
    return pdev->cGot;
}

// Takes mtxEnd alone. SrgAcquire holds the process-wide lock for the whole burst, so waiting for
// that one would mean waiting for the very acquisition this should end.
void SrgEndAcquisition(SrgDevice *pdev, uint64_t ullBurst)
{
    std::lock_guard<std::mutex> lock(pdev->mtxEnd);
    // Noted before fRunning is looked at, so a request for a burst that has not started yet is
    // found by SrgAcquire's own checks. A newer request replaces an older one.
    pdev->fEndAsked = true;
    pdev->ullEndFor = ullBurst;
    if (pdev->fRunning && pdev->ullRunning == ullBurst) sr_session_stop(pdev->psession);
}

#else  // no libsigrok in this build

// An empty but complete type, so that the delete in SrgClose compiles.
struct SrgDevice {};

// Always refuses, so IoMakeSigrokDevice passes the reason on and makes no device. The functions
// below are there so that the callers link.
SrgDevice *SrgOpen(const SrgOptions *popt, char *achWhy, size_t cbWhy)
{
    snprintf(achWhy, cbWhy, "sigrok %s: this build has no libsigrok (install libsigrok-dev and build again)",
             popt->pszDriver);
    return nullptr;
}

void SrgClose(SrgDevice *pdev) { delete pdev; }

uint64_t SrgSampleRate(const SrgDevice *) { return 0; }

const char *SrgBitName(const SrgDevice *, unsigned) { return nullptr; }

const char *SrgAnalogChannel(const SrgDevice *, double *, double *) { return nullptr; }

size_t SrgAcquire(SrgDevice *, uint64_t, unsigned char *, size_t, char *achWhy, size_t cbWhy)
{
    snprintf(achWhy, cbWhy, "this build has no libsigrok");
    return 0;
}

void SrgEndAcquisition(SrgDevice *, uint64_t) {}

#endif
