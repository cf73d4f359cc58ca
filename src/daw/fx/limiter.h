// "Limiter": a brick-wall look-ahead limiter. The audio is delayed by the
// look-ahead; a 4x true-peak detector sees the coming peaks and the gain
// ramps down linearly over the look-ahead so the output stays under the
// ceiling. It meters its own output (loudness and true peak).
// The output lags the input by lookahead_frames() + 5 frames.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "daw/dsp/loudness_meter.h"
#include "daw/dsp/true_peak.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

// The frames' wanted gains from their true peaks (`before`: the true peak
// of the frame before the first), for at most Limiter::kMaxRun frames;
// returns how many of the last frames want a gain of exactly 1.
std::size_t wanted_gains(const float* peaks, std::size_t n, float before, float f, float* wanted);

class Limiter final : public Effect {
public:
    explicit Limiter(float sample_rate);

    void process(std::span<float> block) override;
    // The master stage's limit and the copy to its output in one pass:
    // `in` times `level` limited into `out` (another place) as process()
    // limits the block after `block[k] *= level`, the same bits. The
    // output's largest left and right magnitudes come back, and whether
    // every output sample is a number under 1 in magnitude (a clamp to full
    // scale would copy such a block as it is, with those peaks).
    struct OutputPeaks {
        float left = 0.0f, right = 0.0f;
        bool within = true;
    };
    OutputPeaks process_into(std::span<const float> in, float level, float* out);
    // "gain", "ceiling", "release", "lookahead"; non-finite values ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Limiter"; }
    // Reduction, momentary, short-term, integrated, output true peak (0..1).
    std::vector<float> meters() const override;
    // "reset" and "meter".
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;

    // Set directly by the master chain.
    void set_gain_db(float db) { gain_db_ = db; }
    void set_ceiling_db(float db) { ceiling_db_ = db; }
    float gain_db() const { return gain_db_; }
    float ceiling_db() const { return ceiling_db_; }
    float release_s() const { return release_s_; }
    float lookahead_s() const { return lookahead_s_; }

    unsigned lookahead_frames() const { return n_; }
    unsigned max_lookahead() const { return d_; }
    float block_reduction_db() const { return block_reduction_; }
    // The last block's gain as the master stage reads it from the
    // reduction, 10^(-reduction / 20) (1 for none): a quiet passage's blocks
    // keep one reduction a few units in the last place above 0, so the power
    // is taken again only when the reduction's bits move.
    float block_gain();
    float reduction_display_db() const { return reduction_display_; }
    float output_peak_hold() const { return out_peak_hold_; }
    const LoudnessMeter& meter() const { return meter_; }
    LoudnessMeter& meter() { return meter_; }
    void reset_meter();
    // Off: the output's loudness and true peak are not measured (a limiter
    // whose meters nobody reads); the sound is the same.
    void set_output_metering(bool on) { meter_output_ = on; }
    // On, a run of frames that leaves a settled limiter (gain 1 over its
    // whole window) at gain 1 skips the steps that would change nothing;
    // off, every frame takes every step. The sound is the same.
    void set_quick_runs(bool on) { quick_runs_ = on; }

    // Frames a run of process takes at a time.
    static constexpr std::size_t kMaxRun = 64;

private:
    static constexpr std::size_t kRun = kMaxRun;
    void restart_window(unsigned n);
    // process() and process_into(): `src` (times `level` for the master
    // stage) limited into `dst`, which may be `src`; the master stage's
    // output peaks gathered in `peaks`.
    template <bool Master>
    void limit_frames(const float* src, float* dst, std::size_t frames, float level, OutputPeaks* peaks);
    // True when every frame of the run wants a gain of 1 and leaves the
    // smoothed gain, the window and its sum as they are (see set_quick_runs).
    bool settled_run(const float* peaks, std::size_t frames, float threshold, float rc) const;
    static constexpr std::uint64_t kSettledCap = std::uint64_t{1} << 40;
    // The block of wanted gains is full: the least from each of its places
    // to its end, for the next block's frames.
    void close_block();
    // The run's frames through the delay line at their gains (null: at q
    // each); returns the next place to write.
    // With `peaks` (the master stage's), the output's magnitudes are
    // gathered there: lanes 0 and 2 the left's, 1 and 3 the right's, and in
    // `past` the lanes of any sample not under 1.
    struct LanePeaks;
    std::size_t delay_frames(float* io, const float* in, const float* gains, float q, std::size_t frames,
                             unsigned look, float c, LanePeaks* peaks = nullptr);
    // The gains and the release step of the settings, taken again only when
    // one of them moves: a block of the engine's is 64 frames, and four
    // powers and an exponential a block were a share of a quiet one.
    void take_coefficients();
    void compute_coefficients(const std::array<float, 4>& settings);

    struct Coefficients {
        float gain, threshold, ceiling, release;
    };
    bool coefficients_ready_ = false;
    std::array<float, 4> coefficients_for_{};
    Coefficients k_{};
    // The output peak hold's decay over the last block's length.
    std::size_t hold_frames_ = 0;
    float hold_decay_ = 1.0f;

    unsigned d_;                   // largest look-ahead in frames
    // The delay line: d + 16 frames, each frame's two samples side by side
    // as the blocks hold them, so that nothing is shuffled on the way in or
    // out.
    std::vector<float> delay_;
    // A frame's look-ahead window is its own wanted gain and those of the
    // n - 1 frames before it. The frames are cut into blocks of n: a window
    // holds the end of the block before from the place after the frame's
    // own, and the start of its own block up to it (van Herk's and Gil and
    // Werman's minima). block_ holds the current block's wanted gains,
    // after_[i] the least of the block before from place i on (after_[n]
    // and, before the first block or after a restart, every place: 1, as no
    // frame asks for more than 1), block_least_ the least of the current
    // block so far.
    std::vector<float> block_;
    std::vector<float> after_;
    unsigned block_place_ = 0;
    // The places of block_ before this hold the current block's wanted
    // gains; those from here to block_place_ want 1 and are written only
    // when a run of the frame chain or a close reads them.
    unsigned block_written_ = 0;
    float block_least_ = 1.0f;
    // Every place of after_ up to n_ holds 1.
    bool after_ones_ = true;
    // d + 4 smoothed gains, each held as a double (exactly) for the
    // window's sum, which takes them as doubles.
    std::vector<double> window_;
    LoudnessMeter meter_;
    unsigned n_ = 1;
    TruePeakFir in_fir_;
    TruePeakFir out_fir_;
    std::size_t write_ = 0;
    unsigned window_index_ = 0;
    double window_sum_ = 1.0;
    std::uint64_t frame_counter_ = 0;
    float sample_rate_;
    float gain_db_ = 0.0f;
    float ceiling_db_ = -1.0f;
    float release_s_ = 0.1f;
    float lookahead_s_ = 0.00185f;
    float smoothed_ = 1.0f;
    float prev_peak_ = 0.0f;
    float block_reduction_ = 0.0f;
    // The reduction of the last least gain under 1 (by its bits) and the
    // gain of the last reduction block_gain() took: most blocks repeat them.
    std::uint32_t reduction_least_bits_ = 0x3F800000u;
    float reduction_of_least_ = 0.0f;
    std::uint32_t gain_reduction_bits_ = 0;
    float gain_of_reduction_ = 1.0f;
    float reduction_display_ = 0.0f;
    float out_peak_hold_ = 0.0f;
    bool meter_output_ = true;
    bool quick_runs_ = true;
    // Frames in a row whose smoothed gain had the bits of smoothed_
    // (capped): from n_ on, every place of the window holds it.
    std::uint64_t settled_ = kSettledCap;
    // Frames in a row whose wanted gain was exactly 1 (capped).
    std::uint64_t wanted_ones_ = kSettledCap;
};

}  // namespace tovu::daw
