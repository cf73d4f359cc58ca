// The master limiter plan: which slot limits, its settings and timing, the
// master move and its text, writing the settings, and the offline model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "daw/engine/render.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/limiter.h"
#include "mix/master_limiter.h"

namespace tovu::mix {
namespace {

// The name has to be one that fx_slot_new accepts: the check on the optional does not stop the
// test, and the slot is moved out of it right after. The slots are made for 48 kHz, the rate used
// by the whole test file.
daw::FxSlot limiter_slot(std::string_view name, bool bypass = false) {
    std::optional<daw::FxSlot> s = daw::fx_slot_new(name, 48000);
    EXPECT_TRUE(s) << name;
    s->bypass = bypass;
    return std::move(*s);
}

// Looks the parameter up by name because fx_slot_set_param takes an index. A name the slot does
// not have changes nothing and raises no failure, so the spelling must match the effect's own
// parameter list.
void limiter_set(daw::FxSlot& s, std::string_view name, float v) {
    for (std::size_t i = 0; i < s.params.size(); ++i)
        if (s.params[i].name == name) daw::fx_slot_set_param(s, i, v);
}

TEST(FindMasterLimiter, ActiveMasterFirstThenLimiterThenAny) {
    std::vector<daw::FxSlot> chain;
    EXPECT_FALSE(find_master_limiter(chain));
    chain.push_back(limiter_slot("Limiter", true));
    // A bypassed limiter still counts when there is nothing better, so the caller can switch it on
    // again and need not add a second one.
    EXPECT_EQ(find_master_limiter(chain), 0u);
    chain.push_back(limiter_slot("Tovu Master"));
    chain.push_back(limiter_slot("Limiter"));
    // The active Tovu Master at 1 wins over the bypassed Limiter before it and the active Limiter
    // after it.
    EXPECT_EQ(find_master_limiter(chain), 1u);
    chain[1].bypass = true;
    EXPECT_EQ(find_master_limiter(chain), 2u);
    chain[2].bypass = true;
    // With all three bypassed the answer is the last slot, neither the first one nor the Tovu
    // Master.
    EXPECT_EQ(find_master_limiter(chain), 2u);
    std::vector<daw::FxSlot> other;
    other.push_back(limiter_slot("EQ"));
    EXPECT_FALSE(find_master_limiter(other));
}

TEST(MasterFxSettings, TovuMasterInLimiterWordsAndTiming) {
    daw::FxSlot m = limiter_slot("Tovu Master");
    // The push knob is handed over unchanged as the Limiter's "gain", while output becomes a
    // separate linear factor: halfway up the knob is -6 dB, about 0.501.
    limiter_set(m, "push", 0.25f);
    limiter_set(m, "output", 0.5f);
    const LimiterSettings s = master_fx_settings(m);
    ASSERT_EQ(s.params.size(), 4u);
    EXPECT_EQ(s.params[0].name, "gain");
    EXPECT_FLOAT_EQ(s.params[0].value, 0.25f);
    EXPECT_EQ(s.params[3].name, "lookahead");
    EXPECT_NEAR(s.output_gain, std::pow(10.0, -6.0 / 20), 1e-5);
    // A plain Limiter already speaks in these words, so its parameters pass through as they are,
    // with no trim after it.
    daw::FxSlot lim = limiter_slot("Limiter");
    EXPECT_EQ(master_fx_settings(lim).params, lim.params);
    EXPECT_EQ(master_fx_settings(lim).output_gain, 1.0f);

    // The release knob is logarithmic. Both expected values fit 0.01 s times 100 to the power of
    // the knob: 0.3 gives about 0.0398 s and 0.5 gives 0.1 s.
    EXPECT_NEAR(limiter_timing(std::vector<daw::OwnedParam>{{"release", 0.3f}}).release_s, 0.0398, 1e-4);
    EXPECT_NEAR(limiter_timing(std::vector<daw::OwnedParam>{{"release", 0.5f}}).release_s, 0.1, 1e-6);
    // Missing parameters fall back to fixed timings, and the fallback release equals the knob at
    // 0.5.
    const LimiterTiming none = limiter_timing({});
    EXPECT_FLOAT_EQ(none.release_s, 0.1f);
    EXPECT_FLOAT_EQ(none.lookahead_s, 0.00185f);
    EXPECT_FLOAT_EQ(limiter_timing(std::vector<daw::OwnedParam>{{"lookahead", 1}}).lookahead_s, 0.005f);
}

// A track that sounds the whole time at one steady level, with RMS and active level both at -20
// dB, so that only its index and fader differ between tests.
MixTrackInfo track_at(std::size_t index, float level) {
    MixTrackInfo t;
    t.track = index;
    t.name = "T" + std::to_string(index);
    t.level = level;
    t.measure.active_level_db = -20;
    t.measure.rms_db = -20;
    t.measure.active_share = 1;
    return t;
}

daw::MixMeasure mix_at(float lufs, float tp) {
    daw::MixMeasure m;
    m.loudness_lufs = lufs;
    m.true_peak_db = tp;
    return m;
}

TEST(MasterLimiterMove, PushAfterFaderCuts) {
    daw::Project p = daw::project_new();
    // The chain is emptied so that the result does not depend on which master effects a new
    // project starts with.
    p.master_effects.clear();
    p.master_level = 1;
    // One track whose fader goes down 2 dB.
    std::vector<MixTrackInfo> tracks{track_at(0, 1.0f)};
    // A gain move holds the new linear fader level, not a change in dB: -2 dB from a level of 1 is
    // about 0.794.
    std::vector<MixMove> planned{{"gain", {static_cast<float>(std::pow(10.0, -2.0 / 20))}, "", 0}};
    // The numbers after the measurement are the push in dB, the loudness that push reaches, the
    // target loudness and the ceiling. Passing the reached loudness apart from the target is what
    // lets the text admit a shortfall.
    auto move = master_limiter_move(p, tracks, planned, mix_at(-20, -3), 6, -14, -14, -1, "Streaming -14");
    ASSERT_TRUE(move);
    EXPECT_EQ(move->kind, "master");
    EXPECT_EQ(move->track, -1);
    ASSERT_EQ(move->values.size(), 4u);
    EXPECT_FLOAT_EQ(move->values[0], 1);
    // The 6 dB push was worked out for the mix before the fader cut. The planned move takes 2 dB
    // away ahead of the limiter, so the push has to grow to 8 dB to land on the same loudness.
    EXPECT_NEAR(move->values[1], 8, 1e-4);
    EXPECT_EQ(move->values[2], -1);
    EXPECT_EQ(move->values[3], 0.5f);
    EXPECT_EQ(move->text,
              "the master is at -20.0 LUFS, -3.0 dBTP; for -14.0 LUFS (Streaming -14): +8.0 dB into Tovu Master's "
              "limiter, ceiling -1.0 dBTP");
    // A loud target: the shorter release, and the reach when it falls short.
    move = master_limiter_move(p, tracks, {}, mix_at(-20, -3), 24, -9, -7, -1, "Club EDM -7");
    EXPECT_EQ(move->values[3], 0.3f);
    EXPECT_NE(move->text.find(" (it can reach about -9.0 LUFS)"), std::string::npos) << move->text;
    // Q = 30 dB is held to 24.
    move = master_limiter_move(p, tracks, {}, mix_at(-40, -20), 30, -14, -14, -1, "x");
    EXPECT_EQ(move->values[1], 24);
}

// When the mix is louder than the target, the push stays at 0 and the master level makes the cut:
// -3 dB is a factor of about 0.708.
TEST(MasterLimiterMove, MasterDownAfterTheLimiter) {
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    p.master_effects.push_back(limiter_slot("Limiter"));
    auto move = master_limiter_move(p, {}, {}, mix_at(-8, 0), -3, -11, -11, -1, "Loud streaming -11");
    ASSERT_TRUE(move);
    EXPECT_NEAR(move->values[0], 0.708, 1e-3);
    EXPECT_EQ(move->values[1], 0);
    EXPECT_NE(move->text.find("the master down 3.0 dB after the true-peak Limiter"), std::string::npos) << move->text;
}

TEST(MasterLimiterMove, NothingWhenTheChainAlreadyDoesIt) {
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    daw::FxSlot m = limiter_slot("Tovu Master");
    // Knob positions for the settings the plan would ask for: 8 dB on a 24 dB push range, and a
    // ceiling of -1 dB on a range from -6 to 0, which is 5/6. If these mappings change, the chain
    // no longer matches the plan and a move appears.
    limiter_set(m, "push", 8.0f / 24);
    limiter_set(m, "ceiling", 5.0f / 6);
    limiter_set(m, "lim rel", 0.5f);
    limiter_set(m, "output", 1);
    p.master_effects.push_back(std::move(m));
    p.master_level = 1;
    EXPECT_FALSE(master_limiter_move(p, {}, {}, mix_at(-14, -1), 8, -14, -14, -1, "x"));
    // A bypassed limiter is always switched on again.
    p.master_effects[0].bypass = true;
    EXPECT_TRUE(master_limiter_move(p, {}, {}, mix_at(-14, -1), 8, -14, -14, -1, "x"));
    p.master_effects[0].bypass = false;
    // The limiter matches again here, so the master level alone, 0.9 where the plan wants 1, is
    // enough to call for a move.
    p.master_level = 0.9f;
    EXPECT_TRUE(master_limiter_move(p, {}, {}, mix_at(-14, -1), 8, -14, -14, -1, "x"));
}

TEST(MasterLimiterPlan, SearchesThePushOnTheScan) {
    std::vector<float> song(2 * 48000 * 4);
    for (std::size_t i = 0; i < song.size() / 2; ++i)
        song[2 * i] = song[2 * i + 1] = 0.05f * static_cast<float>(std::sin(i * 0.05));
    const LoudnessScan scan = measure_loudness_true_peak(song, 48000);
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    auto move = plan_master_limiter(p, {}, {}, mix_at(-30, -20), scan, -14, -1, "Streaming -14");
    ASSERT_TRUE(move);
    // The push found meets the target on the scan.
    EXPECT_NEAR(loudness_after_master(scan, move->values[1], -1, 0.1f, 0.00185f), -14, 0.05);
    EXPECT_EQ(move->text.find("(it can reach"), std::string::npos);
}

TEST(SetMasterLimiter, AddsOrReusesOneActiveLimiter) {
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    set_master_limiter(p, 12, -1, 0.3f, 48000);
    ASSERT_EQ(p.master_effects.size(), 1u);
    const daw::FxSlot& m = p.master_effects[0];
    EXPECT_EQ(m.name, "Tovu Master");
    // Decibels are turned into knob positions: 12 dB of a 24 dB range is 0.5.
    EXPECT_FLOAT_EQ(daw::param_value_by_name(m.params, "push"), 0.5f);
    EXPECT_FLOAT_EQ(daw::param_value_by_name(m.params, "ceiling"), 5.0f / 6);
    EXPECT_FLOAT_EQ(daw::param_value_by_name(m.params, "lim rel"), 0.3f);
    EXPECT_FLOAT_EQ(daw::param_value_by_name(m.params, "output"), 1.0f);

    daw::Project q = daw::project_new();
    q.master_effects.clear();
    q.master_effects.push_back(limiter_slot("Limiter", true));
    q.master_effects.push_back(limiter_slot("Limiter"));
    q.master_effects.push_back(limiter_slot("EQ"));
    // Each value is out of range on purpose and is held to the end of its knob: 48 dB to 1, a -10
    // dB ceiling to 0 and release 2 to 1. They go into the active Limiter at 1, under its own
    // names "gain" and "release", with no slot added and the bypassed one left off.
    set_master_limiter(q, 48, -10, 2, 48000);
    ASSERT_EQ(q.master_effects.size(), 3u);
    EXPECT_TRUE(q.master_effects[0].bypass);
    EXPECT_FALSE(q.master_effects[1].bypass);
    EXPECT_FLOAT_EQ(daw::param_value_by_name(q.master_effects[1].params, "gain"), 1);
    EXPECT_FLOAT_EQ(daw::param_value_by_name(q.master_effects[1].params, "ceiling"), 0);
    EXPECT_FLOAT_EQ(daw::param_value_by_name(q.master_effects[1].params, "release"), 1);
    EXPECT_FALSE(q.master_effects[2].bypass);
}

TEST(RunLimiterOnBuffer, SafetyGainAndCleanSamples) {
    // The safety stage is the true-peak limiter a bounce ends with: a
    // full-scale sine comes out under its -2 dBTP ceiling, in time with what
    // went in, as many values as went in.
    std::vector<float> b(2 * 4800);
    for (std::size_t i = 0; i < b.size() / 2; ++i) b[2 * i] = b[2 * i + 1] = std::sin(static_cast<float>(i) * 0.05f);
    const std::vector<float> before = b;
    EXPECT_EQ(run_limiter_on_buffer(b, 48000, std::nullopt, 1.0f, true), b.size());
    float top = 0;
    for (float v : b) top = std::max(top, std::fabs(v));
    EXPECT_LT(top, std::pow(10.0f, -2.0f / 20.0f));
    EXPECT_GT(top, std::pow(10.0f, -2.6f / 20.0f));
    std::size_t loud = 0, same_sign = 0;
    // The first 1000 frames are skipped so that the start does not count.
    for (std::size_t i = 2000; i < b.size(); ++i) {
        // Samples near a zero crossing are left out, since a small change could flip their sign.
        // The sine moves 0.05 radians a frame and passes 0.3 after about six frames, so an output
        // late by much more than that would show up as wrong signs.
        if (std::fabs(before[i]) < 0.3f) continue;
        ++loud;
        same_sign += (b[i] > 0) == (before[i] > 0);
    }
    EXPECT_EQ(same_sign, loud) << "the output is in time with the input";

    // Live playback's stage (what the mix analysis measures loudness on):
    // frame peaks to 0.97, then e·pk exactly 0.97 is not cut again and
    // recovers by (1 - e)·k.
    LimiterModel live(48000, std::nullopt, 1.0f, true, false);
    const std::vector<float> hot = {1.0f, 1.0f, 0.97f, 0.97f, 0.0f, 0.0f};
    std::vector<float> heard;
    const auto first = live.add(hot);
    heard.assign(first.begin(), first.end());
    const auto rest = live.finish();
    heard.insert(heard.end(), rest.begin(), rest.end());
    ASSERT_EQ(heard.size(), hot.size());
    EXPECT_FLOAT_EQ(heard[0], 0.97f);
    // The recovery per frame for a 60 ms time constant, about 0.000347. The second frame should
    // therefore sit about 0.00001 above 0.97 times 0.97, which the tolerance of 1e-6 can still
    // tell from no recovery at all.
    const double k = 1.0 - std::exp(-1.0 / (0.06 * 48000));
    EXPECT_NEAR(heard[2], 0.97 * (0.97 + 0.03 * k), 1e-6);

    std::vector<float> c = {0.8f, NAN, 0.1f, -0.9f, 7.0f};
    // Five values are two stereo frames and one left over, so 4 are processed. Gain comes before
    // the clamp: 0.8 doubles to 1.6 and is cut to 1, while NaN becomes 0.
    EXPECT_EQ(run_limiter_on_buffer(c, 48000, std::nullopt, 2.0f, false), 4u);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 0.2f);
    EXPECT_EQ(c[3], -1.0f);
    EXPECT_EQ(c[4], 7.0f);  // the odd last value is left alone

    // Through a Limiter held to -6 dBTP the loud sine comes down.
    std::vector<float> sine(2 * 48000);
    for (std::size_t i = 0; i < sine.size() / 2; ++i) sine[2 * i] = sine[2 * i + 1] = 0.9f * std::sin(i * 0.06f);
    daw::OwnedParams params{{"gain", 0}, {"ceiling", 0}, {"release", 0.5f}, {"lookahead", 0.3f}};
    run_limiter_on_buffer(sine, 48000, params, 1.0f, false);
    float peak = 0;
    // Only the second half is measured, after the limiter has settled. -6 dB is about 0.501, so
    // 0.55 leaves a little room.
    for (std::size_t i = sine.size() / 2; i < sine.size(); ++i) peak = std::max(peak, std::fabs(sine[i]));
    EXPECT_LT(peak, 0.55f);
}


// The plain model: the Limiter over the whole buffer in 2048-value blocks,
// then gain and the safety stage (the bounce's true-peak limiter) and clamp.
void plain_limit(std::vector<float>& b, float rate, const std::optional<daw::OwnedParams>& params, float gain,
                 bool safety) {
    if (params) {
        std::unique_ptr<daw::Effect> limiter = daw::make_effect("Limiter", rate);
        ASSERT_TRUE(limiter);
        for (const daw::OwnedParam& p : *params) limiter->set_param(p.name, p.value);
        // One limiter runs through all the blocks, so its state carries over from block to block.
        // The block size is even, which keeps left and right together.
        for (std::size_t i = 0; i < b.size(); i += 2048)
            limiter->process(std::span<float>(b).subspan(i, std::min<std::size_t>(2048, b.size() - i)));
    }
    if (safety) {
        // The bounce's true-peak stage over the whole buffer and the silence
        // after it, its look-ahead taken out.
        daw::OfflineLimiter stage = daw::make_offline_limiter(rate);
        // The stage delivers its output late by `held` frames, two values each. With 100 held
        // frames, the output is 200 values longer than the input, the silence pushes the last 200
        // out, and dropping the first 200 restores both length and timing.
        std::vector<float> out(b.size() + 2 * stage.held);
        for (std::size_t i = 0; i < b.size(); i += 2048) {
            const std::size_t n = std::min<std::size_t>(2048, b.size() - i);
            stage.limiter->process_into(std::span<const float>(b).subspan(i, n), gain, out.data() + i);
        }
        const std::vector<float> silence(2 * stage.held, 0.0f);
        stage.limiter->process_into(silence, gain, out.data() + b.size());
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(2 * stage.held), out.end(), b.begin());
    } else {
        for (float& v : b) v *= gain;
    }
    // The finite check has to come first, because std::clamp hands NaN straight back. Infinity
    // also becomes 0, not full scale.
    for (float& v : b) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// The limiter model fed in pieces of any size, and run_limiter_on_buffer,
// match the plain model, with and without the Limiter and safety stage.
TEST(LimiterModel, PiecesLimitAsTheWholeBufferBitForBit) {
    // 60022 values do not divide by 2048, so the last block is a short one of 630 values and the
    // partial-block path is tested too.
    std::vector<float> song(2 * 30011);
    for (std::size_t i = 0; i < song.size() / 2; ++i) {
        // The level climbs from 0.4 to almost 2.0 every 9000 frames and then drops, so the
        // limiters both cut and recover. The channels have different pitches, so a swap of left
        // and right would show.
        const float swell = 0.4f + 1.6f * static_cast<float>(i % 9000) / 9000.0f;
        song[2 * i] = swell * std::sin(static_cast<float>(i) * 0.031f);
        song[2 * i + 1] = swell * std::sin(static_cast<float>(i) * 0.047f);
    }
    const daw::OwnedParams params{{"gain", 0.3f}, {"ceiling", 0.6f}, {"release", 0.4f}, {"lookahead", 0.3f}};
    struct Case {
        bool limiter, safety;
        float gain;
    };
    for (const Case c : {Case{true, true, 1.0f}, Case{true, false, 0.7f}, Case{false, true, 1.6f}}) {
        const std::optional<daw::OwnedParams> with = c.limiter ? std::optional(params) : std::nullopt;
        std::vector<float> whole = song;
        plain_limit(whole, 48000, with, c.gain, c.safety);
        std::vector<float> at_once = song;
        run_limiter_on_buffer(at_once, 48000, with, c.gain, c.safety);
        EXPECT_EQ(at_once, whole);
        // A single frame, exactly one block, a size that straddles block edges, and sixteen blocks
        // at once. All are even, so no piece splits a frame.
        for (std::size_t piece : {std::size_t{2}, std::size_t{2048}, std::size_t{3000}, std::size_t{32768}}) {
            LimiterModel model(48000, with, c.gain, c.safety);
            std::vector<float> got;
            for (std::size_t at = 0; at < song.size(); at += piece) {
                const auto out = model.add(std::span<const float>(song).subspan(at, std::min(piece, song.size() - at)));
                got.insert(got.end(), out.begin(), out.end());
            }
            // What the model still holds back comes out here; without it the output would not have
            // to match the input in length.
            const auto rest = model.finish();
            got.insert(got.end(), rest.begin(), rest.end());
            ASSERT_EQ(got.size(), whole.size()) << piece;
            // Comparing bytes is stricter than comparing floats, which would treat 0 and -0 as
            // equal.
            EXPECT_EQ(std::memcmp(got.data(), whole.data(), whole.size() * sizeof(float)), 0)
                << "piece " << piece << " limiter " << c.limiter << " safety " << c.safety;
        }
    }
}

}  // namespace
}  // namespace tovu::mix
