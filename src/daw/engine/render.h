// Turning the engine's project into sound, one block of at most 64 frames
// at a time, and the entry points around it: the render thread's block,
// the offline render of the live engine and the span render of jobs.
#pragma once

#include <atomic>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>
#include <emmintrin.h>

#include "daw/engine/engine.h"
#include "daw/engine/render_bound.h"

namespace tovu::daw {

// The read-only description of one block that every track render reads.
struct BlockContext {
    const std::vector<Route>* routes = nullptr;
    const std::vector<std::uint8_t>* audible = nullptr;
    std::vector<std::vector<TriggerPoint>> duck_points;  // per track
    double start = 0.0, end = 0.0;                       // arrangement beats
    double clock_start = 0.0, clock_end = 0.0;           // launch clock beats
    double bps = 0.0;          // beats per sample at the tempo in force
    double bps_project = 0.0;  // beats per sample at the project tempo
    double spb_project = 0.0;  // seconds per beat at the project tempo
    double bpm = 120.0;
    std::size_t frames = 0, samples = 0;
    std::uint64_t sample_clock = 0;
    std::size_t track_count = 0;
    bool arrangement_plays = false;
    bool launching = false;
    // Per track and arrangement clip, the clip's notes by start
    // (note_start_order); none, or a track or clip beyond it, means scan.
    const std::vector<std::vector<std::vector<std::uint32_t>>>* note_order = nullptr;
};

inline constexpr std::size_t kMaxBlockSamples = 128;
// Offline renders work in chunks of this many samples: a track renders all
// the pieces of a chunk before the next track, where the project allows it,
// so the chunk is also the unit of work handed to the DSP pool. Each chunk
// costs every worker a wake-up and a sleep, and may move a track to a
// worker whose caches do not hold it: at 32768 frames (two thirds of a
// second at 48 kHz) a ten-minute song is some 900 of them, for 256 KiB of
// output per track and chunk.
inline constexpr std::size_t kOfflineChunkSamples = 65536;

// Renders floor(n / 2) frames into the block (n <= 128 by every caller;
// longer blocks are rendered in pieces of 128) and advances the transport.
void render_project(DawEngine& e, std::span<float> block);

// Brings the live engine's note orders (RenderSchedule::note_order) up to
// date with its clips: a clip whose notes were added, removed or moved to
// other memory gets a new order, and after an edit (`edited`) so does every
// clip whose note starts changed. A live piece then looks only at the notes
// it starts instead of every note of every clip, hundreds of times a
// second, and the starts are compared only when something was edited.
void live_note_orders(DawEngine& e, bool edited);

// The render thread's step: 256 frames under the lock, appended to `out`.
void engine_mix_block(SharedEngine& shared, std::vector<float>& scratch, std::vector<float>& out);

// Frames an offline render from start to end (tempo map) plus the tail
// lasts at the engine's rate, capped at four hours.
std::uint64_t offline_frame_count(const DawEngine& e, double start, double end, double tail_s);
// True when that span lasts longer than the cap:
// a file render refuses it with kRenderTooLong rather than write a file
// cut at four hours as if it were the whole song.
bool offline_span_too_long(const DawEngine& e, double start, double end, double tail_s);
inline constexpr std::string_view kRenderTooLong = "the render would last longer than 4 hours, the longest a render may be";

// The limit stage an offline render starts with while the project's limiter
// is on: a fresh true-peak look-ahead limiter in `offline_limiter`. Returns
// the frames its look-ahead holds back (a whole number of 64-frame pieces),
// which the offline entries render first and drop; 0 with the limiter off.
std::uint64_t start_offline_limiter(DawEngine& e);
// That stage alone, for a model of what a render gives: the limiter and
// the frames its output lags its input by.
struct OfflineLimiter {
    std::unique_ptr<Limiter> limiter;
    std::uint64_t held = 0;
};
OfflineLimiter make_offline_limiter(float sample_rate);

// Renders the span as an offline render (arrangement always plays, no loop,
// no launching) and restores the transport afterwards. Throws
// std::bad_alloc when the output cannot be allocated.
std::vector<float> render_offline(DawEngine& e, double start, double end, double tail_s);

// As render_offline for an engine built for the render alone: nothing is
// restored. Nothing when the cancel flag was seen between chunks.
std::optional<std::vector<float>> render_span(DawEngine& e, double start, double end, double tail_s,
                                              std::atomic<std::uint32_t>* progress,
                                              const std::atomic<bool>* cancel, std::uint32_t base,
                                              std::uint32_t top);

enum class SpanEnd : std::uint8_t { Done, Cancelled, Stopped };

// As render_span, but the sound goes to `take` chunk by chunk (at most
// kOfflineChunkSamples each, in order) instead of into one buffer, so a
// render of any length needs the same memory. `take` answers false to stop
// the render (Stopped); a cancel seen between chunks gives Cancelled.
SpanEnd render_span_to(DawEngine& e, double start, double end, double tail_s, std::atomic<std::uint32_t>* progress,
                       const std::atomic<bool>* cancel, std::uint32_t base, std::uint32_t top,
                       const std::function<bool(std::span<const float>)>& take);

// Infinite and NaN samples become 0, samples beyond +-32 are held there.
void sanitize_block(std::span<float> block);
// True when every sample is finite and under 32 in magnitude: what
// sanitize_block leaves as it is.
bool block_within_hold(std::span<const float> block);
// sanitize_block of four samples, by selects of the sample's own bits
// (under flush-to-zero a min or max would turn a subnormal sample into
// zero): a finite sample under 32 in magnitude stays, a finite one at or
// past it becomes 32 of its sign, and one that is not finite becomes
// silence.
inline __m128 sanitized_lanes(__m128 x) {
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128 size = _mm_andnot_ps(sign, x);
    const __m128 inside = _mm_cmplt_ps(size, _mm_set1_ps(32.0f));
    const __m128 finite = _mm_cmple_ps(size, _mm_set1_ps(std::numeric_limits<float>::max()));
    const __m128 held = _mm_or_ps(_mm_and_ps(x, sign), _mm_set1_ps(32.0f));
    return _mm_and_ps(finite, _mm_or_ps(_mm_and_ps(inside, x), _mm_andnot_ps(inside, held)));
}
// sanitize_block of one sample, through the same selects: written as
// comparisons, the compiler may take them as a min and a max, which under
// the render threads' flush-to-zero give a subnormal sample as zero where
// the four-sample form keeps it.
inline float sanitized_sample(float x) { return _mm_cvtss_f32(sanitized_lanes(_mm_set_ss(x))); }
// The sum of the sources into the n samples of `mix` (resized to n), one
// source after another in their order onto silence, as adding each to a
// zeroed block leaves it (0 + x is +0 for a source's -0).
void mix_in_order(std::vector<float>& mix, std::size_t n, std::span<const float* const> sources);

// The heard tracks are summed in groups of this many by their index: each
// group's tracks in index order onto silence, then the groups in order onto
// silence. A span's tasks sum a group beside its tracks' render, while each
// piece is still in the cache, so the master stage reads a few groups'
// sums instead of every track's output over the chunk. The grouping rests
// on the track's index alone, so the sound does not depend on the workers;
// with no more tracks than a group holds, the sum is the track-by-track
// one to the bit.
inline constexpr std::size_t kMixGroupTracks = 4;
inline constexpr std::size_t mix_group_of(std::size_t track) { return track / kMixGroupTracks; }
// One source into a group's sum of n samples: onto silence when `first`
// (0 + x, as mix_in_order starts), else added.
void group_sum_add(float* sum, const float* source, std::size_t n, bool first);
// The sources (of tracks in ascending index order, each of group
// `groups[k]`) added into the n samples of `mix` group by group: a group of
// one source is added as it is, a larger one summed onto silence in
// `scratch` first. Onto silence it leaves what mix_in_order of the groups'
// sums leaves.
void add_in_groups(float* mix, std::size_t n, std::span<const std::size_t> groups,
                   std::span<const float* const> sources, std::vector<float>& scratch);

// The output stage of a piece: each sample of `from`, when finite held to
// -1..1 and otherwise 0, into `to`; returns the largest magnitude of the
// left and of the right samples written.
std::pair<float, float> clamp_to_full_scale(const float* from, float* to, std::size_t frames);

// The master effect chain over the mix: tempo to every slot, then each slot
// that is not bypassed, sanitised after each (but the last one when
// `sanitize_last` is false: its output goes where it is sanitised anyway).
void master_chain_process(Project& p, std::span<float> mix, double bpm, double beat, bool sanitize_last = true);
// True when the master level times a block and the true-peak limiter's
// first step (not finite as silence, held to -8..8) hear the same whether
// the block was sanitised or not: sanitize_block holds a sample at +-32,
// and a level of at least a quarter takes that past the limiter's hold of
// 8, as it takes anything larger; at most 1, no finite sample overflows.
// (A negative level turns the silence sanitize_block makes of a value that
// is not finite into -0, the limiter's own silence is +0.)
inline bool limiter_sanitizes_after_level(float level) { return level >= 0.25f && level <= 1.0f; }

// The end of the arrangement: the largest clip end (NaN ends skipped), >= 0.
double arrangement_end_beat(const Project& p);
// render_offline from 0 to the end of the arrangement.
std::vector<float> render_whole_song(DawEngine& e, double tail_s);

}  // namespace tovu::daw
