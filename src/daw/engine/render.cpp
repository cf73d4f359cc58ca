#include "daw/engine/render.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <utility>

#include "daw/dsp/dsp_pool.h"
#include "daw/dsp/floats4.h"
#include "daw/engine/automation.h"
#include "daw/engine/launch.h"
#include "daw/engine/routes.h"
#include "daw/engine/split_weigh.h"
#include "daw/engine/track_render.h"
#include "daw/fxctx/fx_context.h"
#include "daw/inst/voice_split.h"
#include "platform/audio_thread.h"

namespace tovu::daw {

bool block_within_hold(std::span<const float> block) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), hold = _mm_set1_ps(32.0f);
    const float* b = block.data();
    __m128 outside = _mm_setzero_ps();
    std::size_t k = 0;
    // Not under 32: past the hold, infinite or not a number.
    for (; k + 4 <= block.size(); k += 4)
        outside = _mm_or_ps(outside, _mm_cmpnlt_ps(_mm_and_ps(_mm_loadu_ps(b + k), magnitude), hold));
    bool within = _mm_movemask_ps(outside) == 0;
    for (; k < block.size(); ++k) within = within && std::fabs(b[k]) < 32.0f;
    return within;
}

// Most blocks lie within the hold and stay as they are: a scan tells, and
// only another block is written, four samples a register (every comparison
// with NaN is false, so NaN and the infinities fail the finite test and
// become silence).
void sanitize_block(std::span<float> block) {
    if (block_within_hold(block)) return;
    float* b = block.data();
    std::size_t k = 0;
    for (; k + 4 <= block.size(); k += 4) _mm_storeu_ps(b + k, sanitized_lanes(_mm_loadu_ps(b + k)));
    for (; k < block.size(); ++k) b[k] = sanitized_sample(b[k]);
}

// Four samples (two frames) a register: the held samples are never NaN and
// their magnitudes never -0, so the running maxima of each lane, however
// they are taken together, are the frame-by-frame ones. Most blocks lie
// wholly under full scale (the limiter's ceiling is under it), and those
// are copied with their peaks; !(size < 1) gathers the samples at or past
// it and those that are not numbers. In any other block a sample is held by
// selects of its own bits, as sanitized_lanes holds it (a min or max would
// turn a subnormal sample into zero under flush-to-zero): one under 1 in
// magnitude stays, a finite one at or past it becomes 1 of its sign, and
// one that is not finite becomes silence.
std::pair<float, float> clamp_to_full_scale(const float* from, float* to, std::size_t frames) {
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128 one = _mm_set1_ps(1.0f), largest = _mm_set1_ps(std::numeric_limits<float>::max());
    // The last samples short of four go through the same lanes, padded with
    // silence, which moves no peak.
    const std::size_t lanes = 2 * frames - 2 * frames % 4, rest = 2 * frames - lanes;
    float tail_in[4] = {}, tail_out[4];
    if (rest) std::memcpy(tail_in, from + lanes, rest * sizeof(float));
    const auto source = [&](std::size_t k) { return k < lanes ? from + k : tail_in; };
    const auto target = [&](std::size_t k) { return k < lanes ? to + k : tail_out; };
    const std::size_t end = lanes + (rest ? 4 : 0);
    __m128 peaks = _mm_setzero_ps(), past = _mm_setzero_ps();
    for (std::size_t k = 0; k < end; k += 4) {
        const __m128 v = _mm_loadu_ps(source(k));
        const __m128 size = _mm_andnot_ps(sign, v);
        past = _mm_or_ps(past, _mm_cmpnlt_ps(size, one));
        _mm_storeu_ps(target(k), v);
        peaks = _mm_max_ps(size, peaks);
    }
    if (_mm_movemask_ps(past) != 0) {
        peaks = _mm_setzero_ps();
        for (std::size_t k = 0; k < end; k += 4) {
            const __m128 v = _mm_loadu_ps(source(k));
            const __m128 size = _mm_andnot_ps(sign, v);
            const __m128 inside = _mm_cmplt_ps(size, one);
            const __m128 finite = _mm_cmple_ps(size, largest);
            const __m128 held = _mm_or_ps(_mm_and_ps(v, sign), one);
            const __m128 out = _mm_and_ps(finite, _mm_or_ps(_mm_and_ps(inside, v), _mm_andnot_ps(inside, held)));
            _mm_storeu_ps(target(k), out);
            // peaks < |out| ? |out| : peaks, as maxps takes it.
            peaks = _mm_max_ps(_mm_andnot_ps(sign, out), peaks);
        }
    }
    if (rest) std::memcpy(to + lanes, tail_out, rest * sizeof(float));
    return {std::max(peaks[0], peaks[2]), std::max(peaks[1], peaks[3])};
}

void master_chain_process(Project& p, std::span<float> mix, double bpm, double beat, bool sanitize_last) {
    for (FxSlot& s : p.master_effects)
        if (s.effect) s.effect->set_tempo(bpm, beat);
    std::size_t last = p.master_effects.size();
    if (!sanitize_last)
        while (last > 0 && (p.master_effects[last - 1].bypass || !p.master_effects[last - 1].effect)) --last;
    for (std::size_t i = 0; i < p.master_effects.size(); ++i) {
        FxSlot& s = p.master_effects[i];
        if (s.bypass || !s.effect) continue;
        fx_slot_process(s, mix);
        if (i + 1 != last || sanitize_last) sanitize_block(mix);
    }
}

namespace {

// A task's lane cursors set back to the start of track i's lanes, with
// the schedule's note of which lanes are in beat order.
void restart_lanes(LaneCursors& c, const Track& track, const RenderSchedule& sc, std::size_t i) {
    c.at.assign(track.auto_lanes.size(), 0);
    c.targets.clear();
    c.ordered = i < sc.lanes_ordered.size() ? &sc.lanes_ordered[i] : nullptr;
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

// The beats per sample of the last piece laid out, by the bits of what
// they were taken from: a chunk's pieces nearly all share their tempo and
// the project's, and the same quotients of the same numbers are the same
// bits, without the five divisions a piece.
struct PieceRates {
    bool known = false;
    std::uint64_t bpm = 0, project_bpm = 0;
    std::uint32_t rate = 0;
    double bps = 0.0, bps_project = 0.0, spb_project = 0.0;
};

// The block description at a transport position, as render_project sees
// it; duck points and the shared lists are filled in by the caller.
BlockContext block_context(const DawEngine& e, double position, double clock, std::uint64_t sample_clock,
                           std::size_t n, TempoCursor* tempo = nullptr, PieceRates* rates = nullptr) {
    const Project& p = e.project;
    BlockContext ctx;
    ctx.bpm = tempo ? tempo_at(p, position, *tempo) : tempo_at(p, position);
    const std::uint64_t bpm = std::bit_cast<std::uint64_t>(ctx.bpm);
    const std::uint64_t project_bpm = std::bit_cast<std::uint64_t>(p.tempo_bpm);
    const std::uint32_t rate = std::bit_cast<std::uint32_t>(e.sample_rate);
    if (rates && rates->known && rates->bpm == bpm && rates->project_bpm == project_bpm && rates->rate == rate) {
        ctx.bps = rates->bps;
        ctx.bps_project = rates->bps_project;
        ctx.spb_project = rates->spb_project;
    } else {
        ctx.bps = ctx.bpm / 60.0 / e.sample_rate;
        ctx.bps_project = p.tempo_bpm / 60.0 / e.sample_rate;
        ctx.spb_project = 60.0 / p.tempo_bpm;
        if (rates) *rates = {true, bpm, project_bpm, rate, ctx.bps, ctx.bps_project, ctx.spb_project};
    }
    ctx.frames = n / 2;
    ctx.samples = n;
    const double block_beats = static_cast<double>(ctx.frames) * ctx.bps;
    ctx.start = position;
    ctx.end = position + block_beats;
    ctx.clock_start = clock;
    ctx.clock_end = clock + block_beats;
    ctx.sample_clock = sample_clock;
    ctx.track_count = p.tracks.size();
    ctx.arrangement_plays = e.playing && (e.offline || !p.session_only);
    ctx.launching = e.playing && !e.offline;
    if ((e.offline || e.schedule.live_orders) && e.schedule.note_order.size() == p.tracks.size())
        ctx.note_order = &e.schedule.note_order;
    return ctx;
}

void size_render_lists(DawEngine& e, std::size_t n) {
    const std::size_t tc = e.project.tracks.size();
    engine_size_launch_lists(e);
    if (e.track_buffers.size() < tc) e.track_buffers.resize(tc);
    if (e.track_peaks.size() < tc) e.track_peaks.resize(tc, 0.0f);
    if (e.track_quiet_frames.size() < tc) e.track_quiet_frames.resize(tc, 0);
    assign_silence(e.mix_buffer, n);
}

// What the master stage moves on from piece to piece: the transport, the
// master meters and the limiter's gains. A span's pieces keep it in a local
// and store it in the engine once, at the span's end: those fields share
// cache lines with fields the workers read while they render the next span
// (the playing slots beside the sample clock), and a store every piece took
// each line from under them.
struct MasterTally {
    std::uint64_t sample_clock;
    double position, launch_clock;
    std::array<float, 2> meter;
    float limiter_gain, limiter_min_gain;
};

MasterTally master_tally(const DawEngine& e) {
    return {e.sample_clock, e.position, e.launch_clock, e.project.master_meter, e.limiter_gain, e.limiter_min_gain};
}

void store_master_tally(DawEngine& e, const MasterTally& t) {
    e.sample_clock = t.sample_clock;
    e.position = t.position;
    e.launch_clock = t.launch_clock;
    e.project.master_meter = t.meter;
    e.limiter_gain = t.limiter_gain;
    e.limiter_min_gain = t.limiter_min_gain;
}

// The master meters after a piece with these output peaks, and the
// transport at its end.
void move_master_meters(const DawEngine& e, MasterTally& t, const BlockContext& ctx, float peak_l, float peak_r) {
    const Project& p = e.project;
    t.meter[0] = std::max(t.meter[0] * 0.995f, peak_l);
    t.meter[1] = std::max(t.meter[1] * 0.995f, peak_r);
    t.sample_clock += ctx.frames;
    if (e.playing) {
        t.position = ctx.end;
        t.launch_clock = ctx.clock_end;
        if (!e.offline && p.loop_on && t.position >= p.loop_end) t.position = std::max(p.loop_start, 0.0);
    }
}

// Steps after the tracks: the master chain over `mix_buffer`, level, test
// tone, limiter and clamp into the block, the master meter and the
// transport, kept in `t`. Live playback limits frame peaks at once; an
// offline render limits the true peak through its look-ahead limiter.
void finish_piece(DawEngine& e, MasterTally& t, const BlockContext& ctx, std::span<float> block) {
    Project& p = e.project;
    const std::size_t frames = ctx.frames;
    Limiter* true_peak = p.limiter && e.offline ? e.offline_limiter.get() : nullptr;
    const bool frame_limiter = p.limiter && !true_peak;
    // Where only the level stands between the chain and the true-peak
    // limiter, the limiter's first step sanitises the chain's output.
    const bool limiter_next =
        true_peak && frames > 0 && e.test_tone_left == 0 && limiter_sanitizes_after_level(p.master_level);
    master_chain_process(p, e.mix_buffer, ctx.bpm, ctx.start, !limiter_next);

    // Only the live stage's frame limiter releases by it.
    const float release = frame_limiter ? 1.0f - std::exp(-1.0f / (0.06f * e.sample_rate)) : 0.0f;
    // No tone and no frame limiter (an offline render): only the master
    // level, in a loop of its own that vectorises.
    const bool level_only = e.test_tone_left == 0 && !frame_limiter;
    // An offline render's level, true-peak limiter and clamp in one pass:
    // the limiter takes the level in its first step and writes the block
    // with its peaks, and only a block with a sample not under full scale
    // (the limiter's ceiling is under it) is clamped again.
    if (level_only && true_peak && frames > 0) {
        const Limiter::OutputPeaks out = true_peak->process_into(
            std::span<const float>(e.mix_buffer.data(), 2 * frames), p.master_level, block.data());
        t.limiter_gain = true_peak->block_gain();
        t.limiter_min_gain = std::min(t.limiter_min_gain, t.limiter_gain);
        const auto [peak_l, peak_r] = out.within ? std::pair<float, float>{out.left, out.right}
                                                 : clamp_to_full_scale(block.data(), block.data(), frames);
        move_master_meters(e, t, ctx, peak_l, peak_r);
        return;
    }
    // A level of 1 before the true-peak limiter changes nothing it hears:
    // x * 1 is x but for a NaN's quiet bit and, under flush-to-zero, a
    // subnormal's 0, and the limiter's first step takes every NaN as
    // silence and multiplies by its own gain, which flushes the subnormal.
    if (level_only && !(true_peak && p.master_level == 1.0f)) {
        float* m = e.mix_buffer.data();
        const float level = p.master_level;
        for (std::size_t k = 0; k < 2 * frames; ++k) m[k] *= level;
    }
    for (std::size_t k = 0; k < frames && !level_only; ++k) {
        float l = e.mix_buffer[2 * k] * p.master_level;
        float r = e.mix_buffer[2 * k + 1] * p.master_level;
        run_test_tone(e, l, r);
        if (frame_limiter) {
            const float peak = std::max(std::fabs(l), std::fabs(r));
            if (t.limiter_gain * peak > 0.97f) t.limiter_gain = 0.97f / std::max(peak, 1e-9f);
            else t.limiter_gain += (1.0f - t.limiter_gain) * release;
            t.limiter_min_gain = std::min(t.limiter_min_gain, t.limiter_gain);
            l *= t.limiter_gain;
            r *= t.limiter_gain;
        }
        e.mix_buffer[2 * k] = l;
        e.mix_buffer[2 * k + 1] = r;
    }
    if (true_peak && frames > 0) {
        true_peak->process(std::span<float>(e.mix_buffer.data(), 2 * frames));
        // No reduction is a gain of 10^-0 = 1, most pieces' gain.
        t.limiter_gain = true_peak->block_gain();
        t.limiter_min_gain = std::min(t.limiter_min_gain, t.limiter_gain);
    }
    const auto [peak_l, peak_r] = clamp_to_full_scale(e.mix_buffer.data(), block.data(), frames);
    move_master_meters(e, t, ctx, peak_l, peak_r);
}

void render_piece(DawEngine& e, std::span<float> block) {
    Project& p = e.project;
    const std::size_t n = block.size();
    const std::size_t tc = p.tracks.size();
    size_render_lists(e, n);

    if (e.playing) engine_apply_automation(e);

    BlockContext ctx = block_context(e, e.position, e.launch_clock, e.sample_clock, n);

    if (ctx.launching) engine_fire_launches(e, ctx.clock_end);

    engine_update_route_graph(e);
    ctx.routes = &p.routes;
    ctx.audible = &e.audible;
    ctx.duck_points.assign(tc, {});
    if (ctx.frames > 0 && ctx.arrangement_plays && ctx.bps > 0.0 && !p.routes.empty()) collect_duck_points(p, ctx);

    fx_links_update(p.tracks, e.position, ctx.arrangement_plays);

    render_levels(e, ctx);

    MasterTally t = master_tally(e);
    finish_piece(e, t, ctx, block);
    store_master_tally(e, t);
}

// A span of pieces can be rendered track by track, each track running
// through all of them before the master stage runs them in order, when no
// track depends on another within a piece and nothing but the tracks
// themselves changes between pieces: an offline render (no launches, no
// loop), no routes, no touched parameters. Each track then sees exactly the
// calls it would see piece by piece.
bool spans_apply(const DawEngine& e) {
    return e.playing && e.offline && e.project.routes.empty() && e.touched.empty() && !e.project.tracks.empty();
}

// Below this much measured work per span, handing the tracks to the pool
// costs more than it saves (a wake-up is tens of microseconds).
constexpr std::uint64_t kSpanPoolMinNs = 150000;

std::uint64_t elapsed_ns(std::chrono::steady_clock::time_point since) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count());
}

// Where the tracks of the next span start.
struct SpanStart {
    double position = 0.0;
    double clock = 0.0;
    std::uint64_t sample_clock = 0;
};

// One chunk rendered track by track, kept until its master stage has run:
// its pieces, each track's output over them, and the audible flags the
// pieces were rendered with. Each starts a cache line: the calling thread
// writes a settled chunk's (`dest`, `out`) while the tasks read the lists
// of the chunk that renders, which lies beside it.
struct alignas(64) SpanWork {
    std::vector<BlockContext> pieces;
    std::vector<std::size_t> offsets;
    std::vector<std::vector<float>> out;            // per track
    std::vector<std::vector<std::uint8_t>> silent;  // per track, per piece: the master stage skips it
    std::vector<std::vector<std::uint8_t>> zero;    // per track, per piece: `out` holds silence there already
    std::vector<float> peaks;                       // per track, of the last piece
    std::vector<std::uint8_t> audible;
    // Per track: a split track's groups are in `out`, its effects still to
    // run over it; and the pieces its front half finished by itself.
    std::vector<std::uint8_t> fx_pending;
    std::vector<std::vector<std::pair<std::size_t, TrackBlock>>> early;
    // Per track, per piece, of a whole track whose effects wait (`piped`):
    // the piece was exact silence that its effects may pass over.
    std::vector<std::vector<std::uint8_t>> passes;
    // Per group of tracks (mix_group_of), where its tasks summed it
    // (`summed`): the group's heard tracks summed over the chunk, and per
    // piece whether a track's sound is in that sum there.
    std::vector<std::uint8_t> summed;
    std::vector<std::vector<float>> group_out;
    std::vector<std::vector<std::uint8_t>> group_sounding;
    std::size_t samples = 0;
    std::span<float> dest;
    bool in_step = false;  // pieces_in_step of `pieces`
    // Whether each track's output over the chunk is kept in `out` for
    // whoever reads it as the chunk is taken (the schedule's span_out). A
    // track summed into its group's sum as it renders needs none: its
    // pieces then go through the task's cache alone, and the chunk holds
    // no memory per track.
    bool keep_outputs = true;
};

// Lays out the pieces of a chunk of `samples` from `at`, which moves to the
// chunk's end: the transport moves independently of the sound. The chunk's
// place (`dest`) is only needed by its master stage.
void plan_span(DawEngine& e, SpanWork& w, std::size_t samples, SpanStart& at, bool keep_outputs) {
    Project& p = e.project;
    const std::size_t tc = p.tracks.size();
    // As size_render_lists, but the mix buffer is the master stage's, which
    // may be at work on the chunk before.
    engine_size_launch_lists(e);
    if (e.track_buffers.size() < tc) e.track_buffers.resize(tc);
    if (e.track_peaks.size() < tc) e.track_peaks.resize(tc, 0.0f);
    if (e.track_quiet_frames.size() < tc) e.track_quiet_frames.resize(tc, 0);
    engine_update_route_graph(e);
    w.audible = e.audible;
    // Pieces lie at the same offsets in every chunk (one whole piece after
    // another from 0), so a whole piece that was silent the last time this
    // work was used still holds the silence written there.
    w.zero.resize(tc);
    thread_local std::vector<std::uint8_t> whole_kept;
    std::vector<std::uint8_t>& whole = whole_kept;
    whole.resize(w.pieces.size());
    for (std::size_t k = 0; k < whole.size(); ++k) whole[k] = w.pieces[k].samples == kMaxBlockSamples;
    for (std::size_t i = 0; i < tc; ++i) {
        std::vector<std::uint8_t>& z = w.zero[i];
        z.assign(w.pieces.size(), 0);
        if (i >= w.silent.size()) continue;
        // Silent there the last time and a whole piece: flags of 0 and 1.
        const std::uint8_t* silent = w.silent[i].data();
        const std::uint8_t* full = whole.data();
        std::uint8_t* out = z.data();
        const std::size_t n = std::min(z.size(), w.silent[i].size());
        for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>((silent[k] != 0) & full[k]);
    }
    w.pieces.clear();
    w.offsets.clear();
    // The pieces' positions grow: their tempo is looked up from where the
    // last piece's lookup stopped.
    TempoCursor tempo;
    PieceRates rates;
    for (std::size_t off = 0; off + 2 <= samples;) {
        const std::size_t take = std::min(samples - off, kMaxBlockSamples);
        BlockContext ctx = block_context(e, at.position, at.clock, at.sample_clock, take, &tempo, &rates);
        ctx.routes = &p.routes;
        ctx.audible = &w.audible;
        at.position = ctx.end;
        at.clock = ctx.clock_end;
        at.sample_clock += ctx.frames;
        w.pieces.push_back(std::move(ctx));
        w.offsets.push_back(off);
        off += take;
    }
    w.in_step = pieces_in_step(w.pieces);
    w.samples = samples;
    w.dest = {};
    w.summed.clear();
    w.keep_outputs = keep_outputs;
    w.out.resize(tc);
    w.silent.resize(tc);
    for (auto& s : w.silent) s.assign(w.pieces.size(), 0);
    for (auto& z : w.zero) z.resize(w.pieces.size(), 0);
    w.peaks.assign(tc, 0.0f);
}

std::uint64_t span_frames(const SpanWork& w) {
    std::uint64_t frames = 0;
    for (const BlockContext& ctx : w.pieces) frames += ctx.frames;
    return frames;
}

bool heard_split_track(const Project& p, const std::vector<std::uint8_t>& audible, std::size_t i);

// A track whose instrument renders its voices apart (VoiceSplit), when
// nothing in the span needs the instrument's sound before the span ends:
// the track is heard (so no piece returns early), has no automation unless
// the instrument keeps each piece's parameters, and has not been quiet
// long enough that a piece of the span could be skipped as silent. While
// the effects of the track's last span are still to run, its quiet count
// is that of the span before plus at most every frame of the last one
// (`unsettled`): a track that passes with that bound passes with the
// count its effects will leave.
VoiceSplit* span_voice_split(const DawEngine& e, const SpanWork& w, std::size_t i, std::uint64_t unsettled) {
    const Track& t = e.project.tracks[i];
    if (!heard_split_track(e.project, w.audible, i)) return nullptr;
    VoiceSplit* vs = dynamic_cast<VoiceSplit*>(t.instrument.get());
    if (!vs->split_follows_values())
        for (const AutoLane& lane : t.auto_lanes)
            if (!lane.points.empty()) return nullptr;
    std::uint64_t frames = e.track_quiet_frames[i] + unsettled;
    for (const BlockContext& ctx : w.pieces) frames += ctx.frames;
    if (frames >= kQuietSkipFrames) return nullptr;
    // Voices that pay apart only as the longest line have none to shorten
    // on one thread: there the split's notes, rows and sums are all it adds
    // (mix8's strings: a tenth of their track's time).
    if (vs->split_only_dearest() && !e.pool) return nullptr;
    return vs;
}

// A track rendered whole whose effects over the span may wait for the next
// span, as a split track's do, so that they run beside the next span's
// instrument instead of after its own: a heard track with an effect to run
// that cannot be skipped as quiet in the span (the bound of
// span_voice_split), so that its instrument's pieces depend on nothing its
// effects leave. Its instrument's pieces then render in order with their
// lanes, its effects' pieces in order with theirs.
bool span_pipes_effects(const DawEngine& e, const SpanWork& w, std::size_t i, std::uint64_t unsettled) {
    const Track& t = e.project.tracks[i];
    if (i >= w.audible.size() || !w.audible[i]) return false;
    if (std::none_of(t.effects.begin(), t.effects.end(), [](const FxSlot& s) { return !s.bypass && s.effect; }))
        return false;
    return e.track_quiet_frames[i] + unsettled + span_frames(w) < kQuietSkipFrames;
}

// The workers a chunk with split tracks takes, beside the calling thread:
// one a heard track, and no fewer than half a track's groups. The groups'
// voices crowd into the first groups (a note takes the first of the groups
// with the fewest voices that may sound) and a track's effects are one line
// each, so a chunk of a few tracks has few long lines: more workers than
// that mostly wait for the chunk's last line, and every wait is a sleep
// and a wake-up that finds the caches cold. (music006, four tracks: eight
// workers took several times the context switches of four and more CPU,
// in no less wall time on a busy machine.) The count rests on the song
// alone; the sound does not depend on it.
unsigned split_span_workers(const SpanWork& w) {
    std::size_t heard = 0;
    for (const std::uint8_t a : w.audible) heard += a != 0;
    return static_cast<unsigned>(std::max<std::size_t>(heard, VoiceSplit::kGroups / 2));
}

// Whether each split track's voices render in wide groups (split_wide)
// in the batch `batch`, whose tasks' latest costs are `costs` (split
// track t's groups the tasks from `group_base` + t * kGroups on, as
// render_span_tracks lays them out): where the wide groups' longest line,
// by the latest times of the groups they join, is no longer than the
// batch's longest line beside them or the caller's work alongside. A
// narrow group then only ends before another line does, and two narrow
// groups cost more than one wide one (mix8's piano: 9 ms of a chunk's
// 28 in eight groups, 8 ms in four). Where the track is the chunk's
// longest line its groups stay narrow. Timing alone decides: the sound
// does not depend on it.
void choose_wide_groups(RenderSchedule& sc, std::span<const std::size_t> splits, std::size_t group_base,
                        std::span<const std::size_t> batch, std::span<const std::uint64_t> costs,
                        std::uint64_t alongside_ns) {
    constexpr std::size_t G = VoiceSplit::kGroups;
    for (std::size_t t = 0; t < splits.size(); ++t) {
        const std::size_t i = splits[t];
        if (!sc.wide_splits) {
            sc.split_wide[i] = 0;
            continue;
        }
        std::uint64_t longest = alongside_ns;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const bool own = batch[k] >= group_base + t * G && batch[k] < group_base + (t + 1) * G;
            if (!own) longest = std::max(longest, costs[k]);
        }
        const std::uint64_t* g = sc.group_ns.data() + i * G;
        std::uint64_t line = 0;
        for (std::size_t q = 0; q < G / 2; ++q) line = std::max(line, sc.split_wide[i] ? g[q] : g[2 * q] + g[2 * q + 1]);
        sc.split_wide[i] = line <= longest ? 1 : 0;
    }
}

// The notes a track's clips hold: what its instrument is asked to play over
// the song, the measure of its cost that rests on the song alone.
std::size_t track_note_count(const Track& t) {
    std::size_t n = 0;
    for (const Clip& c : t.clips) n += c.notes.size();
    for (const Clip& c : t.session) n += c.notes.size();
    return n;
}

// Whether heard track i holds more notes than every other heard track
// (ties to the earlier track).
bool dearest_heard_track(const Project& p, const std::vector<std::uint8_t>& audible, std::size_t i) {
    const std::size_t notes = track_note_count(p.tracks[i]);
    for (std::size_t j = 0; j < p.tracks.size() && j < audible.size(); ++j) {
        if (j == i || !audible[j]) continue;
        const std::size_t other = track_note_count(p.tracks[j]);
        if (other > notes || (other == notes && j < i)) return false;
    }
    return true;
}

// Whether track i is heard and its instrument would render its voices
// apart with its settings as they are (and, for one that pays only as the
// dearest line, the song's notes make it that).
bool heard_split_track(const Project& p, const std::vector<std::uint8_t>& audible, std::size_t i) {
    if (i >= audible.size() || !audible[i] || !p.tracks[i].instrument) return false;
    const VoiceSplit* any = dynamic_cast<VoiceSplit*>(p.tracks[i].instrument.get());
    if (!any || !any->split_wanted()) return false;
    return !any->split_only_dearest() || dearest_heard_track(p, audible, i);
}

std::size_t heard_split_tracks(const Project& p, const std::vector<std::uint8_t>& audible) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) n += heard_split_track(p, audible, i);
    return n;
}

// With more heard split-wanting tracks than half a track's groups, only
// the dearest half-groups' worth of them by their notes (ties to the
// earlier track) stay split; the rest render whole, each a task of its
// own beside the split tracks' groups. The ranking takes every heard
// track that would split, whether or not this span lets it, so a track
// keeps its place from span to span. The choice rests on the song, never
// on the pool or on timing, so the sound does not depend on the number of
// workers. Returns the split tracks left.
std::size_t split_keeps_dearest(const Project& p, const SpanWork& w, std::vector<VoiceSplit*>& split) {
    thread_local std::vector<std::pair<std::size_t, std::size_t>> ranked_kept;  // (notes, track)
    std::vector<std::pair<std::size_t, std::size_t>>& ranked = ranked_kept;
    ranked.clear();
    for (std::size_t i = 0; i < split.size(); ++i)
        if (heard_split_track(p, w.audible, i)) ranked.emplace_back(track_note_count(p.tracks[i]), i);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t r = VoiceSplit::kGroups / 2; r < ranked.size(); ++r) split[ranked[r].second] = nullptr;
    return static_cast<std::size_t>(std::count_if(split.begin(), split.end(), [](const VoiceSplit* v) { return v; }));
}

// On the pool, a track of an instrument that splits only as the dearest
// line renders whole where its split would not pay (split_pays) by the
// latest chunks' times: its time whole (the latest chunk it rendered whole,
// or its groups' and effects' times if less), its latest split's notes and
// groups, and the longest line of every other heard track (a split one's
// longest group) and of the caller's work alongside. The first chunk,
// untimed, renders it whole. Timing alone decides: the sound does not
// depend on it. Returns the split tracks left.
std::size_t split_where_pays(const DawEngine& e, const SpanWork& w, std::vector<VoiceSplit*>& split,
                             std::uint64_t alongside_ns) {
    const RenderSchedule& sc = e.schedule;
    constexpr std::size_t G = VoiceSplit::kGroups;
    const std::size_t tc = split.size();
    auto longest_group = [&](std::size_t i) {
        return *std::max_element(sc.group_ns.begin() + static_cast<std::ptrdiff_t>(i * G),
                                 sc.group_ns.begin() + static_cast<std::ptrdiff_t>((i + 1) * G));
    };
    for (std::size_t i = 0; i < tc; ++i) {
        if (!split[i] || !split[i]->split_only_dearest()) continue;
        SplitTimes t;
        t.others_ns = alongside_ns;
        for (std::size_t j = 0; j < tc; ++j)
            if (j != i && j < w.audible.size() && w.audible[j])
                t.others_ns = std::max(t.others_ns, sc.split_last[j] ? longest_group(j) : sc.track_ns[j]);
        for (std::size_t g = 0; g < G; ++g) t.groups_ns += sc.group_ns[i * G + g];
        t.line_ns = longest_group(i);
        t.notes_ns = sc.notes_ns[i];
        t.effects_ns = sc.fx_ns[i];
        t.whole_ns = sc.whole_ns[i];
        if (sc.split_last[i] && t.groups_ns + t.effects_ns < t.whole_ns) t.whole_ns = t.groups_ns + t.effects_ns;
        if (!split_pays(t)) split[i] = nullptr;
    }
    return static_cast<std::size_t>(std::count_if(split.begin(), split.end(), [](const VoiceSplit* v) { return v; }));
}

// True when runs of the track's quiet or silent pieces may be passed over
// at once (pass_quiet_pieces, pass_silent_pieces): its lanes set only its
// level and pan, or parameters of an instrument that only its render reads
// (a module's pitch and filter slides on the sampler), to finite values of
// which the last one set holds, and none of its effects follows keys
// (which is looked at piece by piece).
bool quiet_runs_apply(const Track& t) {
    const bool settings = t.instrument && t.instrument->params_wait_for_render();
    for (const AutoLane& lane : t.auto_lanes) {
        if (lane.points.empty()) continue;
        const bool fader = lane.param == "vol" || lane.param == "pan";
        if (!fader && !(settings && track_lane_target(lane.param).kind == LaneTarget::Kind::Instrument))
            return false;
        // Far inside the float range, so that no read between two points
        // overflows into a fader that is not a number.
        for (const AutoPoint& p : lane.points)
            if (!(std::fabs(p.value) <= 1e30f)) return false;
    }
    for (const FxSlot& s : t.effects) {
        if (!s.effect) continue;
        const auto link = s.effect->link();
        if (link && link->kind >= 0) return false;
    }
    return true;
}

// A piece's result into the track's output over the span.
// A silent piece is left out of the mix, but whoever reads the track's
// output over the chunk reads silence there, not what the buffer held
// two chunks before. The piece's peak goes to `peak`, which the task keeps
// and stores into the span once: the tracks' peaks share a cache line, and
// tracks rendering beside each other stored into it every piece.
//
// `out` is the track's output over the span, or none where nobody reads it
// (the piece went into its group's sum).
void keep_piece(DawEngine& e, SpanWork& w, std::size_t i, std::size_t k, TrackBlock& r, std::uint32_t& quiet,
                float& peak, std::vector<float>& spare, float* out) {
    float* at = out ? out + w.offsets[k] : nullptr;
    if (r.silent) {
        w.silent[i][k] = 1;
        if (at && !w.zero[i][k]) std::fill(at, at + w.pieces[k].samples, 0.0f);
    } else if (at && !r.placed) {
        std::copy(r.buffer.begin(), r.buffer.end(), at);
    }
    quiet = r.quiet_frames;
    peak = r.peak;
    if (k + 1 < w.pieces.size()) {
        spare = std::move(r.buffer);
    } else {
        e.track_spares[i] = std::move(e.track_buffers[i]);
        e.track_buffers[i] = std::move(r.buffer);
    }
}

// The effects of a split track (or of a whole track whose effects wait)
// over its span's pieces, in order, on the sound its instrument left in the
// track's output, which they replace.
void run_split_effects(DawEngine& e, SpanWork& w, std::size_t i) {
    const auto t0 = std::chrono::steady_clock::now();
    Track& track = e.project.tracks[i];
    std::uint32_t quiet = e.track_quiet_frames[i];
    std::vector<float> spare = std::move(e.track_spares[i]);
    thread_local std::vector<float> work;
    // The level, pan and effect lanes here, piece by piece; the
    // instrument's went with its notes.
    thread_local LaneCursors back_lanes;
    restart_lanes(back_lanes, track, e.schedule, i);
    std::size_t next_early = 0;
    const auto& early = w.early[i];
    float peak = w.peaks[i];
    for (std::size_t k = 0; k < w.pieces.size(); ++k) {
        const BlockContext& ctx = w.pieces[k];
        apply_track_automation(track, ctx.start, back_lanes, LaneSide::Mixer);
        if (std::isfinite(ctx.start)) fx_links_update_owner(e.project.tracks, i, ctx.start);
        if (next_early < early.size() && early[next_early].first == k) {
            keep_piece(e, w, i, k, w.early[i][next_early++].second, quiet, peak, spare, w.out[i].data());
            continue;
        }
        float* const at = w.out[i].data() + w.offsets[k];
        work.assign(at, at + ctx.samples);
        const bool silence = i < w.passes.size() && k < w.passes[i].size() && w.passes[i][k];
        // A piece but the last goes back to its place in the track's output
        // from the effects' last pass, not through a buffer copied there;
        // the last one's buffer is handed on as the track's.
        const std::span<float> into = k + 1 == w.pieces.size() ? std::span<float>{} : std::span<float>(at, ctx.samples);
        TrackBlock r = render_track_back(track, i, ctx, e.track_buffers, e.track_peaks, quiet, work, std::move(spare),
                                         silence, into);
        keep_piece(e, w, i, k, r, quiet, peak, spare, w.out[i].data());
    }
    w.peaks[i] = peak;
    w.fx_pending[i] = 0;
    e.track_quiet_frames[i] = quiet;
    const std::uint64_t ns = elapsed_ns(t0);
    e.schedule.track_ns[i] += ns;
    if (i < e.schedule.fx_ns.size()) e.schedule.fx_ns[i] = ns;
}

// The effects still to run over `w`, on the pool when given.
void settle_split_effects(DawEngine& e, SpanWork& w, DspPool* pool) {
    thread_local std::vector<std::size_t> pending_kept;
    std::vector<std::size_t>& pending = pending_kept;
    pending.clear();
    for (std::size_t i = 0; i < w.fx_pending.size(); ++i)
        if (w.fx_pending[i]) pending.push_back(i);
    if (pool && pending.size() > 1) {
        pool->run(pending.size(), [&](std::size_t k) { run_split_effects(e, w, pending[k]); });
    } else {
        for (std::size_t i : pending) run_split_effects(e, w, i);
    }
    for (std::size_t i : pending) e.track_peaks[i] = w.peaks[i];
}

// Every track through every piece of the span, on the pool when it pays,
// while the calling thread does `alongside` (when given). A track whose
// voices render apart goes in three steps: its pieces' notes and audio
// clips, then its voice groups (each a task of its own), whose sound the
// thread that finishes the last group adds, piece by piece in group order,
// into the track's output; then its effects over the pieces in order. The
// effects wait for the next span: they run beside its voice groups, which
// share nothing with them, so that no span waits for its dearest track's
// effects after its groups (`fx_prev`, the span before, has them to run;
// `w` leaves them in its `fx_pending`).
void render_span_tracks(DawEngine& e, SpanWork& w, SpanWork* fx_prev, const std::function<void()>& alongside) {
    Project& p = e.project;
    const std::size_t tc = p.tracks.size();
    RenderSchedule& sc = e.schedule;
    if (sc.track_ns.size() != tc) sc.track_ns.assign(tc, 0);
    if (sc.fx_ns.size() != tc) sc.fx_ns.assign(tc, 0);
    if (sc.group_ns.size() != tc * VoiceSplit::kGroups) sc.group_ns.assign(tc * VoiceSplit::kGroups, 0);
    if (sc.split_wide.size() != tc) sc.split_wide.assign(tc, 0);
    if (sc.whole_ns.size() != tc) sc.whole_ns.assign(tc, 0);
    if (sc.notes_ns.size() != tc) sc.notes_ns.assign(tc, 0);
    if (sc.split_last.size() != tc) sc.split_last.assign(tc, 0);
    if (e.track_spares.size() != tc) e.track_spares.resize(tc);
    // The work alongside, timed: the next batch's worker count counts on it.
    // The time is kept here and stored into the schedule after the batch:
    // the schedule's line holds lists the tasks read meanwhile.
    std::uint64_t alongside_took = sc.alongside_ns;
    const std::function<void()> timed_alongside = alongside ? std::function<void()>([&] {
        const auto t0 = std::chrono::steady_clock::now();
        alongside();
        alongside_took = elapsed_ns(t0);
    })
                                                            : std::function<void()>();
    const std::uint64_t alongside_ns = alongside ? sc.alongside_ns : 0;
    // The costs of the batch's tasks by the latest chunk's times, in the
    // batch's order.
    thread_local std::vector<std::uint64_t> costs_kept;
    std::vector<std::uint64_t>& costs = costs_kept;
    // The batch on the pool, `costs` its tasks' in the pool's order. Of the
    // two lines that start at once, the dearest task's and the work
    // alongside, the caller takes the longer by the latest times: it is
    // already running, where a worker first has to be woken, and the
    // thread on the longest line is the one that does not sleep and wake
    // again before the batch ends. Who runs what changes no sound.
    auto run_on_pool = [&](std::size_t n, const std::function<void(std::size_t)>& task, unsigned workers) {
        if (alongside && !costs.empty() && costs[0] > alongside_ns)
            e.pool->run_caller_first(n, task, timed_alongside, workers);
        else
            e.pool->run(n, task, timed_alongside, workers);
    };

    thread_local std::vector<VoiceSplit*> split_kept;
    thread_local std::vector<std::vector<float>> fronts_kept;
    std::vector<VoiceSplit*>& split = split_kept;
    std::vector<std::vector<float>>& fronts = fronts_kept;
    thread_local std::vector<std::uint8_t> has_audio_kept;
    std::vector<std::uint8_t>& has_audio = has_audio_kept;
    // Split tracks whose first group renders into the track's output
    // (split_first_into).
    thread_local std::vector<std::uint8_t> first_in_place_kept;
    std::vector<std::uint8_t>& first_in_place = first_in_place_kept;
    // Whole tracks whose effects wait for the next span (span_pipes_effects).
    thread_local std::vector<std::uint8_t> piped_kept;
    std::vector<std::uint8_t>& piped = piped_kept;
    w.fx_pending.assign(tc, 0);
    if (w.early.size() < tc) w.early.resize(tc);
    for (auto& x : w.early) x.clear();
    if (fx_prev && (fx_prev->fx_pending.size() != tc ||
                    std::none_of(fx_prev->fx_pending.begin(), fx_prev->fx_pending.end(), [](std::uint8_t x) { return x != 0; })))
        fx_prev = nullptr;

    std::size_t split_count = 0;
    // Whether a track that may split renders whole because its split would
    // not pay: the chunk's other tracks then still take their effects a
    // span behind, as beside its split.
    bool weighed_whole = false;
    auto choose = [&] {
        split.assign(tc, nullptr);
        has_audio.assign(tc, 0);
        first_in_place.assign(tc, 0);
        split_count = 0;
        std::size_t voice_tracks = 0;
        const std::uint64_t unsettled = fx_prev ? span_frames(*fx_prev) : 0;
        for (std::size_t i = 0; i < tc; ++i) {
            const bool waits = fx_prev && fx_prev->fx_pending[i];
            split[i] = span_voice_split(e, w, i, waits ? unsettled : 0);
            split_count += split[i] != nullptr;
            voice_tracks += heard_split_track(p, w.audible, i);
            if (!split[i]) continue;  // only a split track reads it
            for (const Clip& c : p.tracks[i].clips) has_audio[i] |= c.is_audio() ? 1 : 0;
            for (const Clip& c : p.tracks[i].session) has_audio[i] |= c.is_audio() ? 1 : 0;
        }
        // With more heard tracks of such instruments than half a track's
        // groups, splitting them all only adds buffers and sums (measured:
        // a song of eight such tracks took a quarter more CPU and longer on
        // all cores split), but one dear track left whole is the chunk's
        // longest line (split_keeps_dearest).
        if (voice_tracks > VoiceSplit::kGroups / 2) split_count = split_keeps_dearest(p, w, split);
        weighed_whole = false;
        if (split_count && e.pool && sc.weigh_splits) {
            const std::size_t may = split_count;
            split_count = split_where_pays(e, w, split, alongside_ns);
            weighed_whole = split_count < may;
        }
        // Beside split tracks on the pool, a track rendered whole is one
        // long line of the batch, and often the chunk's longest: with its
        // effects a span behind, that line is its instrument alone. On one
        // thread it would only copy each piece once more.
        piped.assign(tc, 0);
        if ((!split_count && !weighed_whole) || !e.pool) return;
        for (std::size_t i = 0; i < tc; ++i) {
            const bool waits = fx_prev && fx_prev->fx_pending[i];
            piped[i] = !split[i] && span_pipes_effects(e, w, i, waits ? unsettled : 0);
        }
    };
    choose();
    // A track whose last span's effects are still to run renders this span
    // only as a split track again; any other way they run first, and the
    // choice is made on the count they leave.
    if (fx_prev) {
        bool settle_first = false;
        for (std::size_t i = 0; i < tc; ++i) settle_first |= fx_prev->fx_pending[i] && !split[i] && !piped[i];
        if (settle_first) {
            settle_split_effects(e, *fx_prev, e.pool && sc.span_ns >= kSpanPoolMinNs ? e.pool : nullptr);
            fx_prev = nullptr;
            choose();
        }
    }
    if (split_count && fronts.size() < tc) fronts.resize(tc);
    if (w.passes.size() < tc) w.passes.resize(tc);
    // Read by the piped tracks' tasks while their effects over the span
    // before may be counting theirs.
    thread_local std::vector<std::uint32_t> quiet_kept;
    thread_local std::vector<std::uint64_t> piped_ns_kept;
    std::vector<std::uint32_t>& quiet_before = quiet_kept;
    std::vector<std::uint64_t>& piped_ns = piped_ns_kept;
    quiet_before.assign(e.track_quiet_frames.begin(), e.track_quiet_frames.begin() + static_cast<std::ptrdiff_t>(tc));
    piped_ns.assign(tc, 0);

    // With `sum`, a whole track's task adds each heard piece into its
    // group's sum over the span as it is made (`sounding`: the group's
    // pieces that hold a track's sound so far), and keeps the track's
    // output only where the span keeps outputs.
    auto track_task = [&](std::size_t i, float* sum = nullptr, std::uint8_t* sounding = nullptr) {
        const auto t0 = std::chrono::steady_clock::now();
        Track& track = p.tracks[i];
        // Cleared, a buffer is zeroed whole when next kept, so the silence
        // flags of its last use (`zero`) still hold.
        if (!sum || w.keep_outputs) w.out[i].resize(w.samples);
        else w.out[i].clear();
        if (VoiceSplit* vs = split[i]) {
            // The notes of every piece; the instrument notes each piece.
            // Only audio clips put sound into a piece before the instrument.
            std::vector<float>& front = fronts[i];
            if (has_audio[i]) front.resize(w.samples);
            thread_local std::vector<float> work;
            std::vector<float> spare;
            // The instrument's lanes here, piece by piece before its notes;
            // the level, pan and effect lanes with the effects.
            thread_local LaneCursors front_lanes;
            restart_lanes(front_lanes, track, sc, i);
            vs->split_begin(w.samples);
            vs->split_borrow(sc.group_buffers.get());
            for (std::size_t k = 0; k < w.pieces.size(); ++k) {
                const BlockContext& ctx = w.pieces[k];
                apply_track_automation(track, ctx.start, front_lanes, LaneSide::Instrument);
                if (std::optional<TrackBlock> r = render_track_front(track, i, ctx, e.playing_slots[i], e.track_buffers,
                                                                     e.track_quiet_frames[i], work, spare))
                    w.early[i].emplace_back(k, std::move(*r));
                else if (has_audio[i])
                    std::copy(work.begin(), work.end(), front.begin() + static_cast<std::ptrdiff_t>(w.offsets[k]));
            }
            // With nothing before the instrument and every piece noted, the
            // run's pieces are the track's output's: the first group may
            // render there.
            first_in_place[i] = !has_audio[i] && w.early[i].empty() && vs->split_sums_groups() &&
                                vs->split_first_into(std::span<float>(w.out[i]));
            sc.track_ns[i] = elapsed_ns(t0);
            sc.notes_ns[i] = sc.track_ns[i];
            return;
        }
        if (piped[i]) {
            // Every piece as render_track's first half makes it, into the
            // track's output, with whether it found exact silence there;
            // its effects run over the span with the next span's batch.
            thread_local std::vector<float> work;
            std::vector<float> spare;
            thread_local LaneCursors front_lanes;
            restart_lanes(front_lanes, track, sc, i);
            std::vector<std::uint8_t>& passes = w.passes[i];
            passes.assign(w.pieces.size(), 0);
            for (std::size_t k = 0; k < w.pieces.size(); ++k) {
                const BlockContext& ctx = w.pieces[k];
                apply_track_automation(track, ctx.start, front_lanes, LaneSide::Instrument);
                bool silence = false;
                if (std::optional<TrackBlock> r = render_track_front(track, i, ctx, e.playing_slots[i], e.track_buffers,
                                                                     quiet_before[i], work, spare, &silence)) {
                    w.early[i].emplace_back(k, std::move(*r));
                    continue;
                }
                std::copy(work.begin(), work.end(), w.out[i].begin() + static_cast<std::ptrdiff_t>(w.offsets[k]));
                w.zero[i][k] = 0;
                passes[k] = silence ? 1 : 0;
            }
            w.fx_pending[i] = 1;
            piped_ns[i] = elapsed_ns(t0);
            return;
        }
        std::uint32_t quiet = e.track_quiet_frames[i];
        std::vector<float> spare = std::move(e.track_spares[i]);
        float* const out = w.out[i].empty() ? nullptr : w.out[i].data();
        const bool summed = sum && w.audible[i];
        // Without an output over the span, a piece but the last goes to a
        // place of the task's own for its group's sum to take it from.
        thread_local std::vector<float> piece_kept;
        if (!out && piece_kept.size() < kMaxBlockSamples) piece_kept.resize(kMaxBlockSamples);
        float* const place = out ? nullptr : piece_kept.data();
        thread_local LaneCursors lanes;  // this task's own
        restart_lanes(lanes, track, sc, i);
        // Runs of quiet pieces are passed over at once where the lanes only
        // set the fader (whose last value is the one that holds) and no
        // effect follows keys; the last piece always renders, so the
        // track's buffers are handed on as the pieces leave them.
        const bool runs = sc.quiet_runs && quiet_runs_apply(track);
        float peak = w.peaks[i];
        for (std::size_t k = 0; k < w.pieces.size(); ++k) {
            if (runs && k + 1 < w.pieces.size()) {
                const std::span<const BlockContext> rest =
                    std::span<const BlockContext>(w.pieces).subspan(k, w.pieces.size() - 1 - k);
                const std::size_t passed = quiet >= kQuietSkipFrames ? pass_quiet_pieces(track, i, rest, quiet, w.in_step)
                                                                     : pass_silent_pieces(track, i, rest, quiet, w.in_step);
                if (passed > 0) {
                    // Without an output over the span there are no places
                    // to clear: the flags alone say the pieces are silent.
                    if (out)
                        mark_passed_pieces(w.silent[i].data() + k, w.zero[i].data() + k, out, w.offsets.data() + k,
                                           rest.first(passed));
                    else
                        std::memset(w.silent[i].data() + k, 1, passed);
                    peak = 0.0f;
                    apply_track_automation(track, w.pieces[k + passed - 1].start, lanes);
                    k += passed - 1;
                    continue;
                }
            }
            const BlockContext& ctx = w.pieces[k];
            apply_track_automation(track, ctx.start, lanes);
            // A track whose runs apply has no effect that follows keys.
            if (!runs && std::isfinite(ctx.start)) fx_links_update_owner(p.tracks, i, ctx.start);
            // A piece but the last goes straight to its place in the track's
            // output; the last one's buffer is handed on as the track's.
            const std::span<float> into = k + 1 == w.pieces.size() ? std::span<float>{}
                                          : out ? std::span<float>(out + w.offsets[k], ctx.samples)
                                                : std::span<float>(place, ctx.samples);
            TrackBlock r = render_track(track, i, ctx, e.playing_slots[i], e.track_buffers, e.track_peaks, quiet,
                                        std::move(spare), into);
            if (summed && !r.silent) {
                const float* piece = !r.placed ? r.buffer.data() : out ? out + w.offsets[k] : place;
                group_sum_add(sum + w.offsets[k], piece, ctx.samples, sounding[k] == 0);
                sounding[k] = 1;
            }
            keep_piece(e, w, i, k, r, quiet, peak, spare, out);
        }
        w.peaks[i] = peak;
        e.track_quiet_frames[i] = quiet;
        sc.track_ns[i] = elapsed_ns(t0);
    };

    // A split track's groups, added piece by piece in group order to what
    // came before the instrument, into the track's output; its effects are
    // left to run. Its time is not counted: the track's effects over the
    // span before may be counting theirs at once.
    //
    // `add(rendered, out)` for each piece the instrument rendered (the
    // rendered-th of them) with `out` its place in the track's output; with
    // `start`, what came before the instrument, or silence, is put there
    // first.
    auto each_rendered = [&](std::size_t i, bool start, const auto& add) {
        std::size_t rendered = 0, next_early = 0;
        const auto& early = w.early[i];
        for (std::size_t k = 0; k < w.pieces.size(); ++k) {
            if (next_early < early.size() && early[next_early].first == k) {
                ++next_early;
                continue;
            }
            const std::size_t samples = w.pieces[k].samples;
            float* to = w.out[i].data() + w.offsets[k];
            if (start) {
                if (first_in_place[i]) {
                    // The first group put its sound there.
                } else if (has_audio[i]) {
                    const float* from = fronts[i].data() + w.offsets[k];
                    std::copy(from, from + samples, to);
                } else {
                    std::fill(to, to + samples, 0.0f);
                }
                // No longer the silence an earlier use of this work left there.
                w.zero[i][k] = 0;
            }
            add(rendered, std::span<float>(to, samples));
            ++rendered;
        }
    };
    auto gather_groups = [&](std::size_t i) {
        VoiceSplit* vs = split[i];
        each_rendered(i, true, [&](std::size_t r, std::span<float> to) { vs->split_add(r, to); });
        vs->split_end();
        w.fx_pending[i] = 1;
    };
    // Groups from .. to - 1 of an instrument whose split_add is the groups'
    // sum in group order, added where the groups before them already are,
    // and given back: the same additions in the same order as split_add's.
    auto gather_some = [&](std::size_t i, std::size_t from, std::size_t to) {
        VoiceSplit* vs = split[i];
        each_rendered(i, from == 0,
                      [&](std::size_t r, std::span<float> out) { vs->split_add_groups(r, out, from, to); });
        for (std::size_t g = from; g < to; ++g) vs->split_give_back(g);
        if (to < VoiceSplit::kGroups) return;
        vs->split_end();
        w.fx_pending[i] = 1;
    };

    // With work alongside even one or two tracks are worth a worker: they
    // then render while the caller does the rest.
    const bool pooled = e.pool && (tc > 2 || alongside || split_count || fx_prev) && sc.span_ns >= kSpanPoolMinNs;
    // The dearest tracks first, so that no worker starts a long one last.
    thread_local std::vector<std::size_t> by_cost_kept;
    std::vector<std::size_t>& by_cost = by_cost_kept;
    by_cost.resize(tc);
    for (std::size_t i = 0; i < tc; ++i) by_cost[i] = i;
    std::stable_sort(by_cost.begin(), by_cost.end(),
                     [&](std::size_t a, std::size_t b) { return sc.track_ns[a] > sc.track_ns[b]; });
    if (!split_count && !weighed_whole) {
        // A group's tracks one after the other in one task, each piece
        // added into the group's sum as it is made: the master stage then
        // reads the group's sum, its tracks' outputs never leave the task's
        // cache and the chunk holds no memory for them. On the pool, a
        // group is one task while it is no longer a line than the caller's
        // work alongside, a third of the chunk's tracks or a light group's
        // (the schedule's group_task_ns, 3 ms: a group that light is one
        // task even where its tracks could have ended the batch a little
        // earlier on their own, for a chunk's 0.68 s of sound); a dearer
        // group's tracks are tasks of their own, whose outputs the master
        // stage sums as the group. The sound is the same either way.
        const std::size_t groups = (tc + kMixGroupTracks - 1) / kMixGroupTracks;
        thread_local std::vector<std::uint64_t> group_cost_kept;
        std::vector<std::uint64_t>& group_cost = group_cost_kept;
        group_cost.assign(groups, 0);
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < tc; ++i) {
            group_cost[mix_group_of(i)] += sc.track_ns[i];
            total += sc.track_ns[i];
        }
        const std::uint64_t one_task = std::max({alongside_ns, total / 3, sc.group_task_ns});
        w.summed.assign(groups, 0);
        if (w.group_out.size() < groups) w.group_out.resize(groups);
        if (w.group_sounding.size() < groups) w.group_sounding.resize(groups);
        for (std::size_t g = 0; g < groups; ++g) {
            w.summed[g] = sc.group_sums && (!pooled || group_cost[g] <= one_task);
            if (!w.summed[g]) continue;
            w.group_out[g].resize(w.samples);
            w.group_sounding[g].assign(w.pieces.size(), 0);
        }
        auto group_task = [&](std::size_t g) {
            const std::size_t to = std::min(tc, (g + 1) * kMixGroupTracks);
            for (std::size_t i = g * kMixGroupTracks; i < to; ++i)
                track_task(i, w.group_out[g].data(), w.group_sounding[g].data());
        };
        // The batch's tasks, dearest first: below `tc` a track, else the
        // group `tc` below it.
        thread_local std::vector<std::pair<std::uint64_t, std::size_t>> tasks_kept;
        std::vector<std::pair<std::uint64_t, std::size_t>>& tasks = tasks_kept;
        tasks.clear();
        for (std::size_t g = 0; g < groups; ++g)
            if (w.summed[g]) tasks.emplace_back(group_cost[g], tc + g);
        for (std::size_t i : by_cost)
            if (!w.summed[mix_group_of(i)]) tasks.emplace_back(sc.track_ns[i], i);
        std::stable_sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        auto batch_task = [&](std::size_t k) {
            const std::size_t t = tasks[k].second;
            if (t < tc) track_task(t);
            else group_task(t - tc);
        };
        if (pooled) {
            costs.clear();
            for (const auto& t : tasks) costs.push_back(t.first);
            const unsigned workers =
                dsp_pool_workers_for(costs, alongside_ns, e.pool->thread_count(), kDspPoolWorkerNs);
            run_on_pool(tasks.size(), batch_task, workers);
        } else {
            if (alongside) alongside();
            for (std::size_t g = 0; g < groups; ++g) {
                if (w.summed[g]) {
                    group_task(g);
                    continue;
                }
                for (std::size_t i = g * kMixGroupTracks; i < std::min(tc, (g + 1) * kMixGroupTracks); ++i)
                    track_task(i);
            }
        }
        if (fx_prev) settle_split_effects(e, *fx_prev, pooled ? e.pool : nullptr);
    } else {
        thread_local std::vector<std::size_t> split_kept_order;
        std::vector<std::size_t>& splits = split_kept_order;
        splits.clear();
        for (std::size_t i : by_cost)
            if (split[i]) splits.push_back(i);
        thread_local std::vector<std::size_t> settle_kept;
        std::vector<std::size_t>& settles = settle_kept;
        settles.clear();
        if (fx_prev)
            for (std::size_t i : by_cost)
                if (fx_prev->fx_pending[i]) settles.push_back(i);
        // Kept by the calling thread; the tasks reach it through this name.
        thread_local std::vector<std::uint64_t> group_ns_kept;
        std::vector<std::uint64_t>& group_ns = group_ns_kept;
        group_ns.assign(splits.size() * VoiceSplit::kGroups, 0);
        // One batch: the last span's effects first, each a long line of its
        // own, then every track's voice groups. The thread that finishes a
        // track's last group adds the groups at once, while the other
        // groups go on: no thread waits for another, so none sleeps and has
        // to be woken, which on a busy machine takes longer than the work.
        const std::size_t group_tasks = splits.size() * VoiceSplit::kGroups;
        std::unique_ptr<std::atomic<std::uint32_t>[]> left(new std::atomic<std::uint32_t>[splits.size()]);
        for (std::size_t t = 0; t < splits.size(); ++t) left[t].store(VoiceSplit::kGroups, std::memory_order_relaxed);
        // Where a track's groups may be added one by one, the thread that
        // finishes a group adds it and every finished group after it once
        // the groups before it are in, and their buffers go back to the
        // stock: a render then holds buffers for the groups in flight, not
        // eight for every split track. The lock hands each group's output
        // to the thread that adds it; one thread adds for a track at a time.
        // Each track's on a cache line of its own: the tracks' groups finish
        // on different threads at once.
        struct alignas(64) GroupsIn {
            std::mutex lock;
            std::array<std::uint8_t, VoiceSplit::kGroups> done{};
            std::size_t next = 0;
            bool adding = false;
        };
        std::unique_ptr<GroupsIn[]> groups_in(new GroupsIn[splits.size()]);
        auto group_done = [&](std::size_t t, std::size_t g) {
            GroupsIn& in = groups_in[t];
            std::unique_lock<std::mutex> hold(in.lock);
            in.done[g] = 1;
            if (in.adding) return;
            in.adding = true;
            for (;;) {
                const std::size_t from = in.next;
                while (in.next < VoiceSplit::kGroups && in.done[in.next]) ++in.next;
                const std::size_t to = in.next;
                if (from == to) {
                    in.adding = false;
                    return;
                }
                hold.unlock();
                gather_some(splits[t], from, to);
                // Every group is in: nothing is left for anyone to add.
                if (to == VoiceSplit::kGroups) return;
                hold.lock();
            }
        };
        // A track whose instrument's stage waits by itself for its groups
        // (split_streams) adds them in a task of its own, placed after its
        // groups, so that the stage runs a piece behind the slowest group
        // instead of after all of them. Tasks are taken in order, so every
        // group has been taken by the time its stage is, and a group never
        // waits: the stage's wait always ends.
        thread_local std::vector<std::uint8_t> follows_kept;
        std::vector<std::uint8_t>& follows = follows_kept;
        follows.assign(splits.size(), 0);
        for (std::size_t t = 0; t < splits.size(); ++t) {
            const VoiceSplit* vs = split[splits[t]];
            follows[t] = !vs->split_sums_groups() && vs->split_streams();
        }
        const std::size_t stage_base = settles.size() + group_tasks;
        auto split_task = [&](std::size_t k) {
            if (k < settles.size()) {
                run_split_effects(e, *fx_prev, settles[k]);
                return;
            }
            if (k >= stage_base) {
                gather_groups(splits[k - stage_base]);
                return;
            }
            k -= settles.size();
            const std::size_t t = k / VoiceSplit::kGroups, g = k % VoiceSplit::kGroups;
            const auto t0 = std::chrono::steady_clock::now();
            VoiceSplit* vs = split[splits[t]];
            // On the calling thread alone the groups come one after another
            // (the batch holds them in order): the first renders them all,
            // but where each group is added as soon as it is in, which holds
            // one group's buffer at a time.
            if (pooled || vs->split_sums_groups()) vs->split_render(g);
            else if (g == 0) vs->split_render_all();
            group_ns[k] = elapsed_ns(t0);
            if (vs->split_sums_groups()) {
                group_done(t, g);
                return;
            }
            if (follows[t]) return;
            // The last group's thread sees every other group's output: each
            // released it by its own step of the count.
            if (left[t].fetch_sub(1, std::memory_order_acq_rel) == 1) gather_groups(splits[t]);
        };
        // The split tracks' notes first, on the calling thread; then one
        // batch: the last span's effects, then the split tracks' groups and
        // the other tracks whole, dearest first (a split track costs a
        // group's share of its time), so that the other tracks render
        // beside the groups instead of before them. The notes are a few
        // hundredths of a track's time: a batch of their own cost every
        // chunk a wake-up and a sleep of as many workers, each taking a
        // track's note state into a cache that did not hold it, for less
        // work than the wake-up.
        thread_local std::vector<std::size_t> rest_kept;
        std::vector<std::size_t>& rest = rest_kept;
        rest.clear();
        for (std::size_t i : by_cost)
            if (!split[i]) rest.push_back(i);
        const std::size_t tasks = stage_base + splits.size();
        thread_local std::vector<std::size_t> batch_kept;  // below `tasks`: split_task; else a track of `rest`
        std::vector<std::size_t>& batch = batch_kept;
        batch.clear();
        // A piped track's instrument is a line as long as any and waits for
        // nothing: it goes first, before the effects of the span before.
        for (std::size_t r = 0; r < rest.size(); ++r)
            if (piped[rest[r]]) batch.push_back(tasks + r);
        for (std::size_t k = 0; k < settles.size(); ++k) batch.push_back(k);
        std::size_t r = 0;
        auto next_rest = [&] {
            while (r < rest.size() && piped[rest[r]]) ++r;
            return r < rest.size();
        };
        for (std::size_t t = 0; t < splits.size(); ++t) {
            const std::uint64_t share = sc.track_ns[splits[t]] / VoiceSplit::kGroups;
            for (; next_rest() && sc.track_ns[rest[r]] > share; ++r) batch.push_back(tasks + r);
            for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g)
                batch.push_back(settles.size() + t * VoiceSplit::kGroups + g);
            if (follows[t]) batch.push_back(stage_base + t);
        }
        for (; next_rest(); ++r) batch.push_back(tasks + r);
        auto batch_task = [&](std::size_t k) {
            const std::size_t b = batch[k];
            if (b < tasks) split_task(b);
            else track_task(rest[b - tasks]);
        };
        // Puts the batch and its costs in the order the pool hands them out.
        auto order_by_cost = [&](std::vector<std::size_t>& tasks_in, std::vector<std::uint64_t>& costs_in) {
            thread_local std::vector<std::size_t> order_kept, tasks_kept;
            thread_local std::vector<std::uint64_t> costs_sorted_kept;
            std::vector<std::size_t>& order = order_kept;
            dsp_pool_dearest_first(costs_in, order);
            tasks_kept.clear();
            costs_sorted_kept.clear();
            for (const std::size_t k : order) {
                tasks_kept.push_back(tasks_in[k]);
                costs_sorted_kept.push_back(costs_in[k]);
            }
            tasks_in.swap(tasks_kept);
            costs_in.swap(costs_sorted_kept);
        };
        // A piped track's time is its instrument's and its effects' over the
        // span before, which may be counting theirs during the batch: it
        // starts from nothing once the batch's costs are read.
        auto zero_piped = [&] {
            for (std::size_t i = 0; i < tc; ++i)
                if (piped[i]) sc.track_ns[i] = 0;
        };
        if (pooled) {
            costs.clear();
            for (const std::size_t b : batch) {
                if (b >= tasks) {
                    // A piped track's time was its instrument's and its
                    // effects', which are a task of their own.
                    const std::size_t i = rest[b - tasks];
                    costs.push_back(piped[i] && sc.track_ns[i] > sc.fx_ns[i] ? sc.track_ns[i] - sc.fx_ns[i]
                                                                            : sc.track_ns[i]);
                } else if (b < settles.size()) {
                    costs.push_back(sc.fx_ns[settles[b]]);
                } else if (b >= stage_base) {
                    costs.push_back(0);  // waits for its groups, which the others render
                } else {
                    const std::size_t k = b - settles.size();
                    costs.push_back(sc.group_ns[splits[k / VoiceSplit::kGroups] * VoiceSplit::kGroups +
                                                k % VoiceSplit::kGroups]);
                }
            }
            // Without a worker's cost: a split chunk's groups are short
            // tasks whose times move from chunk to chunk, and the songs that
            // split are those whose wall counts (music000 with the SoundFont
            // setting, in quarter chunks, took a quarter longer with it).
            // The dearest tasks first, ties in the batch's order: a stage
            // task, counted free, stays after its groups.
            order_by_cost(batch, costs);
            const unsigned workers = dsp_pool_workers_for(costs, alongside_ns, split_span_workers(w));
            choose_wide_groups(sc, splits, settles.size(), batch, costs, alongside_ns);
            for (std::size_t t = 0; t < splits.size(); ++t) split[splits[t]]->split_wide(sc.split_wide[splits[t]] != 0);
            zero_piped();
            for (std::size_t t : splits) track_task(t);
            run_on_pool(batch.size(), batch_task, workers);
        } else {
            for (std::size_t t : splits) {
                sc.split_wide[t] = 0;
                split[t]->split_wide(false);
            }
            zero_piped();
            if (alongside) alongside();
            for (std::size_t t : splits) track_task(t);
            for (std::size_t k = 0; k < batch.size(); ++k) batch_task(k);
        }
        for (std::size_t i : settles) e.track_peaks[i] = fx_prev->peaks[i];
        for (std::size_t k = 0; k < group_ns.size(); ++k) {
            const std::size_t i = splits[k / VoiceSplit::kGroups];
            sc.track_ns[i] += group_ns[k];
            sc.group_ns[i * VoiceSplit::kGroups + k % VoiceSplit::kGroups] = group_ns[k];
        }
        for (std::size_t i = 0; i < tc; ++i) sc.track_ns[i] += piped_ns[i];
    }
    if (alongside) sc.alongside_ns = alongside_took;
    for (std::size_t i = 0; i < tc; ++i) {
        sc.split_last[i] = split[i] ? 1 : 0;
        if (!split[i]) sc.whole_ns[i] = sc.track_ns[i];
    }
    sc.span_ns = 0;
    for (std::uint64_t ns : sc.track_ns) sc.span_ns += ns;
    for (std::size_t i = 0; i < tc; ++i)
        if (!w.fx_pending[i]) e.track_peaks[i] = w.peaks[i];
}

}  // namespace

namespace {

// The sum's loops, for the plain build and for processors with AVX: the
// first source onto silence, then two at a time, each sum the one the
// source-by-source loop takes, in its order.
[[gnu::always_inline]] inline void mix_sources(float* m, std::size_t n, std::span<const float* const> sources) {
    std::size_t j = 1;
    for (std::size_t s = 0; s < n; ++s) m[s] = 0.0f + sources[0][s];
    for (; j + 2 <= sources.size(); j += 2) {
        const float* a = sources[j];
        const float* b = sources[j + 1];
        for (std::size_t s = 0; s < n; ++s) m[s] = (m[s] + a[s]) + b[s];
    }
    if (j < sources.size())
        for (std::size_t s = 0; s < n; ++s) m[s] += sources[j][s];
}

// Eight samples a register.
[[gnu::target("avx")]] void mix_sources_by_eight(float* m, std::size_t n, std::span<const float* const> sources) {
    mix_sources(m, n, sources);
}

}  // namespace

void mix_in_order(std::vector<float>& mix, std::size_t n, std::span<const float* const> sources) {
    if (mix.size() != n) mix.resize(n);
    float* m = mix.data();
    if (sources.empty()) {
        if (n != 0) std::memset(m, 0, n * sizeof(float));
        return;
    }
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (avx) mix_sources_by_eight(m, n, sources);
    else mix_sources(m, n, sources);
}

namespace {

// The loops as mix_sources takes them, for the plain build and, eight
// samples a register, for processors with AVX: each sum the one the
// source-by-source loop takes, in its order.
[[gnu::always_inline]] inline void group_sum_loop(float* sum, const float* source, std::size_t n, bool first) {
    if (first)
        for (std::size_t s = 0; s < n; ++s) sum[s] = 0.0f + source[s];
    else
        for (std::size_t s = 0; s < n; ++s) sum[s] += source[s];
}

[[gnu::target("avx")]] void group_sum_by_eight(float* sum, const float* source, std::size_t n, bool first) {
    group_sum_loop(sum, source, n, first);
}

}  // namespace

void group_sum_add(float* sum, const float* source, std::size_t n, bool first) {
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (avx) group_sum_by_eight(sum, source, n, first);
    else group_sum_loop(sum, source, n, first);
}

void add_in_groups(float* mix, std::size_t n, std::span<const std::size_t> groups,
                   std::span<const float* const> sources, std::vector<float>& scratch) {
    for (std::size_t from = 0; from < sources.size();) {
        std::size_t to = from + 1;
        while (to < sources.size() && groups[to] == groups[from]) ++to;
        const float* add = sources[from];
        if (to - from > 1) {
            mix_in_order(scratch, n, sources.subspan(from, to - from));
            add = scratch.data();
        }
        for (std::size_t s = 0; s < n; ++s) mix[s] += add[s];
        from = to;
    }
}

namespace {

// The master stage of a span, piece by piece, summing the tracks' groups
// in index order into the span's place in the output: the groups' sums the
// tasks made, or else the tracks' outputs summed group by group here.
void run_span_master(DawEngine& e, const SpanWork& w) {
    Project& p = e.project;
    const std::size_t tc = w.out.size();
    // The heard tracks' (or groups') silence flags and outputs, in index
    // order, taken once for the span, with each one's group.
    struct Heard {
        const std::uint8_t* silent;  // per piece: nothing to add there
        const float* out;
        std::size_t group;
    };
    thread_local std::vector<Heard> heard_kept;
    thread_local std::vector<const float*> sounding_kept;
    thread_local std::vector<std::size_t> groups_kept;
    thread_local std::vector<float> scratch_kept;
    auto& heard = heard_kept;
    std::vector<const float*>& sounding = sounding_kept;
    std::vector<std::size_t>& groups = groups_kept;
    heard.clear();
    // One silent in every piece of the span adds nothing to any: it is
    // left out once here rather than tested piece after piece.
    const std::size_t pieces = w.pieces.size();
    const auto sounds = [&](const std::uint8_t* silent) {
        return std::find(silent, silent + pieces, std::uint8_t{0}) != silent + pieces;
    };
    // A group its tasks summed stands for its tracks, a group of one sum.
    // The sums' flags say where a track's sound is, the tracks' where none
    // is: the sums' are turned into silence flags, kept here.
    thread_local std::vector<std::uint8_t> group_silent_kept;
    std::vector<std::uint8_t>& group_silent = group_silent_kept;
    std::size_t sums = 0;
    for (std::size_t g = 0; g < w.summed.size(); ++g) sums += w.summed[g];
    group_silent.resize(sums * pieces);
    sums = 0;
    for (std::size_t i = 0; i < tc; ++i) {
        const std::size_t g = mix_group_of(i);
        if (g < w.summed.size() && w.summed[g]) {
            if (i % kMixGroupTracks != 0) continue;
            const std::uint8_t* in = w.group_sounding[g].data();
            if (std::find(in, in + pieces, std::uint8_t{1}) == in + pieces) continue;
            std::uint8_t* silent = group_silent.data() + sums++ * pieces;
            for (std::size_t k = 0; k < pieces; ++k) silent[k] = in[k] == 0;
            heard.push_back(Heard{silent, w.group_out[g].data(), g});
        } else if (w.audible[i] && sounds(w.silent[i].data())) {
            heard.push_back(Heard{w.silent[i].data(), w.out[i].data(), g});
        }
    }
    sounding.resize(heard.size());
    groups.resize(heard.size());
    MasterTally t = master_tally(e);
    for (std::size_t k = 0; k < w.pieces.size(); ++k) {
        const BlockContext& ctx = w.pieces[k];
        apply_master_automation(p, ctx.start);
        std::size_t count = 0;
        for (const Heard& h : heard)
            if (h.silent[k] == 0) {
                groups[count] = h.group;
                sounding[count++] = h.out + w.offsets[k];
            }
        // Two sounding sources of one group: each group's sum first. Else
        // each source is its group's sum, and the sums go onto silence.
        bool shared = false;
        for (std::size_t j = 1; j < count && !shared; ++j) shared = groups[j] == groups[j - 1];
        if (shared && groups[0] != groups[count - 1]) {
            if (e.mix_buffer.size() != ctx.samples) e.mix_buffer.resize(ctx.samples);
            std::memset(e.mix_buffer.data(), 0, ctx.samples * sizeof(float));
            add_in_groups(e.mix_buffer.data(), ctx.samples, std::span<const std::size_t>(groups.data(), count),
                          std::span<const float* const>(sounding.data(), count), scratch_kept);
        } else {
            mix_in_order(e.mix_buffer, ctx.samples, std::span<const float* const>(sounding.data(), count));
        }
        finish_piece(e, t, ctx, w.dest.subspan(w.offsets[k], ctx.samples));
    }
    store_master_tally(e, t);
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

void live_note_orders(DawEngine& e, bool edited) {
    RenderSchedule& sc = e.schedule;
    const auto& tracks = e.project.tracks;
    sc.note_order.resize(tracks.size());
    sc.order_starts.resize(tracks.size());
    sc.order_notes.resize(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const auto& clips = tracks[t].clips;
        sc.note_order[t].resize(clips.size());
        sc.order_starts[t].resize(clips.size());
        sc.order_notes[t].resize(clips.size(), nullptr);
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const std::vector<Note>& notes = clips[c].notes;
            std::vector<double>& starts = sc.order_starts[t][c];
            std::vector<std::uint32_t>& order = sc.note_order[t][c];
            bool same = starts.size() == notes.size() && order.size() == notes.size() &&
                        sc.order_notes[t][c] == notes.data();
            // The order depends on the starts alone; compared bit for bit,
            // so a NaN start that stays NaN counts as unchanged.
            for (std::size_t k = 0; same && edited && k < notes.size(); ++k)
                same = std::bit_cast<std::uint64_t>(starts[k]) == std::bit_cast<std::uint64_t>(notes[k].start);
            if (same) continue;
            starts.resize(notes.size());
            for (std::size_t k = 0; k < notes.size(); ++k) starts[k] = notes[k].start;
            order = note_start_order(notes);
            sc.order_notes[t][c] = notes.data();
        }
    }
}

void engine_mix_block(SharedEngine& shared, std::vector<float>& scratch, std::vector<float>& out) {
    scratch.assign(512, 0.0f);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        platform::flush_denormals_on_current_thread();
        DawEngine& e = shared.engine;
        // Nothing but the engine itself changes the project while the lock
        // is held: the orders made now hold for the block's pieces.
        const std::uint64_t edits = shared.edits.load(std::memory_order_acquire);
        live_note_orders(e, edits != shared.edits_seen);
        shared.edits_seen = edits;
        e.schedule.live_orders = true;
        struct Done {
            DawEngine& e;
            ~Done() { e.schedule.live_orders = false; }
        } done{e};
        for (std::size_t k = 0; k < 4; ++k)
            render_project(e, std::span<float>(scratch).subspan(k * kMaxBlockSamples, kMaxBlockSamples));
    }
    out.insert(out.end(), scratch.begin(), scratch.end());
}

namespace {

double offline_span_seconds(const DawEngine& e, double start, double end, double tail_s) {
    double end2 = std::isnan(start) ? end : std::max(end, start);
    double seconds = 0.0;
    if (start < end2) seconds = tempo_map_seconds(e.project, start, end2);
    return seconds + tail_s;
}

}  // namespace

bool offline_span_too_long(const DawEngine& e, double start, double end, double tail_s) {
    const double total = offline_span_seconds(e, start, end, tail_s);
    return total > kMaxOfflineSeconds;
}

std::uint64_t offline_frame_count(const DawEngine& e, double start, double end, double tail_s) {
    double total = offline_span_seconds(e, start, end, tail_s);
    if (std::isfinite(total)) total = std::clamp(total, 0.0, kMaxOfflineSeconds);
    else total = 0.0;
    const double frames = std::floor(static_cast<double>(e.sample_rate) * total);
    return frames > 0.0 ? static_cast<std::uint64_t>(frames) : 0;
}

namespace {

void build_note_orders(DawEngine& e) {
    auto& orders = e.schedule.note_order;
    orders.clear();
    orders.resize(e.project.tracks.size());
    for (std::size_t t = 0; t < e.project.tracks.size(); ++t)
        for (const Clip& c : e.project.tracks[t].clips) orders[t].push_back(note_start_order(c.notes));
    auto& lanes = e.schedule.lanes_ordered;
    lanes.assign(e.project.tracks.size(), {});
    for (std::size_t t = 0; t < e.project.tracks.size(); ++t)
        for (const AutoLane& l : e.project.tracks[t].auto_lanes) lanes[t].push_back(lane_ordered(l) ? 1 : 0);
}

// The samples of an offline render's chunks. With more heard tracks of
// split instruments than half a track's groups, the dearest of them split
// beside the others (split_keeps_dearest); where those borrow their group
// buffers from the render's stock to add them one by one
// (split_sums_groups), a render holds, beside the three chunks' track
// outputs in flight, the buffers of the groups that have rendered and wait
// for a group before them: at a quarter of the chunk all of them together
// take less than the two chunks' outputs of a render that splits nothing.
// The count rests on the song (which tracks are heard, their instruments'
// settings at the start), never on the pool, so the sound does not depend
// on the number of workers.
std::size_t offline_chunk_samples(DawEngine& e) {
    engine_update_route_graph(e);
    const Project& p = e.project;
    if (heard_split_tracks(p, e.audible) <= VoiceSplit::kGroups / 2) return kOfflineChunkSamples;
    for (std::size_t i = 0; i < p.tracks.size(); ++i)
        if (heard_split_track(p, e.audible, i) &&
            dynamic_cast<const VoiceSplit*>(p.tracks[i].instrument.get())->split_sums_groups())
            return kOfflineChunkSamples / 4;
    return kOfflineChunkSamples;
}

// The true-peak ceiling of offline renders: the -1 dBTP that files for
// streaming ask for, less what the 12-tap detector misses of the peaks of
// material a master chain has already clamped (up to 0.7 dB measured).
constexpr float kOfflineCeilingDb = -2.0f;
// The Limiter's "release" value for the 60 ms of the live stage.
constexpr float kOfflineRelease = 0.38907561f;

}  // namespace

// Notes start on the 64-frame grid of the pieces, counted from the render's
// start: the look-ahead is stretched so that the held-back frames fill
// whole pieces and the grid stays in place.
OfflineLimiter make_offline_limiter(float sample_rate) {
    OfflineLimiter out;
    out.limiter = std::make_unique<Limiter>(sample_rate);
    Limiter& l = *out.limiter;
    // Only its gain is read: its output meters would be work for nobody.
    l.set_output_metering(false);
    l.set_param("release", kOfflineRelease);
    l.set_ceiling_db(kOfflineCeilingDb);
    constexpr std::uint64_t piece = kMaxBlockSamples / 2;
    const std::uint64_t held = (l.lookahead_frames() + 5 + piece - 1) / piece * piece;
    const double wanted_s = (static_cast<double>(held - 5) + 0.5) / sample_rate;
    l.set_param("lookahead", static_cast<float>((wanted_s - 0.0005) / 0.0045));
    out.held = l.lookahead_frames() + 5;
    return out;
}

std::uint64_t start_offline_limiter(DawEngine& e) {
    e.offline_limiter.reset();
    if (!e.project.limiter) return 0;
    OfflineLimiter made = make_offline_limiter(e.sample_rate);
    e.offline_limiter = std::move(made.limiter);
    return made.held;
}

namespace {

// Steps 2 to 5 of the offline entries. `room(at, n)` gives the zeroed place
// of the n samples from `at` and `take(chunk)` receives them once rendered
// (false stops the render); chunks are placed and taken in order, and a
// chunk's place is only asked for once the chunk before has been taken.
// Ended = false when cancelled or stopped.
//
// Where the project allows spans, a chunk's tracks render first and its
// master stage (master chain, limiter, meter) and `take` run on the calling
// thread while the workers render the next chunk's tracks: the master stage
// reads nothing the tracks write but their outputs, and the tracks nothing
// the master stage writes, so the sound is that of one chunk after the
// other, and the workers no longer wait for the master stage. A split
// track's effects over a chunk run while the next chunk's voice groups
// render, so a chunk's master stage runs beside the chunk after next.
//
// `keep_outputs`: whether `take` finds each track's output over its chunk
// in the schedule's span_out.
template <class Room, class Take>
bool offline_body(DawEngine& e, double start, double end, double tail_s, std::atomic<std::uint32_t>* progress,
                  const std::atomic<bool>* cancel, std::uint32_t base, std::uint32_t top, Room room, Take take,
                  bool keep_outputs) {
    engine_all_notes_off(e.project.tracks);
    e.offline = true;
    e.position = start;
    e.playing = true;
    const std::uint64_t frames = offline_frame_count(e, start, end, tail_s);
    const std::uint64_t lead = start_offline_limiter(e);
    const std::uint64_t samples = frames * 2;
    // The clips cannot change while the render runs: their notes are
    // ordered once so each piece looks only at the notes it starts.
    build_note_orders(e);
    const std::size_t chunk_samples = offline_chunk_samples(e);
    // On one thread each group is added as soon as it has rendered and
    // nothing waits: a group's sound in one block of the whole chunk, taken
    // once. On the workers the groups that wait for the one before them
    // hold only the blocks they sound in.
    e.schedule.group_buffers = std::make_shared<SplitBuffers>(e.pool ? 0 : chunk_samples);
    struct Forget {
        DawEngine& e;
        ~Forget() {
            e.schedule.note_order.clear();
            e.schedule.lanes_ordered.clear();
            // The count of buffers made stays for whoever looks.
            e.schedule.group_buffers->clear();
        }
    } forget{e};
    std::uint64_t done = 0;
    if (cancel && cancel->load(std::memory_order_relaxed)) return false;

    auto deliver = [&](std::span<const float> chunk) {
        if (!take(chunk)) return false;
        done += chunk.size() / 2;
        if (progress) {
            const std::uint64_t span = top >= base ? top - base : 0;
            progress->store(static_cast<std::uint32_t>(base + done * span / std::max<std::uint64_t>(frames, 1)),
                            std::memory_order_relaxed);
        }
        return true;
    };

    // The limiter's look-ahead delays its output: the frames it holds back
    // at the start are rendered first and dropped, so the file starts at
    // the start beat.
    std::vector<float> held;
    if (lead > 0 && frames > 0) held.assign(static_cast<std::size_t>(2 * lead), 0.0f);
    bool held_left = !held.empty();

    // Spans in flight, oldest first: each has its master stage to run, and
    // the newest may still have effects to run (render_span_tracks). At
    // most three are in flight while the next renders: the one whose master
    // stage runs, the one whose effects run and the one whose groups do.
    SpanWork works[3];
    struct Flight {
        SpanWork* work = nullptr;
        bool taken = false;  // false for the held-back frames
        std::uint64_t at = 0;
    };
    Flight flights[3];
    std::size_t flying = 0;
    SpanStart next;
    auto pending_effects = [](const SpanWork& w) {
        return std::any_of(w.fx_pending.begin(), w.fx_pending.end(), [](std::uint8_t x) { return x != 0; });
    };
    // The oldest span's master stage, then the chunk to `take`, which finds
    // the chunk's track outputs in the schedule as it did before.
    auto settle = [&] {
        SpanWork& w = *flights[0].work;
        const bool taken = flights[0].taken;
        w.dest = taken ? room(flights[0].at, w.samples) : std::span<float>(held);
        std::move(flights + 1, flights + flying, flights);
        --flying;
        run_span_master(e, w);
        if (!taken) return true;
        std::swap(e.schedule.span_out, w.out);
        const bool ok = deliver(std::span<const float>(w.dest));
        std::swap(e.schedule.span_out, w.out);
        return ok;
    };
    // Every span in flight to its end, in order.
    auto settle_all = [&] {
        if (flying > 0 && pending_effects(*flights[flying - 1].work))
            settle_split_effects(e, *flights[flying - 1].work, e.pool);
        while (flying > 0)
            if (!settle()) return false;
        return true;
    };

    for (std::uint64_t at = 0; held_left || at < samples;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        std::size_t n = held.size();
        const std::uint64_t chunk_at = at;
        const bool taken = !held_left;
        if (held_left) {
            held_left = false;
        } else {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_samples, samples - at));
            at += n;
        }
        platform::flush_denormals_on_current_thread();
        if (!spans_apply(e)) {
            if (!settle_all()) return false;
            const std::span<float> chunk = taken ? room(chunk_at, n) : std::span<float>(held);
            render_project(e, chunk);
            if (taken && !deliver(chunk)) return false;
            continue;
        }
        if (flying == 0) next = SpanStart{e.position, e.launch_clock, e.sample_clock};
        // The first work no span in flight holds: a render without split
        // tracks has at most one in flight here, and so only ever fills two.
        SpanWork* free_work = works;
        while (std::any_of(flights, flights + flying, [&](const Flight& f) { return f.work == free_work; })) ++free_work;
        SpanWork& w = *free_work;
        plan_span(e, w, n, next, keep_outputs);
        SpanWork* fx_prev = flying > 0 && pending_effects(*flights[flying - 1].work) ? flights[flying - 1].work : nullptr;
        // The master stages of every span in flight whose effects have run.
        const std::size_t ready = flying - (fx_prev ? 1 : 0);
        if (ready > 0) {
            bool ok = true;
            render_span_tracks(e, w, fx_prev, [&] {
                for (std::size_t k = 0; k < ready && ok; ++k) ok = settle();
            });
            if (!ok) return false;
        } else {
            render_span_tracks(e, w, fx_prev, nullptr);
        }
        flights[flying++] = Flight{&w, taken, chunk_at};
    }
    return settle_all();
}

// The whole render in one buffer, rendered in place.
std::optional<std::vector<float>> offline_buffer(DawEngine& e, double start, double end, double tail_s,
                                                 std::atomic<std::uint32_t>* progress,
                                                 const std::atomic<bool>* cancel, std::uint32_t base,
                                                 std::uint32_t top) {
    std::vector<float> out;
    out.resize(static_cast<std::size_t>(offline_frame_count(e, start, end, tail_s)) * 2);  // bad_alloc reaches the caller
    const bool ended = offline_body(
        e, start, end, tail_s, progress, cancel, base, top,
        // The buffer is freshly zeroed: each chunk starts from silence.
        [&](std::uint64_t at, std::size_t n) { return std::span<float>(out.data() + at, n); },
        [](std::span<const float>) { return true; }, false);
    if (!ended) return std::nullopt;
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
        out = offline_buffer(e, start, end, tail_s, nullptr, nullptr, 0, 0);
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
    auto out = offline_buffer(e, start, end, tail_s, progress, cancel, base, top);
    if (!out) return std::nullopt;
    engine_all_notes_off(e.project.tracks);
    return out;
}

SpanEnd render_span_to(DawEngine& e, double start, double end, double tail_s, std::atomic<std::uint32_t>* progress,
                       const std::atomic<bool>* cancel, std::uint32_t base, std::uint32_t top,
                       const std::function<bool(std::span<const float>)>& take) {
    e.project.loop_on = false;
    // Each chunk is placed just before its master stage and taken right after
    // it: one place serves every chunk.
    std::vector<float> place;
    bool stopped = false;
    const bool ended = offline_body(
        e, start, end, tail_s, progress, cancel, base, top,
        [&](std::uint64_t, std::size_t n) {
            place.assign(n, 0.0f);
            return std::span<float>(place);
        },
        [&](std::span<const float> c) {
            stopped = !take(c);
            return !stopped;
        },
        e.schedule.keep_track_outputs);
    if (!ended) return stopped ? SpanEnd::Stopped : SpanEnd::Cancelled;
    engine_all_notes_off(e.project.tracks);
    return SpanEnd::Done;
}

double arrangement_end_beat(const Project& p) { return project_end_beat(p); }

std::vector<float> render_whole_song(DawEngine& e, double tail_s) {
    return render_offline(e, 0.0, arrangement_end_beat(e.project), tail_s);
}

}  // namespace tovu::daw
