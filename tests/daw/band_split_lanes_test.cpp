// The band split's chains side by side in lanes, and the Imager and OTT
// that step them so, against the one-stage-after-another split written out
// with svf_tick, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf.h"
#include "daw/dsp/svf_lanes.h"
#include "daw/fx/imager.h"
#include "daw/fx/ott.h"
#include "daw/fx/ott_gains.h"

namespace tovu::daw {
namespace {

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match a NaN with the same payload,
// neither of which float equality does.
std::uint32_t lane_bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Loud, quiet, silent, overflowing, infinite, NaN and subnormal input.
std::vector<float> lanes_signal(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x;
    // Runs of 250 loud samples alternate with 250 at a ten-thousandth of the level.
    for (int i = 0; i < 2000; ++i) x.push_back(u(rng) * (i % 500 < 250 ? 1.0f : 1e-4f));
    for (int i = 0; i < 100; ++i) x.push_back(0.0f);
    // Finite but close to the float maximum of about 3.4e38, so a difference of the two overflows.
    x.push_back(3e38f);
    x.push_back(-3e38f);
    for (int i = 0; i < 50; ++i) x.push_back(u(rng));
    x.push_back(std::numeric_limits<float>::infinity());
    for (int i = 0; i < 50; ++i) x.push_back(std::sin(0.05f * static_cast<float>(i)));
    // Ordinary samples follow the infinity and the NaN, so the comparison also covers what the
    // filter states do after them.
    x.push_back(std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 50; ++i) x.push_back(0.25f);
    x.push_back(std::numeric_limits<float>::denorm_min());
    for (int i = 0; i < 500; ++i) x.push_back(u(rng) * 7.0f);
    return x;
}

// Four splits, each lane a low or a high chain of its own split fed its own
// signal (the kinds in every mix), against svf_tick on each split: outputs
// and the chain's states bit for bit, the other chain's states untouched.
TEST(DspSvfLanes, ChainsSideBySideAreTheSplitsOneByOneBitForBit) {
    const std::vector<float> x[4] = {lanes_signal(1), lanes_signal(2), lanes_signal(3), lanes_signal(4)};
    // Each entry is a lane mask: 0 picks the low chain, -1 (all bits set) the high one.
    const Ints4 kind_sets[] = {{0, -1, 0, -1}, {0, -1, -1, 0}, {0, 0, 0, 0}, {-1, -1, -1, -1}, {-1, 0, 0, -1}};
    for (const float freq : {20.0f, 88.0f, 150.0f, 2500.0f, 21600.0f})
        for (const float rate : {22050.0f, 48000.0f}) {
            // One set of coefficients serves all four lanes; only signal, state and kind differ
            // between them.
            const SvfSplitCoeffs c = svf_split_coeffs(svf_prewarp(freq, rate));
            for (const Ints4& kinds : kind_sets) {
                SCOPED_TRACE(::testing::Message() << freq << " Hz at " << rate << ", kinds " << kinds[0] << kinds[1]
                                                << kinds[2] << kinds[3]);
                SvfState plain[4], lane_state[4];
                SvfChains4 lanes;
                // Start from states a block before left, so the loads count.
                for (int j = 0; j < 4; ++j) {
                    // Gives 0.01 to 0.08 for the eight states, negated in odd lanes, so that a
                    // state loaded into the wrong place or lane shows.
                    for (int q = 0; q < 8; ++q)
                        plain[j].ic[q] = 0.01f * static_cast<float>(q + 1) * (j % 2 ? -1.0f : 1.0f);
                    lane_state[j] = plain[j];
                    svf_chains4_load(lanes, j, lane_state[j], kinds[j] != 0);
                }
                for (std::size_t i = 0; i < x[0].size(); ++i) {
                    const Floats4 in{x[0][i], x[1][i], x[2][i], x[3][i]};
                    const Floats4 got = svf_chains4_tick(lanes, in, kinds, c);
                    for (int j = 0; j < 4; ++j) {
                        // The reference steps both chains of its split, and the lane is held to
                        // the one its kind picks.
                        const auto [low, high] = svf_tick(plain[j], x[j][i], c);
                        ASSERT_EQ(lane_bits(got[j]), lane_bits(kinds[j] ? high : low))
                            << "sample " << i << " lane " << j;
                    }
                    // The round trip must lose nothing: a state dropped or swapped here would make
                    // the following samples differ.
                    if (i % 97 == 0) {
                        // Store and load again mid-way, as block ends do.
                        for (int j = 0; j < 4; ++j) {
                            svf_chains4_store(lanes, j, lane_state[j], kinds[j] != 0);
                            svf_chains4_load(lanes, j, lane_state[j], kinds[j] != 0);
                        }
                    }
                }
                for (int j = 0; j < 4; ++j) {
                    // The copy is taken before the last store to show that it writes only the
                    // lane's own chain. The other half can't be compared with `plain`, whose
                    // svf_tick has moved both chains on.
                    SvfState before = lane_state[j];
                    svf_chains4_store(lanes, j, lane_state[j], kinds[j] != 0);
                    // The low chain holds ic[0] to ic[3], the high chain ic[4] to ic[7].
                    const int own = kinds[j] ? 4 : 0, other = kinds[j] ? 0 : 4;
                    for (int q = 0; q < 4; ++q) {
                        EXPECT_EQ(lane_bits(lane_state[j].ic[own + q]), lane_bits(plain[j].ic[own + q]))
                            << j << " " << q;
                        EXPECT_EQ(lane_bits(lane_state[j].ic[other + q]), lane_bits(before.ic[other + q]))
                            << j << " " << q;
                    }
                }
            }
        }
}

// The Imager as it stepped its splits one stage after another.
struct PlainImager {
    // The states carry over from one run() to the next, so an instance must see the same blocks in
    // the same order as the effect it is compared with.
    SvfState mid, side;
    void run(std::span<float> block, float sr, float mono_below, float width, float trim) {
        // Keeps the crossover between 20 Hz and 0.45 of the sample rate (19845 Hz at 44100), where
        // the tangent below stays finite and positive.
        const float f = std::min(std::max(mono_below, 20.0f), 0.45f * sr);
        const SvfSplitCoeffs c = svf_split_coeffs(std::tan(3.14159265358979f * f / sr));
        const float gain = std::pow(10.0f, trim / 20.0f);
        for (std::size_t k = 0; k < block.size() / 2; ++k) {
            const float l = safe_sample(block[2 * k]);
            const float r = safe_sample(block[2 * k + 1]);
            float m = (l + r) * 0.5f;
            float s = (l - r) * 0.5f;
            // At 21 Hz or less the split is skipped altogether and its states stay as they were.
            if (mono_below > 21.0f) {
                // Only the side's high part is kept, so below the crossover both channels get the
                // same mid signal. The mid is split and summed again, so that it passes through
                // the same crossover as the side.
                s = svf_tick_high(side, s, c);
                const auto [ml, mh] = svf_tick(mid, m, c);
                m = ml + mh;
            }
            // The order of these operations is part of the reference: regrouping them could round
            // differently and break the bit comparison.
            block[2 * k] = safe_sample((m + s * width) * gain);
            block[2 * k + 1] = safe_sample((m - s * width) * gain);
        }
    }
};

// Interleaves two mono signals as left and right, as long as the shorter one.
std::vector<float> stereo_of(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(2 * std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < out.size() / 2; ++k) {
        out[2 * k] = a[k];
        out[2 * k + 1] = b[k];
    }
    return out;
}

TEST(DspSvfLanes, ImagerIsItsSplitsStageByStageBitForBit) {
    const std::vector<float> in = stereo_of(lanes_signal(5), lanes_signal(6));
    // mono below 0 (off), 0.02 (off), the song's settings, the top.
    for (const float rate : {44100.0f, 48000.0f})
        for (const float mono : {0.0f, 0.019f, 0.3f, 0.5f, 0.72f, 1.0f})
            for (const float width : {0.0f, 0.5f, 0.8f, 1.0f}) {
                SCOPED_TRACE(::testing::Message() << rate << " mono " << mono << " width " << width);
                Imager im(rate);
                im.set_param("mono below", mono);
                im.set_param("width", width);
                im.set_param("out", 0.6f);
                PlainImager plain;
                std::vector<float> got = in, want = in;
                // The passes aren't independent: each block size works in place on the output of
                // the one before, with the filter states carried along. The comparison comes after
                // the last pass.
                for (const std::size_t block : {std::size_t{1}, std::size_t{64}, std::size_t{333}, std::size_t{4096}}) {
                    for (std::size_t at = 0; at < got.size(); at += 2 * block) {
                        // Counts floats, two to a frame; the last block may be shorter.
                        const std::size_t n = std::min(2 * block, got.size() - at);
                        im.process(std::span<float>(got).subspan(at, n));
                        // The reference takes the settings as the Imager reports them, in Hz and
                        // dB, so the mapping from the 0 to 1 parameters isn't repeated here.
                        plain.run(std::span<float>(want).subspan(at, n), rate, im.mono_below_hz(), im.width(),
                                  im.trim_db());
                    }
                }
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(lane_bits(got[i]), lane_bits(want[i])) << "sample " << i;
            }
}

// The OTT as it stepped its three splits one after another, channel by
// channel, with its band gains as the effect takes them (ott_band_gains,
// held to the library form in ott_gains_test.cpp).
struct PlainOtt {
    OttStage stage[3];
    float depth = 0.6f, time = 0.3f, upward = 0.6f, downward = 0.8f;
    // Works on its own copy and returns it, so the caller's block stays as it was.
    std::vector<float> run(std::vector<float> block, unsigned stages, float sr) {
        const float top = 0.45f * sr;
        const float pi = 3.14159265358979f;
        const SvfSplitCoeffs g1 = svf_split_coeffs(std::tan(pi * std::min(88.0f, top) / sr));
        const SvfSplitCoeffs g2 = svf_split_coeffs(std::tan(pi * std::min(2500.0f, top) / sr));
        // Scales the attack and release times from 0.05 at time 0 to 2 at time 1; the default 0.3
        // gives 0.635.
        const float t = 1.95f * time + 0.05f;
        // Turns a time constant in seconds into a per-sample decay factor. The low band's attack
        // at t = 0.635 is about 0.0305 s, which at 48000 Hz gives about 0.99932.
        auto coeff = [&](float tau) { return std::exp(-1.0f / (tau * sr)); };
        OttBandSettings bands;
        // Three bands fill lanes 0 to 2; the fourth is padding and stays at 0 throughout.
        bands.attack = Floats4{coeff(0.048f * t), coeff(0.022f * t), coeff(0.0135f * t), 0.0f};
        bands.release = Floats4{coeff(0.28f * t), coeff(0.28f * t), coeff(0.13f * t), 0.0f};
        bands.threshold = Floats4{-28.0f, -30.0f, -34.0f, 0.0f};
        bands.band_gain = Floats4{1.0f, 1.0f, 1.0f, 0.0f};
        bands.fast = coeff(0.0005f);
        bands.downward = downward;
        bands.upward = upward;
        bands.depth = depth;
        // The stages run in series: each one reads the block the stage before it has written.
        for (unsigned n = 0; n < stages; ++n) {
            OttStage& st = stage[n];
            for (std::size_t k = 0; k < block.size() / 2; ++k) {
                float band[3][2];
                for (int ch = 0; ch < 2; ++ch) {
                    const float x = safe_sample(block[2 * k + ch]);
                    // The first split takes the low band off, and the second cuts the rest into
                    // mid and high. The low band also goes through a split at the second frequency
                    // and is summed again, so it passes the same crossover as the other two.
                    const auto [lp1, rest] = svf_tick(st.low_split[ch], x, g1);
                    const auto [mid, high] = svf_tick(st.high_split[ch], rest, g2);
                    const auto [al, ah] = svf_tick(st.low_allpass[ch], lp1, g2);
                    band[0][ch] = al + ah;
                    band[1][ch] = mid;
                    band[2][ch] = high;
                }
                float peak[3];
                for (int b = 0; b < 3; ++b) {
                    peak[b] = 0.0f;
                    // Both channels share one peak per band, hence one gain. Starting from 0 and
                    // replacing only on a true comparison, a NaN sample never becomes the peak.
                    if (std::abs(band[b][0]) > peak[b]) peak[b] = std::abs(band[b][0]);
                    if (std::abs(band[b][1]) > peak[b]) peak[b] = std::abs(band[b][1]);
                }
                Floats4 env_a{st.env_a[0], st.env_a[1], st.env_a[2], 0.0f};
                Floats4 env_b{st.env_b[0], st.env_b[1], st.env_b[2], 0.0f};
                Floats4 gc{};
                const Floats4 peaks{peak[0], peak[1], peak[2], 0.0f};
                // Updates the envelopes and the gain change in place, so they are copied back to
                // the stage below for the next frame.
                const Floats4 gain = ott_band_gains(bands, peaks, env_a, env_b, gc);
                for (int b = 0; b < 3; ++b) {
                    st.env_a[b] = env_a[b];
                    st.env_b[b] = env_b[b];
                    st.gain_change[b] = gc[b];
                }
                for (int ch = 0; ch < 2; ++ch)
                    block[2 * k + ch] =
                        safe_sample(band[0][ch] * gain[0] + band[1][ch] * gain[1] + band[2][ch] * gain[2]);
            }
        }
        return block;
    }
};

TEST(DspSvfLanes, OttIsItsSplitsStageByStageBitForBit) {
    const std::vector<float> in = stereo_of(lanes_signal(7), lanes_signal(8));
    struct Setting {
        // `stages` is a 0 to 1 parameter like the others, not a count; the count is read back with
        // stage_count().
        float depth, time, upward, downward, stages;
    };
    const Setting settings[] = {
        {0.6f, 0.3f, 0.6f, 0.8f, 0.0f}, {1.0f, 0.0f, 1.0f, 1.0f, 1.0f}, {0.3f, 1.0f, 0.0f, 1.0f, 0.5f}};
    for (const float rate : {44100.0f, 48000.0f})
        for (const Setting& s : settings) {
            SCOPED_TRACE(::testing::Message() << rate << " depth " << s.depth << " stages " << s.stages);
            Ott ott(rate);
            ott.set_param("depth", s.depth);
            ott.set_param("time", s.time);
            ott.set_param("upward", s.upward);
            ott.set_param("downward", s.downward);
            ott.set_param("stages", s.stages);
            PlainOtt plain;
            plain.depth = s.depth;
            plain.time = s.time;
            plain.upward = s.upward;
            plain.downward = s.downward;
            std::vector<float> got = in;
            std::vector<float> want;
            // `got` isn't reset between block sizes, so each pass processes the output of the one
            // before, while `want` is rebuilt from the same input.
            for (const std::size_t block : {std::size_t{1}, std::size_t{64}, std::size_t{777}}) {
                want.clear();
                for (std::size_t at = 0; at < got.size(); at += 2 * block) {
                    const std::size_t n = std::min(2 * block, got.size() - at);
                    // Has to be copied before process() overwrites that stretch of `got`, since
                    // the reference needs the same input.
                    const std::vector<float> piece(got.begin() + at, got.begin() + at + n);
                    ott.process(std::span<float>(got).subspan(at, n));
                    const std::vector<float> p = plain.run(piece, ott.stage_count(), rate);
                    want.insert(want.end(), p.begin(), p.end());
                }
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(lane_bits(got[i]), lane_bits(want[i])) << "block " << block << " sample " << i;
            }
            for (unsigned n = 0; n < ott.stage_count(); ++n)
                for (int b = 0; b < 3; ++b) {
                    EXPECT_EQ(lane_bits(ott.stage(n).env_a[b]), lane_bits(plain.stage[n].env_a[b]));
                    EXPECT_EQ(lane_bits(ott.stage(n).gain_change[b]), lane_bits(plain.stage[n].gain_change[b]));
                    for (int ch = 0; ch < 2; ++ch)
                        for (int q = 0; q < 8; ++q) {
                            // All eight states are compared, both chains of each split. The
                            // reference steps both on every sample, so the effect has to keep both
                            // up to date too.
                            const OttStage &got_stage = ott.stage(n), &want_stage = plain.stage[n];
                            EXPECT_EQ(lane_bits(got_stage.high_split[ch].ic[q]),
                                      lane_bits(want_stage.high_split[ch].ic[q]));
                            EXPECT_EQ(lane_bits(got_stage.low_allpass[ch].ic[q]),
                                      lane_bits(want_stage.low_allpass[ch].ic[q]));
                        }
                }
        }
}

}  // namespace
}  // namespace tovu::daw
