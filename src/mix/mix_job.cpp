#include "mix/mix_job.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "daw/dsp/dsp_pool.h"
#include "daw/dsp/true_peak.h"
#include "daw/engine/engine_load.h"
#include "daw/engine/render.h"
#include "mix/master_limiter.h"

namespace tovu::mix {

TruePeakMeter::TruePeakMeter() : fir_(daw::oversample_fir_new()) {}

void TruePeakMeter::add(std::span<const float> stereo) {
    float peaks[256];
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t at = 0; at < frames; at += std::size(peaks)) {
        const std::size_t n = std::min(frames - at, std::size(peaks));
        daw::lookahead_ring_push_block(fir_, stereo.data() + 2 * at, n, peaks);
        for (std::size_t i = 0; i < n; ++i)
            if (peaks[i] > peak_) peak_ = peaks[i];
    }
}

float TruePeakMeter::finish_db() {
    for (int i = 0; i < 12; ++i) {
        const float v = daw::lookahead_ring_push(fir_, 0.0f, 0.0f);
        if (v > peak_) peak_ = v;
    }
    return static_cast<float>(20.0 * std::log10(std::max(static_cast<double>(peak_), 1e-9)));
}

float true_peak_db(std::span<const float> stereo) {
    TruePeakMeter meter;
    meter.add(stereo.first(stereo.size() / 2 * 2));
    return meter.finish_db();
}

namespace {

std::vector<std::size_t> analysed_tracks(const daw::Project& p) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const daw::Track& t = p.tracks[i];
        if (!t.clips.empty() || (t.instrument && !t.session.empty())) out.push_back(i);
    }
    return out;
}

struct SharedWork {
    const MixRequest* request = nullptr;
    daw::JobTicker* ticker = nullptr;
    const std::vector<std::size_t>* tracks = nullptr;
    double span_end = 4.0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex results_lock;
    std::vector<std::pair<std::size_t, daw::MixMeasure>> results;
};

void mix_track_worker(SharedWork& w) {
    const MixRequest& rq = *w.request;
    const std::size_t n = w.tracks->size();
    for (;;) {
        const std::size_t k = w.next.fetch_add(1);
        if (k >= n || w.ticker->cancelled()) return;
        const std::size_t t = (*w.tracks)[k];
        daw::AudioCache cache = rq.audio_cache;
        daw::DawEngine e = daw::build_offline_engine(rq.sample_rate, rq.document, rq.project_folder, cache);
        // The tracks already render side by side, one per worker: handing
        // each engine's one sounding track to the shared pool as well only
        // wakes its threads for tracks that are skipped.
        e.pool = nullptr;
        daw::Project& p = e.project;
        std::vector<bool> keep(p.tracks.size(), false);
        for (const daw::Route& r : p.routes)
            if (r.to == t && r.from < keep.size()) keep[r.from] = true;
        for (std::size_t i = 0; i < p.tracks.size(); ++i) {
            daw::Track& tr = p.tracks[i];
            tr.muted = i != t;
            tr.solo = false;
            if (i != t && !keep[i]) {
                tr.clips.clear();
                tr.session.clear();
            }
        }
        p.master_effects.clear();
        p.master_level = 1.0f;
        p.limiter = false;
        std::atomic<std::uint32_t> local{0};
        // Measured chunk by chunk as it renders: a worker never holds its
        // track's whole render.
        daw::MixMeter meter(rq.sample_rate);
        const daw::SpanEnd ended =
            daw::render_span_to(e, 0.0, w.span_end, 1.0, &local, &w.ticker->cancel_flag(), 0, 1000,
                                [&meter](std::span<const float> chunk) {
                                    meter.add(chunk);
                                    return true;
                                });
        if (ended == daw::SpanEnd::Done) {
            daw::MixMeasure m = meter.result();
            std::lock_guard g(w.results_lock);
            w.results.emplace_back(t, m);
        }
        const std::size_t before = w.done.fetch_add(1);
        w.ticker->set_progress(static_cast<std::uint32_t>((before * 900 + 900) / (n + 1)));
    }
}

// The tracks whose sound alone is exactly their part of the whole mix, so
// the master pass can measure them and no worker renders them again. That
// holds when nothing crosses between tracks (no routes, no effect that
// follows other tracks' notes), the master fader does not move (a track
// rendered alone plays through it), and the track is heard in the mix.
std::vector<bool> heard_as_alone(const daw::Project& p) {
    std::vector<bool> out(p.tracks.size(), false);
    if (!p.routes.empty() || !p.master_auto.empty()) return out;
    bool solo = false;
    for (const daw::Track& t : p.tracks) solo = solo || t.solo;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const daw::Track& t = p.tracks[i];
        bool linked = false;
        for (const daw::FxSlot& s : t.effects) linked = linked || (s.effect && s.effect->link().has_value());
        out[i] = !t.muted && (!solo || t.solo) && !linked;
    }
    return out;
}

// A track's part of the mix as its render alone leaves the master stage:
// summed onto silence, through unity gain, then clamped to full scale.
void alone_part(std::vector<float>& to, std::span<const float> part) {
    const float unity = 1.0f;
    to.resize(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        const float v = (0.0f + part[i]) * unity;
        to[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
}

// Takes the limiting stage out of the master chain for the master pass:
// the settings and output gain of the active stage, if any.
std::optional<LimiterSettings> prepare_master_chain(daw::Project& p) {
    auto& chain = p.master_effects;
    const std::optional<std::size_t> stage = find_master_limiter(chain);
    if (!stage) return std::nullopt;
    const bool bypassed = chain[*stage].bypass;
    std::optional<LimiterSettings> settings;
    if (!bypassed) settings = master_fx_settings(chain[*stage]);
    for (daw::FxSlot& s : chain)
        if (s.name == "Limiter") s.bypass = true;
    if (!bypassed && chain[*stage].name == "Tovu Master" && chain[*stage].effect) {
        const double on[] = {1.0};
        (void)chain[*stage].effect->command("prelimit", on, "");
    }
    return settings;
}

// The master stage's model over the mix as the render hands it over: the
// loudness scan before limiting, then the limiter model and the measure
// after it, and the true peak of the bounce (whose last stage, with the
// project's limiter on, is a true-peak limiter, not playback's). Fed chunk
// by chunk it gives what the whole rendered mix would, to the bit, and the
// mix is never held whole.
class MasterStream {
public:
    MasterStream(float rate, const std::optional<LimiterSettings>& settings, float master_level, bool safety)
        : scanner_(rate),
          limiter_(rate, settings ? std::optional(settings->params) : std::nullopt,
                   (settings ? settings->output_gain : 1.0f) * master_level, safety, false),
          bounce_(rate, settings ? std::optional(settings->params) : std::nullopt,
                  (settings ? settings->output_gain : 1.0f) * master_level, safety, true),
          meter_(rate) {}

    // The mix renders at an eighth of the master level (headroom for what
    // the limiter takes); the model hears it at full level.
    void add(std::span<const float> chunk) {
        loud_.assign(chunk.begin(), chunk.end());
        for (float& s : loud_) s *= 8.0f;
        scanner_.add(loud_);
        meter_.add(limiter_.add(loud_));
        peak_.add(bounce_.add(loud_));
    }

    void finish(MixAnalysis& out) {
        meter_.add(limiter_.finish());
        peak_.add(bounce_.finish());
        out.loudness = scanner_.finish();
        out.master = meter_.result();
        out.master.true_peak_db = peak_.finish_db();
    }

private:
    LoudnessScanner scanner_;
    LimiterModel limiter_;
    LimiterModel bounce_;
    daw::MixMeter meter_;
    TruePeakMeter peak_;
    std::vector<float> loud_;
};

}  // namespace

MixJob::Outcome mix_analysis_job(const MixRequest& rq, daw::JobTicker& ticker) {
    daw::AudioCache cache = rq.audio_cache;
    daw::DawEngine e = daw::build_offline_engine(rq.sample_rate, rq.document, rq.project_folder, cache);
    double clip_end = 0.0;
    for (const daw::Track& t : e.project.tracks)
        for (const daw::Clip& c : t.clips)
            if (c.start + c.len > clip_end) clip_end = c.start + c.len;
    const double bpm = std::max(e.project.tempo_bpm, 20.0);
    double by_time = rq.longest_seconds * bpm / 60.0;
    if (std::isnan(by_time)) by_time = clip_end;
    const double span_end = std::max(4.0, std::min(clip_end, by_time));
    const std::vector<std::size_t> tracks = analysed_tracks(e.project);
    if (tracks.empty()) return std::string("there is nothing to analyse: no clips");

    // The whole mix first: it also carries the tracks heard as alone, each
    // measured chunk by chunk as the render makes it.
    const std::size_t cpus = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<bool> alone = heard_as_alone(e.project);
    std::vector<std::size_t> caught;
    for (std::size_t t : tracks)
        if (alone[t]) caught.push_back(t);
    std::vector<daw::MixMeter> meters;
    meters.reserve(caught.size());
    for (std::size_t k = 0; k < caught.size(); ++k) meters.emplace_back(rq.sample_rate);
    std::vector<std::vector<float>> scratch(caught.size());
    const std::size_t track_count = e.project.tracks.size();
    const std::optional<LimiterSettings> settings = prepare_master_chain(e.project);
    const float master_level = e.project.master_level;
    const bool safety = e.project.limiter;
    e.project.master_level = 0.125f;
    e.project.limiter = false;
    MasterStream master(rq.sample_rate, settings, master_level, safety);
    bool parts_whole = true;
    std::atomic<std::uint32_t> local{0};
    const daw::SpanEnd ended =
        daw::render_span_to(e, 0.0, span_end, 1.0, &local, &ticker.cancel_flag(), 0, 1000, [&](std::span<const float> chunk) {
            master.add(chunk);
            // The tracks' own outputs of the chunk are there only when it
            // was rendered track by track; otherwise the workers measure them.
            const auto& out = e.schedule.span_out;
            if (parts_whole && out.size() == track_count) {
                for (std::size_t k = 0; k < caught.size() && parts_whole; ++k)
                    parts_whole = out[caught[k]].size() == chunk.size();
            } else {
                parts_whole = false;
            }
            if (!parts_whole) return true;
            // Each meter is its own: they take the chunk side by side.
            auto measure = [&](std::size_t k) {
                alone_part(scratch[k], out[caught[k]]);
                meters[k].add(scratch[k]);
            };
            if (e.pool && caught.size() > 1) e.pool->run(caught.size(), measure);
            else
                for (std::size_t k = 0; k < caught.size(); ++k) measure(k);
            return true;
        });
    // A render the cancel cut short measures nothing worth reporting.
    daw::stop_if_cancelled(ticker);
    std::vector<std::size_t> rest;
    for (std::size_t t : tracks)
        if (!parts_whole || !alone[t]) rest.push_back(t);

    auto analysis = std::make_shared<MixAnalysis>();
    if (parts_whole)
        for (std::size_t k = 0; k < caught.size(); ++k) analysis->tracks.emplace_back(caught[k], meters[k].result());
    meters.clear();
    scratch.clear();

    SharedWork work;
    work.request = &rq;
    work.ticker = &ticker;
    work.tracks = &rest;
    work.span_end = span_end;
    if (!rest.empty()) {
        const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(rest.size(), cpus));
        std::vector<std::jthread> workers;
        for (std::size_t i = 1; i < count; ++i) {
            try {
                workers.emplace_back([&work] {
                    // A worker that fails leaves its track unmeasured; the others go on.
                    try {
                        mix_track_worker(work);
                    } catch (...) {
                    }
                });
            } catch (const std::system_error&) {
                break;  // the threads already started and this one share the work
            }
        }
        mix_track_worker(work);
    }
    daw::stop_if_cancelled(ticker);

    if (ended == daw::SpanEnd::Done) {
        master.finish(*analysis);
    } else {
        analysis->master = daw::MixMeasure{};
        analysis->master.band_sub = analysis->master.band_low = analysis->master.band_low_mid = 0;
        analysis->master.band_mid = analysis->master.band_presence = analysis->master.band_air = 0;
        analysis->master.peak_db = analysis->master.rms_db = analysis->master.active_level_db = 0;
        analysis->master.loudness_lufs = 0;
    }
    {
        std::lock_guard g(work.results_lock);
        for (auto& r : work.results) analysis->tracks.push_back(std::move(r));
    }
    std::sort(analysis->tracks.begin(), analysis->tracks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    ticker.set_progress(1000);
    analysis->seconds = span_end * 60.0 / bpm;
    return std::shared_ptr<const MixAnalysis>(std::move(analysis));
}

std::optional<std::string> start_mix_job(MixRequest request) {
    std::shared_ptr<MixJob> job = request.job;
    auto shared = std::make_shared<const MixRequest>(std::move(request));
    if (daw::start_background_job<std::shared_ptr<const MixAnalysis>>(
            "tovu-mix", job, [shared](daw::JobTicker& t) { return mix_analysis_job(*shared, t); },
            "the analysis crashed"))
        return std::nullopt;
    const auto failed = job->peek();
    return failed && failed->index() == 1 ? std::get<1>(*failed) : std::string("failed to spawn thread");
}

}  // namespace tovu::mix
