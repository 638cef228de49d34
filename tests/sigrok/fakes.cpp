// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sigrok/fakes.h"

namespace srfake {

// Defines some of libsigrok's entry points in the executable itself, so that calls bind here
// first; each wrapper finds the library's own function and then answers by itself, alters the
// request or forwards it. The variables below steer the config calls, which pass through unchanged
// while these hold their initial values. The plain ones have no lock, so a test sets them before a
// burst and resets them after. The two counters are atomic, since a test's thread polls them while
// a session runs on another.
uint64_t g_ullCutMs = 0;
bool g_fNoTriggers = false;
bool g_fNoCaptureRatio = false;
bool g_fRatesListed = false;
uint64_t g_ullVdivNum = 0, g_ullVdivDen = 0;
std::atomic<int> g_cRunning{0};
std::atomic<int> g_cSamplePackets{0};

}  // namespace srfake

#ifdef SAMPLE_HAVE_LIBSIGROK

#include <dlfcn.h>
#include <glib.h>
#include <libsigrok/libsigrok.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

template <typename Fn>
Fn Real(const char *pszName)
{
    // RTLD_NEXT searches the objects loaded after this one; a default lookup would find the
    // wrapper again and recurse without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, pszName));
}

// Takes and drops a floating reference, as the real call would have.
void Drop(GVariant *pvar) { g_variant_unref(g_variant_ref_sink(pvar)); }

// A session's callback, called through CountingFeed; kept for the whole run,
// since a session does not say when it lets its callback go.
struct Feed {
    sr_datafeed_callback pfn;
    void *pv;
};
std::mutex g_mtxFeeds;
// Held by pointer, so that a Feed keeps its address when the vector grows: libsigrok holds that
// address.
std::vector<std::unique_ptr<Feed>> g_feeds;

void CountingFeed(const sr_dev_inst *psdi, const sr_datafeed_packet *ppacket, void *pv)
{
    const Feed *pfeed = static_cast<const Feed *>(pv);
    pfeed->pfn(psdi, ppacket, pfeed->pv);
    if (ppacket->type == SR_DF_LOGIC || ppacket->type == SR_DF_ANALOG) ++srfake::g_cSamplePackets;
}

}  // namespace

extern "C" int sr_config_set(const sr_dev_inst *psdi, const sr_channel_group *pcg, uint32_t uKey, GVariant *pvar)
{
    using Fn = int (*)(const sr_dev_inst *, const sr_channel_group *, uint32_t, GVariant *);
    static const Fn pfnReal = Real<Fn>("sr_config_set");
    // The sample count asked for is lost: at 1 MHz a cut of 10 ms yields 10000 samples, whether
    // 65536 or more were wanted.
    if (uKey == SR_CONF_LIMIT_SAMPLES && srfake::g_ullCutMs) {
        Drop(pvar);
        return pfnReal(psdi, pcg, SR_CONF_LIMIT_MSEC, g_variant_new_uint64(srfake::g_ullCutMs));
    }
    if (uKey == SR_CONF_CAPTURE_RATIO && srfake::g_fNoCaptureRatio) {
        // A refusal must consume the value too, or a floating one would leak.
        Drop(pvar);
        return SR_ERR_NA;
    }
    return pfnReal(psdi, pcg, uKey, pvar);
}

extern "C" int sr_config_list(const sr_dev_driver *pdrv, const sr_dev_inst *psdi, const sr_channel_group *pcg,
                              uint32_t uKey, GVariant **ppvar)
{
    using Fn = int (*)(const sr_dev_driver *, const sr_dev_inst *, const sr_channel_group *, uint32_t, GVariant **);
    static const Fn pfnReal = Real<Fn>("sr_config_list");
    if (uKey == SR_CONF_TRIGGER_MATCH && srfake::g_fNoTriggers) return SR_ERR_NA;
    if (uKey == SR_CONF_SAMPLERATE && srfake::g_fRatesListed) {
        static const uint64_t s_aullRates[] = {20000, 1000000, 24000000};
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        // GLib copies the array, and the builder takes over the floating result.
        g_variant_builder_add(&builder, "{sv}", "samplerates",
                              g_variant_new_fixed_array(G_VARIANT_TYPE("t"), s_aullRates, 3, sizeof(uint64_t)));
        *ppvar = g_variant_ref_sink(g_variant_builder_end(&builder));
        return SR_OK;
    }
    return pfnReal(pdrv, psdi, pcg, uKey, ppvar);
}

extern "C" int sr_config_get(const sr_dev_driver *pdrv, const sr_dev_inst *psdi, const sr_channel_group *pcg,
                             uint32_t uKey, GVariant **ppvar)
{
    using Fn = int (*)(const sr_dev_driver *, const sr_dev_inst *, const sr_channel_group *, uint32_t, GVariant **);
    static const Fn pfnReal = Real<Fn>("sr_config_get");
    // The denominator alone decides: 1/10 reports 0.1 V, while a zero denominator asks the real
    // driver.
    if (uKey == SR_CONF_VDIV && srfake::g_ullVdivDen) {
        *ppvar = g_variant_ref_sink(g_variant_new("(tt)", srfake::g_ullVdivNum, srfake::g_ullVdivDen));
        return SR_OK;
    }
    return pfnReal(pdrv, psdi, pcg, uKey, ppvar);
}

extern "C" int sr_session_datafeed_callback_add(sr_session *psession, sr_datafeed_callback pfn, void *pv)
{
    using Fn = int (*)(sr_session *, sr_datafeed_callback, void *);
    static const Fn pfnReal = Real<Fn>("sr_session_datafeed_callback_add");
    // Held until the real call has its pointer, so that back() is still this call's Feed.
    std::lock_guard<std::mutex> lock(g_mtxFeeds);
    g_feeds.push_back(std::make_unique<Feed>(Feed{pfn, pv}));
    return pfnReal(psession, CountingFeed, g_feeds.back().get());
}

extern "C" int sr_session_run(sr_session *psession)
{
    using Fn = int (*)(sr_session *);
    static const Fn pfnReal = Real<Fn>("sr_session_run");
    // Raised before the loop starts and lowered whatever it returns, so a failed run leaves no
    // count behind.
    ++srfake::g_cRunning;
    const int iRet = pfnReal(psession);
    --srfake::g_cRunning;
    return iRet;
}

#endif
