// The master step of the mixing assistant: which slot of the master chain
// limits, what push, ceiling and release meet the loudness target, writing
// them into the chain, and the offline model of the master stage that the
// mix analysis runs over a rendered mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/param.h"
#include "daw/project/model.h"
#include "mix/loudness_scan.h"
#include "mix/mix_moves.h"

namespace tovu::daw {
class Limiter;
}

namespace tovu::mix {

// From the last slot back: an active "Tovu Master", else an active
// "Limiter", else any "Limiter" or "Tovu Master".
std::optional<std::size_t> find_master_limiter(std::span<const daw::FxSlot> slots);

struct LimiterSettings {
    daw::OwnedParams params;  // in the Limiter's words: gain, ceiling, release, lookahead
    float output_gain = 1.0f;
};
LimiterSettings master_fx_settings(const daw::FxSlot& slot);

struct LimiterTiming {
    float release_s = 0.1f;
    float lookahead_s = 0.00185f;
};
LimiterTiming limiter_timing(std::span<const daw::OwnedParam> params);

// The master move for a push H already found (and the loudness P it
// reaches); nothing when the chain already does what it asks.
std::optional<MixMove> master_limiter_move(const daw::Project& project, const std::vector<MixTrackInfo>& tracks,
                                           const std::vector<MixMove>& planned, const daw::MixMeasure& mix,
                                           float push_db, float reached_lufs, float target, float ceiling,
                                           std::string_view label);

// Searches the push on the scan, then as master_limiter_move.
std::optional<MixMove> plan_master_limiter(const daw::Project& project, const std::vector<MixTrackInfo>& tracks,
                                           const std::vector<MixMove>& planned, const daw::MixMeasure& mix,
                                           const LoudnessScan& scan, float target, float ceiling,
                                           std::string_view label);

// Leaves exactly one limiter active (a "Tovu Master" is added when the
// chain has none) and writes push, ceiling and release into it.
void set_master_limiter(daw::Project& project, float push_db, float ceiling_db, float release, float sample_rate);

// A fresh Limiter with the settings (when given), then the gain, then (when
// switched on) the true-peak limiter an offline render of a project with
// its limiter on ends with, its look-ahead delay taken out as the render
// takes it out; every sample ends finite and within -1..1. The number of
// values processed.
// `bounce` off: live playback's safety stage, as LimiterModel has it.
std::size_t run_limiter_on_buffer(std::span<float> stereo, float sample_rate,
                                  const std::optional<daw::OwnedParams>& params, float gain, bool safety,
                                  bool bounce = true);

// run_limiter_on_buffer fed a piece at a time, as a render hands its sound
// over: the Limiter works the same 2048-value blocks, so the pieces, in
// order, come out as the whole buffer would to the bit. Pieces are
// interleaved stereo of whole frames; what comes out lags behind what went
// in by less than a block and the safety stage's look-ahead until finish,
// and in all as many values come out as went in.
class LimiterModel {
public:
    // `bounce` off: the safety stage is live playback's instead (frame peaks
    // held to 0.97 with a 60 ms recovery), which holds nothing back.
    LimiterModel(float sample_rate, const std::optional<daw::OwnedParams>& params, float gain, bool safety,
                 bool bounce = true);
    ~LimiterModel();
    LimiterModel(LimiterModel&&) noexcept;
    // The limited values ready so far; valid until the next call.
    std::span<const float> add(std::span<const float> stereo);
    // The rest.
    std::span<const float> finish();

    static constexpr std::size_t kBlock = 2048;

private:
    // One block (at most 2048 values, whole frames) in place.
    void process(std::span<float> block);
    // The first `ready` values of held_, less the safety stage's delay.
    std::span<const float> hand_out(std::size_t ready);

    std::unique_ptr<daw::Effect> limiter_;
    float gain_;
    std::unique_ptr<daw::Limiter> safety_;
    bool live_;
    double k_;
    double e_ = 1.0;
    std::uint64_t skip_ = 0, flush_ = 0;
    std::vector<float> held_, scratch_;
};

}  // namespace tovu::mix
