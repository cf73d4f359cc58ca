// A running stereo loudness meter in the manner of ITU-R BS.1770: K-weighting,
// 400 ms momentary and 3 s short-term loudness, and gated integrated loudness.
// It keeps only 100 ms block energies and an 800-bin histogram of momentary
// values, so integrated loudness costs fixed memory however long the run.
#pragma once

#include <array>
#include <cstdint>

namespace tovu::daw {

// A second-order section in transposed direct form II, coefficients divided
// by a0.
struct KWeightSection {
    float a1 = 0.0f, a2 = 0.0f, s1 = 0.0f, s2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

struct LoudnessMeter {
    static constexpr int kBins = 800;
    static constexpr int kRing = 30;

    std::array<std::uint32_t, kBins> counts{};
    std::array<double, kBins> energies{};
    // Left pre-filter, left high-pass, right pre-filter, right high-pass.
    std::array<KWeightSection, 4> sections{};
    double block_sum = 0.0;
    std::uint64_t block_frames = 0;
    std::uint64_t block_length = 0;  // floor(0.1 * sample rate)
    std::array<double, kRing> ring{};
    unsigned ring_pos = 0;
    unsigned ring_count = 0;
    float momentary = -70.0f;   // LUFS
    float short_term = -70.0f;  // LUFS
};

LoudnessMeter edm_fx_core_new(float sample_rate);

// Feeds one frame.
void kweight_filter(LoudnessMeter& meter, float left, float right);

// LUFS; -70 when nothing has passed the gates.
float loudness_integrated(const LoudnessMeter& meter);

// Clears the blocks, sums and histogram; momentary and short-term read -70.
// Coefficients, filter states, block length and ring position stay.
void loudness_reset(LoudnessMeter& meter);

}  // namespace tovu::daw
