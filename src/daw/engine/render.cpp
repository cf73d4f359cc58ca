#include "daw/engine/render.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "daw/engine/automation.h"
#include "daw/engine/launch.h"
#include "daw/engine/routes.h"
#include "platform/audio_thread.h"

namespace tovu::daw {

void sanitize_block(std::span<float> block) {
    for (float& x : block) {
        if (!std::isfinite(x)) x = 0.0f;
        else if (x > 32.0f) x = 32.0f;
        else if (x < -32.0f) x = -32.0f;
    }
}

void master_chain_process(Project& p, std::span<float> mix, double bpm, double beat) {
    for (FxSlot& s : p.master_effects)
        if (s.effect) s.effect->set_tempo(bpm, beat);
    for (FxSlot& s : p.master_effects) {
        if (s.bypass || !s.effect) continue;
        fx_slot_process(s, mix);
        sanitize_block(mix);
    }
}

namespace {

// Keys sounding on the tracks an effect follows, refreshed when the beat
// has left the span the effect was last given.
void fx_links_update(std::vector<Track>& tracks, double beat, bool arrangement_plays) {
    if (!arrangement_plays || !std::isfinite(beat)) return;
    for (std::size_t owner = 0; owner < tracks.size(); ++owner) {
        for (FxSlot& s : tracks[owner].effects) {
            if (!s.effect) continue;
            auto link = s.effect->link();
            if (!link || link->kind < 0) continue;
            if (beat >= link->span_start && beat < link->span_end) continue;
            std::vector<std::uint8_t> keys;
            double span_end = beat + 4.0;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const bool followed = (link->kind == 0 && i == owner) || (link->kind == 1 && i != owner) ||
                                      (link->kind == 2 && link->track >= 0 &&
                                       i == static_cast<std::size_t>(link->track));
                if (!followed) continue;
                for (const Clip& c : tracks[i].clips) {
                    if (c.is_audio() || !(c.start <= beat && beat < c.start + c.len)) continue;
                    for (const Note& n : c.notes) {
                        const double a = c.start + n.start, b = std::min(a + n.len, c.start + c.len);
                        if (a > beat) span_end = std::min(span_end, a);
                        if (a <= beat && beat < b) {
                            span_end = std::min(span_end, b);
                            if (keys.size() < 32) keys.push_back(n.key);
                        }
                    }
                }
            }
            s.effect->set_link(keys, beat, span_end);
        }
    }
}

void run_test_tone(DawEngine& e, float& l, float& r) {
    if (e.test_tone_left == 0) return;
    const float sr = e.sample_rate;
    const std::uint32_t whole = sr * 2.0f > 0.0f ? static_cast<std::uint32_t>(sr * 2.0f) : 0u;
    const std::uint32_t elapsed = whole > e.test_tone_left ? whole - e.test_tone_left : 0u;
    float ph = e.test_tone_phase + 440.0f / sr;
    ph -= std::floor(ph);
    e.test_tone_phase = ph;
    const float s = std::sin(2.0f * std::numbers::pi_v<float> * ph) * 0.2f;
    const float m = std::fmod(static_cast<float>(elapsed), sr);
    const float f = m / sr;
    const float env = std::min((1.0f - f) * 20.0f, 1.0f) * std::min(f * 20.0f, 1.0f);
    if (static_cast<float>(elapsed) < sr) l += s * env;
    else r += s * env;
    --e.test_tone_left;
}

void render_piece(DawEngine& e, std::span<float> block) {
    Project& p = e.project;
    const std::size_t n = block.size();
    const std::size_t frames = n / 2;

    const double bpm = tempo_at(p, e.position);
    const bool arrangement_plays = e.playing && (e.offline || !p.session_only);
    const bool launching = e.playing && !e.offline;

    const std::size_t tc = p.tracks.size();
    engine_size_launch_lists(e);
    if (e.track_buffers.size() < tc) e.track_buffers.resize(tc);
    if (e.track_peaks.size() < tc) e.track_peaks.resize(tc, 0.0f);
    if (e.track_quiet_frames.size() < tc) e.track_quiet_frames.resize(tc, 0);
    e.mix_buffer.assign(n, 0.0f);

    if (e.playing) engine_apply_automation(e);

    BlockContext ctx;
    ctx.bpm = bpm;
    ctx.bps = bpm / 60.0 / e.sample_rate;
    ctx.bps_project = p.tempo_bpm / 60.0 / e.sample_rate;
    ctx.spb_project = 60.0 / p.tempo_bpm;
    const double block_beats = static_cast<double>(frames) * ctx.bps;
    ctx.start = e.position;
    ctx.end = e.position + block_beats;
    ctx.clock_start = e.launch_clock;
    ctx.clock_end = e.launch_clock + block_beats;
    ctx.frames = frames;
    ctx.samples = n;
    ctx.sample_clock = e.sample_clock;
    ctx.track_count = tc;
    ctx.arrangement_plays = arrangement_plays;
    ctx.launching = launching;

    if (launching) engine_fire_launches(e, ctx.clock_end);

    engine_update_route_graph(e);
    ctx.routes = &p.routes;
    ctx.audible = &e.audible;
    ctx.duck_points.assign(tc, {});
    if (frames > 0 && arrangement_plays && ctx.bps > 0.0 && !p.routes.empty()) collect_duck_points(p, ctx);

    fx_links_update(p.tracks, e.position, arrangement_plays);

    render_levels(e, ctx);

    master_chain_process(p, e.mix_buffer, bpm, e.position);

    const float release = 1.0f - std::exp(-1.0f / (0.06f * e.sample_rate));
    float peak_l = 0.0f, peak_r = 0.0f;
    for (std::size_t k = 0; k < frames; ++k) {
        float l = e.mix_buffer[2 * k] * p.master_level;
        float r = e.mix_buffer[2 * k + 1] * p.master_level;
        run_test_tone(e, l, r);
        if (p.limiter) {
            const float peak = std::max(std::fabs(l), std::fabs(r));
            if (e.limiter_gain * peak > 0.97f) e.limiter_gain = 0.97f / std::max(peak, 1e-9f);
            else e.limiter_gain += (1.0f - e.limiter_gain) * release;
            e.limiter_min_gain = std::min(e.limiter_min_gain, e.limiter_gain);
            l *= e.limiter_gain;
            r *= e.limiter_gain;
        }
        const float ol = std::isfinite(l) ? std::clamp(l, -1.0f, 1.0f) : 0.0f;
        const float orr = std::isfinite(r) ? std::clamp(r, -1.0f, 1.0f) : 0.0f;
        block[2 * k] = ol;
        block[2 * k + 1] = orr;
        peak_l = std::max(peak_l, std::fabs(ol));
        peak_r = std::max(peak_r, std::fabs(orr));
    }
    p.master_meter[0] = std::max(p.master_meter[0] * 0.995f, peak_l);
    p.master_meter[1] = std::max(p.master_meter[1] * 0.995f, peak_r);

    e.sample_clock += frames;
    if (e.playing) {
        e.position = ctx.end;
        e.launch_clock = ctx.clock_end;
        if (!e.offline && p.loop_on && e.position >= p.loop_end) e.position = std::max(p.loop_start, 0.0);
    }
}

}  // namespace

void render_project(DawEngine& e, std::span<float> block) {
    // Timing granularity is one piece: a longer block is rendered as pieces.
    while (block.size() >= 2) {
        const std::size_t take = std::min(block.size(), kMaxBlockSamples);
        render_piece(e, block.first(take));
        block = block.subspan(take);
    }
}

void engine_mix_block(SharedEngine& shared, std::vector<float>& scratch, std::vector<float>& out) {
    scratch.assign(512, 0.0f);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        platform::flush_denormals_on_current_thread();
        for (std::size_t k = 0; k < 4; ++k)
            render_project(shared.engine, std::span<float>(scratch).subspan(k * kMaxBlockSamples, kMaxBlockSamples));
    }
    out.insert(out.end(), scratch.begin(), scratch.end());
}

std::uint64_t offline_frame_count(const DawEngine& e, double start, double end, double tail_s) {
    double end2 = std::isnan(start) ? end : std::max(end, start);
    double seconds = 0.0;
    if (start < end2) seconds = tempo_map_seconds(e.project, start, end2);
    double total = seconds + tail_s;
    if (std::isfinite(total)) total = std::clamp(total, 0.0, kMaxOfflineSeconds);
    else total = 0.0;
    const double frames = std::floor(static_cast<double>(e.sample_rate) * total);
    return frames > 0.0 ? static_cast<std::uint64_t>(frames) : 0;
}

namespace {

// Steps 2 to 5 of both offline entries. Nothing when cancelled.
std::optional<std::vector<float>> offline_body(DawEngine& e, double start, double end, double tail_s,
                                               std::atomic<std::uint32_t>* progress,
                                               const std::atomic<bool>* cancel, std::uint32_t base,
                                               std::uint32_t top) {
    engine_all_notes_off(e.project.tracks);
    e.offline = true;
    e.position = start;
    e.playing = true;
    const std::uint64_t frames = offline_frame_count(e, start, end, tail_s);
    std::vector<float> out;
    out.resize(static_cast<std::size_t>(frames) * 2);  // bad_alloc reaches the caller
    std::uint64_t done = 0;
    if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    for (std::size_t at = 0; at < out.size();) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        const std::size_t take = std::min(kOfflineChunkSamples, out.size() - at);
        platform::flush_denormals_on_current_thread();
        // The buffer is freshly zeroed: each chunk starts from silence.
        render_project(e, std::span<float>(out.data() + at, take));
        at += take;
        done += take / 2;
        if (progress) {
            const std::uint64_t span = top >= base ? top - base : 0;
            progress->store(static_cast<std::uint32_t>(base + done * span / std::max<std::uint64_t>(frames, 1)),
                            std::memory_order_relaxed);
        }
    }
    return out;
}

}  // namespace

std::vector<float> render_offline(DawEngine& e, double start, double end, double tail_s) {
    const bool playing = e.playing, loop_on = e.project.loop_on;
    const double position = e.position, clock = e.launch_clock;
    e.project.loop_on = false;
    auto restore = [&] {
        engine_all_notes_off(e.project.tracks);
        e.offline = false;
        e.playing = playing;
        e.position = position;
        e.launch_clock = clock;
        e.project.loop_on = loop_on;
    };
    std::optional<std::vector<float>> out;
    try {
        out = offline_body(e, start, end, tail_s, nullptr, nullptr, 0, 0);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return std::move(*out);
}

std::optional<std::vector<float>> render_span(DawEngine& e, double start, double end, double tail_s,
                                              std::atomic<std::uint32_t>* progress,
                                              const std::atomic<bool>* cancel, std::uint32_t base,
                                              std::uint32_t top) {
    e.project.loop_on = false;
    auto out = offline_body(e, start, end, tail_s, progress, cancel, base, top);
    if (!out) return std::nullopt;
    engine_all_notes_off(e.project.tracks);
    return out;
}

double arrangement_end_beat(const Project& p) { return project_end_beat(p); }

std::vector<float> render_whole_song(DawEngine& e, double tail_s) {
    return render_offline(e, 0.0, arrangement_end_beat(e.project), tail_s);
}

}  // namespace tovu::daw
