// The Rodiv E synthesizer: parameters, presets, voices and rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "daw/inst/instrument_factory.h"
#include "daw/inst/synth_x.h"
#include "daw/inst/synth_x_detail.h"
#include "daw/inst/synth_x_filter.h"
#include "daw/inst/synth_x_wave_pair.h"

namespace tovu::daw {
namespace {

std::unique_ptr<SynthX> made_synth(float rate = 48000.0f) {
    auto inst = make_instrument("synth", rate);
    auto* s = dynamic_cast<SynthX*>(inst.get());
    EXPECT_NE(s, nullptr);
    inst.release();
    return std::unique_ptr<SynthX>(s);
}

std::vector<float> render(SynthX& s, std::size_t frames, std::size_t block = 64) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += 2 * block)
        s.render(std::span<float>(out.data() + at, std::min(2 * block, out.size() - at)));
    return out;
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Draws in [0, 1) from a seed by xorshift32, a table's inputs.
struct UnitDraws {
    std::uint32_t seed;
    float operator()() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    }
};

double channel_rms(std::span<const float> x, std::size_t channel = 0) {
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = channel; i < x.size(); i += 2, ++n) sum += double(x[i]) * x[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

// Fundamental of the left channel: the shortest lag whose normalised
// autocorrelation comes within 10% of the best one between 50 Hz and 2 kHz.
double pitch_hz(std::span<const float> x, float rate) {
    const std::size_t frames = x.size() / 2;
    const std::size_t lo = static_cast<std::size_t>(rate / 2000.0f);
    const std::size_t hi = static_cast<std::size_t>(rate / 50.0f);
    std::vector<double> r(hi + 1, 0.0);
    double best = 0.0;
    for (std::size_t lag = lo; lag <= hi && lag < frames; ++lag) {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t f = 0; f + lag < frames; ++f) {
            num += double(x[2 * f]) * x[2 * (f + lag)];
            e0 += double(x[2 * f]) * x[2 * f];
            e1 += double(x[2 * (f + lag)]) * x[2 * (f + lag)];
        }
        r[lag] = e0 > 0 && e1 > 0 ? num / std::sqrt(e0 * e1) : 0.0;
        best = std::max(best, r[lag]);
    }
    for (std::size_t lag = lo + 1; lag < hi; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            // Parabolic refinement around the peak.
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double d = a - 2 * b + c;
            const double shift = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
            return rate / (lag + shift);
        }
    return 0.0;
}

TEST(SynthX, ParameterTableStoresAndReports) {
    auto s = made_synth();
    EXPECT_EQ(s->name(), "Tovu Rodiv E");
    const auto p = s->params();
    ASSERT_EQ(p.size(), 47u);
    EXPECT_EQ(p.front().name, "wave");
    EXPECT_EQ(p.back().name, "glide");
    EXPECT_FLOAT_EQ(*s->get_param("attack"), 0.05f);
    EXPECT_FLOAT_EQ(*s->get_param("fenv attack"), 0.05f);
    EXPECT_NEAR(*s->get_param("decay"), 0.28868f, 1e-5f);
    EXPECT_FLOAT_EQ(*s->get_param("release"), 0.25f);
    EXPECT_NEAR(*s->get_param("fenv decay"), 0.31623f, 1e-5f);
    EXPECT_NEAR(*s->get_param("bend range"), 0.0434783f, 1e-6f);

    s->set_param("attack", 0.5f);
    EXPECT_FLOAT_EQ(s->stored("attack"), 0.5f);
    EXPECT_FLOAT_EQ(*s->get_param("attack"), 0.5f);
    struct Mode {
        float v;
        std::uint8_t mode;
        float reported;
    } modes[] = {{0.5f, 2, 0.5f}, {0.2f, 0, 0.0f}, {0.7f, 1, 1.0f}, {0.33f, 2, 0.5f}, {0.66f, 1, 1.0f}};
    for (const auto& m : modes) {
        s->set_param("filt mode", m.v);
        EXPECT_EQ(s->filter_mode(), m.mode) << m.v;
        EXPECT_EQ(*s->get_param("filt mode"), m.reported) << m.v;
    }
    s->set_param("pulse", 0.0f);
    EXPECT_FLOAT_EQ(*s->get_param("pulse"), 0.05f);
    s->set_param("cutoff", std::numeric_limits<float>::quiet_NaN());
    s->set_param("cutoff", std::numeric_limits<float>::infinity());
    s->set_param("Cutoff", 0.1f);
    EXPECT_FLOAT_EQ(*s->get_param("cutoff"), 0.6f);
    s->set_param("cutoff", 7.0f);
    EXPECT_FLOAT_EQ(*s->get_param("cutoff"), 1.0f);
    EXPECT_FALSE(s->get_param("nothing").has_value());
}

TEST(SynthX, PresetsStartFromInitSaw) {
    auto s = made_synth();
    ASSERT_EQ(s->preset_names().size(), 5u);
    s->set_param("filt mode", 1.0f);
    s->set_param("wave", 0.1f);
    s->load_preset("FM Bell");
    EXPECT_EQ(s->filter_mode(), 0);
    EXPECT_FLOAT_EQ(*s->get_param("wave"), 0.66f);
    EXPECT_FLOAT_EQ(*s->get_param("fm"), 1.0f);
    EXPECT_FLOAT_EQ(s->stored("decay"), 1.6f);
    EXPECT_FLOAT_EQ(s->stored("release"), 0.8f);
    const auto init = made_synth();
    for (std::string_view name : {"Init Saw", "No Such Preset"}) {
        s->load_preset("Hybrid Pad");
        s->set_param("filt mode", 0.5f);
        s->load_preset(name);
        EXPECT_EQ(s->params_owned(), init->params_owned()) << name;
        EXPECT_EQ(s->filter_mode(), 0);
    }
}

TEST(SynthX, EnvelopesShapeANote) {
    auto s = made_synth();
    s->set_param("attack", std::sqrt(0.05f / 2.0f));  // 50 ms
    s->set_param("sustain", 0.5f);
    s->set_param("release", std::sqrt(0.1f / 4.0f));  // 100 ms
    s->note_on(69, 1.0f);
    auto attack = render(*s, 2400);  // 50 ms
    // Level rises through the attack.
    const double early = channel_rms(std::span<const float>(attack.data(), 480));
    const double late = channel_rms(std::span<const float>(attack.data() + 4000, 800));
    EXPECT_LT(early, 0.3 * late);
    auto held = render(*s, 48000);
    EXPECT_EQ(s->voice(0).amp_stage, EnvStage::Sustain);
    EXPECT_FLOAT_EQ(s->voice(0).amp_level, 0.5f);
    EXPECT_NEAR(pitch_hz(std::span<const float>(held.data() + 48000, 9600), 48000.0f), 440.0, 2.0);
    s->note_off(69);
    EXPECT_EQ(s->voice(0).amp_stage, EnvStage::Release);
    render(*s, 9600);  // 200 ms: -6.9 per release time reaches the floor
    EXPECT_EQ(s->voice(0).amp_stage, EnvStage::Idle);
    auto silent = render(*s, 480);
    EXPECT_EQ(channel_rms(silent), 0.0);
}

TEST(SynthX, RenderAddsAndHandlesOddAndTinyBlocks) {
    auto s = made_synth();
    s->note_on(60, 0.8f);
    std::vector<float> one = {0.25f};
    s->render(one);  // no whole frame
    EXPECT_EQ(one[0], 0.25f);
    EXPECT_FALSE(s->voice(0).fresh);
    std::vector<float> five = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    s->render(five);
    EXPECT_EQ(five[4], 0.5f);
    EXPECT_NE(five[2], 0.5f);
    EXPECT_NEAR(s->voice(0).age, 2.0f / 48000.0f, 1e-9f);
}

TEST(SynthX, VoiceStealingLegatoAndRelease) {
    auto s = made_synth();
    for (int k = 0; k < 16; ++k) s->note_on(static_cast<std::uint8_t>(40 + k), 0.7f);
    render(*s, 64);
    s->note_on(90, 0.7f);
    EXPECT_EQ(s->last_voice(), 0u);  // the oldest note, although held
    EXPECT_EQ(s->voice(0).key, 90);

    auto two = made_synth();
    two->note_on(50, 0.7f);
    two->note_on(50, 0.7f);
    EXPECT_EQ(two->last_voice(), 1u);
    two->note_off(50);
    EXPECT_EQ(two->voice(0).amp_stage, EnvStage::Release);
    EXPECT_EQ(two->voice(1).amp_stage, EnvStage::Release);

    auto glide = made_synth();
    glide->set_param("glide", 0.5f);
    glide->note_on(60, 0.7f);
    render(*glide, 4800);
    const float level = glide->voice(0).amp_level;
    glide->note_on(72, 0.7f);
    EXPECT_EQ(glide->last_voice(), 0u);
    EXPECT_EQ(glide->voice(0).amp_level, level);  // envelopes carry on
    EXPECT_NEAR(glide->voice(0).glide_hz, 261.6256f, 0.01f);
    render(*glide, 480);
    EXPECT_GT(glide->voice(0).glide_hz, 262.0f);  // sliding up to 523 Hz
    glide->note_off(72);
    glide->note_on(64, 0.7f);
    EXPECT_EQ(glide->last_voice(), 1u);  // the released voice is not re-used
    EXPECT_EQ(glide->voice(1).glide_hz, 0.0f);
}

TEST(SynthX, ExpressionRampsAndPan) {
    auto s = made_synth();
    s->note_on_expr(69, 1.0f, 0.0f, 0.5f, 0.5f);
    s->note_bend(69, 1.0f);  // fresh: applies at once
    EXPECT_EQ(s->voice(0).bend.current, 1.0f);
    render(*s, 64);
    s->note_bend(69, 2.0f);
    std::vector<float> b(128, 0.0f);
    s->render(b);
    EXPECT_FLOAT_EQ(s->voice(0).bend.current, 2.0f);  // ramped across the block
    EXPECT_EQ(s->voice(0).bend.step, 0.0f);

    auto centred = made_synth();
    centred->set_param("detune", 0.0f);
    centred->note_on(69, 1.0f);
    auto c = render(*centred, 4800);
    for (std::size_t i = 0; i < c.size(); i += 2) ASSERT_EQ(c[i], c[i + 1]);
    auto left = made_synth();
    left->set_param("detune", 0.0f);
    left->note_on_expr(69, 1.0f, -3.0f, 0.5f, 0.5f);
    EXPECT_EQ(left->voice(0).pan, -1.0f);
    auto l = render(*left, 4800);
    EXPECT_GT(channel_rms(l, 0), 0.01);
    EXPECT_LT(channel_rms(l, 1), 1e-6);
    // The same voice, once idle, struck again panned the other way and then
    // centred: each note takes its own pan's gains.
    for (const float pan : {1.0f, 0.0f, 1.0f}) {
        left->all_notes_off();
        render(*left, 96000);
        ASSERT_EQ(left->voice(0).amp_stage, EnvStage::Idle);
        left->note_on_expr(69, 1.0f, pan, 0.5f, 0.5f);
        ASSERT_EQ(left->last_voice(), 0u);
        auto r = render(*left, 4800);
        if (pan == 0.0f) {
            for (std::size_t i = 0; i < r.size(); i += 2) ASSERT_EQ(r[i], r[i + 1]);
        } else {
            EXPECT_LT(channel_rms(r, 0), 1e-6);
            EXPECT_GT(channel_rms(r, 1), 0.01);
        }
    }
}

TEST(SynthX, SourcesSoundAtTheirPitch) {
    struct Case {
        const char* label;
        std::initializer_list<std::pair<const char*, float>> settings;
        double hz;
    } cases[] = {
        {"additive single partial", {{"sub", 0.0f}, {"add", 1.0f}, {"partials", 0.0f}, {"cutoff", 1.0f}}, 440.0},
        // A stiff string stretches every partial, the first one too:
        // "inharm" 1 gives B = 0.25 and f1 = f * sqrt(1.25).
        {"stiff single partial",
         {{"sub", 0.0f}, {"add", 1.0f}, {"partials", 0.0f}, {"inharm", 1.0f}, {"cutoff", 1.0f}},
         440.0 * std::sqrt(1.25)},
        {"fm", {{"sub", 0.0f}, {"fm", 1.0f}, {"fm index", 0.0f}, {"cutoff", 1.0f}}, 440.0},
        {"string", {{"sub", 0.0f}, {"string", 1.0f}, {"cutoff", 1.0f}, {"str decay", 1.0f}}, 440.0},
        {"formant saw", {{"formant", 0.5f}, {"vowel", 1.0f}}, 440.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto s = made_synth();
        for (auto [n, v] : c.settings) s->set_param(n, v);
        s->note_on(69, 1.0f);
        auto out = render(*s, 24000);
        const std::span<const float> tail(out.data() + 24000, 24000);
        EXPECT_GT(channel_rms(tail), 0.01);
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NEAR(pitch_hz(tail.first(9600), 48000.0f), c.hz, 3.0);
    }
    // A string excited with "string" at 0 stays silent even when raised later.
    auto s = made_synth();
    s->set_param("sub", 0.0f);
    s->note_on(69, 1.0f);
    s->set_param("string", 1.0f);
    EXPECT_EQ(channel_rms(render(*s, 4800)), 0.0);
}

TEST(SynthX, ExtremeSettingsRatesAndKeysStayFinite) {
    for (float rate : {8000.0f, 44100.0f, 96000.0f}) {
        for (float v : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(v));
            SynthX s(rate);
            for (std::string_view n : synth_x_param_names()) s.set_param(n, v);
            s.set_param("sustain", 1.0f);
            s.set_param("gain", 1.0f);
            for (std::uint8_t key : {0, 1, 60, 126, 127}) s.note_on_expr(key, 1.0f, v * 2 - 1, v, v);
            s.note_bend(127, 48.0f);
            s.note_pressure(0, 1.0f);
            s.note_timbre(60, 1.0f);
            std::vector<float> out(2 * 4801 + 1, 0.0f);
            for (std::size_t at = 0; at < out.size(); at += 77)
                s.render(std::span<float>(out.data() + at, std::min<std::size_t>(77, out.size() - at)));
            for (float x : out) ASSERT_TRUE(std::isfinite(x));
            s.all_notes_off();
            render(s, 4800);
        }
    }
}

// The render works on chunks of frames, voice after voice, with the noise
// drawn ahead; a block of one frame is the plain frame-by-frame order. Any
// block size must give the same samples: voices ending inside a block, more
// voices than one filter group holds, the shared noise and the legato glide.
TEST(SynthX, BlockSizeDoesNotChangeTheSound) {
    struct Case {
        const char* preset;
        std::vector<std::pair<const char*, float>> params;
    };
    const std::vector<Case> cases = {
        {"Init Saw", {}},
        {"Sub Bass", {{"filt mode", 0.5f}}},
        {"Additive Organ", {{"damp", 0.3f}, {"inharm", 0.4f}, {"partials", 1.0f}}},
        {"FM Bell", {{"lfo pitch", 0.4f}, {"pitch env", 0.8f}}},
        {"Hybrid Pad", {{"release", 0.2f}, {"filt mode", 1.0f}}},
        {"Init Saw", {{"noise", 0.4f}, {"click", 0.6f}, {"breath", 0.5f}, {"release", 0.1f}}},
        {"Additive Organ", {{"click", 0.5f}, {"breath", 0.3f}, {"formant", 0.6f}}},
        {"Init Saw", {{"string", 0.7f}, {"str pos", 0.3f}, {"noise", 0.2f}}},
        {"Sub Bass", {{"string", 0.6f}}},  // unheard waveform noise moves the string's draws
        {"Init Saw", {{"glide", 0.4f}, {"lfo cut", 0.5f}, {"lfo amp", 0.5f}}},
        {"Init Saw", {{"lfo pitch", 0.3f}, {"vib delay", 0.2f}, {"filt mode", 1.0f}}},  // vibrato alone
        {"Init Saw", {{"noise", 0.6f}, {"breath", 0.3f}, {"sub", 0.2f}, {"release", 0.3f}}},  // heard noise, breath
        {"Init Saw", {{"noise", 0.6f}, {"breath", 0.3f}, {"string", 0.8f}, {"filt mode", 1.0f}}},
        // breath alone: the main filters of silence are not run
        {"Init Saw", {{"sub", 0.0f}, {"add", 0.0f}, {"fm", 0.0f}, {"breath", 1.0f}, {"release", 0.2f}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<float>> outs;
        for (std::size_t block : {1u, 5u, 64u, 333u}) {
            SynthX s(48000.0f);
            s.load_preset(c.preset);
            for (const auto& [name, value] : c.params) s.set_param(name, value);
            std::vector<float> out;
            for (int step = 0; step < 12; ++step) {
                // Six-note chords (three filter groups), released with overlap.
                for (int j = 0; j < 6; ++j)
                    s.note_on_expr(static_cast<std::uint8_t>(40 + step * 3 + j * 5), 0.5f + 0.08f * j,
                                   -0.8f + 0.3f * j, 0.3f + 0.1f * j, 0.4f);
                auto part = render(s, 3001, block);
                out.insert(out.end(), part.begin(), part.end());
                for (int j = 0; j < 6; ++j)
                    if ((step + j) % 3 != 0) s.note_off(static_cast<std::uint8_t>(40 + step * 3 + j * 5));
            }
            s.all_notes_off();
            auto tail = render(s, 48000, block);
            out.insert(out.end(), tail.begin(), tail.end());
            outs.push_back(std::move(out));
        }
        SCOPED_TRACE(c.preset);
        EXPECT_GT(channel_rms(outs[0]), 0.001);
        for (std::size_t i = 1; i < outs.size(); ++i) {
            ASSERT_EQ(outs[i].size(), outs[0].size());
            std::size_t differing = 0;
            for (std::size_t j = 0; j < outs[0].size(); ++j) differing += outs[i][j] != outs[0][j];
            EXPECT_EQ(differing, 0u) << "block size #" << i;
        }
    }
}

TEST(SynthX, MovingFilterCoefficientsFollowTheCutoffCurve) {
    // Against the curve worked in double, over the whole control range at
    // the common rates and at a rate low enough to hold the cutoff at its
    // ceiling; controls outside [0, 1] and NaN are refused as a whole.
    for (const float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 2000.0f}) {
        for (int i = 0; i < 4000; i += 4) {
            float cc[4], got[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
            for (int j = 0; j < 4; ++j) cc[j] = static_cast<float>(i + j) / 3999.0f;
            ASSERT_TRUE(synth_x_detail::moving_filter_coeffs4(cc, got, rate)) << rate << " " << i;
            for (int j = 0; j < 4; ++j) {
                const double cutoff = std::clamp(30.0 * std::pow(666.6667, static_cast<double>(cc[j])), 20.0,
                                                 0.45 * static_cast<double>(rate));
                const double want =
                    std::min(2.0 * std::sin(3.141592653589793 * cutoff / (4.0 * rate)), 0.6);
                EXPECT_NEAR(got[j], want, 1e-6 * want) << rate << " " << cc[j];
            }
        }
    }
    for (const float bad : {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN()}) {
        float cc[4] = {0.2f, 0.4f, bad, 0.6f}, out[4] = {7.0f, 7.0f, 7.0f, 7.0f};
        EXPECT_FALSE(synth_x_detail::moving_filter_coeffs4(cc, out, 48000.0f)) << bad;
        EXPECT_EQ(out[0], 7.0f);
    }
}

TEST(SynthX, PhasePairIsThePlainWrapForAnySteps) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b;
        std::vector<float> steps;  // step a, step b in turn
    };
    std::vector<float> rising, with_negative, with_whole, with_nan, tail_negative, far_back;
    for (int i = 0; i < 64; ++i) {
        const float f = 0.9999f * static_cast<float>(i) / 63.0f;
        rising.insert(rising.end(), {f, 0.37f * f});
        with_negative.insert(with_negative.end(), {f, i == 40 ? -0.25f : f});
        with_whole.insert(with_whole.end(), {i == 17 ? 1.0f : f, i == 30 ? 2.75f : f});
        with_nan.insert(with_nan.end(), {i == 5 ? kNaN : f, f});
        // 63 frames: the last, past the whole fours, steps back.
        if (i < 63) tail_negative.insert(tail_negative.end(), {f, i == 62 ? -0.5f : f});
        // Three steps back in a row take the phase past -1, where only the
        // long wrap brings it back.
        far_back.insert(far_back.end(), {f, i >= 20 && i < 23 ? -0.9f : f});
    }
    const std::vector<Case> cases = {
        {0.0f, 0.0f, rising},        {0.999999f, 0.5f, rising}, {0.25f, 0.75f, with_negative},
        {0.1f, 0.9f, with_whole},    {0.3f, 0.3f, with_nan},    {1.5f, 0.2f, rising},
        {-0.25f, 0.0f, rising},      {0.4f, 0.6f, tail_negative}, {0.5f, 0.5f, far_back},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        const std::size_t n = k.steps.size() / 2;
        std::vector<float> sa(n), sb(n);
        for (std::size_t i = 0; i < n; ++i) {
            sa[i] = k.steps[2 * i];
            sb[i] = k.steps[2 * i + 1];
        }
        float a = k.a, b = k.b;
        std::vector<float> out_a(n), out_b(n);
        synth_x_detail::advance_phase_pair(a, b, sa.data(), sb.data(), n, out_a.data(), out_b.data());
        float pa = k.a, pb = k.b;
        for (std::size_t i = 0; i < n; ++i) {
            pa = synth_x_detail::wrap(pa + sa[i]);
            pb = synth_x_detail::wrap(pb + sb[i]);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out_a[i]), std::bit_cast<std::uint32_t>(pa)) << c << " " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out_b[i]), std::bit_cast<std::uint32_t>(pb)) << c << " " << i;
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(pa)) << c;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b), std::bit_cast<std::uint32_t>(pb)) << c;
    }
}

TEST(SynthX, MainFilterMapsFollowTheFourStepsOfEachLane) {
    // The maps made ahead and the short step a frame, against the four
    // plain steps of every lane, with each frame's own coefficient: groups
    // of one to four, each voice its own mode, damping and length, the
    // cutoff sweeping every frame or held, the state carried from chunk to
    // chunk as the render carries it. The maps round otherwise than the
    // steps, so the two are held within a few parts in a million of each
    // lane's signal over 2^14 frames.
    namespace sx = synth_x_detail;
    constexpr std::size_t kChunk = SynthXScratch::kChunk, kLanes = SynthXScratch::kLanes;
    constexpr std::size_t kVoices = SynthXScratch::kVoices;
    struct Case {
        int groups;
        std::uint8_t modes[8];    // per voice: 0 low, 1 high, 2 band
        float reso[8];            // resonance 0..0.95 per voice
        float control_speed;      // cutoff control change per frame (0: held)
        float rate;
    };
    const std::vector<Case> cases = {
        {1, {0, 0}, {0.2f, 0.5f}, 1e-3f, 48000.0f},
        {1, {1, 2}, {0.0f, 0.95f}, 7e-3f, 48000.0f},
        {2, {2, 0, 1, 1}, {0.5f, 0.3f, 0.8f, 0.1f}, 0.0f, 44100.0f},
        {3, {0, 1, 2, 0, 1, 2}, {0.95f, 0.95f, 0.0f, 0.4f, 0.6f, 0.2f}, 3e-2f, 96000.0f},
        {4, {0, 0, 0, 0, 2, 2, 1, 1}, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.95f, 0.0f, 0.45f}, 2e-4f, 22050.0f},
    };
    std::uint32_t seed = 31;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed) / 4294967296.0f;
    };
    for (std::size_t ci = 0; ci < cases.size(); ++ci) {
        const Case& k = cases[ci];
        const int voices = 2 * k.groups;
        std::vector<float> x(kChunk * kLanes), y(kChunk * kLanes), map(kChunk * kVoices * 4, 0.0f),
            high(kChunk * kVoices * 4, 0.0f);
        std::vector<sx::FilterGroup> groups(static_cast<std::size_t>(k.groups));
        std::vector<float> plain_low(2 * voices, 0.0f), plain_band(2 * voices, 0.0f), damping(voices),
            control(voices);
        std::vector<double> err(2 * voices, 0.0), energy(2 * voices, 0.0);
        for (int i = 0; i < voices; ++i) {
            damping[i] = 2.0f * (1.0f - k.reso[i]);
            control[i] = 0.1f + 0.8f * static_cast<float>(i) / static_cast<float>(voices);
        }
        for (int g = 0; g < k.groups; ++g) {
            sx::FilterGroup& fg = groups[g];
            fg.first_voice = 2 * g;
            const auto mask = [&](std::uint8_t want) {
                const std::int32_t a = k.modes[2 * g] == want ? -1 : 0, b = k.modes[2 * g + 1] == want ? -1 : 0;
                return Ints4{a, a, b, b};
            };
            fg.want_low = mask(0);
            fg.want_band = mask(2);
            fg.want_high = ~(fg.want_low | fg.want_band);
            fg.high = k.modes[2 * g] == 1 || k.modes[2 * g + 1] == 1;
        }
        std::vector<std::vector<float>> coeffs(voices, std::vector<float>(kChunk));
        for (int chunk = 0; chunk < 256; ++chunk) {
            std::vector<std::size_t> frames(voices);
            std::size_t top = 0;
            for (int i = 0; i < voices; ++i) {
                // Every third chunk some voices end early, as a release does.
                frames[i] = chunk % 3 == 1 ? kChunk - 13 * static_cast<std::size_t>(i % 4) : kChunk;
                top = std::max(top, frames[i]);
                float cc[kChunk];
                for (std::size_t fr = 0; fr < kChunk; ++fr) {
                    control[i] += k.control_speed * (i % 2 == 0 ? 1.0f : -1.0f);
                    control[i] = control[i] > 1.0f ? control[i] - 1.0f : (control[i] < 0.0f ? control[i] + 1.0f : control[i]);
                    cc[fr] = control[i];
                }
                for (std::size_t fr = 0; fr < kChunk; fr += 4)
                    ASSERT_TRUE(sx::moving_filter_coeffs4(cc + fr, coeffs[i].data() + fr, k.rate));
                for (std::size_t fr = 0; fr < kChunk; fr += 4) {
                    Floats4 c;
                    __builtin_memcpy(&c, coeffs[i].data() + fr, sizeof c);
                    sx::filter_maps4(c, damping[i], &map[(fr * kVoices + i) * 4], kVoices * 4,
                                     k.modes[i] == 1 ? &high[(fr * kVoices + i) * 4] : nullptr);
                }
                for (std::size_t fr = 0; fr < kChunk; ++fr) {
                    const float u = 2.0f * uniform() - 1.0f;
                    x[fr * kLanes + 2 * i] = u;
                    x[fr * kLanes + 2 * i + 1] = u * 0.5f + 0.3f * (2.0f * uniform() - 1.0f);
                }
                for (std::size_t fr = frames[i]; fr < kChunk; ++fr) {
                    x[fr * kLanes + 2 * i] = x[fr * kLanes + 2 * i + 1] = 0.0f;
                    for (int e = 0; e < 4; ++e) map[(fr * kVoices + i) * 4 + e] = high[(fr * kVoices + i) * 4 + e] = 0.0f;
                }
            }
            const auto run = [&](auto groups_count) {
                sx::run_filter_maps<decltype(groups_count)::value>(groups.data(), top, x.data(), y.data(), kLanes,
                                                                   map.data(), high.data(), kVoices);
            };
            switch (k.groups) {
                case 4: run(std::integral_constant<int, 4>{}); break;
                case 3: run(std::integral_constant<int, 3>{}); break;
                case 2: run(std::integral_constant<int, 2>{}); break;
                default: run(std::integral_constant<int, 1>{}); break;
            }
            for (int i = 0; i < voices; ++i)
                for (int side = 0; side < 2; ++side) {
                    const std::size_t lane = 2 * static_cast<std::size_t>(i) + side;
                    float& low = plain_low[lane];
                    float& band = plain_band[lane];
                    for (std::size_t fr = 0; fr < frames[i]; ++fr) {
                        const float in = x[fr * kLanes + lane], c = coeffs[i][fr];
                        float hp = 0.0f;
                        for (int it = 0; it < 4; ++it) {
                            hp = in - low - damping[i] * band;
                            band += c * hp;
                            low += c * band;
                        }
                        const float want = k.modes[i] == 0 ? low : (k.modes[i] == 2 ? band : hp);
                        err[lane] += std::pow(static_cast<double>(y[fr * kLanes + lane]) - want, 2.0);
                        energy[lane] += static_cast<double>(want) * want;
                    }
                }
        }
        for (int g = 0; g < k.groups; ++g)
            for (int j = 0; j < 4; ++j) {
                const std::size_t lane = 4 * static_cast<std::size_t>(g) + j;
                // The state left for the next chunk is the plain one too.
                EXPECT_NEAR(groups[g].low[j], plain_low[lane], 1e-4f * (1.0f + std::abs(plain_low[lane]))) << ci;
                EXPECT_NEAR(groups[g].band[j], plain_band[lane], 1e-4f * (1.0f + std::abs(plain_band[lane]))) << ci;
            }
        for (std::size_t lane = 0; lane < err.size(); ++lane) {
            ASSERT_GT(energy[lane], 0.0) << ci << " " << lane;
            EXPECT_LT(std::sqrt(err[lane] / energy[lane]), 5e-6) << "case " << ci << " lane " << lane;
        }
    }
}

TEST(SynthX, FilterBatchFormsAreTheGeneralStepsToTheBit) {
    // run_filter_batch's forms (every lane low-pass, held maps read once
    // from frame 0, both, neither) against the general frame-by-frame steps
    // over maps written to every frame: outputs and states bit by bit, for
    // one to four groups of modes low, band and high, held controls (a
    // silent voice's map and input zero) and moving ones.
    namespace sx = synth_x_detail;
    constexpr std::size_t kChunk = SynthXScratch::kChunk, kLanes = SynthXScratch::kLanes;
    constexpr std::size_t kVoices = SynthXScratch::kVoices;
    std::uint32_t seed = 77;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::size_t runs = 0;
    for (std::size_t count = 1; count <= 4; ++count)
        for (const bool held : {false, true})
            for (const int modes : {0, 1, 2}) {  // 0: all low; 1: low and band; 2: every mode
                const std::size_t voices = 2 * count, top = held ? kChunk : 37;
                std::vector<float> x(kChunk * kLanes, 0.0f), map(kChunk * kVoices * 4, 0.0f),
                    high(kChunk * kVoices * 4, 0.0f), first_map(map), first_high(high);
                std::vector<sx::FilterGroup> plain(count), batch;
                for (std::size_t i = 0; i < voices; ++i) {
                    // Voice 3 is silent: zero input and map.
                    if (i == 3) continue;
                    const float d = 0.1f + 1.8f * uniform();
                    for (std::size_t fr = 0; fr < kChunk; fr += 4) {
                        float cc[4];
                        for (float& c : cc) c = held ? 0.2f + 0.09f * static_cast<float>(i) : uniform();
                        alignas(16) float coeff[4];
                        ASSERT_TRUE(sx::moving_filter_coeffs4(cc, coeff, 48000.0f));
                        Floats4 c;
                        __builtin_memcpy(&c, coeff, sizeof c);
                        sx::filter_maps4(c, d, &map[(fr * kVoices + i) * 4], kVoices * 4, &high[(fr * kVoices + i) * 4]);
                    }
                    for (std::size_t e = 0; e < 4; ++e) {
                        first_map[i * 4 + e] = map[i * 4 + e];
                        first_high[i * 4 + e] = high[i * 4 + e];
                    }
                    for (std::size_t fr = 0; fr < top; ++fr) {
                        x[fr * kLanes + 2 * i] = 2.0f * uniform() - 1.0f;
                        x[fr * kLanes + 2 * i + 1] = 2.0f * uniform() - 1.0f;
                    }
                }
                for (std::size_t g = 0; g < count; ++g) {
                    sx::FilterGroup& fg = plain[g];
                    fg.first_voice = static_cast<int>(2 * g);
                    fg.low = Floats4{uniform(), uniform(), uniform(), uniform()} - 0.5f;
                    fg.band = Floats4{uniform(), uniform(), uniform(), uniform()} - 0.5f;
                    const std::uint8_t ma = modes == 0 ? 0 : static_cast<std::uint8_t>((g + (modes == 2 ? g : 0)) % 3),
                                       mb = modes == 0 ? 0 : static_cast<std::uint8_t>(2 * ((g + 1) % 2));
                    const std::int32_t al = ma == 0 ? -1 : 0, bl = mb == 0 ? -1 : 0, ab = ma == 2 ? -1 : 0,
                                       bb = mb == 2 ? -1 : 0;
                    fg.want_low = Ints4{al, al, bl, bl};
                    fg.want_band = Ints4{ab, ab, bb, bb};
                    fg.want_high = ~(fg.want_low | fg.want_band);
                    fg.high = ma == 1 || mb == 1;
                    fg.held = held;
                }
                batch = plain;
                std::vector<float> want(kChunk * kLanes, 0.0f), got(kChunk * kLanes, 0.0f);
                switch (count) {
                    case 4: sx::run_filter_maps<4>(plain.data(), top, x.data(), want.data(), kLanes, map.data(), high.data(), kVoices); break;
                    case 3: sx::run_filter_maps<3>(plain.data(), top, x.data(), want.data(), kLanes, map.data(), high.data(), kVoices); break;
                    case 2: sx::run_filter_maps<2>(plain.data(), top, x.data(), want.data(), kLanes, map.data(), high.data(), kVoices); break;
                    default: sx::run_filter_maps<1>(plain.data(), top, x.data(), want.data(), kLanes, map.data(), high.data(), kVoices); break;
                }
                // A held batch reads frame 0 alone.
                const std::vector<float>& m = held ? first_map : map;
                const std::vector<float>& h = held ? first_high : high;
                sx::run_filter_batch(batch.data(), count, top, x.data(), got.data(), kLanes, m.data(), h.data(), kVoices,
                                     held);
                for (std::size_t fr = 0; fr < top; ++fr)
                    for (std::size_t lane = 0; lane < 2 * voices; ++lane)
                        ASSERT_EQ(bits(got[fr * kLanes + lane]), bits(want[fr * kLanes + lane]))
                            << count << " " << held << " " << modes << " " << fr << " " << lane;
                for (std::size_t g = 0; g < count; ++g)
                    for (int j = 0; j < 4; ++j) {
                        ASSERT_EQ(bits(batch[g].low[j]), bits(plain[g].low[j])) << count << " " << held << " " << modes;
                        ASSERT_EQ(bits(batch[g].band[j]), bits(plain[g].band[j])) << count << " " << held << " " << modes;
                    }
                ++runs;
            }
    EXPECT_EQ(runs, 4u * 2u * 3u);
}

TEST(SynthX, EightLaneMapsAreTheFourLaneMapsToTheBit) {
    // A moving cutoff's maps eight frames at a time (processors with AVX)
    // against the four-lane coefficients and maps, entry by entry and bit
    // by bit, for controls sweeping, jumping and at both ends, at rates
    // that hold the cutoff at its floor or its ceiling, every damping, with
    // and without the high-pass factors; a control out of range refuses the
    // eight frames and writes nothing.
    namespace sx = synth_x_detail;
    if (!sx::filter_maps_eight_lanes()) GTEST_SKIP() << "no AVX";
    constexpr std::size_t kStride = 12;  // voices' entries of one frame apart
    std::uint32_t seed = 77;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed) / 4294967296.0f;
    };
    std::size_t compared = 0;
    for (const float rate : {48000.0f, 44100.0f, 96000.0f, 22050.0f, 2000.0f}) {
        for (const float damping : {0.1f, 0.9f, 2.0f}) {
            for (int pattern = 0; pattern < 4; ++pattern) {
                for (int trial = 0; trial < 64; ++trial) {
                    float cc[8];
                    for (int j = 0; j < 8; ++j) {
                        const float sweep = 0.015625f * static_cast<float>(trial) + 0.001f * static_cast<float>(j);
                        cc[j] = pattern == 0   ? std::min(sweep, 1.0f)
                                : pattern == 1 ? uniform()
                                : pattern == 2 ? static_cast<float>((trial + j) % 2)
                                               : 1.0f - 1e-4f * static_cast<float>(j + trial);
                    }
                    for (const bool high : {false, true}) {
                        std::vector<float> want(8 * kStride, -7.0f), got(8 * kStride, -7.0f);
                        std::vector<float> want_high(8 * kStride, -7.0f), got_high(8 * kStride, -7.0f);
                        for (int half = 0; half < 2; ++half) {
                            float coeff[4];
                            ASSERT_TRUE(sx::moving_filter_coeffs4(cc + 4 * half, coeff, rate));
                            Floats4 c;
                            __builtin_memcpy(&c, coeff, sizeof c);
                            sx::filter_maps4(c, damping, want.data() + 4 * half * kStride, kStride,
                                             high ? want_high.data() + 4 * half * kStride : nullptr);
                        }
                        ASSERT_TRUE(sx::moving_filter_maps8(cc, rate, damping, got.data(), kStride,
                                                            high ? got_high.data() : nullptr));
                        for (std::size_t e = 0; e < got.size(); ++e) {
                            ASSERT_EQ(bits(got[e]), bits(want[e])) << rate << " " << damping << " " << e;
                            ASSERT_EQ(bits(got_high[e]), bits(want_high[e])) << rate << " " << damping << " " << e;
                        }
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, 5u * 3u * 4u * 64u * 2u);
    for (const float bad : {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN()})
        for (int at = 0; at < 8; ++at) {
            float cc[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
            cc[at] = bad;
            std::vector<float> map(8 * kStride, 7.0f), high(8 * kStride, 7.0f);
            EXPECT_FALSE(sx::moving_filter_maps8(cc, 48000.0f, 1.0f, map.data(), kStride, high.data())) << at;
            EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](float v) { return v == 7.0f; }));
            EXPECT_TRUE(std::all_of(high.begin(), high.end(), [](float v) { return v == 7.0f; }));
        }
}

TEST(SynthX, EightFrameHeldPartialsAreTheFourFrameOnesToTheBit) {
    // The additive partials of a held pitch eight frames at a time
    // (processors with AVX2) against the four-frame form over the same
    // chunk, rows and kept phases bit by bit: every partial count (so one
    // to four groups, a half vector of eight left unkept), damped or not,
    // chunks of whole eights, of a four past them (after one eight or two:
    // no eight is stepped past the last one taken) and ending mid-four (the
    // frames past the end hold their phases), and phases near the wrap.
    namespace sx = synth_x_detail;
    if (!sx::held_partials_eight_lanes()) GTEST_SKIP() << "no AVX2";
    std::uint32_t seed = 91;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;  // [0, 1)
    };
    std::size_t compared = 0;
    for (std::size_t count = 1; count <= 16; ++count)
        for (const bool damped : {false, true})
            for (const std::size_t m : {std::size_t{64}, std::size_t{8}, std::size_t{12}, std::size_t{61},
                                        std::size_t{3}, std::size_t{37}, std::size_t{20}}) {
                alignas(16) float phase_want[16], phase_got[16], inc[16] = {}, w[16] = {}, age[64];
                for (std::size_t p = 0; p < 16; ++p) {
                    phase_want[p] = phase_got[p] = p % 3 == 0 ? 1.0f - std::ldexp(1.0f, -24) * static_cast<float>(p + 1)
                                                              : uniform();
                    if (p < count) inc[p] = 0.002f * static_cast<float>(p + 1) + 0.01f * uniform();
                    if (p > 0 && p < count) w[p] = uniform();
                }
                for (std::size_t fr = 0; fr < 64; ++fr) age[fr] = 0.3f + 2.0e-5f * static_cast<float>(fr);
                const std::size_t groups = (count + 3) / 4, m4 = (m + 3) / 4 * 4;
                std::vector<float> want_l(64), want_r(64), got_l(64), got_r(64);
                for (std::size_t fr = 0; fr < 64; ++fr) want_l[fr] = got_l[fr] = want_r[fr] = got_r[fr] = uniform() - 0.5f;
                const sx::HeldPartials want{phase_want, inc, w, age, count, groups, true, damped, 1.7f, 2.5f, 0.8f};
                sx::HeldPartials got = want;
                got.phase = phase_got;
                sx::held_partials4(want, 0, m, m4, want_l.data(), want_r.data());
                const std::size_t done = sx::held_partials8(got, m, m4, got_l.data(), got_r.data());
                EXPECT_EQ(done, m4 / 8 * 8);
                sx::held_partials4(got, done, m, m4, got_l.data(), got_r.data());
                for (std::size_t fr = 0; fr < 64; ++fr) {
                    ASSERT_EQ(bits(got_l[fr]), bits(want_l[fr])) << count << " " << damped << " " << m << " " << fr;
                    ASSERT_EQ(bits(got_r[fr]), bits(want_r[fr])) << count << " " << damped << " " << m << " " << fr;
                }
                for (std::size_t p = 0; p < 16; ++p)
                    ASSERT_EQ(bits(phase_got[p]), bits(phase_want[p])) << count << " " << m << " " << p;
                ++compared;
            }
    EXPECT_EQ(compared, 16u * 2u * 7u);
}

TEST(SynthX, WavePairShapedAsItStepsIsThePlainPairToTheBit) {
    // The waveform pair at a held pitch with each four frames' shapes taken
    // as their phases step, against the phases of the whole chunk stepped
    // first: rows, kept phases and output bit by bit over every shape
    // (sine, sine to triangle, triangle to saw, saw to pulse), with noise
    // and without, chunks of whole fours and ending mid-four, phases from
    // the wrap's edges, steps up to just below 1, phases out of [0, 1) at
    // the start (they take the plain steps), and rows past the chunk's end
    // (left from earlier work) inside [0, 1) or out of it, where they must
    // take the sines' general form as the plain pair does. The same at a
    // moving pitch (a step row each, around the held steps) against
    // advance_phase_pair's steps and the shapes after them, also with one
    // step past 1 in the chunk, which takes the general wrap.
    namespace sx = synth_x_detail;
    const float below_one = 1.0f - std::ldexp(1.0f, -24);
    struct Start {
        float a, b, inc_a, inc_b;
    };
    const Start starts[] = {
        {0.25f, 0.5f, 0.0125f, 0.01251f},     {0.0f, -0.0f, 0.3f, 0.7f},
        {below_one, below_one, below_one, 0.5f}, {0.999f, 0.0f, 0.0f, 0.97f},
        {-0.25f, 0.5f, 0.01f, 0.02f},          {1.0f, 0.5f, 0.01f, 0.02f},
        {0.5f, 1.5f, 0.01f, 0.02f},             {-0.75f, 0.5f, 0.01f, 0.02f},
        {0.5f, 2.6f, 0.01f, 0.02f},
    };
    const float shapes[] = {0.0f, 0.4f, 1.6f, 2.5f};
    const std::size_t lengths[] = {64, 61, 8, 37, 3, 1, 4};
    const float tails[] = {0.75f, 7.3f, -0.5f};
    enum class Steps { kHeld, kMoving, kMovingPastOne };
    std::uint32_t seed = 47;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;  // [0, 1)
    };
    alignas(16) float noise[64];
    for (float& n : noise) n = uniform();
    std::size_t compared = 0;
    for (const Start& st : starts)
        for (const float w3 : shapes)
            for (const bool noisy : {false, true})
                for (const std::size_t m : lengths)
                    for (const float tail : tails)
                        for (const Steps steps : {Steps::kHeld, Steps::kMoving, Steps::kMovingPastOne}) {
                        alignas(16) float rows_want[2][64], rows_got[2][64], out_want[2][64], out_got[2][64];
                        alignas(16) float step_a[64], step_b[64];
                        for (std::size_t fr = 0; fr < 64 && steps != Steps::kHeld; ++fr) {
                            // Down by up to a part in a thousand: from below 1, still below it.
                            step_a[fr] = st.inc_a * (1.0f - 0.001f * uniform());
                            step_b[fr] = st.inc_b * (1.0f - 0.001f * uniform());
                        }
                        if (steps == Steps::kMovingPastOne) step_b[m / 2] = 1.5f;
                        for (std::size_t fr = 0; fr < 64; ++fr) {
                            rows_want[0][fr] = rows_got[0][fr] = fr < m ? uniform() : tail;
                            rows_want[1][fr] = rows_got[1][fr] = fr < m ? uniform() : tail * 0.5f;
                            out_want[0][fr] = out_got[0][fr] = out_want[1][fr] = out_got[1][fr] = uniform() - 0.5f;
                        }
                        const std::size_t m4 = (m + 3) / 4 * 4;
                        sx::WavePair want{rows_want[0], rows_want[1], noisy ? noise : nullptr, st.inc_a, st.inc_b,
                                          w3, 0.3f, 0.05f, 0.2f, 0.6f};
                        sx::WavePair got = want;
                        got.row_a = rows_got[0];
                        got.row_b = rows_got[1];
                        float a_want = st.a, b_want = st.b, a_got = st.a, b_got = st.b;
                        if (steps == Steps::kHeld) {
                            sx::wave_pair_held_plain(want, a_want, b_want, m, m4, out_want[0], out_want[1]);
                            sx::wave_pair_held(got, a_got, b_got, m, m4, out_got[0], out_got[1]);
                        } else {
                            sx::wave_pair_moving_plain(want, a_want, b_want, step_a, step_b, m, m4, out_want[0],
                                                       out_want[1]);
                            sx::wave_pair_moving(got, a_got, b_got, step_a, step_b, m, m4, out_got[0], out_got[1]);
                        }
                        ASSERT_EQ(bits(a_got), bits(a_want)) << compared;
                        ASSERT_EQ(bits(b_got), bits(b_want)) << compared;
                        for (int r = 0; r < 2; ++r)
                            for (std::size_t fr = 0; fr < 64; ++fr) {
                                ASSERT_EQ(bits(rows_got[r][fr]), bits(rows_want[r][fr]))
                                    << compared << " row " << r << " frame " << fr;
                                ASSERT_EQ(bits(out_got[r][fr]), bits(out_want[r][fr]))
                                    << compared << " out " << r << " frame " << fr << " m " << m << " w3 " << w3
                                    << " tail " << tail;
                            }
                        ++compared;
                    }
    EXPECT_EQ(compared, 9u * 4u * 2u * 7u * 3u * 3u);
}

TEST(SynthX, EightFrameMovingPartialsAreTheFourFrameOnesToTheBit) {
    // The additive partials of a moving pitch eight frames at a time
    // (processors with AVX2) against the four-frame form: rows and kept
    // phases bit by bit for every partial count, stretched or not, damped
    // or not, a pitch that sweeps partials across the cap (and the first
    // one above it for some frames), chunks of whole eights, of a four past
    // them and ending mid-four.
    namespace sx = synth_x_detail;
    if (!sx::held_partials_eight_lanes()) GTEST_SKIP() << "no AVX2";
    std::uint32_t seed = 23;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;  // [0, 1)
    };
    std::size_t compared = 0;
    for (std::size_t count = 1; count <= 16; ++count)
        for (const bool inharm : {false, true})
            for (const bool damped : {false, true})
                for (const std::size_t m : {std::size_t{64}, std::size_t{12}, std::size_t{61}, std::size_t{37}}) {
                    alignas(16) float phase_want[16], phase_got[16], kf[16] = {}, stretch[16] = {}, w[17] = {};
                    float pitch[64], age[64];
                    const std::size_t groups = (count + 3) / 4, m4 = (m + 3) / 4 * 4;
                    for (std::size_t p = 0; p < 16; ++p) {
                        phase_want[p] = phase_got[p] = uniform();
                        if (p < 4 * groups) {
                            kf[p] = static_cast<float>(p + 1);
                            stretch[p] = inharm ? std::sqrt(0.01f * kf[p] * kf[p] + 1.0f) : 1.0f;
                        }
                        w[p] = uniform();
                    }
                    // From 200 Hz up past the cap of 4,000 Hz for one partial.
                    for (std::size_t fr = 0; fr < 64; ++fr) {
                        pitch[fr] = 200.0f * std::exp2(0.08f * static_cast<float>(fr)) + uniform();
                        age[fr] = 0.1f + 2.0e-5f * static_cast<float>(fr);
                    }
                    std::vector<float> want_l(64), want_r(64), got_l(64), got_r(64);
                    for (std::size_t fr = 0; fr < 64; ++fr)
                        want_l[fr] = got_l[fr] = want_r[fr] = got_r[fr] = uniform() - 0.5f;
                    const sx::MovingPartials want{phase_want, kf,      stretch, w,       pitch, age,    count, groups,
                                                  inharm,     damped,  48000.0f, 4000.0f, 1.3f,  0.7f};
                    sx::MovingPartials got = want;
                    got.phase = phase_got;
                    sx::moving_partials4(want, 0, m, m4, want_l.data(), want_r.data());
                    const std::size_t done = sx::moving_partials8(got, m, m4, got_l.data(), got_r.data());
                    EXPECT_EQ(done, m4 / 8 * 8);
                    sx::moving_partials4(got, done, m, m4, got_l.data(), got_r.data());
                    for (std::size_t fr = 0; fr < 64; ++fr) {
                        ASSERT_EQ(bits(got_l[fr]), bits(want_l[fr])) << count << " " << inharm << " " << m << " " << fr;
                        ASSERT_EQ(bits(got_r[fr]), bits(want_r[fr])) << count << " " << inharm << " " << m << " " << fr;
                    }
                    for (std::size_t p = 0; p < 16; ++p)
                        ASSERT_EQ(bits(phase_got[p]), bits(phase_want[p])) << count << " " << m << " " << p;
                    ++compared;
                }
    EXPECT_EQ(compared, 16u * 2u * 2u * 4u);
}

TEST(SynthX, EightFrameFmPairIsTheFourFrameOneToTheBit) {
    // The FM pair's sound eight frames at a time (processors with AVX2)
    // against the four-frame form, rows bit by bit: modulator phases in
    // [0, 1) (the unit sine) and outside it (the general one), envelope
    // depths of none, some and all, index scales that bend the carrier's
    // phase by many turns, chunks of whole eights, of a four past them and
    // of a four alone; each fails on an operation taken in another order.
    namespace sx = synth_x_detail;
    if (!sx::held_partials_eight_lanes()) GTEST_SKIP() << "no AVX2";
    std::uint32_t seed = 57;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;  // [0, 1)
    };
    struct Case {
        bool unit_mod;
        float env, scale, fm;
    };
    const Case cases[] = {
        {true, 0.5f, 2.4f, 0.5f}, {true, 0.0f, 8.0f, 1.0f}, {true, 1.0f, 0.8f, 0.25f}, {false, 0.5f, 2.4f, 0.5f},
        {false, 0.3f, 8.0f, 0.7f},
    };
    std::size_t compared = 0;
    for (const Case& c : cases)
        for (const std::size_t m4 : {std::size_t{64}, std::size_t{60}, std::size_t{12}, std::size_t{8}, std::size_t{4}}) {
            alignas(16) float mod[64], car[64], amp[64];
            for (std::size_t fr = 0; fr < 64; ++fr) {
                mod[fr] = c.unit_mod ? uniform() : 6.0f * uniform() - 3.0f;
                car[fr] = fr % 7 == 0 ? 1.0f - std::ldexp(1.0f, -24) : uniform();
                amp[fr] = uniform();
            }
            std::vector<float> want_l(64), want_r(64), got_l(64), got_r(64);
            for (std::size_t fr = 0; fr < 64; ++fr) want_l[fr] = got_l[fr] = want_r[fr] = got_r[fr] = uniform() - 0.5f;
            const sx::FmPair pair = {mod, car, amp, c.scale, c.env, c.fm, c.unit_mod};
            sx::fm_pair4(pair, 0, m4, want_l.data(), want_r.data());
            const std::size_t done = sx::fm_pair8(pair, m4, got_l.data(), got_r.data());
            EXPECT_EQ(done, m4 / 8 * 8);
            sx::fm_pair4(pair, done, m4, got_l.data(), got_r.data());
            for (std::size_t fr = 0; fr < 64; ++fr) {
                ASSERT_EQ(bits(got_l[fr]), bits(want_l[fr])) << c.unit_mod << " " << c.env << " " << m4 << " " << fr;
                ASSERT_EQ(bits(got_r[fr]), bits(want_r[fr])) << c.unit_mod << " " << c.env << " " << m4 << " " << fr;
            }
            ++compared;
        }
    EXPECT_EQ(compared, 5u * 5u);
}

TEST(SynthX, HeldFmPairSteppedWithItsSinesIsThePlainPairToTheBit) {
    // A held FM pair of unit steps whose phases step eight frames at a time
    // with their sines (fm_pair8_held, then fm_pair4 for a last four)
    // against the phases of the whole chunk stepped first and fm_pair8 and
    // fm_pair4 on the rows: rows, kept phases and output bit by bit, for
    // phases from the wrap's edges, steps up to just below 1, chunks of
    // whole eights, ending mid-four and mid-eight, and modulator rows past
    // the chunk's end (left from earlier work) inside [0, 1) or out of it,
    // where the modulator must take the general sine.
    namespace sx = synth_x_detail;
    if (!sx::held_partials_eight_lanes()) GTEST_SKIP() << "no AVX2";
    const float below_one = 1.0f - std::ldexp(1.0f, -24);
    struct Start {
        float pm, pc, im, ic;
    };
    const Start starts[] = {
        {0.25f, 0.5f, 0.0125f, 0.00625f}, {0.0f, -0.0f, 0.3f, 0.7f}, {below_one, below_one, below_one, 0.5f},
        {0.999f, 0.0f, 0.0f, 0.97f},
    };
    const std::size_t lengths[] = {64, 61, 57, 8, 37, 12, 3, 1, 4};
    const float tails[] = {0.75f, 7.3f, -0.5f};
    UnitDraws uniform{61};
    std::size_t compared = 0;
    for (const Start& st : starts)
        for (const std::size_t m : lengths)
            for (const float tail : tails) {
                alignas(16) float rows_want[2][64], rows_got[2][64], amp[64];
                std::vector<float> want_l(64), want_r(64), got_l(64), got_r(64);
                for (std::size_t fr = 0; fr < 64; ++fr) {
                    rows_want[0][fr] = rows_got[0][fr] = fr < m ? uniform() : tail;
                    rows_want[1][fr] = rows_got[1][fr] = fr < m ? uniform() : tail * 0.5f;
                    amp[fr] = uniform();
                    want_l[fr] = got_l[fr] = want_r[fr] = got_r[fr] = uniform() - 0.5f;
                }
                const std::size_t m4 = (m + 3) / 4 * 4;
                float pm_want = st.pm, pc_want = st.pc, pm_got = st.pm, pc_got = st.pc;
                for (std::size_t fr = 0; fr < m; ++fr) {
                    pm_want = sx::wrap_unit(pm_want + st.im);
                    pc_want = sx::wrap_unit(pc_want + st.ic);
                    rows_want[0][fr] = pm_want;
                    rows_want[1][fr] = pc_want;
                }
                const sx::FmPair want = {rows_want[0], rows_want[1], amp, 2.4f, 0.5f, 0.6f,
                                         sx::unit_phases(rows_want[0], m4)};
                const std::size_t want_done = sx::fm_pair8(want, m4, want_l.data(), want_r.data());
                sx::fm_pair4(want, want_done, m4, want_l.data(), want_r.data());
                sx::FmPair got = {nullptr, nullptr, amp, 2.4f, 0.5f, 0.6f, false};
                const std::size_t done = sx::fm_pair8_held(got, rows_got[0], rows_got[1], pm_got, pc_got, st.im,
                                                           st.ic, m, m4, got_l.data(), got_r.data());
                EXPECT_EQ(done, m4 / 8 * 8);
                EXPECT_EQ(got.unit_mod, want.unit_mod);
                sx::fm_pair4(got, done, m4, got_l.data(), got_r.data());
                ASSERT_EQ(bits(pm_got), bits(pm_want)) << compared;
                ASSERT_EQ(bits(pc_got), bits(pc_want)) << compared;
                for (std::size_t fr = 0; fr < 64; ++fr) {
                    for (int r = 0; r < 2; ++r)
                        ASSERT_EQ(bits(rows_got[r][fr]), bits(rows_want[r][fr]))
                            << compared << " row " << r << " frame " << fr;
                    ASSERT_EQ(bits(got_l[fr]), bits(want_l[fr])) << compared << " m " << m << " frame " << fr;
                    ASSERT_EQ(bits(got_r[fr]), bits(want_r[fr])) << compared << " m " << m << " frame " << fr;
                }
                ++compared;
            }
    EXPECT_EQ(compared, 4u * 9u * 3u);
}

TEST(SynthX, FourUnitPhasesSideBySideAreEachPhasesOwnSteps) {
    // The waveform and FM pairs' four phases stepped in one loop against
    // each phase stepped alone by the short wrap, to the bit: phases just
    // under 1 and at 0, steps near 0 and just under 1, chunks of none, one,
    // a few and 64 frames; each row holds its own phase's values (a swapped
    // row or a step taken from the wrong lane fails).
    namespace sx = synth_x_detail;
    const float below_one = 1.0f - std::ldexp(1.0f, -24);
    struct Case {
        float phase[4], step[4];
    };
    const Case cases[] = {
        {{0.0f, 0.25f, 0.5f, below_one}, {0.0091f, 0.0092f, 0.0131f, 0.0091f}},
        {{below_one, below_one, 0.0f, 0.3f}, {below_one, 0.5f, 1e-7f, 0.0f}},
        {{0.123f, 0.999f, 0.5f, 0.75f}, {0.3f, 0.29f, 0.7f, 0.01f}},
    };
    std::size_t compared = 0;
    for (const Case& c : cases)
        for (const std::size_t m : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
            alignas(16) float rows[4][64];
            for (auto& row : rows) std::fill(std::begin(row), std::end(row), -1.0f);
            float* const out[4] = {rows[0], rows[1], rows[2], rows[3]};
            float phase[4], step[4];
            std::copy(std::begin(c.phase), std::end(c.phase), phase);
            std::copy(std::begin(c.step), std::end(c.step), step);
            sx::advance_unit_phases4(phase, step, m, out);
            for (int j = 0; j < 4; ++j) {
                float want = c.phase[j];
                for (std::size_t fr = 0; fr < m; ++fr) {
                    want = sx::wrap_unit(want + c.step[j]);
                    ASSERT_EQ(bits(rows[j][fr]), bits(want)) << j << " " << m << " " << fr;
                }
                for (std::size_t fr = m; fr < 64; ++fr) ASSERT_EQ(rows[j][fr], -1.0f) << j << " " << fr;
                EXPECT_EQ(bits(phase[j]), bits(want)) << j << " " << m;
            }
            ++compared;
        }
    EXPECT_EQ(compared, 3u * 4u);
}


TEST(SynthX, AgeAndPhaseRunsAreTheFrameByFrameSums) {
    // A voice's age (and below, a wrapped phase) over runs of frames
    // against one rounded sum a frame, every value to the bit: the steps of
    // the common rates and odd ones, steps that tie with half a unit in some
    // binade (powers of two and their neighbours), a step below a quarter of
    // the unit, ages from 0 across many binade edges and near the top of a
    // binade, runs of 0 to 64 frames carried from run to run.
    namespace sx = synth_x_detail;
    const std::vector<float> steps = {1.0f / 48000.0f,
                                      1.0f / 44100.0f,
                                      1.0f / 96000.0f,
                                      1.0f / 22050.0f,
                                      1.0f / 8000.0f,
                                      1.0f / 3.0f,
                                      0.0009765625f,
                                      std::nextafter(0.0009765625f, 1.0f),
                                      std::nextafter(0.0009765625f, 0.0f),
                                      3.0f * 0.0009765625f,
                                      1e-9f,
                                      0.75f};
    const std::vector<float> starts = {0.0f, 1e-7f, 0.5f, std::nextafter(1.0f, 0.0f), 1.9999f, 255.9f,
                                       4095.99f, 65535.9f, 300.123f, 1e6f};
    std::uint32_t seed = 5;
    std::size_t frames_checked = 0;
    for (const float step : steps)
        for (const float start : starts) {
            float plain = start, run = start;
            for (int chunk = 0; chunk < 400; ++chunk) {
                seed = seed * 1664525u + 1013904223u;
                const std::size_t m = chunk % 7 == 3 ? 0 : (chunk % 5 == 0 ? 64 : (seed >> 8) % 65);
                float want[64], got[64];
                for (std::size_t fr = 0; fr < m; ++fr) want[fr] = plain += step;
                run = sx::age_run(run, step, m, got);
                for (std::size_t fr = 0; fr < m; ++fr)
                    ASSERT_EQ(bits(got[fr]), bits(want[fr]))
                        << "step " << step << " from " << start << " chunk " << chunk << " frame " << fr;
                ASSERT_EQ(bits(run), bits(plain)) << step << " " << start << " " << chunk;
                frames_checked += m;
            }
        }
    EXPECT_GT(frames_checked, 100000u);
    // Phases wrapped into [0, 1): audio and LFO steps, steps that tie,
    // phases from 0, just below 1 and (taking the plain form) above 1.
    const std::vector<float> phase_steps = {440.0f / 48000.0f, 3.7f / 48000.0f, 0.3f, 0.999f, 1e-6f, 0.5f,
                                            0.25f, 0.0009765625f, 1.0f / 3.0f, 27.5f / 44100.0f, 4186.0f / 96000.0f};
    const std::vector<float> phase_starts = {0.0f, 0.1f, 0.5f, std::nextafter(1.0f, 0.0f), 0.99f, 1e-7f, 1.5f};
    frames_checked = 0;
    for (const float step : phase_steps)
        for (const float start : phase_starts) {
            float plain = start, run = start;
            for (int chunk = 0; chunk < 400; ++chunk) {
                seed = seed * 1664525u + 1013904223u;
                const std::size_t m = chunk % 7 == 3 ? 0 : (chunk % 5 == 0 ? 64 : (seed >> 8) % 65);
                float want[64], got[64];
                for (std::size_t fr = 0; fr < m; ++fr) want[fr] = plain = sx::wrap_unit(plain + step);
                run = sx::unit_phase_run(run, step, m, got);
                for (std::size_t fr = 0; fr < m; ++fr)
                    ASSERT_EQ(bits(got[fr]), bits(want[fr]))
                        << "phase step " << step << " from " << start << " chunk " << chunk << " frame " << fr;
                ASSERT_EQ(bits(run), bits(plain)) << step << " " << start << " " << chunk;
                frames_checked += m;
            }
        }
    EXPECT_GT(frames_checked, 100000u);
    // Values moved down (an envelope's decay), through zero and below.
    frames_checked = 0;
    for (const float step : {1.0f / 48000.0f, 0.3f / 44100.0f, 0.9f / (48000.0f * 0.3f), 0.0009765625f,
                             std::nextafter(0.0009765625f, 1.0f), 0.75f, 1e-9f})
        for (const float start : {1.0f, 0.5f, std::nextafter(1.0f, 0.0f), 2.0f, 0.3f, 1e-3f, 65535.9f}) {
            float plain = start, run = start;
            for (int chunk = 0; chunk < 400; ++chunk) {
                seed = seed * 1664525u + 1013904223u;
                const std::size_t m = chunk % 7 == 3 ? 0 : (chunk % 5 == 0 ? 64 : (seed >> 8) % 65);
                float want[64], got[64];
                for (std::size_t fr = 0; fr < m; ++fr) want[fr] = plain -= step;
                run = sx::stepped_down_run(run, step, m, got);
                for (std::size_t fr = 0; fr < m; ++fr)
                    ASSERT_EQ(bits(got[fr]), bits(want[fr]))
                        << "down step " << step << " from " << start << " chunk " << chunk << " frame " << fr;
                ASSERT_EQ(bits(run), bits(plain)) << step << " " << start << " " << chunk;
                frames_checked += m;
            }
        }
    EXPECT_GT(frames_checked, 100000u);
    // Not a positive finite step: each frame's plain sum.
    for (const float step : {0.0f, -0.25f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()}) {
        float want[9], got[9], plain = 2.0f;
        for (float& w : want) w = plain += step;
        const float last = sx::age_run(2.0f, step, 9, got);
        for (int fr = 0; fr < 9; ++fr) EXPECT_EQ(bits(got[fr]), bits(want[fr])) << step;
        EXPECT_EQ(bits(last), bits(plain)) << step;
    }
}

TEST(SynthX, AgeRunsLastValueAloneIsTheFrameByFrameSum) {
    // age_run_last against the plain sum a frame and against age_run's
    // last value in its 64-frame calls, to the bit: steps that tie, steps
    // below a quarter of the unit, ages from 0 across binade edges and near
    // a binade's top, counts from 0 past 64 carried from count to count,
    // one count past the longest stretch, and steps that are not positive
    // finite floats.
    namespace sx = synth_x_detail;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> steps = {1.0f / 48000.0f,
                                      1.0f / 44100.0f,
                                      1.0f / 22050.0f,
                                      1.0f / 3.0f,
                                      0.0009765625f,
                                      std::nextafter(0.0009765625f, 1.0f),
                                      std::nextafter(0.0009765625f, 0.0f),
                                      3.0f * 0.0009765625f,
                                      1e-9f,
                                      0.75f,
                                      0.0f,
                                      -0.25f,
                                      inf,
                                      nan};
    const std::vector<float> starts = {0.0f, 1e-7f, 0.5f, std::nextafter(1.0f, 0.0f), 1.9999f,
                                       255.9f, 4095.99f, 300.123f, 1e6f, 2e37f};
    std::uint32_t seed = 11;
    std::size_t frames_checked = 0;
    for (const float step : steps)
        for (const float start : starts) {
            float plain = start, rows = start, last = start;
            for (int count = 0; count < 120; ++count) {
                seed = seed * 1664525u + 1013904223u;
                const std::size_t m = count % 9 == 4 ? 0 : (count % 4 == 0 ? 257 : (seed >> 8) % 300);
                float row[64];
                for (std::size_t fr = 0; fr < m; ++fr) plain += step;
                for (std::size_t fr = 0; fr < m; fr += 64)
                    rows = sx::age_run(rows, step, std::min<std::size_t>(64, m - fr), row);
                last = sx::age_run_last(last, step, m);
                ASSERT_EQ(bits(last), bits(plain)) << "step " << step << " from " << start << " count " << count;
                ASSERT_EQ(bits(last), bits(rows)) << "step " << step << " from " << start << " count " << count;
                frames_checked += m;
            }
        }
    EXPECT_GT(frames_checked, 100000u);
    // More frames than the longest stretch in one call.
    for (const float step : {1e-9f, 1.0f / 48000.0f}) {
        const std::size_t m = (std::size_t{1} << 21) + 5;
        float plain = 0.5f;
        for (std::size_t fr = 0; fr < m; ++fr) plain += step;
        EXPECT_EQ(bits(sx::age_run_last(0.5f, step, m)), bits(plain)) << step;
    }
}

TEST(SynthX, EnvelopeRunsAreTheFrameByFrameSteps) {
    // An envelope over runs of frames against env_step a frame: levels,
    // stages and the frames stepped (a release ends the run at idle), to
    // the bit, from every stage, at the presets' times and at extremes
    // (a step past 1 in one frame, a sustain of 0 and of 1).
    namespace sx = synth_x_detail;
    struct Times {
        float a, d, s, r;
    };
    const std::vector<Times> times = {{0.045f, 0.316f, 0.8f, 0.194f}, {0.032f, 0.816f, 0.0f, 0.274f},
                                      {0.0f, 0.0f, 1.0f, 0.0f},       {0.274f, 0.707f, 0.3f, 0.632f},
                                      {2.0f, 5.0f, 0.15f, 3.0f},      {0.001f, 0.01f, 0.999f, 0.01f}};
    std::vector<sx::EnvRates> all;
    for (const float rate : {48000.0f, 44100.0f, 8000.0f})
        for (const Times& t : times) all.push_back(sx::env_rates(t.a, t.d, t.s, t.r, rate));
    // Steps whose sums land on 1 and on the sustain exactly.
    all.push_back({0.015625f, 0.0009765625f, 0.5f, 0.999f});
    all.push_back({0.25f, 0.0625f, 0.0f, 0.5f});
    std::uint32_t seed = 9;
    std::size_t frames_checked = 0;
    for (const sx::EnvRates& rates : all) {
        for (const EnvStage first : {EnvStage::Attack, EnvStage::Decay, EnvStage::Sustain, EnvStage::Release}) {
            float level = first == EnvStage::Attack ? 0.0f : 0.9f, plain_level = level, rowless_level = level;
            EnvStage stage = first, plain_stage = first, rowless_stage = first;
            for (int chunk = 0; chunk < 2000 && stage != EnvStage::Idle; ++chunk) {
                seed = seed * 1664525u + 1013904223u;
                // Whole chunks first, so that a stage that ends on a sum
                // landing exactly ends with a chunk too.
                const std::size_t n = chunk < 20 ? 64 : 1 + (seed >> 8) % 64;
                if (chunk == 300 && stage != EnvStage::Release)
                    stage = plain_stage = rowless_stage = EnvStage::Release;
                float got[64], want[64], unread[64];
                const std::size_t ran = sx::run_envelope(level, stage, rates, got, n);
                // Without its rows (a split run's notes): the same frames,
                // level and stage.
                const std::size_t rowless_ran = sx::run_envelope<false>(rowless_level, rowless_stage, rates, unread, n);
                ASSERT_EQ(rowless_ran, ran) << rates.attack_step << " chunk " << chunk;
                ASSERT_EQ(bits(rowless_level), bits(level)) << rates.attack_step << " chunk " << chunk;
                ASSERT_EQ(rowless_stage, stage) << rates.attack_step << " chunk " << chunk;
                std::size_t plain_ran = n;
                for (std::size_t fr = 0; fr < n; ++fr) {
                    const bool releasing = plain_stage == EnvStage::Release;
                    sx::env_step(plain_level, plain_stage, rates);
                    want[fr] = plain_level;
                    if (releasing && plain_stage == EnvStage::Idle) {
                        plain_ran = fr + 1;
                        break;
                    }
                }
                ASSERT_EQ(ran, plain_ran) << rates.attack_step << " chunk " << chunk;
                for (std::size_t fr = 0; fr < ran; ++fr)
                    ASSERT_EQ(bits(got[fr]), bits(want[fr])) << rates.attack_step << " chunk " << chunk << " " << fr;
                ASSERT_EQ(bits(level), bits(plain_level));
                ASSERT_EQ(stage, plain_stage);
                frames_checked += ran;
            }
        }
    }
    EXPECT_GT(frames_checked, 100000u);
}

TEST(SynthX, ReleasesSideBySideAreEachVoicesOwnRun) {
    // The releasing voices of a split run's notes stepped side by side
    // against run_envelope on each alone, chunk after chunk to idle: the
    // same frames, level and stage to the bit, whichever voices release
    // (one to sixteen, so one to four registers, fewer as they fall idle),
    // from levels far above the floor and at it, for short and whole chunks
    // and none, releases ending inside a chunk, on its last frame and past
    // it, and the voices that do not release left as they are.
    namespace sx = synth_x_detail;
    // Levels from 1 down to just above and below the floor.
    const auto spread = [](std::size_t i) {
        return i % 4 == 3 ? 0.0004f + 0.00005f * static_cast<float>(i) : 1.0f / (1.0f + i);
    };
    // Halved, 0.128 reaches the floor itself on the eighth frame, 0.256 on
    // the ninth; 0 and the floor fall idle at once, a negative level too.
    const auto halving = [](std::size_t i) {
        constexpr float kLevels[8] = {0.128f, 0.256f, 0.001f, 0.0f, 0.0005f, -0.25f, 0.002f, 1.0f};
        return kLevels[i % 8];
    };
    struct ReleaseCase {
        const char* name;
        std::uint32_t releasing;
        float coeff;
        std::size_t n;
        float (*start)(std::size_t);
        std::uint32_t left;  // still releasing at the end
    };
    const std::vector<ReleaseCase> cases = {
        {"one voice, a quick release", 1u << 3, 0.5f, 64, spread, 0},
        {"every voice", 0xffffu, 0.999f, 64, spread, 0},
        {"every other voice, odd chunks", 0x5555u, 0.9995f, 37, spread, 0},
        {"the last voice, frame by frame", 1u << 15, 0.99f, 1, spread, 0},
        {"a slow release", 0x8181u, 0.99995f, 64, spread, 0},
        {"no frames", 0x0ff0u, 0.9f, 0, spread, 0x0ff0u},
        {"a coefficient of one never ends", 0x0003u, 1.0f, 64, spread, 0x0003u},
        {"five voices, two registers", 0x001fu, 0.999f, 64, spread, 0},
        {"nine voices, three registers", 0x01ffu, 0.998f, 13, spread, 0},
        {"thirteen voices, four registers", 0xfdf9u, 0.9999f, 64, spread, 0},
        {"one voice halved onto the floor on a chunk's last frame", 0x0001u, 0.5f, 8, halving, 0},
        {"one voice halved onto the floor at once", 0x0004u, 0.5f, 64, halving, 0},
        {"halved onto the floor, chunks of eight", 0xffffu, 0.5f, 8, halving, 0},
        {"halved onto the floor, chunks of seven", 0x6db6u, 0.5f, 7, halving, 0},
        {"a coefficient of zero", 0xa5a5u, 0.0f, 64, spread, 0},
        // Growing, but the voices at 0 (3 and 11) idle at once.
        {"a coefficient above one never ends", 0x0f0fu, 1.001f, 64, halving, 0x0707u},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const sx::EnvRates rates = {0.01f, 0.01f, 0.5f, c.coeff};
        float levels[16], alone[16];
        EnvStage stages[16];
        for (std::size_t i = 0; i < 16; ++i) {
            levels[i] = alone[i] = c.start(i);
            stages[i] = EnvStage::Release;
        }
        std::uint32_t on = c.releasing;
        std::size_t frames_checked = 0;
        for (int chunk = 0; chunk < (c.left == 0 ? 3000 : 40) && on != 0; ++chunk) {
            constexpr std::size_t kUntouched = 12345;
            std::size_t frames[16];
            std::fill(std::begin(frames), std::end(frames), kUntouched);
            float before[16];
            std::copy(std::begin(levels), std::end(levels), before);
            const std::uint32_t still = sx::release_runs(levels, on, c.coeff, c.n, frames);
            for (std::size_t i = 0; i < 16; ++i) {
                if (!((on >> i) & 1u)) {
                    ASSERT_EQ(bits(levels[i]), bits(before[i])) << i;
                    ASSERT_EQ(frames[i], kUntouched) << i;
                    continue;
                }
                float rows[64];
                const std::size_t ran = sx::run_envelope(alone[i], stages[i], rates, rows, c.n);
                ASSERT_EQ(frames[i], ran) << "voice " << i << " chunk " << chunk;
                ASSERT_EQ(bits(levels[i]), bits(alone[i])) << "voice " << i << " chunk " << chunk;
                ASSERT_EQ(((still >> i) & 1u) != 0, stages[i] == EnvStage::Release) << "voice " << i;
                frames_checked += ran;
            }
            ASSERT_EQ(still & ~on, 0u);
            on = still;
            if (c.n == 0) break;
        }
        EXPECT_EQ(on, c.left);
        if (c.n > 0) {
            EXPECT_GT(frames_checked, 0u);
        }
    }
}

TEST(SynthX, LfoAndVibratoRunsAreTheFrameByFrameFormula) {
    // The shared LFO's rows and a vibrato-only pitch, worked four frames at
    // a time, against the frame-by-frame formulas, to the bit: short and
    // whole chunks, phases that wrap the short way or the long way (steps of
    // a whole cycle and more, negative steps), the vibrato's fade before,
    // across and after its delay.
    namespace sx = synth_x_detail;
    struct LfoCase {
        float phase, inc;
        float depth_pitch, depth_cut, depth_amp;
        std::size_t n;
    };
    const std::vector<LfoCase> lfo_cases = {
        {0.0f, 1e-4f, 0.3f, 0.0f, 0.0f, 64},   {0.97f, 0.013f, 0.0f, 0.5f, 0.7f, 37},
        {0.5f, 0.21f, 1.0f, 1.0f, 1.0f, 1},    {0.25f, 1.75f, 0.2f, 0.4f, 0.0f, 64},
        {-0.4f, -0.03f, 0.6f, 0.1f, 0.3f, 63}, {0.999f, 0.0009f, 0.04f, 0.0f, 0.2f, 5},
    };
    for (std::size_t c = 0; c < lfo_cases.size(); ++c) {
        const LfoCase& k = lfo_cases[c];
        const bool unit = k.inc >= 0.0f && k.inc < 1.0f;
        float vib[64], cut[64], trem[64];
        const float last = sx::lfo_run(k.phase, k.inc, unit, k.depth_pitch, k.depth_cut, k.depth_amp, k.n, vib, cut, trem);
        // The phases alone, as a split run's notes take them.
        float phases[64];
        const float last_phase = sx::lfo_phases(k.phase, k.inc, unit, k.n, phases);
        float ph = k.phase;
        for (std::size_t fr = 0; fr < k.n; ++fr) {
            ph = unit ? (ph + k.inc >= 1.0f ? ph + k.inc - 1.0f : ph + k.inc) : sx::wrap(ph + k.inc);
            ASSERT_EQ(bits(phases[fr]), bits(ph)) << c << " " << fr;
            const float l = sx::fastsin_inline(ph);
            const float want_trem = k.depth_amp > 0.0f ? 1.0f - (l + 1.0f) * 0.5f * k.depth_amp : 1.0f;
            ASSERT_EQ(bits(vib[fr]), bits(k.depth_pitch * l * 0.05f)) << c << " " << fr;
            ASSERT_EQ(bits(cut[fr]), bits(k.depth_cut * l * 0.3f)) << c << " " << fr;
            ASSERT_EQ(bits(trem[fr]), bits(want_trem)) << c << " " << fr;
        }
        EXPECT_EQ(bits(last), bits(ph)) << c;
        EXPECT_EQ(bits(last_phase), bits(ph)) << c;
    }
    struct VibCase {
        float age, rate, base;
        bool delayed;
        float delay;
        std::size_t m;
    };
    const std::vector<VibCase> vib_cases = {
        {0.0f, 48000.0f, 440.0f, true, 0.24f, 64},     {0.2395f, 48000.0f, 261.6f, true, 0.24f, 64},
        {3.0f, 44100.0f, 55.0f, true, 0.01f, 17},      {0.0f, 48000.0f, 1000.0f, false, 0.0f, 64},
        {0.001f, 96000.0f, 7040.0f, true, 1.5f, 3},    {0.5f, 22050.0f, 98.0f, false, 0.3f, 1},
    };
    for (std::size_t c = 0; c < vib_cases.size(); ++c) {
        const VibCase& k = vib_cases[c];
        float vib[64], ages[64], pitch[64];
        for (int fr = 0; fr < 64; ++fr) vib[fr] = 0.002f * std::sin(0.37f * fr + static_cast<float>(c));
        const float last = sx::vibrato_run(k.age, k.rate, k.base, vib, k.delayed, k.delay, k.m, ages, pitch);
        float age = k.age;
        for (std::size_t fr = 0; fr < k.m; ++fr) {
            age += 1.0f / k.rate;
            float f = k.base;
            const float fade = k.delayed ? std::min(1.0f, age / k.delay) : 1.0f;
            f *= 1.0f + vib[fr] * fade;
            ASSERT_EQ(bits(ages[fr]), bits(age)) << c << " " << fr;
            ASSERT_EQ(bits(pitch[fr]), bits(f)) << c << " " << fr;
        }
        EXPECT_EQ(bits(last), bits(age)) << c;
    }
}

TEST(SynthX, VibratoAloneRendersAsTheGeneralPitchLoop) {
    // A note that only vibrato moves takes the vibrato-only loop; the same
    // note struck again legato on its own key at every chunk (with glide
    // on, which then has nothing to glide) takes the general loop for each
    // chunk instead. Nothing else differs, so the two renders must agree to
    // the bit: with and without the vibrato's delay, with the LFO also on
    // the cutoff and the level, at low and high keys.
    struct Case {
        std::uint8_t key;
        std::vector<std::pair<const char*, float>> params;
    };
    const std::vector<Case> cases = {
        {69, {{"lfo pitch", 0.3f}}},
        {40, {{"lfo pitch", 0.04f}, {"vib delay", 0.4f}, {"lfo rate", 0.45f}}},
        {96, {{"lfo pitch", 0.8f}, {"vib delay", 0.1f}, {"lfo cut", 0.3f}, {"lfo amp", 0.4f}}},
        {57, {{"wave", 1.0f}, {"lfo pitch", 0.2f}, {"fm", 0.5f}, {"add", 0.4f}, {"filt mode", 1.0f}}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<float> outs[2];
        for (int legato = 0; legato < 2; ++legato) {
            SynthX s(48000.0f);
            s.load_preset("Init Saw");
            for (const auto& [name, value] : cases[c].params) s.set_param(name, value);
            if (legato) s.set_param("glide", 0.3f);
            s.note_on(cases[c].key, 0.8f);
            std::vector<float> out(2 * 64 * 400, 0.0f);
            for (std::size_t at = 0; at < out.size(); at += 128) {
                if (legato && at > 0) s.note_on(cases[c].key, 0.8f);
                s.render(std::span<float>(out.data() + at, 128));
            }
            outs[legato] = std::move(out);
        }
        ASSERT_GT(channel_rms(outs[0]), 0.001) << c;
        std::size_t differing = 0;
        for (std::size_t j = 0; j < outs[0].size(); ++j) differing += outs[0][j] != outs[1][j];
        EXPECT_EQ(differing, 0u) << "case " << c;
    }
}

TEST(SynthX, ChunkNoiseIsTheFrameByFrameVoiceByVoiceDraw) {
    // The chunk's noise against the plain draw of every frame, voice by
    // voice: the rows, each voice's click and the generator afterwards, to
    // the bit. Chunks where nothing drawn is heard only count the draws the
    // generator moves on by (skipped here one by one).
    namespace sx = synth_x_detail;
    struct Case {
        bool sub, sub_heard, click, breath;
        std::vector<std::size_t> frames;  // per sounding voice: its frames
        float click_env;                  // every voice's click at the start
    };
    const std::vector<Case> cases = {
        {true, true, false, false, {64, 0, 64, 17}, 1.0f},
        {true, false, true, false, {64, 64, 3}, 0.5f},
        {true, false, true, false, {64, 64, 64}, 0.0009f},  // every click below its floor
        {false, false, true, true, {64, 0, 0, 40, 64}, 0.002f},  // clicks falling through the floor
        {true, false, false, true, {1, 64}, 1.0f},
        {true, false, false, false, {64, 12, 64}, 1.0f},    // only unheard waveform values
        {false, false, true, false, {64}, 0.0f},
        // No click drawn: the chunk's draws known before and drawn side by side.
        {false, false, false, true, {64, 64, 64, 64, 64, 64, 64, 64}, 0.0f},
        {true, true, false, true, {64, 64, 64, 64, 64, 64, 64, 64}, 0.0f},
        {true, true, true, true, {64, 5, 64, 0, 33, 64, 1}, 0.0009f},
        {false, false, true, true, {2}, 0.0f},
        {true, true, false, false, {64, 64, 63}, 1.0f},
        {true, true, false, true, {64}, 0.0f},
        {true, true, false, true, {64, 64, 64}, 0.0f},
        {true, true, true, true, {64, 64, 64, 64, 64}, 0.0f},
        {true, false, false, true, {64, 64}, 0.0f},
        {true, true, false, true, {}, 0.0f},  // no voice sounds: nothing drawn
        {false, false, false, true, {0, 0}, 0.0f},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        auto scratch = std::make_unique<SynthXScratch>();
        std::array<SynthXVoice, SynthX::kVoices> voices{};
        scratch->frames.fill(0);
        for (std::size_t i = 0; i < k.frames.size(); ++i) {
            scratch->frames[2 * i + 1] = k.frames[i];  // odd slots: idle voices between
            voices[2 * i + 1].click_env = k.click_env * (1.0f - 0.1f * static_cast<float>(i));
            voices[2 * i + 1].velocity = 0.2f + 0.1f * static_cast<float>(i);
        }
        auto plain_voices = voices;
        auto plain = std::make_unique<SynthXScratch>(*scratch);
        const sx::NoiseUse use = {k.sub, k.sub_heard, k.click, k.breath, 0.98f, 0.4f};
        bool clicking = false;
        for (int i = 0; i < SynthX::kVoices; ++i)
            clicking |= k.click && scratch->frames[i] > 0 && voices[i].click_env > 0.001f;
        // Values nobody hears are not drawn into the rows.
        const bool rows_drawn = k.sub_heard || k.breath || clicking;
        std::uint32_t state = 12345u + static_cast<std::uint32_t>(c), plain_state = state;
        const std::size_t unheard = sx::draw_chunk_noise(state, voices, *scratch, 64, use);
        for (std::size_t j = 0; j < unheard; ++j) sx::noise_draw(state);
        for (std::size_t fr = 0; fr < 64; ++fr)
            for (int i = 0; i < SynthX::kVoices; ++i) {
                if (fr >= plain->frames[i]) continue;
                SynthXVoice& v = plain_voices[i];
                if (k.sub) plain->noise_sub[i][fr] = sx::noise_draw(plain_state);
                if (k.click) {
                    float value = 0.0f;
                    if (v.click_env > 0.001f) {
                        v.click_env *= use.click_coeff;
                        value = (2.0f * sx::noise_draw(plain_state) - 1.0f) * v.click_env * use.click_amount *
                                (v.velocity + 0.3f);
                    }
                    plain->click[i][fr] = value;
                }
                if (k.breath) plain->noise_breath[i][fr] = sx::noise_draw(plain_state);
            }
        EXPECT_EQ(state, plain_state) << c;
        for (int i = 0; i < SynthX::kVoices; ++i) {
            EXPECT_EQ(bits(voices[i].click_env), bits(plain_voices[i].click_env)) << c << " " << i;
            for (std::size_t fr = 0; fr < plain->frames[i]; ++fr) {
                SCOPED_TRACE(testing::Message() << c << " " << i << " " << fr);
                if (k.click) {
                    ASSERT_EQ(bits(scratch->click[i][fr]), bits(plain->click[i][fr]));
                }
                if (k.sub && rows_drawn) {
                    ASSERT_EQ(scratch->noise_sub[i][fr], plain->noise_sub[i][fr]);
                }
                if (k.breath) {
                    ASSERT_EQ(scratch->noise_breath[i][fr], plain->noise_breath[i][fr]);
                }
            }
        }
    }
}

TEST(SynthX, BreathAloneIsTheSameInEveryMainFilterMode) {
    // With every sound off but breath (added after the main filter), the
    // main filters take zeros and give zeros in any mode and at any cutoff:
    // the low- and band-pass are then not run, the high-pass still is, and
    // each sounds the same as the high-pass, chords of up to eight voices
    // released with overlap, some voices held while others end.
    struct Case {
        float mode, cutoff, reso;
    };
    const Case cases[] = {{1.0f, 0.5f, 0.3f}, {0.0f, 0.5f, 0.3f}, {0.5f, 0.5f, 0.3f},
                          {0.0f, 0.05f, 0.95f}, {0.5f, 1.0f, 0.0f}};
    std::vector<std::vector<float>> outs;
    for (const Case& c : cases) {
        SynthX s(48000.0f);
        s.load_preset("Init Saw");
        for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
                 {"sub", 0.0f}, {"add", 0.0f}, {"fm", 0.0f}, {"noise", 0.0f}, {"click", 0.0f}, {"string", 0.0f},
                 {"formant", 0.0f}, {"breath", 1.0f}, {"release", 0.1f}, {"filt env", 0.6f}, {"lfo cut", 0.4f},
                 {"filt mode", c.mode}, {"cutoff", c.cutoff}, {"reso", c.reso}})
            s.set_param(name, value);
        std::vector<float> out;
        for (int step = 0; step < 8; ++step) {
            for (int j = 0; j < 1 + step; ++j)
                s.note_on_expr(static_cast<std::uint8_t>(40 + step * 2 + j * 5), 0.5f + 0.05f * j, -0.8f + 0.2f * j,
                               0.5f, 0.5f);
            auto part = render(s, 2000 + 37 * static_cast<std::size_t>(step), 64);
            out.insert(out.end(), part.begin(), part.end());
            for (int j = 0; j < 1 + step; ++j)
                if ((step + j) % 2 != 0) s.note_off(static_cast<std::uint8_t>(40 + step * 2 + j * 5));
        }
        s.all_notes_off();
        auto tail = render(s, 24000, 64);
        out.insert(out.end(), tail.begin(), tail.end());
        outs.push_back(std::move(out));
    }
    EXPECT_GT(channel_rms(outs[0]), 0.001);
    for (std::size_t i = 1; i < outs.size(); ++i) {
        ASSERT_EQ(outs[i].size(), outs[0].size());
        std::size_t differing = 0;
        for (std::size_t j = 0; j < outs[0].size(); ++j) differing += outs[i][j] != outs[0][j];
        EXPECT_EQ(differing, 0u) << "case " << i;
    }
}

TEST(SynthX, NoiseRunIsTheDrawsOneByOne) {
    // The draws taken side by side against the same draws one by one, every
    // value and the generator afterwards: every count up to 300 and the
    // counts about each doubling of the runs' length, up to the most a
    // chunk draws.
    namespace sx = synth_x_detail;
    std::vector<std::size_t> counts;
    for (std::size_t n = 0; n <= 300; ++n) counts.push_back(n);
    for (std::size_t len = 32; len <= sx::NoiseRun::kMax; len *= 2)
        for (const std::size_t n : {len - 17, len - 1, len, len + 1}) counts.push_back(std::min(n, sx::NoiseRun::kMax));
    auto run = std::make_unique<sx::NoiseRun>();
    for (const std::uint32_t start : {7u, 0x80000000u, 0xdeadbeefu, 0xffffffffu}) {
        for (const std::size_t n : counts) {
            std::uint32_t state = start, plain = start;
            sx::draw_noise_run(state, n, *run);
            for (std::size_t q = 0; q < n; ++q)
                ASSERT_EQ(bits(run->at(q)), bits(sx::noise_draw(plain))) << start << " " << n << " " << q;
            ASSERT_EQ(state, plain) << start << " " << n;
        }
    }
}

TEST(SynthX, NoiseFramesAreTheDrawsOneByOne) {
    // A whole chunk's draws as sixteen runs of four frames against the same
    // draws one by one, for every count of draws a frame can take.
    namespace sx = synth_x_detail;
    auto run = std::make_unique<sx::NoiseRun>();
    for (const std::uint32_t start : {7u, 0xdeadbeefu, 0xffffffffu})
        for (std::size_t stride = 1; stride <= 32; ++stride) {
            std::uint32_t state = start, plain = start;
            sx::draw_noise_frames(state, stride, *run);
            for (std::size_t fr = 0; fr < 64; ++fr)
                for (std::size_t d = 0; d < stride; ++d) {
                    const float got = run->value[16 * ((fr % 4) * stride + d) + fr / 4];
                    ASSERT_EQ(bits(got), bits(sx::noise_draw(plain)))
                        << start << " " << stride << " " << fr << " " << d;
                }
            ASSERT_EQ(state, plain) << start << " " << stride;
        }
}

TEST(SynthX, NoiseSkipIsTheDrawsOneByOne) {
    // The generator moved on by a count at once against that many draws,
    // for every count up to past the table's reach and a few far beyond.
    namespace sx = synth_x_detail;
    for (const std::uint32_t start : {7u, 1u, 0x80000000u, 0xdeadbeefu, 0xffffffffu}) {
        std::uint32_t plain = start;
        for (std::size_t n = 0; n <= 9000; ++n) {
            ASSERT_EQ(sx::noise_skip(start, n), plain) << start << " " << n;
            sx::noise_draw(plain);
        }
        std::uint32_t far = start;
        for (std::size_t n = 0; n < 100000; ++n) sx::noise_draw(far);
        EXPECT_EQ(sx::noise_skip(start, 100000), far) << start;
    }
    EXPECT_EQ(sx::noise_skip(0u, 12345), 0u);  // the generator's fixed point stays
}

TEST(SynthX, PluckRunIsTheFrameByFrameString) {
    // The plucked string over a chunk against its frame-by-frame formula
    // (delay, wrap of the read and write positions by the line's length,
    // loop gain taken per frame), to the bit: the outputs, the line, its
    // write position and the loop state, over 200 chunks each. Pitches
    // steady, under vibrato, jumping, and low enough to hold the delay at
    // the line's end; write positions crossing the line's end.
    namespace sx = synth_x_detail;
    struct Case {
        float hz, vibrato;  // pitch and its relative swing per frame
        std::size_t len, start;
        float str_b, amount;
        bool jumps;
    };
    const std::vector<Case> cases = {
        {220.0f, 0.0f, 4808, 218, 0.7f, 0.7f, false},  {440.0f, 0.004f, 4808, 4800, 0.4f, 1.0f, false},
        {30.0f, 0.0f, 4808, 100, 1.0f, 0.3f, false},   {1000.0f, 0.01f, 517, 500, 0.25f, 0.5f, true},
        {98.0f, 0.002f, 2213, 2212, 0.9f, 0.8f, true}, {20.0f, 0.001f, 2213, 100, 1.0f, 0.3f, false},
    };
    constexpr float kSr = 48000.0f, kComp = 0.43f, kTime = 0.9f;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        std::vector<float> line(k.len), plain_line(k.len);
        for (std::size_t j = 0; j < k.len; ++j) line[j] = plain_line[j] = std::sin(0.37f * static_cast<float>(j)) * 0.9f;
        std::uint64_t write = k.start, plain_write = k.start;
        float state = 0.1f, plain_state = 0.1f;
        for (int chunk = 0; chunk < 200; ++chunk) {
            float pitch[64], out_l[64], out_r[64], want_l[64], want_r[64];
            const std::size_t m = chunk % 7 == 3 ? 29 : 64;
            for (std::size_t fr = 0; fr < 64; ++fr) {
                float f = k.hz * (1.0f + k.vibrato * std::sin(0.05f * static_cast<float>(64 * chunk + fr)));
                if (k.jumps && fr >= 32) f *= 1.5f;
                pitch[fr] = f;
                out_l[fr] = want_l[fr] = 0.01f * static_cast<float>(fr);
                out_r[fr] = want_r[fr] = -0.02f * static_cast<float>(fr);
            }
            sx::pluck_run(line.data(), k.len, write, state, pitch, m, kSr, kComp, k.str_b, kTime, k.amount, out_l, out_r);
            const float nf = static_cast<float>(k.len);
            for (std::size_t fr = 0; fr < m; ++fr) {
                const float f = pitch[fr];
                const float d = std::clamp(kSr / f - kComp, 2.0f, nf - 2.0f);
                float pos = static_cast<float>(plain_write) - d;
                if (pos < 0.0f) pos += nf;
                const std::size_t at = static_cast<std::size_t>(pos);
                const float t = pos - static_cast<float>(at);
                const float x = (1.0f - t) * plain_line[at % k.len] + t * plain_line[(at + 1) % k.len];
                plain_state += (x - plain_state) * k.str_b;
                plain_line[plain_write] = plain_state * std::exp(-6.9f / (kTime * f));
                plain_write = (plain_write + 1) % k.len;
                want_l[fr] += x * k.amount * 1.6f;
                want_r[fr] += x * k.amount * 1.6f;
            }
            for (std::size_t fr = 0; fr < 64; ++fr) {
                ASSERT_EQ(bits(out_l[fr]), bits(want_l[fr])) << c << " " << chunk << " " << fr;
                ASSERT_EQ(bits(out_r[fr]), bits(want_r[fr])) << c << " " << chunk << " " << fr;
            }
            ASSERT_EQ(write, plain_write) << c << " " << chunk;
            ASSERT_EQ(bits(state), bits(plain_state)) << c << " " << chunk;
        }
        EXPECT_EQ(line, plain_line) << c;
    }
}

TEST(SynthX, StringsChainedSideBySideAreEachStringsOwnRun) {
    // Strings whose reads come first and whose chains are stepped side by
    // side (pluck_reads, then one pluck_chains for every string that took
    // the reads) against pluck_run on each string alone, chunk after chunk:
    // the rows, lines, write positions and loop states to the bit. One to
    // six strings in a call (so one or two registers), runs of their own
    // lengths in one call (the frames past the shortest one string at a
    // time), delays just above the run and below it (the reads decline and
    // the string takes pluck_run), lines a little longer than a run so that
    // the writes wrap inside a four, and vibrato that moves the delay and
    // the loop gain within a chunk.
    namespace sx = synth_x_detail;
    struct String {
        float hz, vibrato;  // pitch and its relative swing per frame
        std::size_t len, start;
    };
    constexpr float kSr = 48000.0f, kComp = 0.43f, kTime = 0.9f, kB = 0.6f, kAmount = 0.8f;
    // 48000 / 65.43 Hz is a delay of 733.6, 48000 / 733 Hz one of 65.05:
    // over a run of 64 frames only just long enough, with vibrato now and
    // then not.
    const String all[] = {
        {220.0f, 0.0f, 4808, 218},   {196.0f, 0.003f, 4808, 4807}, {733.0f, 0.0f, 70, 66},
        {733.0f, 0.004f, 70, 3},     {1000.0f, 0.0f, 517, 500},    {65.43f, 0.001f, 2213, 2210},
        {760.0f, 0.0f, 70, 10},  // a delay of 62.7: the reads take runs of 61 frames, not whole chunks
    };
    struct Case {
        const char* name;
        std::vector<std::size_t> strings;
        std::size_t m[6];  // each string's frames, per chunk in turn
    };
    const std::vector<Case> cases = {
        {"two steady strings, whole chunks", {0, 1}, {64, 64}},
        {"six strings, two registers", {0, 1, 2, 3, 4, 5}, {64, 64, 64, 64, 64, 64}},
        {"runs of their own lengths", {0, 1, 3, 5}, {64, 29, 61, 1}},
        {"short lines wrapping inside a four", {2, 3, 6}, {64, 37, 61}},
        {"a delay too short for the reads beside one long enough", {4, 0}, {64, 64}},
        {"five strings, one left over", {5, 4, 3, 2, 1}, {13, 64, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t count = c.strings.size();
        std::vector<std::vector<float>> lines(count), alone(count);
        std::vector<std::uint64_t> write(count), alone_write(count);
        std::vector<float> state(count, 0.1f), alone_state(count, 0.1f);
        for (std::size_t j = 0; j < count; ++j) {
            const String& st = all[c.strings[j]];
            lines[j].resize(st.len);
            for (std::size_t i = 0; i < st.len; ++i)
                lines[j][i] = std::sin(0.37f * static_cast<float>(i + 11 * j)) * 0.9f;
            alone[j] = lines[j];
            write[j] = alone_write[j] = st.start;
        }
        std::size_t chained_runs = 0;
        for (int chunk = 0; chunk < 150; ++chunk) {
            alignas(16) float pitch[6][64], out[6][2][64], want[6][2][64], x[6][64], gain[6][64];
            sx::PluckChain chains[6];
            std::size_t chained = 0;
            for (std::size_t j = 0; j < count; ++j) {
                const String& st = all[c.strings[j]];
                // A chunk of its own length now and then, the rest whole.
                const std::size_t m = chunk % 5 == 2 ? c.m[j] : (chunk % 5 == 4 ? c.m[(j + 1) % count] : 64);
                for (std::size_t fr = 0; fr < 64; ++fr) {
                    pitch[j][fr] =
                        st.hz * (1.0f + st.vibrato * std::sin(0.05f * static_cast<float>(64 * chunk + fr)));
                    out[j][0][fr] = want[j][0][fr] = 0.01f * static_cast<float>(fr);
                    out[j][1][fr] = want[j][1][fr] = -0.02f * static_cast<float>(fr + j);
                }
                sx::pluck_run(alone[j].data(), st.len, alone_write[j], alone_state[j], pitch[j], m, kSr, kComp, kB,
                              kTime, kAmount, want[j][0], want[j][1]);
                if (sx::pluck_reads(lines[j].data(), st.len, write[j], pitch[j], m, kSr, kComp, kTime, kAmount,
                                    out[j][0], out[j][1], x[j], gain[j])) {
                    chains[chained++] = {lines[j].data(), st.len, &write[j], &state[j], x[j], gain[j], m};
                } else {
                    sx::pluck_run(lines[j].data(), st.len, write[j], state[j], pitch[j], m, kSr, kComp, kB, kTime,
                                  kAmount, out[j][0], out[j][1]);
                }
            }
            sx::pluck_chains(chains, chained, kB);
            chained_runs += chained;
            for (std::size_t j = 0; j < count; ++j) {
                for (int r = 0; r < 2; ++r)
                    for (std::size_t fr = 0; fr < 64; ++fr)
                        ASSERT_EQ(bits(out[j][r][fr]), bits(want[j][r][fr]))
                            << "string " << j << " chunk " << chunk << " row " << r << " frame " << fr;
                ASSERT_EQ(write[j], alone_write[j]) << "string " << j << " chunk " << chunk;
                ASSERT_EQ(bits(state[j]), bits(alone_state[j])) << "string " << j << " chunk " << chunk;
            }
        }
        for (std::size_t j = 0; j < count; ++j) EXPECT_EQ(lines[j], alone[j]) << "string " << j;
        EXPECT_GT(chained_runs, 0u);
    }
}

TEST(SynthX, FormantMapsFollowTheFourBandPasses) {
    // A voice's formants by held maps against synth_x_filter's four steps
    // per band-pass and side, over 256 chunks of uneven lengths: each vowel's
    // formant pair at the common rates and a low one that holds F2 at its
    // ceiling, little and much of the effect. Held within a few parts in a
    // million of the signal; the filters' caches are left as the plain
    // calls leave them.
    namespace sx = synth_x_detail;
    struct Case {
        float f1, f2, rate, amount;
    };
    const std::vector<Case> cases = {
        {730.0f, 1090.0f, 48000.0f, 0.4f}, {270.0f, 2290.0f, 44100.0f, 1.0f},
        {300.0f, 870.0f, 96000.0f, 0.05f}, {570.0f, 2290.0f, 4000.0f, 0.6f},
    };
    std::uint32_t seed = 77;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed) / 4294967296.0f;
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        SynthXFilter maps[4], plain[4];
        for (int j = 0; j < 4; ++j) maps[j].mode = plain[j].mode = 2;
        double err_l = 0.0, err_r = 0.0, energy_l = 0.0, energy_r = 0.0;
        for (int chunk = 0; chunk < 256; ++chunk) {
            const std::size_t m = chunk % 5 == 2 ? 23 : 64;
            float out_l[64], out_r[64];
            for (std::size_t fr = 0; fr < m; ++fr) {
                out_l[fr] = 2.0f * uniform() - 1.0f;
                out_r[fr] = 0.5f * out_l[fr] + 0.5f * (2.0f * uniform() - 1.0f);
            }
            float want_l[64], want_r[64];
            for (std::size_t fr = 0; fr < m; ++fr) {
                const float l = out_l[fr], r = out_r[fr];
                want_l[fr] = l * (1.0f - k.amount) + k.amount * (1.6f * synth_x_filter(plain[0], l, k.f1, k.rate, 0.28f) +
                                                                 synth_x_filter(plain[1], l, k.f2, k.rate, 0.28f));
                want_r[fr] = r * (1.0f - k.amount) + k.amount * (1.6f * synth_x_filter(plain[2], r, k.f1, k.rate, 0.28f) +
                                                                 synth_x_filter(plain[3], r, k.f2, k.rate, 0.28f));
            }
            sx::formant_run(maps, k.f1, k.f2, k.rate, k.amount, m, out_l, out_r);
            for (std::size_t fr = 0; fr < m; ++fr) {
                err_l += std::pow(static_cast<double>(out_l[fr]) - want_l[fr], 2.0);
                err_r += std::pow(static_cast<double>(out_r[fr]) - want_r[fr], 2.0);
                energy_l += static_cast<double>(want_l[fr]) * want_l[fr];
                energy_r += static_cast<double>(want_r[fr]) * want_r[fr];
            }
        }
        EXPECT_LT(std::sqrt(err_l / energy_l), 5e-6) << c;
        EXPECT_LT(std::sqrt(err_r / energy_r), 5e-6) << c;
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(maps[j].band, plain[j].band, 1e-4f) << c << " " << j;
            EXPECT_NEAR(maps[j].low, plain[j].low, 1e-4f * (1.0f + std::abs(plain[j].low))) << c << " " << j;
            EXPECT_EQ(maps[j].cached_cutoff, plain[j].cached_cutoff) << c << " " << j;
            EXPECT_EQ(maps[j].cached_rate, plain[j].cached_rate) << c << " " << j;
            EXPECT_EQ(maps[j].coeff, plain[j].coeff) << c << " " << j;
        }
    }
}

TEST(SynthX, FastSinAndFilter) {
    for (float p : {0.0f, 0.25f, 0.5f, 0.75f, 1.25f, -0.25f}) EXPECT_NEAR(fastsin(p), std::sin(2 * M_PI * p), 0.002) << p;
    SynthXFilter f;
    float y = 0.0f;
    for (int i = 0; i < 4800; ++i) y = synth_x_filter(f, 1.0f, 1000.0f, 48000.0f, 1.4f);
    EXPECT_NEAR(y, 1.0f, 1e-3f);  // low-pass passes DC
    EXPECT_EQ(f.cached_cutoff, 1000.0f);
}

// The unit form of the four-lane sine is the general one to the bit for
// every phase in [0, 1) (and -0): the edges of each half, the values whose
// p + 0.5 rounds up to 1 or 1.5, the smallest ones and a sweep; and the
// range check that chooses it takes no value outside them.
TEST(SynthX, UnitPhaseSineIsTheGeneralSine) {
    std::vector<float> ps = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(),
                             1e-30f,
                             0.25f,
                             std::nextafter(0.5f, 0.0f),
                             0.5f,
                             std::nextafter(0.5f, 1.0f),
                             0.75f,
                             std::nextafter(1.0f, 0.0f),
                             std::nextafter(std::nextafter(1.0f, 0.0f), 0.0f)};
    for (std::uint32_t i = 0; i < (1u << 16); ++i) ps.push_back(static_cast<float>(i) / 65536.0f + 1.0e-7f * static_cast<float>(i % 7));
    while (ps.size() % 4 != 0) ps.push_back(0.0f);
    for (std::size_t i = 0; i < ps.size(); i += 4) {
        Floats4 p;
        __builtin_memcpy(&p, ps.data() + i, sizeof p);
        ASSERT_TRUE(synth_x_detail::unit_phases(ps.data() + i, 4)) << ps[i];
        const Floats4 a = synth_x_detail::fastsin4_unit(p), b = synth_x_detail::fastsin4(p);
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a[j]), std::bit_cast<std::uint32_t>(b[j])) << ps[i + static_cast<std::size_t>(j)];
    }
    for (const float out : {0.0f, 1.0f, -1e-30f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        const float row[8] = {0.25f, 0.5f, 0.75f, 0.0f, 0.1f, out, 0.2f, 0.3f};
        EXPECT_EQ(synth_x_detail::unit_phases(row, 8), out == 0.0f) << out;
    }
}

// The breath filter's coefficient against the value worked in double, over
// every cutoff from 0 past the rate's ceiling (a stride through the floats,
// and the edges) at low, common and high rates; four lanes give the scalar's
// bits; NaN stays NaN.
TEST(SynthX, BreathCoefficientIsTheSineWithinItsBound) {
    for (const float sr : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        std::vector<float> cutoffs = {0.0f, -5.0f, 19.99f, 20.0f, 0.4f * sr, 0.45f * sr, sr, 1e30f,
                                      std::numeric_limits<float>::infinity()};
        const std::uint32_t last = std::bit_cast<std::uint32_t>(0.46f * sr);
        for (std::uint32_t u = std::bit_cast<std::uint32_t>(1.0f); u <= last; u += 97)
            cutoffs.push_back(std::bit_cast<float>(u));
        for (std::size_t i = 0; i < cutoffs.size(); ++i) {
            const float cut = cutoffs[i];
            const float got = synth_x_detail::breath_coeff(cut, sr);
            const double held = std::clamp(static_cast<double>(cut), 20.0, 0.45 * static_cast<double>(sr));
            const double want = std::min(2.0 * std::sin(3.141592653589793 * held / (4.0 * sr)), 0.6);
            ASSERT_LE(std::abs(got - want), 2.5e-7 * want) << sr << " " << cut;
            const Floats4 four = synth_x_detail::breath_coeff_lanes(Floats4{} + cut, sr);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(four[i % 4]), std::bit_cast<std::uint32_t>(got)) << cut;
        }
        EXPECT_TRUE(std::isnan(synth_x_detail::breath_coeff(std::numeric_limits<float>::quiet_NaN(), sr)));
    }
}

// How far the breath band-pass's state and output (noise in [-1, 1], outputs
// up to about 1.4), the four steps of a frame taken as one map, may lie from
// the four steps themselves: about twice the most seen over 256,000 frames
// at cutoffs across the range.
constexpr float kBreathMapBound = 1e-6f;

// The plain breath band-pass of one voice: synth_x_filter's steps and cache
// at damping 0.8, with the breath filter's coefficient.
float plain_breath(SynthXFilter& f, float x, float cutoff, float sr) {
    if (cutoff != f.cached_cutoff || sr != f.cached_rate) {
        f.cached_cutoff = cutoff;
        f.cached_rate = sr;
        f.coeff = synth_x_detail::breath_coeff(cutoff, sr);
    }
    for (int i = 0; i < 4; ++i) {
        const float hp = x - f.low - 0.8f * f.band;
        f.band += f.coeff * hp;
        f.low += f.coeff * f.band;
    }
    return f.band;
}

// Over many chunks the map's rounding does not build up: a lane at the 20 Hz
// floor, two moving under vibrato, one at the rate's ceiling and one held
// mid-range, each against its plain filter for 400 chunks.
TEST(SynthX, BreathFilterMapStaysNearThePlainFilterOverChunks) {
    struct Case {
        const char* name;
        float base_hz, vibrato;
    };
    const Case cases[] = {
        {"floor", 4.0f, 0.0f}, {"vibrato", 400.0f, 0.02f}, {"bright", 5000.0f, 0.02f}, {"ceiling", 12000.0f, 0.01f},
        {"held", 1500.0f, 0.0f}};
    constexpr std::size_t kFrames = 64;
    const float sr = 48000.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SynthXFilter plain, side;
        plain.mode = side.mode = 2;
        std::uint32_t seed = 777;
        float worst = 0.0f;
        for (int chunk = 0; chunk < 400; ++chunk) {
            float noise[kFrames], pitch[kFrames], out[kFrames];
            for (std::size_t fr = 0; fr < kFrames; ++fr) {
                seed = seed * 1664525u + 1013904223u;
                noise[fr] = static_cast<float>(seed >> 8) / 16777216.0f;
                const float t = static_cast<float>(chunk * kFrames + fr) / sr;
                pitch[fr] = c.base_hz * (1.0f + c.vibrato * std::sin(6.0f * 6.2831853f * t));
            }
            SynthXFilter* const filters[1] = {&side};
            const float* const noise_rows[1] = {noise};
            const float* const pitch_rows[1] = {pitch};
            float* const out_rows[1] = {out};
            const std::size_t frames[1] = {kFrames};
            synth_x_detail::breath_runs(filters, noise_rows, pitch_rows, frames, 1, sr, out_rows);
            for (std::size_t fr = 0; fr < kFrames; ++fr) {
                const float want =
                    plain_breath(plain, 2.0f * noise[fr] - 1.0f, std::min(pitch[fr] * 2.5f, 0.4f * sr), sr);
                worst = std::max(worst, std::abs(out[fr] - want));
            }
        }
        EXPECT_LE(worst, kBreathMapBound);
        EXPECT_GT(std::abs(side.band) + std::abs(side.low), 0.0f);
    }
}

// The breath band-passes side by side are each voice's own plain filter,
// within the rounding of its four steps taken as one map, and each lane is
// that lane run alone to the bit: one to four lanes, each with its own
// length (a lane that ends early holds its state), a cutoff that moves every
// frame, holds, or starts with a cache made at another rate; outputs,
// states and caches.
TEST(SynthX, BreathFiltersSideBySideAreEachVoicesOwnFilter) {
    // One to sixteen lanes (four to a vector, the vectors stepped together)
    // against plain_breath run voice by voice, and against breath_runs of
    // the lane alone: lanes of
    // different lengths (some ending inside a four of frames), pitches held
    // and moving, in a vector of held ones or alone, a cache made at another
    // rate and one already at the held cutoff.
    constexpr std::size_t kFrames = 64;
    constexpr int kMost = 16;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int lanes = 1; lanes <= kMost; ++lanes)
        for (const bool all_held : {false, true})
            for (const float sr : {48000.0f, 44100.0f}) {
                SynthXFilter plain[kMost], side[kMost];
                float noise[kMost][kFrames], pitch[kMost][kFrames], out[kMost][kFrames] = {};
                std::size_t frames[kMost];
                for (int j = 0; j < lanes; ++j) {
                    plain[j].mode = 2;
                    plain[j].low = 0.1f * static_cast<float>(j % 5);
                    plain[j].band = -0.05f * static_cast<float>(j % 3);
                    const float base = j % 4 == 3 ? 9000.0f : 220.0f * static_cast<float>(j + 1);
                    // lanes 2 and 10 hold their pitch; the others (unless
                    // all hold) move every frame, every fourth past the 0.4
                    // rate cap
                    const bool held = all_held || j == 2 || j == 10;
                    if (j == 6) {  // a cache made at another rate
                        plain[j].cached_cutoff = 1000.0f;
                        plain[j].cached_rate = 22050.0f;
                        plain[j].coeff = 0.3f;
                    }
                    if (j == 13) {  // a cache at its first cutoff already
                        plain[j].cached_cutoff = std::min(base * 2.5f, 0.4f * sr);
                        plain[j].cached_rate = sr;
                        plain[j].coeff = 0.25f;
                    }
                    if (j == 10) {  // a cache at the held cutoff already
                        plain[j].cached_cutoff = std::min(base * 2.5f, 0.4f * sr);
                        plain[j].cached_rate = sr;
                        plain[j].coeff = 0.125f;
                    }
                    side[j] = plain[j];
                    frames[j] = kFrames - static_cast<std::size_t>(j % 5) * 13 - static_cast<std::size_t>(j % 3);
                    for (std::size_t fr = 0; fr < kFrames; ++fr) {
                        noise[j][fr] = next();
                        // lanes 5 and 13 move in steps: runs of frames at
                        // one cutoff between frames where it moves
                        const float at = j == 5 || j == 13 ? static_cast<float>(fr / (1 + (fr % 7 == 0 ? 0 : 3)))
                                                           : static_cast<float>(fr);
                        pitch[j][fr] = held ? base : base * (1.0f + 0.01f * std::sin(0.3f * at));
                    }
                }
                SynthXFilter* filters[kMost];
                const float* noise_rows[kMost];
                const float* pitch_rows[kMost];
                float* out_rows[kMost];
                for (int j = 0; j < kMost; ++j) {
                    filters[j] = &side[j];
                    noise_rows[j] = noise[j];
                    pitch_rows[j] = pitch[j];
                    out_rows[j] = out[j];
                }
                SynthXFilter alone[kMost];
                for (int j = 0; j < lanes; ++j) alone[j] = side[j];
                synth_x_detail::breath_runs(filters, noise_rows, pitch_rows, frames, lanes, sr, out_rows);
                for (int j = 0; j < lanes; ++j) {
                    SCOPED_TRACE(testing::Message() << lanes << " lanes, lane " << j << ", held " << all_held);
                    float own[kFrames] = {};
                    SynthXFilter* const one_filter[1] = {&alone[j]};
                    float* const own_row[1] = {own};
                    synth_x_detail::breath_runs(one_filter, &noise_rows[j], &pitch_rows[j], &frames[j], 1, sr,
                                                own_row);
                    for (std::size_t fr = 0; fr < frames[j]; ++fr) {
                        const float want = plain_breath(plain[j], 2.0f * noise[j][fr] - 1.0f,
                                                        std::min(pitch[j][fr] * 2.5f, 0.4f * sr), sr);
                        ASSERT_NEAR(out[j][fr], want, kBreathMapBound) << "frame " << fr;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[j][fr]), std::bit_cast<std::uint32_t>(own[fr]))
                            << "frame " << fr;
                    }
                    for (std::size_t fr = frames[j]; fr < kFrames; ++fr) ASSERT_EQ(out[j][fr], 0.0f) << "frame " << fr;
                    EXPECT_NEAR(side[j].low, plain[j].low, kBreathMapBound);
                    EXPECT_NEAR(side[j].band, plain[j].band, kBreathMapBound);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(side[j].low), std::bit_cast<std::uint32_t>(alone[j].low));
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(side[j].band), std::bit_cast<std::uint32_t>(alone[j].band));
                    EXPECT_EQ(side[j].cached_cutoff, plain[j].cached_cutoff);
                    EXPECT_EQ(side[j].cached_rate, plain[j].cached_rate);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(side[j].coeff),
                              std::bit_cast<std::uint32_t>(plain[j].coeff));
                }
            }
}

}  // namespace
}  // namespace tovu::daw
