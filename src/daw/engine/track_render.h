// One track for one block: the notes of its clips and launched slot, its
// audio clips, due note-offs, expression curves, the instrument, what other
// tracks route into it, its effect chain, then level and pan. Several tracks
// of one route level may render at once on different threads; each call
// owns its track and only reads the rest.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/engine/render.h"

namespace tovu::daw {

struct TrackBlock {
    std::vector<float> buffer;  // after level and pan
    float peak = 0.0f;          // after the effects, before level and pan
    std::uint32_t quiet_frames = 0;
    bool silent = false;        // the buffer is all zeros: nothing was rendered
    // The sound went to the caller's place for it (`into`), not to `buffer`,
    // which only holds an allocation to lend on.
    bool placed = false;
};

inline constexpr std::uint32_t kQuietSkipFrames = 131072;
inline constexpr float kSilence = 1e-5f;

// v as n samples of +0: what v.assign(n, 0.0f) leaves, by one memset
// (assign stores the value sample by sample, a share of a sounding piece's
// work at 64 frames a piece).
inline void assign_silence(std::vector<float>& v, std::size_t n) {
    if (v.size() != n) v.resize(n);
    if (n != 0) std::memset(v.data(), 0, n * sizeof(float));
}

// `reuse` lends its allocation to the result buffer (its content is not
// read), so that steady rendering allocates nothing. With `into`, of the
// block's size, a block that sounds is written there instead (`placed`).
TrackBlock render_track(Track& track, std::size_t index, const BlockContext& ctx,
                        const std::optional<PlayingSlot>& slot,
                        const std::vector<std::vector<float>>& track_buffers,
                        const std::vector<float>& track_peaks, std::uint32_t quiet_frames,
                        std::vector<float> reuse = {}, std::span<float> into = {});

// render_track in two halves, for a caller that renders an instrument's
// sound apart (VoiceSplit): the first takes the block's notes and audio
// clips into `work` and lets the instrument render into it; it returns the
// finished block of a track that ends early (not heard, or skipped as
// quiet), taking `reuse`'s allocation. With `silence_out` it may find the
// block exact silence that the instrument need not render, and says so;
// the second half, told so, advances the effects that can pass silence
// over instead of running them. The second adds what is routed in and runs
// the effects, meters and level on `work`.
std::optional<TrackBlock> render_track_front(Track& track, std::size_t index, const BlockContext& ctx,
                                             const std::optional<PlayingSlot>& slot,
                                             const std::vector<std::vector<float>>& track_buffers,
                                             std::uint32_t quiet_frames, std::vector<float>& work,
                                             std::vector<float>& reuse, bool* silence_out = nullptr);
TrackBlock render_track_back(Track& track, std::size_t index, const BlockContext& ctx,
                             const std::vector<std::vector<float>>& track_buffers,
                             const std::vector<float>& track_peaks, std::uint32_t quiet_frames,
                             std::vector<float>& work, std::vector<float> reuse, bool silence = false,
                             std::span<float> into = {});

// Passes the track over the pieces from the first on, in order, for as
// long as render_track would skip each of them as quiet one by one and do
// nothing else: the track has been quiet for long, nothing is due, heard
// or routed into it, and no clip starts a note or plays audio in them. The
// instrument skips each piece's frames and the meters decay as they would;
// the pieces stay silence and the quiet count stays. Returns how many
// pieces were passed (0 when the first is not such a piece or that cannot
// be told). The track's automation is the caller's.
// With `in_step` (pieces_in_step of pieces these lie among, in order),
// the pieces' lists are taken as the head's and the pieces the instrument
// rests over are found by their beats and sample clocks, not one by one.
std::size_t pass_quiet_pieces(Track& track, std::size_t index, std::span<const BlockContext> pieces,
                              std::uint32_t quiet_frames, bool in_step = false);

// The same for a track not yet quiet for long whose pieces are exact
// silence that every effect passes over (the silent pieces of
// render_track): nothing due, heard, routed in or starting, the instrument
// idle, and every effect not bypassed sure to pass the silence
// (Effect::passes_untriggered_silence). Each piece gets the calls
// render_track makes for it, and the quiet count grows by its frames until
// the quiet skip would take over. The track's level and pan must stay
// finite under the caller's automation.
// `in_step` as for pass_quiet_pieces, for the pieces the instrument and
// the chain rest over.
std::size_t pass_silent_run(Track& track, std::size_t index, std::span<const BlockContext> pieces,
                            std::uint32_t& quiet_frames, bool in_step);
// Most pieces that sound end at the instrument's answer, asked here before
// the call.
inline std::size_t pass_silent_pieces(Track& track, std::size_t index, std::span<const BlockContext> pieces,
                                      std::uint32_t& quiet_frames, bool in_step = false) {
    if (quiet_frames >= kQuietSkipFrames || (track.instrument && !track.instrument->idle())) return 0;
    return pass_silent_run(track, index, pieces, quiet_frames, in_step);
}

// What the chunk keeps of the pieces a run passed over (pass_quiet_pieces,
// pass_silent_pieces), one flag and one place of `out` each, from the
// run's first: every one silent, and its place in `out` (at its offset,
// of its samples) zeroed where `zero` does not say it holds silence
// already.
void mark_passed_pieces(std::uint8_t* silent, const std::uint8_t* zero, float* out, const std::size_t* offsets,
                        std::span<const BlockContext> passed);

// True when the pieces are in step, as an offline chunk lays them out:
// every one has the first one's lists and flags (routes, heard tracks,
// note orders, the arrangement playing) and none launches; their beats are
// numbers that never fall, start or end; each has frames, and each one's
// sample clock is where the one before ended. Whatever holds for a run of such pieces at
// its last one, of its beats, clocks or frames summed, holds at every one
// before.
bool pieces_in_step(std::span<const BlockContext> pieces);

// Starts the notes of one repetition of a clip that fall into the window and
// queues their note-offs (and expression curves) on the sample clock, in
// list order. With `by_start` (note_start_order of the same notes) only the
// notes whose start falls into the window are looked at.
void schedule_clip_notes(Instrument* inst, std::vector<PendingOff>& note_offs,
                         std::vector<ExprNote>& expr_notes, bool from_session,
                         std::span<const Note> notes, double rep_start, double rep_len,
                         double window_start, double window_end, double first_beat, double bps,
                         std::uint64_t sample_clock, const std::vector<std::uint32_t>* by_start = nullptr);

// The indices of the notes ordered by start (ties in list order), notes
// whose start is not a number left out: they never sound.
std::vector<std::uint32_t> note_start_order(std::span<const Note> notes);

struct AudioClipPlay {
    double offset_s = 0.0;
    float gain = 1.0f;
    float pitch = 0.0f;  // semitones
    float warp = 0.0f;   // the clip's own tempo
    double tempo = 120.0;
    double beats_in = 0.0;  // beats into the clip at the block's first frame
    double bps_project = 0.0;
    double spb_project = 0.5;
    std::size_t frames = 0;
    double clip_len = 0.0;  // beats; infinity for a launched slot
    double loop_len = 0.0;
};

// Adds the clip's audio for the block into the buffer. Frames before the
// clip start or before the source's first sample stay silent.
void mix_audio_clip(std::span<float> buffer, const AudioSourcePtr& source, const AudioClipPlay& play);

// A bend, pressure or timbre curve at a position 0..1 of its note.
float expr_curve_value(std::span<const ExprPoint> points, float t);

// What a block's last effect leaves, through the end of the chain and the
// fader in one pass: each sample of `work` as sanitize_block leaves it,
// times the left gain (even places) or the right gain (odd ones) into
// `out`; returns the largest magnitude of each channel's sanitized samples
// (an odd last sample counts as left), which is what sanitize_block, the
// channel peaks and the level loop give one after another.
std::pair<float, float> sanitized_level_pass(std::span<const float> work, float left_gain, float right_gain,
                                             float* out);

// Constant-power pan, unity at the centre: (left gain, right gain).
std::pair<float, float> pan_gains(float pan, float level);

}  // namespace tovu::daw
