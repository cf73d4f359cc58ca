// A plain sampler voice's frames in two passes instead of one frame loop:
// first its positions (the one chain from frame to frame: a sum, a loop
// wrap, the end tests; whole stretches at once where one step in whole
// units gives them), then the reads and the mix, two, four or eight
// frames side by side in one register. Each value is made by the
// operations of the voice's frame loop in its order, so the sound is the
// same to the bit; the frame by frame forms are kept beside the lane ones
// for the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovu::daw {

// Where a voice's position may go and how it turns at the loop.
struct PlainVoiceWalk {
    double start_bound = 0, end_bound = 0;  // the voice's frames (end excluded)
    double loop_start = 0, loop_end = 0;
    bool loop = false, ping_pong = false;
    double step = 1;  // frames a frame, before the direction
};

// Up to n frames of positions from `position`: each frame wraps at the loop
// as the frame loop does, writes the position it reads at, then moves on by
// step times the direction. Stops on the first frame whose position ends
// the voice (before the start, past the end, not a number) with `ended`
// set, the position and direction as that frame leaves them. Returns the
// frames written.
// Where `whole` is given and all n frames are one stretch from the first
// (none wraps or ends the voice, and their positions stay in one binade,
// where frame j's position is exactly position + j step), no position is
// written: the stretch goes to `whole` for the mix to make its positions.
struct PlainStretch {
    double position = 0, step = 0;
    std::size_t frames = 0;  // 0: the positions were written
};
// Where `kept` is given, the walk keeps there the stretch it last took,
// counted to its end, and takes its frames from it while the voice stands
// where that stretch left it, under the same settings and direction,
// instead of looking for the stretch's end again each call.
struct PlainWalkKept {
    PlainVoiceWalk walk;  // the settings it was counted under
    double position = 0, direction = 0, step = 0;
    std::size_t frames = 0;  // 0: nothing kept

    [[gnu::always_inline]] bool goes_on(const PlainVoiceWalk& k, double at, double dir) const {
        return frames > 0 && at == position && dir == direction && k.start_bound == walk.start_bound &&
               k.end_bound == walk.end_bound && k.loop_start == walk.loop_start && k.loop_end == walk.loop_end &&
               k.loop == walk.loop && k.ping_pong == walk.ping_pong && k.step == walk.step;
    }
};
std::size_t plain_voice_walk_search(const PlainVoiceWalk& k, double& position, double& direction, std::size_t n,
                                    double* positions, bool& ended, PlainStretch* whole, PlainWalkKept* kept);
// A call whose frames all lie in the stretch kept is taken here, without
// the search's call (inlined always: a dozen instructions beside a call).
[[gnu::always_inline]] inline std::size_t plain_voice_walk(const PlainVoiceWalk& k, double& position,
                                                           double& direction, std::size_t n, double* positions,
                                                           bool& ended, PlainStretch* whole = nullptr,
                                                           PlainWalkKept* kept = nullptr) {
    if (kept && whole && n > 0 && kept->frames >= n && kept->goes_on(k, position, direction)) {
        ended = false;
        *whole = PlainStretch{position, kept->step, n};
        position += static_cast<double>(n) * kept->step;
        kept->frames -= n;
        kept->position = position;
        return n;
    }
    return plain_voice_walk_search(k, position, direction, n, positions, ended, whole, kept);
}
// The same, one frame at a time.
std::size_t plain_voice_walk_frames(const PlainVoiceWalk& k, double& position, double& direction, std::size_t n,
                                    double* positions, bool& ended);

// What a voice reads its positions from and mixes them with.
struct PlainVoiceRead {
    const float* x = nullptr;      // the interleaved stereo sample
    std::int32_t end = 0;          // end_bound as a whole frame
    std::int32_t loop_start = 0;   // the frame read after the end when looped
    bool loop = false;
    float gain = 1, pressure = 1, left_gain = 0, right_gain = 0;
};

// Adds n frames to the interleaved out: frame f reads between the frames
// around positions[f] (the next past the end is the loop start when
// looped, otherwise the frame itself) and is scaled by levels[f] times the
// gain times the pressure and by the side's gain. Every position lies in
// [0, end) with end below 2^31, as plain_voice_walk leaves them. Eight
// frames a register where the processor has AVX-512, four where it has
// AVX2, two otherwise, `widest` at most: the same bits.
void plain_voice_mix(const PlainVoiceRead& r, const double* positions, const float* levels, std::size_t n,
                     float* out, int widest = 8);
// The same with every frame's level `level` (a voice whose level holds),
// its amplitude taken once: the same bits as the levels all `level`.
void plain_voice_mix(const PlainVoiceRead& r, const double* positions, float level, std::size_t n, float* out,
                     int widest = 8);
// The same two over a stretch's positions, position + f step for frame f
// (the walk's products and sums): the same bits as over those positions
// written out.
void plain_voice_mix(const PlainVoiceRead& r, const PlainStretch& s, const float* levels, std::size_t n, float* out,
                     int widest = 8);
void plain_voice_mix(const PlainVoiceRead& r, const PlainStretch& s, float level, std::size_t n, float* out,
                     int widest = 8);
// The same, one frame at a time.
void plain_voice_mix_frames(const PlainVoiceRead& r, const double* positions, const float* levels, std::size_t n,
                            float* out);

// A point envelope (seconds, value points, at least two) at a time: the
// first point's value at or before it, the last one's past every point,
// otherwise the line from the point before the first point at or after
// the time to that point.
float point_envelope_value(std::span<const std::array<float, 2>> pts, float time);
// point_envelope_value of `count` times, four side by side where all four
// fall between the same two points: a run of such fours inside the
// segment of its first time is read without looking the segment up
// again. Each value is the one-time form's operations in its order.
void point_envelope_values(std::span<const std::array<float, 2>> pts, const float* times, std::size_t count,
                           float* out);

// A released voice fading by a fixed step over `count` frames: frame f's
// level is its envelope value (envelope[f], or `held` without one) times
// its fade (fades[f]) where the fade is not below zero, and the frame
// ends the voice where that level is at most 0.0004 while the fade is
// spent, the envelope's time (times[f]) is past its last point (last_t)
// or the release is the quick one. Writes the levels up to and with the
// frame that ends the voice; returns the frames before it, with `ended`,
// or `count`. Four frames a register.
std::size_t fade_out_levels(const float* envelope, float held, const float* fades, const float* times, float last_t,
                            bool quick, std::size_t count, float* levels, bool& ended);
// The same, one frame at a time.
std::size_t fade_out_levels_frames(const float* envelope, float held, const float* fades, const float* times,
                                   float last_t, bool quick, std::size_t count, float* levels, bool& ended);

// A released voice fading by a fixed step over a block in one pass, in
// place of its times (synth_x_detail::age_run of `time` by `dt`), fades
// (synth_x_detail::stepped_down_run of `fade` by `fall`), envelope values
// (point_envelope_values of those times, or `held` where `points` is
// empty) and fade_out_levels: the same levels, end frame and last time,
// fade and level to the bit. Taken where the times are one stretch of the
// stepped sums (frame f at time + (f + 1) d, d whole units of the time's
// binade) and so are the fades, and every time lies in one segment of the
// envelope; otherwise false, with nothing written, and the voice takes
// the passes. `levels` has room for `count` rounded up to eight.
struct FadeOutRun {
    float time = 0, dt = 0;    // the envelope's time before the block, and its step a frame
    float fade = 1, fall = 0;  // the fade before the block, and what each frame takes off
    float held = 0;            // the envelope's value where no points are given
    float last_t = 0;          // the envelope's last point's time
    bool quick = false;
};
struct FadeOutEnd {
    std::size_t heard = 0;  // the frames before the one that ends the voice, or all of them
    bool ended = false;
    float time = 0, fade = 0, level = 0;  // as the last frame taken (the ending one) leaves them
};
// Where `kept` is given, the stretches of times and fades found are kept
// there, counted to their ends, and the next block that starts where this
// one left the time and the fade, with the same steps, takes them from it
// instead of finding them again.
struct FadeOutKept {
    float time = 0, dt = 0, fade = 0, fall = 0;  // where they go on, and the steps they were found for
    float time_d = 0, fade_d = 0;
    std::size_t time_frames = 0, fade_frames = 0;  // frames left in each (0: nothing kept)
};
bool fade_out_block(std::span<const std::array<float, 2>> points, const FadeOutRun& run, std::size_t count,
                    float* levels, FadeOutEnd& end, bool wide = true, FadeOutKept* kept = nullptr);

// A held voice's envelope time moved on by `dt` over `count` frames, as
// synth_x_detail::age_run_last moves it (the block's last time alone).
// The stretch of the stepped sums it ends in is kept in `kept`, counted to
// its end, and a block that starts at the time it left, with the same step,
// takes its last time from it (time + count d, exact inside the stretch)
// instead of finding the stretch again.
struct HeldTimeKept {
    float time = 0, dt = 0, d = 0;  // where it goes on, the step it was found for, and its whole units
    std::size_t frames = 0;         // frames left in it (0: nothing kept)
};
float held_time_run(float time, float dt, std::size_t count, HeldTimeKept& kept);

}  // namespace tovu::daw
