#include "daw/engine/track_render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <numbers>
#include <tuple>

namespace tovu::daw {

namespace {

// Frames from a beat distance, never negative; saturates instead of
// overflowing for absurd lengths.
std::uint64_t frames_for(double beats, double bps) {
    if (!(bps > 0.0)) return 0;
    const double f = std::floor(beats / bps);
    if (!(f > 0.0)) return 0;
    if (f >= 1.8e19) return std::numeric_limits<std::uint64_t>::max() / 2;
    return static_cast<std::uint64_t>(f);
}

using PeakLanes = float __attribute__((vector_size(16)));
using PeakBits = std::int32_t __attribute__((vector_size(16)));

// The largest |x| of each channel, eight samples at a time in two lanes of
// four (left, right, left, right). Each lane keeps its own running maximum,
// and the maximum does not depend on the order it is taken in, so this is
// the plain scan's answer; a NaN is passed over as the plain scan does
// (maxps keeps the running value when the sample is NaN).
std::pair<float, float> channel_peaks(std::span<const float> v) {
    PeakLanes m0 = {0.0f, 0.0f, 0.0f, 0.0f}, m1 = m0;
    const PeakBits magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    std::size_t k = 0;
    for (; k + 8 <= v.size(); k += 8) {
        PeakLanes a, b;
        std::memcpy(&a, v.data() + k, sizeof a);
        std::memcpy(&b, v.data() + k + 4, sizeof b);
        a = reinterpret_cast<PeakLanes>(reinterpret_cast<PeakBits>(a) & magnitude);
        b = reinterpret_cast<PeakLanes>(reinterpret_cast<PeakBits>(b) & magnitude);
        m0 = m0 < a ? a : m0;
        m1 = m1 < b ? b : m1;
    }
    float l = std::max(std::max(m0[0], m0[2]), std::max(m1[0], m1[2]));
    float r = std::max(std::max(m0[1], m0[3]), std::max(m1[1], m1[3]));
    for (; k + 1 < v.size(); k += 2) {
        l = std::max(l, std::fabs(v[k]));
        r = std::max(r, std::fabs(v[k + 1]));
    }
    if (k < v.size()) l = std::max(l, std::fabs(v[k]));
    return {l, r};
}

}  // namespace

namespace {

// The pass's first loop, sixteen samples at a time in two registers of
// eight where the processor has them: each sample's product and each
// lane's running maximum are the four-wide loop's (the maximum does not
// depend on the order it is taken in, and a block with a NaN is outside
// the hold). False when the block is not within the hold; what was
// written then is written again by the selects.
[[gnu::target("avx2")]] bool held_level_pass_by_eight(const float* v, std::size_t n, float gl, float gr, float* o,
                                                      float& left, float& right) {
    const __m256 gains = _mm256_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 hold = _mm256_set1_ps(32.0f);
    __m256 m0 = _mm256_setzero_ps(), m1 = _mm256_setzero_ps(), outside = _mm256_setzero_ps();
    for (std::size_t k = 0; k < n; k += 16) {
        const __m256 a = _mm256_loadu_ps(v + k), b = _mm256_loadu_ps(v + k + 8);
        const __m256 sa = _mm256_and_ps(a, magnitude), sb = _mm256_and_ps(b, magnitude);
        outside = _mm256_or_ps(outside, _mm256_or_ps(_mm256_cmp_ps(sa, hold, _CMP_NLT_UQ),
                                                     _mm256_cmp_ps(sb, hold, _CMP_NLT_UQ)));
        m0 = _mm256_max_ps(sa, m0);
        m1 = _mm256_max_ps(sb, m1);
        _mm256_storeu_ps(o + k, _mm256_mul_ps(a, gains));
        _mm256_storeu_ps(o + k + 8, _mm256_mul_ps(b, gains));
    }
    if (_mm256_movemask_ps(outside) != 0) return false;
    alignas(32) float p[8];
    _mm256_store_ps(p, _mm256_max_ps(m0, m1));
    left = std::max(std::max(p[0], p[2]), std::max(p[4], p[6]));
    right = std::max(std::max(p[1], p[3]), std::max(p[5], p[7]));
    return true;
}

bool level_pass_by_eight() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return yes;
}

}  // namespace

std::pair<float, float> sanitized_level_pass(std::span<const float> v, float gl, float gr, float* o) {
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // Most blocks lie within the hold, where the sanitized samples are the
    // samples: their peaks and levels straight away, four samples in seven
    // operations (or eight, where the processor has them), while the block
    // is checked. Another block goes through the selects below, which
    // write every sample again.
    if (v.size() >= 16 && v.size() % 16 == 0 && level_pass_by_eight()) {
        float l = 0.0f, r = 0.0f;
        if (held_level_pass_by_eight(v.data(), v.size(), gl, gr, o, l, r)) return {l, r};
    } else if (v.size() >= 8 && v.size() % 4 == 0) {
        const __m128 hold = _mm_set1_ps(32.0f);
        __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps(), outside = _mm_setzero_ps();
        for (std::size_t k = 0; k + 8 <= v.size(); k += 8) {
            const __m128 a = _mm_loadu_ps(v.data() + k), b = _mm_loadu_ps(v.data() + k + 4);
            const __m128 sa = _mm_and_ps(a, magnitude), sb = _mm_and_ps(b, magnitude);
            outside = _mm_or_ps(outside, _mm_or_ps(_mm_cmpnlt_ps(sa, hold), _mm_cmpnlt_ps(sb, hold)));
            m0 = _mm_max_ps(sa, m0);
            m1 = _mm_max_ps(sb, m1);
            _mm_storeu_ps(o + k, _mm_mul_ps(a, gains));
            _mm_storeu_ps(o + k + 4, _mm_mul_ps(b, gains));
        }
        if (v.size() % 8 == 4) {
            const std::size_t k = v.size() - 4;
            const __m128 a = _mm_loadu_ps(v.data() + k), sa = _mm_and_ps(a, magnitude);
            outside = _mm_or_ps(outside, _mm_cmpnlt_ps(sa, hold));
            m0 = _mm_max_ps(sa, m0);
            _mm_storeu_ps(o + k, _mm_mul_ps(a, gains));
        }
        if (_mm_movemask_ps(outside) == 0) {
            alignas(16) float p0[4], p1[4];
            _mm_store_ps(p0, m0);
            _mm_store_ps(p1, m1);
            return {std::max(std::max(p0[0], p0[2]), std::max(p1[0], p1[2])),
                    std::max(std::max(p0[1], p0[3]), std::max(p1[1], p1[3]))};
        }
    }
    // The sanitized samples are never NaN: each lane's running maximum is
    // the plain scan's, whatever the order.
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    std::size_t k = 0;
    for (; k + 8 <= v.size(); k += 8) {
        const __m128 a = sanitized_lanes(_mm_loadu_ps(v.data() + k));
        const __m128 b = sanitized_lanes(_mm_loadu_ps(v.data() + k + 4));
        m0 = _mm_max_ps(_mm_and_ps(a, magnitude), m0);
        m1 = _mm_max_ps(_mm_and_ps(b, magnitude), m1);
        _mm_storeu_ps(o + k, _mm_mul_ps(a, gains));
        _mm_storeu_ps(o + k + 4, _mm_mul_ps(b, gains));
    }
    alignas(16) float p0[4], p1[4];
    _mm_store_ps(p0, m0);
    _mm_store_ps(p1, m1);
    float l = std::max(std::max(p0[0], p0[2]), std::max(p1[0], p1[2]));
    float r = std::max(std::max(p0[1], p0[3]), std::max(p1[1], p1[3]));
    for (; k + 1 < v.size(); k += 2) {
        const float a = sanitized_sample(v[k]), b = sanitized_sample(v[k + 1]);
        l = std::max(l, std::fabs(a));
        r = std::max(r, std::fabs(b));
        o[k] = a * gl;
        o[k + 1] = b * gr;
    }
    if (k < v.size()) {
        const float a = sanitized_sample(v[k]);
        l = std::max(l, std::fabs(a));
        o[k] = a * gl;
    }
    return {l, r};
}

namespace {

// No early exit: the whole block is tested at once, which vectorises; NaN
// counts as sound.
bool all_silent(std::span<const float> v) {
    unsigned loud = 0;
    for (float x : v) loud |= !(std::fabs(x) < kSilence);
    return loud == 0;
}

// Exact silence: every sample +0.0, bit for bit. No early exit, so it
// vectorises.
bool all_zero(std::span<const float> v) {
    std::uint32_t bits = 0;
    for (float x : v) bits |= std::bit_cast<std::uint32_t>(x);
    return bits == 0;
}

// True when something routes into track i (sends, modulators, sidechains,
// ducking): its chain then hears more than the track's own sound.
bool has_inputs(const std::vector<Route>& routes, std::size_t i) {
    for (const Route& r : routes)
        if (r.to == i && r.from != i) return true;
    return false;
}

void decay_meters(Track& t) {
    t.meter[0] *= 0.995f;
    t.meter[1] *= 0.995f;
}

std::vector<float>& working_buffer() {
    thread_local std::vector<float> buf;
    return buf;
}

long long round_half_away(double v) { return static_cast<long long>(std::llround(v)); }

// Mixes a source with a playback-rate pitch and no stretch.
void mix_audio_source(std::span<float> buf, const AudioSource& src, double offset_s, float gain,
                      float pitch, const AudioClipPlay& play) {
    const double rate = std::pow(2.0, static_cast<double>(pitch) / 12.0);
    const std::vector<float>& s = src.samples();
    const std::size_t src_frames = src.frames();
    const double src_rate = src.rate();
    for (std::size_t k = 0; k < play.frames; ++k) {
        double u = play.beats_in + static_cast<double>(k) * play.bps_project;
        if (u < 0.0 || !(u < play.clip_len)) continue;
        if (play.loop_len > 0.0) u = std::fmod(u, play.loop_len);
        const double p = (u * play.spb_project * rate + offset_s) * src_rate;
        // A negative offset must not read before the first sample.
        if (!(p >= 0.0)) continue;
        const double fi = std::floor(p);
        if (!(fi + 1.0 < static_cast<double>(src_frames))) continue;
        const std::size_t i = static_cast<std::size_t>(fi);
        const float f = static_cast<float>(p - fi);
        const float l0 = s[2 * i], l1 = s[2 * i + 2];
        const float r0 = s[2 * i + 1], r1 = s[2 * i + 3];
        buf[2 * k] += (l0 + (l1 - l0) * f) * gain;
        buf[2 * k + 1] += (r0 + (r1 - r0) * f) * gain;
    }
}

}  // namespace

float expr_curve_value(std::span<const ExprPoint> pts, float t) {
    if (pts.empty()) return 0.0f;
    if (pts.size() == 1 || t <= pts.front().t) return pts.front().v;
    for (std::size_t j = 1; j < pts.size(); ++j) {
        if (pts[j].t < t) continue;
        const ExprPoint& a = pts[j - 1];
        const ExprPoint& b = pts[j];
        if (b.t - a.t <= 1e-9f) return b.v;
        return a.v + (t - a.t) * (b.v - a.v) / (b.t - a.t);
    }
    return pts.back().v;
}

std::pair<float, float> pan_gains(float pan, float level) {
    const float p = std::clamp(std::isnan(pan) ? 0.0f : pan, -1.0f, 1.0f);
    const float theta = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    const float k = level * std::numbers::sqrt2_v<float>;
    return {std::cos(theta) * k, std::sin(theta) * k};
}

namespace {

// pan_gains of the fader this thread last asked for: a track's pieces are
// rendered one after another by one thread, its fader seldom moves between
// them, and a cosine and a sine per piece are a share of a quiet piece's
// work. The fader is compared bit for bit: the same bits, the same gains.
std::pair<float, float> fader_gains(float pan, float level) {
    thread_local bool known = false;
    thread_local std::uint64_t last = 0;
    thread_local std::pair<float, float> gains{0.0f, 0.0f};
    const std::uint64_t key =
        std::uint64_t{std::bit_cast<std::uint32_t>(pan)} << 32 | std::bit_cast<std::uint32_t>(level);
    if (!known || key != last) {
        gains = pan_gains(pan, level);
        last = key;
        known = true;
    }
    return gains;
}

}  // namespace

namespace {

void start_clip_note(Instrument* inst, std::vector<PendingOff>& note_offs, std::vector<ExprNote>& expr_notes,
                     bool from_session, const Note& n, double rep_start, double rep_len, double first_beat,
                     double bps, std::uint64_t sample_clock) {
    const double o = rep_start + n.start;
    const double len = std::min(n.len, rep_len - n.start);
    if (inst) {
        inst->set_position(o);
        const float length = bps > 0.0 ? static_cast<float>(len / bps) : 0.0f;
        inst->note_on_lyric(n.key, n.vel, n.pan, n.cutoff, n.reso, n.lyric, length);
    }
    const std::uint64_t due = sample_clock + frames_for(o + len - first_beat, bps);
    note_offs.push_back({n.key, due});
    if (!n.bend.empty() || !n.press.empty() || !n.timbre.empty()) {
        ExprNote x;
        x.bend = n.bend;
        x.press = n.press;
        x.timbre = n.timbre;
        x.start = o;
        x.length = n.len > 1e-6 ? n.len : 1e-6;
        x.session_time = from_session;
        x.key = n.key;
        x.due = due;
        expr_notes.push_back(std::move(x));
    }
}

}  // namespace

std::vector<std::uint32_t> note_start_order(std::span<const Note> notes) {
    std::vector<std::uint32_t> order;
    order.reserve(notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k)
        if (!std::isnan(notes[k].start)) order.push_back(static_cast<std::uint32_t>(k));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return notes[a].start < notes[b].start; });
    return order;
}

namespace {

// Where the last search of a clip's note order ended.
struct NoteCursor {
    const std::uint32_t* order = nullptr;
    std::size_t size = 0;
    const Note* notes = nullptr;
    double rep_start = 0.0;
    std::size_t at = 0;
};

// The first place of `order` (note_start_order of `notes`) whose note
// starts, from rep_start on, at or after `from`: std::partition_point's.
// A track's pieces come one after another on one thread, each asking from
// where the one before ended, so the place is where the last search of the
// same order ended or a few notes on. Where the notes before that place
// all start before `from` and its own does not, it is the one such point
// of the sorted order, which the binary search finds. Kept per thread for
// the last orders asked, a few tracks' worth, by where their lists lie.
[[gnu::always_inline]] inline std::size_t first_note_from(const std::vector<std::uint32_t>& order,
                                                          std::span<const Note> notes, double rep_start, double from) {
    const auto before = [&](std::uint32_t k) { return rep_start + notes[k].start < from; };
    thread_local NoteCursor cursors[32];
    const auto key = reinterpret_cast<std::uintptr_t>(order.data());
    NoteCursor& cursor = cursors[((key >> 4) ^ (key >> 9)) & 31];
    std::size_t at = 0;
    bool found = false;
    if (cursor.order == order.data() && cursor.size == order.size() && cursor.notes == notes.data() &&
        std::bit_cast<std::uint64_t>(cursor.rep_start) == std::bit_cast<std::uint64_t>(rep_start) &&
        cursor.at <= order.size() && (cursor.at == 0 || before(order[cursor.at - 1]))) {
        at = cursor.at;
        for (int step = 0; step < 8 && at < order.size(); ++step, ++at)
            if (!before(order[at])) {
                found = true;
                break;
            }
        found = found || at == order.size();
    }
    if (!found)
        at = static_cast<std::size_t>(
            std::partition_point(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), before) - order.begin());
    cursor = {order.data(), order.size(), notes.data(), rep_start, at};
    return at;
}

}  // namespace

namespace {

// The notes of the window from the order's place `first` on, whose note
// starts inside it, started in list order.
void start_window_notes(Instrument* inst, std::vector<PendingOff>& note_offs, std::vector<ExprNote>& expr_notes,
                        bool from_session, std::span<const Note> notes, const std::vector<std::uint32_t>& order,
                        std::size_t first, double rep_start, double rep_len, double window_start, double window_end,
                        double first_beat, double bps, std::uint64_t sample_clock) {
    thread_local std::vector<std::uint32_t> due;
    due.clear();
    // The lower bound holds for an order of these very notes; it is
    // checked again so that an order one block behind an edit (live
    // playback makes orders again only once the edit is counted) can
    // miss a moved note but never start one outside the window.
    for (auto it = order.begin() + static_cast<std::ptrdiff_t>(first);
         it != order.end() && rep_start + notes[*it].start < window_end; ++it)
        if (notes[*it].start < rep_len && window_start <= rep_start + notes[*it].start) due.push_back(*it);
    // Notes that start together are started in list order.
    std::sort(due.begin(), due.end());
    for (std::uint32_t k : due)
        start_clip_note(inst, note_offs, expr_notes, from_session, notes[k], rep_start, rep_len, first_beat, bps,
                        sample_clock);
}

void scan_window_notes(Instrument* inst, std::vector<PendingOff>& note_offs, std::vector<ExprNote>& expr_notes,
                       bool from_session, std::span<const Note> notes, double rep_start, double rep_len,
                       double window_start, double window_end, double first_beat, double bps,
                       std::uint64_t sample_clock) {
    for (const Note& n : notes) {
        if (!(n.start < rep_len)) continue;
        const double o = rep_start + n.start;
        if (!(window_start <= o && o < window_end)) continue;
        start_clip_note(inst, note_offs, expr_notes, from_session, n, rep_start, rep_len, first_beat, bps,
                        sample_clock);
    }
}

// schedule_clip_notes' first look, inlined where a sounding piece asks for
// each of its clips' notes: most pieces start none, and the call with its
// thirteen arguments was much of what such a piece's asking cost.
[[gnu::always_inline]] inline void schedule_notes(Instrument* inst, std::vector<PendingOff>& note_offs,
                                                  std::vector<ExprNote>& expr_notes, bool from_session,
                                                  std::span<const Note> notes, double rep_start, double rep_len,
                                                  double window_start, double window_end, double first_beat,
                                                  double bps, std::uint64_t sample_clock,
                                                  const std::vector<std::uint32_t>* by_start) {
    // Rounding is monotonic, so rep_start + start is ordered as the starts
    // are, and the notes inside the window are one run of the sorted order.
    // Infinite bounds could give NaN sums, which break that order.
    if (by_start && std::isfinite(rep_start) && std::isfinite(window_start) && std::isfinite(window_end)) {
        const std::vector<std::uint32_t>& order = *by_start;
        const std::size_t first = first_note_from(order, notes, rep_start, window_start);
        // Most windows start no note.
        if (first == order.size() || !(rep_start + notes[order[first]].start < window_end)) return;
        start_window_notes(inst, note_offs, expr_notes, from_session, notes, order, first, rep_start, rep_len,
                           window_start, window_end, first_beat, bps, sample_clock);
        return;
    }
    scan_window_notes(inst, note_offs, expr_notes, from_session, notes, rep_start, rep_len, window_start, window_end,
                      first_beat, bps, sample_clock);
}

}  // namespace

void schedule_clip_notes(Instrument* inst, std::vector<PendingOff>& note_offs,
                         std::vector<ExprNote>& expr_notes, bool from_session,
                         std::span<const Note> notes, double rep_start, double rep_len,
                         double window_start, double window_end, double first_beat, double bps,
                         std::uint64_t sample_clock, const std::vector<std::uint32_t>* by_start) {
    schedule_notes(inst, note_offs, expr_notes, from_session, notes, rep_start, rep_len, window_start, window_end,
                   first_beat, bps, sample_clock, by_start);
}

void mix_audio_clip(std::span<float> buffer, const AudioSourcePtr& source, const AudioClipPlay& play) {
    if (!source) return;
    std::int64_t m = 1000;
    if (play.warp > 1.0f && play.tempo > 1.0) {
        m = round_half_away(static_cast<double>(play.warp) * 1000.0 / play.tempo);
        m = std::clamp<std::int64_t>(m, 200, 4000);
    }
    const double cents_d = static_cast<double>(play.pitch) * 100.0;
    const std::int64_t c = std::isnan(cents_d) ? 0 : round_half_away(std::clamp(cents_d, -1e9, 1e9));
    if (c != 0 || m != 1000) {
        AudioSourcePtr copy = render_cache_try_get(source, static_cast<std::int32_t>(c),
                                                   static_cast<std::uint32_t>(m));
        if (copy) {
            mix_audio_source(buffer, *copy, play.offset_s * static_cast<double>(m) / 1000.0, play.gain,
                             0.0f, play);
            return;
        }
        mix_audio_source(buffer, *source, play.offset_s, play.gain, play.pitch, play);
        return;
    }
    mix_audio_source(buffer, *source, play.offset_s, play.gain, 0.0f, play);
}

namespace {

// Asked twice a piece, mostly of a list empty or of a note or two.
[[gnu::always_inline]] inline void send_due_note_offs(Track& track, Instrument* inst, std::uint64_t block_end) {
    for (std::size_t k = 0; k < track.pending_offs.size();) {
        if (track.pending_offs[k].due <= block_end) {
            const std::uint8_t key = track.pending_offs[k].key;
            track.pending_offs[k] = track.pending_offs.back();
            track.pending_offs.pop_back();
            if (inst) inst->note_off(key);
        } else {
            ++k;
        }
    }
}

}  // namespace

namespace {

// The beat up to which the clip surely leaves the track's pieces from
// `from` on alone: a piece that ends by it starts none of the clip's notes
// and mixes none of its audio. Minus infinity when that cannot be told.
double clip_quiet_until(const Clip& c, const std::vector<std::uint32_t>* by_start, double from) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (!(std::isfinite(c.start) && std::isfinite(c.len))) return -kInf;
    // Over before `from`: no later piece overlaps it.
    if (!(from < c.start + c.len)) return kInf;
    const double loop = (c.loop_len >= 0.25 && c.loop_len < c.len) ? c.loop_len : 0.0;
    if (c.is_audio() || loop != 0.0 || !by_start || by_start->size() > c.notes.size()) return c.start;
    // The notes by start: the first one starting at `from` or later starts
    // first, and when it lies past the clip's end so do all after it.
    const std::vector<std::uint32_t>& order = *by_start;
    const std::vector<Note>& notes = c.notes;
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(first_note_from(order, notes, c.start, from));
    if (first == order.end() || !(notes[*first].start < c.len)) return kInf;
    return c.start + notes[*first].start;
}

// The beat up to which no clip of the track acts on its pieces from the
// head's on (clip_quiet_until of each).
double quiet_clips_until(const Track& track, std::size_t i, const BlockContext& head) {
    double until = std::numeric_limits<double>::infinity();
    if (!head.arrangement_plays) return until;
    const std::vector<std::vector<std::uint32_t>>* orders =
        head.note_order && i < head.note_order->size() ? &(*head.note_order)[i] : nullptr;
    for (std::size_t ci = 0; ci < track.clips.size() && head.start < until; ++ci) {
        const std::vector<std::uint32_t>* by_start = orders && ci < orders->size() ? &(*orders)[ci] : nullptr;
        until = std::min(until, clip_quiet_until(track.clips[ci], by_start, head.start));
    }
    return until;
}

// True when a piece of a run may follow the head as far as the lists and
// flags of both go: the same routes, arrangement and note orders, no
// launch, and the track heard by the piece's list. The pieces of an
// offline chunk share the head's lists, which one test of all of them at
// once finds (same_lists); any other piece comes here.
bool follows_head(const BlockContext& ctx, const BlockContext& head, std::size_t i) {
    if (ctx.launching || ctx.routes != head.routes || ctx.arrangement_plays != head.arrangement_plays ||
        ctx.note_order != head.note_order)
        return false;
    return ctx.audible && i < ctx.audible->size() && (*ctx.audible)[i] != 0;
}

// The head's lists and flags, every one, for a head that is heard and not
// launching: then such a piece follows it.
inline bool same_lists(const BlockContext& ctx, const BlockContext& head) {
    return (ctx.routes == head.routes) & (ctx.audible == head.audible) & (ctx.note_order == head.note_order) &
           (ctx.arrangement_plays == head.arrangement_plays) & !ctx.launching;
}

// A piece's fall of the meters, `pieces` times: times 0.995 for a quiet
// piece, and not below +0 for a silent one, as render_track takes them. A
// fall that leaves both meters as they were, bit for bit (their floor: +0,
// or the least subnormal where subnormals are kept), leaves them so for
// every piece after, which are then left out.
template <bool NotBelowZero>
void fall_meters(float& left, float& right, std::size_t pieces) {
    float l = left, r = right;
    for (std::size_t k = 0; k < pieces; ++k) {
        const float nl = NotBelowZero ? std::max(l * 0.995f, 0.0f) : l * 0.995f;
        const float nr = NotBelowZero ? std::max(r * 0.995f, 0.0f) : r * 0.995f;
        const bool held = ((std::bit_cast<std::uint32_t>(nl) ^ std::bit_cast<std::uint32_t>(l)) |
                           (std::bit_cast<std::uint32_t>(nr) ^ std::bit_cast<std::uint32_t>(r))) == 0;
        l = nl;
        r = nr;
        if (held) break;
    }
    left = l;
    right = r;
}

std::uint32_t add_quiet(std::uint32_t quiet, std::uint64_t frames) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{quiet} + frames, 0xFFFFFFFFu));
}

// Of pieces in step from p[0] on, how many lead that end by `until`, whose
// frames from p[0]'s start on add up to at most `rest` (a piece ending
// inside a rest), that end before the clock `due`, and before each of
// which `quiet` plus the frames before it stays under `quiet_cap`. Each of
// these holds for a piece when it holds for a later one, so the count is
// one binary search.
std::size_t in_step_count(const BlockContext* p, std::size_t count, double until, std::uint64_t rest,
                          std::uint64_t due = std::numeric_limits<std::uint64_t>::max(), std::uint64_t quiet = 0,
                          std::uint64_t quiet_cap = std::numeric_limits<std::uint64_t>::max()) {
    const std::uint64_t from = p[0].sample_clock;
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const BlockContext& c = p[mid];
        const std::uint64_t to = c.sample_clock + c.frames;
        const bool holds = c.end <= until && to - from <= rest && to < due && quiet + (c.sample_clock - from) < quiet_cap;
        if (holds) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

bool pieces_in_step(std::span<const BlockContext> pieces) {
    if (pieces.empty()) return true;
    const BlockContext& head = pieces.front();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const BlockContext& c = pieces[k];
        if (!same_lists(c, head) || !std::isfinite(c.start) || !std::isfinite(c.end) || !(c.start <= c.end) ||
            c.frames == 0)
            return false;
        if (c.sample_clock + c.frames < c.sample_clock) return false;
        if (k == 0) continue;
        const BlockContext& b = pieces[k - 1];
        if (!(b.start <= c.start && b.end <= c.end) || c.sample_clock != b.sample_clock + b.frames) return false;
    }
    return true;
}

void mark_passed_pieces(std::uint8_t* silent, const std::uint8_t* zero, float* out, const std::size_t* offsets,
                        std::span<const BlockContext> passed) {
    const std::size_t count = passed.size();
    if (count == 0) return;
    // Most places hold silence already: the flags are looked through for
    // the few that do not, a register at a time.
    std::memset(silent, 1, count);
    for (std::size_t j = 0; j < count; ++j) {
        const void* next = std::memchr(zero + j, 0, count - j);
        if (!next) break;
        j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - zero);
        std::memset(out + offsets[j], 0, passed[j].samples * sizeof(float));
    }
}

std::size_t pass_quiet_pieces(Track& track, std::size_t i, std::span<const BlockContext> pieces,
                              std::uint32_t quiet_frames, bool in_step) {
    if (pieces.empty()) return 0;
    const BlockContext& head = pieces.front();
    if (quiet_frames < kQuietSkipFrames || !track.pending_offs.empty() || head.launching || !head.routes ||
        has_inputs(*head.routes, i))
        return 0;
    // A head the track is not heard in is not passed (the run would end
    // at it).
    if (!(head.audible && i < head.audible->size() && (*head.audible)[i] != 0)) return 0;
    const double from = head.start;
    const double until = quiet_clips_until(track, i, head);
    if (!(from < until)) return 0;
    Instrument* inst = track.instrument.get();
    // Frames over which the instrument's calls can be left out: a resting
    // instrument stays quiet and skipping changes nothing of it.
    std::uint64_t resting = inst ? inst->resting_frames() : std::numeric_limits<std::uint64_t>::max();
    const BlockContext* const p = pieces.data();
    const std::size_t count = pieces.size();
    std::size_t n = 0;
    if (in_step) {
        n = in_step_count(p, count, until, resting);
        if (n > 0) resting -= p[n - 1].sample_clock + p[n - 1].frames - p[0].sample_clock;
    }
    while (n < count) {
        // The pieces the instrument rests over: their tests alone, in a
        // loop without a call, whose locals stay in registers.
        for (; n < count; ++n) {
            const BlockContext& ctx = p[n];
            if (!same_lists(ctx, head) || !(from <= ctx.start && ctx.end <= until) || ctx.frames > resting) break;
            resting -= ctx.frames;
        }
        if (n == count) break;
        const BlockContext& ctx = p[n];
        if (!same_lists(ctx, head) && !follows_head(ctx, head, i)) break;
        if (!(from <= ctx.start && ctx.end <= until)) break;
        if (ctx.frames <= resting) {
            resting -= ctx.frames;
        } else {
            resting = 0;
            if (inst && !inst->quiet_hint()) break;
            // What step 5 of render_track does with the piece.
            if (inst) inst->skip_frames(ctx.frames);
        }
        ++n;
    }
    fall_meters<false>(track.meter[0], track.meter[1], n);
    return n;
}

std::size_t pass_silent_run(Track& track, std::size_t i, std::span<const BlockContext> pieces,
                            std::uint32_t& quiet_frames, bool in_step) {
    if (pieces.empty()) return 0;
    const BlockContext& head = pieces.front();
    // The quiet count and the instrument's idle were asked by
    // pass_silent_pieces.
    if (!track.expr_notes.empty() || head.launching || !head.routes || has_inputs(*head.routes, i)) return 0;
    Instrument* inst = track.instrument.get();
    if (!(head.audible && i < head.audible->size() && (*head.audible)[i] != 0)) return 0;
    const auto [gl, gr] = fader_gains(track.pan, track.level);
    if (!(std::isfinite(gl) && std::isfinite(gr))) return 0;
    const double until = quiet_clips_until(track, i, head);
    if (!(head.start < until)) return 0;
    // No note-off may fall due: none is sent before the earliest.
    std::uint64_t first_due = std::numeric_limits<std::uint64_t>::max();
    for (const PendingOff& off : track.pending_offs) first_due = std::min(first_due, off.due);
    static const std::vector<TriggerPoint> kNoPoints;
    std::uint32_t quiet = quiet_frames;
    // Idle at the head, a resting instrument stays idle and its tempo
    // changes nothing of it over the frames it rests.
    std::uint64_t resting = inst ? inst->resting_frames() : std::numeric_limits<std::uint64_t>::max();
    // The same for the chain (Effect::silence_rest): over its rest a
    // piece's effect calls are left out, and the frames of the pieces
    // rested go to each processing effect's pass_silence at once, before
    // the next piece that gets its calls or at the run's end.
    std::uint64_t chain_resting = 0, owed = 0;
    auto settle = [&] {
        if (owed == 0) return;
        for (FxSlot& s : track.effects)
            if (!s.bypass && s.effect) s.effect->pass_silence(owed);
        owed = 0;
    };
    const BlockContext* const p = pieces.data();
    const std::size_t count = pieces.size();
    const double from = head.start;
    std::size_t n = 0;
    while (n < count) {
        // The pieces the instrument and the chain both rest over: their
        // tests and counts alone, in a loop without a call, whose locals
        // stay in registers.
        if (in_step) {
            const std::uint64_t rest = std::min(resting, chain_resting);
            const std::size_t m = rest == 0 ? 0 : in_step_count(p + n, count - n, until, rest, first_due, quiet, kQuietSkipFrames);
            if (m > 0) {
                const std::uint64_t rested = p[n + m - 1].sample_clock + p[n + m - 1].frames - p[n].sample_clock;
                resting -= rested;
                chain_resting -= rested;
                owed += rested;
                quiet = add_quiet(quiet, rested);
                n += m;
            }
        } else {
            std::uint64_t rest = std::min(resting, chain_resting), rested = 0;
            std::uint32_t q = quiet;
            std::size_t k = n;
            for (; k < count; ++k) {
                const BlockContext& ctx = p[k];
                const std::uint64_t f = ctx.frames;
                if (!same_lists(ctx, head) || !(from <= ctx.start && ctx.end <= until) || q >= kQuietSkipFrames ||
                    ctx.sample_clock + f >= first_due || f > rest || rest == 0)
                    break;
                rest -= f;
                rested += f;
                q = add_quiet(q, f);
            }
            resting -= rested;
            chain_resting -= rested;
            owed += rested;
            quiet = q;
            n = k;
        }
        if (n == count) break;
        const BlockContext& ctx = p[n];
        if (!same_lists(ctx, head) && !follows_head(ctx, head, i)) break;
        if (!(from <= ctx.start && ctx.end <= until)) break;
        if (quiet >= kQuietSkipFrames || ctx.sample_clock + ctx.frames >= first_due) break;
        const bool rests = ctx.frames <= resting;
        resting = rests ? resting - ctx.frames : 0;
        if (!rests && inst && !inst->idle()) break;
        if (chain_resting != 0 && ctx.frames <= chain_resting) {
            chain_resting -= ctx.frames;
            owed += ctx.frames;
            if (inst && !rests) inst->set_tempo(ctx.bpm);
            quiet = add_quiet(quiet, ctx.frames);
            ++n;
            continue;
        }
        settle();
        bool passes = true;
        for (const FxSlot& s : track.effects)
            if (!s.bypass && s.effect && !s.effect->passes_untriggered_silence()) passes = false;
        if (!passes) break;
        // The calls render_track makes for a silent piece whose effects all
        // pass it over, in its order.
        if (inst && !rests) inst->set_tempo(ctx.bpm);
        const std::vector<TriggerPoint>& points = i < ctx.duck_points.size() ? ctx.duck_points[i] : kNoPoints;
        for (FxSlot& s : track.effects) {
            if (!s.effect) continue;
            s.effect->trigger(0u, 0.0f);
            s.effect->set_sidechain(std::nullopt);
            s.effect->set_points(points);
            s.effect->set_tempo(ctx.bpm, ctx.start);
        }
        chain_resting = std::numeric_limits<std::uint64_t>::max();
        for (FxSlot& s : track.effects) {
            if (!s.effect) continue;
            if (!s.bypass) s.effect->pass_silence(ctx.frames);
            chain_resting = std::min(chain_resting, s.effect->silence_rest());
        }
        quiet = add_quiet(quiet, ctx.frames);
        ++n;
    }
    settle();
    fall_meters<true>(track.meter[0], track.meter[1], n);
    quiet_frames = quiet;
    return n;
}

namespace {

// The two halves' bodies, inlined into render_track as well as into the
// halves themselves: a sounding piece's calls from half to half (their
// arguments, saved registers and the buffers moved through them) were a
// share of its work beside the instrument's and the effects'.
[[gnu::always_inline]] inline std::optional<TrackBlock> track_front(
    Track& track, std::size_t i, const BlockContext& ctx, const std::optional<PlayingSlot>& slot,
    const std::vector<std::vector<float>>& track_buffers, std::uint32_t quiet_frames, std::vector<float>& work,
    std::vector<float>& reuse, bool* silence_out) {
    const std::size_t n = ctx.samples;
    const std::size_t frames = ctx.frames;
    const std::vector<Route>& routes = *ctx.routes;
    const bool is_audible = i < ctx.audible->size() && (*ctx.audible)[i] != 0;

    // 1. A track nobody hears and that feeds nobody costs only its meters.
    if (!is_audible) {
        bool feeds = false;
        for (const Route& r : routes)
            if (r.from == i && r.to != i) feeds = true;
        if (!feeds) {
            decay_meters(track);
            assign_silence(reuse, n);
            return TrackBlock{std::move(reuse), 0.0f, std::max(quiet_frames, kQuietSkipFrames), true};
        }
    }

    // Zeroed when first needed: a track that has been quiet for long passes
    // over its pieces without it.
    bool work_zeroed = false;
    auto zeroed_work = [&]() -> std::vector<float>& {
        if (!work_zeroed) assign_silence(work, n);
        work_zeroed = true;
        return work;
    };
    Instrument* inst = track.instrument.get();

    // The notes of earlier blocks that end in this one are released before
    // this block's notes start: an instrument releases every voice of a
    // key, so a note that ends where the next one on its key begins would
    // otherwise cut that next note off as it starts.
    const std::uint64_t block_end = ctx.sample_clock + frames;
    send_due_note_offs(track, inst, block_end);

    // 3. Arrangement clips.
    if (ctx.arrangement_plays) {
        const std::vector<std::vector<std::uint32_t>>* orders =
            ctx.note_order && i < ctx.note_order->size() ? &(*ctx.note_order)[i] : nullptr;
        for (std::size_t ci = 0; ci < track.clips.size(); ++ci) {
            const Clip& c = track.clips[ci];
            const std::vector<std::uint32_t>* by_start =
                orders && ci < orders->size() ? &(*orders)[ci] : nullptr;
            if (!(c.start < ctx.end && ctx.start < c.start + c.len)) continue;
            const double loop = (c.loop_len >= 0.25 && c.loop_len < c.len) ? c.loop_len : 0.0;
            if (c.is_audio()) {
                AudioClipPlay play{c.audio->offset_s, c.audio->gain, c.audio->pitch, c.audio->warp, ctx.bpm,
                                   ctx.start - c.start, ctx.bps_project, ctx.spb_project, frames, c.len, loop};
                mix_audio_clip(zeroed_work(), c.audio->source, play);
            } else if (loop == 0.0) {
                schedule_notes(inst, track.pending_offs, track.expr_notes, false, c.notes, c.start, c.len, ctx.start,
                               ctx.end, ctx.start, ctx.bps, ctx.sample_clock, by_start);
            } else {
                const double first = std::max(std::floor((ctx.start - c.start) / loop), 0.0);
                const double last = std::max(std::floor((ctx.end - c.start) / loop), 0.0);
                for (double r = first; r <= last && r * loop < c.len; r += 1.0) {
                    schedule_clip_notes(inst, track.pending_offs, track.expr_notes, false, c.notes,
                                        c.start + r * loop, std::min(loop, c.len - r * loop), ctx.start, ctx.end,
                                        ctx.start, ctx.bps, ctx.sample_clock, by_start);
                }
            }
        }
    }

    // 4. The launched slot loops from its launch beat on the launch clock.
    if (ctx.launching && slot && slot->slot < track.session.size()) {
        const Clip& c = track.session[slot->slot];
        const double s = slot->launch_beat;
        const double l = std::max(c.len, 0.25);
        if (ctx.clock_end > s) {
            if (c.is_audio()) {
                AudioClipPlay play{c.audio->offset_s, c.audio->gain, c.audio->pitch, c.audio->warp, ctx.bpm,
                                   ctx.clock_start - s, ctx.bps_project, ctx.spb_project, frames,
                                   std::numeric_limits<double>::infinity(), l};
                mix_audio_clip(zeroed_work(), c.audio->source, play);
            } else {
                const double first = std::max(std::floor((std::max(ctx.clock_start - s, 0.0) - 1e-6) / l), 0.0);
                const double last = std::max(std::floor((std::max(ctx.clock_end - s, 0.0) + 1e-6) / l), 0.0);
                for (double r = first; r <= last; r += 1.0) {
                    schedule_clip_notes(inst, track.pending_offs, track.expr_notes, true, c.notes, s + r * l, l,
                                        std::max(s, ctx.clock_start), ctx.clock_end, ctx.clock_start, ctx.bps,
                                        ctx.sample_clock);
                }
            }
        }
    }

    // 5. A track silent for long, with nothing due and nothing coming in,
    // skips its instrument and effects.
    if (quiet_frames > kQuietSkipFrames - 1 && track.pending_offs.empty() && (!inst || inst->quiet_hint()) &&
        (!work_zeroed || all_silent(work))) {
        bool inputs_silent = true;
        for (const Route& r : routes) {
            if (r.to != i || r.from == i || r.from >= ctx.track_count) continue;
            if (r.kind != RouteKind::Send && r.kind != RouteKind::Mod) continue;
            if (r.from < track_buffers.size() && !all_silent(track_buffers[r.from])) inputs_silent = false;
        }
        if (inputs_silent) {
            if (inst) inst->skip_frames(frames);
            decay_meters(track);
            assign_silence(reuse, n);
            return TrackBlock{std::move(reuse), 0.0f, quiet_frames, true};
        }
    }

    // 6. Note-offs due anywhere in this block go out before it renders.
    send_due_note_offs(track, inst, block_end);

    // 7. Expression curves.
    if (!inst) {
        track.expr_notes.clear();
    } else {
        for (std::size_t k = 0; k < track.expr_notes.size();) {
            ExprNote& x = track.expr_notes[k];
            if (x.due <= block_end) {
                if (!x.bend.empty()) inst->note_bend(x.key, 0.0f);
                if (!x.press.empty()) inst->note_pressure(x.key, 0.0f);
                if (!x.timbre.empty()) inst->note_timbre(x.key, 0.5f);
                track.expr_notes[k] = std::move(track.expr_notes.back());
                track.expr_notes.pop_back();
            } else {
                ++k;
            }
        }
        for (const ExprNote& x : track.expr_notes) {
            const double pos = x.session_time ? ctx.clock_end : ctx.end;
            const float t = static_cast<float>(std::clamp((pos - x.start) / x.length, 0.0, 1.0));
            if (!x.bend.empty()) inst->note_bend(x.key, expr_curve_value(x.bend, t));
            if (!x.press.empty()) inst->note_pressure(x.key, std::clamp(expr_curve_value(x.press, t), 0.0f, 1.0f));
            if (!x.timbre.empty()) inst->note_timbre(x.key, std::clamp(expr_curve_value(x.timbre, t), 0.0f, 1.0f));
        }
    }

    // A block that is silent so far, of an instrument with nothing to add
    // and no input from other tracks, stays exact silence through every
    // effect that can pass it over: such effects are advanced instead of
    // run, and once the whole chain passed it the block costs no more. The
    // first note wakes the instrument, and a ringing effect (a reverb's
    // tail) is processed as before.
    // A caller that renders the instrument apart (no `silence_out`) always
    // has it take the block's notes.
    const bool silence =
        silence_out && (!inst || inst->idle()) && !has_inputs(routes, i) && (!work_zeroed || all_zero(work));
    if (silence_out) *silence_out = silence;
    zeroed_work();

    // 8. The instrument adds its sound.
    if (inst) {
        inst->set_tempo(ctx.bpm);
        if (!silence) inst->render(work);
    }
    return std::nullopt;
}

[[gnu::always_inline]] inline TrackBlock track_back(Track& track, std::size_t i, const BlockContext& ctx,
                                                    const std::vector<std::vector<float>>& track_buffers,
                                                    const std::vector<float>& track_peaks, std::uint32_t quiet_frames,
                                                    std::vector<float>& work, std::vector<float>& reuse, bool silence,
                                                    std::span<float> into) {
    const std::size_t n = ctx.samples;
    const std::size_t frames = ctx.frames;
    const std::vector<Route>& routes = *ctx.routes;

    // 9. What other tracks route into this one.
    bool has_sidechain = false;
    float sidechain = 0.0f;
    std::optional<std::vector<float>> modulator;
    for (const Route& r : routes) {
        if (r.to != i || r.from >= ctx.track_count || r.from == i) continue;
        const std::vector<float>* src = r.from < track_buffers.size() ? &track_buffers[r.from] : nullptr;
        switch (r.kind) {
            case RouteKind::Send:
                if (r.from < ctx.audible->size() && (*ctx.audible)[r.from] && src && src->size() == work.size())
                    for (std::size_t k = 0; k < work.size(); ++k) work[k] += (*src)[k] * r.amount;
                break;
            case RouteKind::Sidechain: {
                const float peak = r.from < track_peaks.size() ? track_peaks[r.from] : 0.0f;
                const float level = peak * r.amount;
                sidechain = has_sidechain ? std::max(sidechain, level) : level;
                has_sidechain = true;
                break;
            }
            case RouteKind::Duck: break;
            case RouteKind::Mod:
                if (src && src->size() == work.size()) {
                    if (!modulator) modulator.emplace(work.size(), 0.0f);
                    for (std::size_t k = 0; k < work.size(); ++k) (*modulator)[k] += (*src)[k] * r.amount;
                }
                break;
        }
    }

    // 10. The effect chain.
    bool unsanitized = false;
    if (!track.effects.empty()) {
        static const std::vector<TriggerPoint> kNoPoints;
        const std::vector<TriggerPoint>& points = i < ctx.duck_points.size() ? ctx.duck_points[i] : kNoPoints;
        for (FxSlot& s : track.effects) {
            if (!s.effect) continue;
            s.effect->trigger(has_sidechain ? 1u : 0u, has_sidechain ? sidechain : 0.0f);
            if (modulator) s.effect->set_sidechain(std::span<const float>(*modulator));
            else s.effect->set_sidechain(std::nullopt);
            s.effect->set_points(points);
            s.effect->set_tempo(ctx.bpm, ctx.start);
        }
        // Each effect's output is sanitized before the next effect reads it;
        // the last one's in the fader's pass below.
        for (FxSlot& s : track.effects) {
            if (s.bypass || !s.effect) continue;
            if (silence && s.effect->pass_silence(frames)) continue;
            silence = false;
            if (unsanitized) sanitize_block(work);
            fx_slot_process(s, work);
            unsanitized = true;
        }
    }

    // What steps 11 to 13 make of exact silence, without the passes (a
    // gain that is not a number would make it NaN there).
    if (silence) {
        const auto [gl, gr] = fader_gains(track.pan, track.level);
        if (std::isfinite(gl) && std::isfinite(gr)) {
            // The peak of silence times a finite gain is +0.
            track.meter[0] = std::max(track.meter[0] * 0.995f, 0.0f);
            track.meter[1] = std::max(track.meter[1] * 0.995f, 0.0f);
            const std::uint64_t q = static_cast<std::uint64_t>(quiet_frames) + frames;
            assign_silence(reuse, n);
            return {std::move(reuse), 0.0f, static_cast<std::uint32_t>(std::min<std::uint64_t>(q, 0xFFFFFFFFu)),
                    true};
        }
    }

    // 11-12. Peak, then level and pan.
    // Rounding is monotonic, so the largest |x g| is exactly the largest
    // |x| times |g|: the post-fader meters need no second pass.
    const auto [gl, gr] = fader_gains(track.pan, track.level);
    TrackBlock out;
    out.buffer = std::move(reuse);
    out.placed = into.size() == n && n > 0;
    if (!out.placed) out.buffer.resize(n);
    float* o = out.placed ? into.data() : out.buffer.data();
    float in_l = 0.0f, in_r = 0.0f;
    if (unsanitized) {
        std::tie(in_l, in_r) = sanitized_level_pass(work, gl, gr, o);
    } else {
        std::tie(in_l, in_r) = channel_peaks(work);
        const float* w = work.data();
        for (std::size_t k = 0; k + 1 < n; k += 2) {
            o[k] = w[k] * gl;
            o[k + 1] = w[k + 1] * gr;
        }
        // An odd last sample belongs to no frame: it only carries the level.
        if (n % 2 == 1) o[n - 1] = w[n - 1] * gl;
    }
    const float peak = std::max(in_l, in_r);
    const float peak_l = in_l * std::fabs(gl);
    const float peak_r = in_r * std::fabs(gr);
    track.meter[0] = std::max(track.meter[0] * 0.995f, peak_l);
    track.meter[1] = std::max(track.meter[1] * 0.995f, peak_r);
    out.peak = peak;

    // 13. Quiet frames.
    if (peak < kSilence) {
        const std::uint64_t q = static_cast<std::uint64_t>(quiet_frames) + frames;
        out.quiet_frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(q, 0xFFFFFFFFu));
    } else {
        out.quiet_frames = 0;
    }
    return out;
}

}  // namespace

TrackBlock render_track(Track& track, std::size_t i, const BlockContext& ctx,
                        const std::optional<PlayingSlot>& slot,
                        const std::vector<std::vector<float>>& track_buffers,
                        const std::vector<float>& track_peaks, std::uint32_t quiet_frames,
                        std::vector<float> reuse, std::span<float> into) {
    std::vector<float>& work = working_buffer();
    bool silence = false;
    if (std::optional<TrackBlock> early =
            track_front(track, i, ctx, slot, track_buffers, quiet_frames, work, reuse, &silence))
        return std::move(*early);
    return track_back(track, i, ctx, track_buffers, track_peaks, quiet_frames, work, reuse, silence, into);
}

std::optional<TrackBlock> render_track_front(Track& track, std::size_t i, const BlockContext& ctx,
                                             const std::optional<PlayingSlot>& slot,
                                             const std::vector<std::vector<float>>& track_buffers,
                                             std::uint32_t quiet_frames, std::vector<float>& work,
                                             std::vector<float>& reuse, bool* silence_out) {
    return track_front(track, i, ctx, slot, track_buffers, quiet_frames, work, reuse, silence_out);
}

TrackBlock render_track_back(Track& track, std::size_t i, const BlockContext& ctx,
                             const std::vector<std::vector<float>>& track_buffers,
                             const std::vector<float>& track_peaks, std::uint32_t quiet_frames,
                             std::vector<float>& work, std::vector<float> reuse, bool silence,
                             std::span<float> into) {
    return track_back(track, i, ctx, track_buffers, track_peaks, quiet_frames, work, reuse, silence, into);
}

}  // namespace tovu::daw
