// Tone voices, spatial effects, morph notes, sample playbacks, the music
// track and the delay, reverberator and listener of the frame mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sound/sound_mixer.h"

namespace tovu::sound {
namespace {

std::vector<Frame> render(MixerState& m, int frames) {
    std::vector<Frame> out;
    out.reserve(frames);
    for (int i = 0; i < frames; ++i) out.push_back(mix_frame(m));
    return out;
}

float peak_left(const std::vector<Frame>& fs) {
    float p = 0;
    for (const Frame& f : fs) p = std::max(p, std::fabs(f.left));
    return p;
}

TEST(SoundSpace, ListenerGains) {
    const AudioListener l;
    struct Case {
        float dx, dy, dz, left, right;
    };
    const float centre = std::cos(std::numbers::pi_v<float> / 4) / 1.09f;
    const float far = 1.0f / (1.0f + 0.18f * 100.0f);
    const Case cases[] = {
        {0, 0, 0, centre, centre},  // the loudest gain is 1 / 1.09
        {100, 0, 0, 0, far},        // fully right
        {-100, 0, 0, far, 0},       // fully left
        {9, 0, 0, 0, 1.0f / (1.0f + 0.18f * 9.0f)},
        {0, 0, 4, std::cos(std::numbers::pi_v<float> / 4) / 1.72f, std::sin(std::numbers::pi_v<float> / 4) / 1.72f},
    };
    for (const Case& c : cases) {
        const Frame g = spatial_gains(l, c.dx, c.dy, c.dz);
        EXPECT_NEAR(g.left, c.left, 1e-6) << c.dx << " " << c.dz;
        EXPECT_NEAR(g.right, c.right, 1e-6) << c.dx << " " << c.dz;
    }
    // Turned a quarter to the left (yaw cosine 0, sine 1): what was ahead is
    // now on the left... and what was on the right is ahead.
    AudioListener turned;
    turned.a = 0;
    turned.b = 1;
    const Frame ahead = spatial_gains(turned, 0, 0, 9);
    EXPECT_NEAR(ahead.right, 0, 1e-6);
    const Frame right = spatial_gains(turned, 9, 0, 0);
    EXPECT_NEAR(right.left, right.right, 1e-6);
}

TEST(SoundTone, VoicesGrowStartAtTheirTargetsAndGlide) {
    MixerState m(48000);
    ASSERT_EQ(m.voices.size(), 16u);
    ASSERT_TRUE(set_tone(m, 20, {0, 0, 0, 1, 440, 0.2f, 0.5f, 0.02f}));
    ASSERT_EQ(m.voices.size(), 21u);
    for (int i = 16; i < 20; ++i) EXPECT_FALSE(m.voices[i].active) << i;
    EXPECT_EQ(m.voices[20].frequency, 440.0f);  // no glide on the first note
    EXPECT_EQ(m.voices[20].amplitude, 0.2f);
    EXPECT_FALSE(set_tone(m, MixerState::kMaxVoices, {}));
    EXPECT_EQ(m.voices.size(), 21u);
    render(m, 100);
    const float phase = m.voices[20].carrier_phase;
    ASSERT_TRUE(set_tone(m, 20, {0, 0, 0, 1, 880, 0.2f, 0.5f, 0.02f}));
    EXPECT_EQ(m.voices[20].carrier_phase, phase);  // it keeps sounding
    mix_frame(m);
    EXPECT_NEAR(m.voices[20].frequency, 440.0f + 440.0f * 0.012f, 1e-3);  // and glides
    // A tone at the origin is centred: gain 1/1.09 times cos(pi/4) a side.
    MixerState c(48000);
    set_tone(c, 0, {0, 0, 0, 0, 480, 1.0f, 0, 0});
    const auto fs = render(c, 200);
    const double g = std::cos(std::numbers::pi / 4) / 1.09;
    for (int k = 0; k < 200; ++k) {
        ASSERT_NEAR(fs[k].left, std::tanh(0.5 * g * std::sin(2 * std::numbers::pi * k / 100.0)), 2e-4) << k;
        ASSERT_EQ(fs[k].left, fs[k].right);
    }
    // At x = 100 only the right channel sounds.
    MixerState r(48000);
    set_tone(r, 0, {100, 0, 0, 1, 300, 1.0f, 0.5f, 0.02f});
    for (const Frame& f : render(r, 500)) ASSERT_NEAR(f.left, 0.0f, 1e-7);
}

TEST(SoundSfx, QueueLimitsAndLifetimes) {
    MixerState m(48000);
    for (int i = 1; i <= 65; ++i) queue_sfx(m, {0, 0, 0, 1, static_cast<float>(i), 0.1f, 1.0f, WaveShape::Sine});
    ASSERT_EQ(m.sfx.size(), 64u);
    EXPECT_EQ(m.sfx.front().frequency, 2.0f);
    for (int i = 1; i <= 33; ++i) queue_morph(m, {0, 0, 0, 100.0f + i, 0.1f, 1.0f, 0, 0});
    ASSERT_EQ(m.morph.size(), 32u);
    EXPECT_EQ(m.morph.front().frequency, 102.0f);
    stop_effects(m);
    EXPECT_TRUE(m.sfx.empty());
    EXPECT_TRUE(m.morph.empty());
    // A 0.15 s effect ends after 7200 frames; its sound follows the world
    // position less the listener's.
    MixerState s(48000);
    s.listener.x = 50;
    queue_sfx(s, {50, 0, 0, 1, 440, 0.3f, 0.15f, WaveShape::Square});
    int frames = 0;
    while (!s.sfx.empty() && frames < 100000) {
        const Frame f = mix_frame(s);
        ASSERT_NEAR(f.left, f.right, 1e-6);  // centred: the listener stands on it
        ++frames;
    }
    EXPECT_NEAR(frames, 7200, 1);
}

TEST(SoundMorph, StringLengthsAndKinds) {
    struct Case {
        std::uint32_t rate;
        float frequency;
        std::uint8_t kind;
        std::size_t n;
        float stored_frequency;
        std::uint8_t stored_kind;
    };
    const Case cases[] = {
        {48000, 5, 0, 2400, 20, 0},        // below 20 Hz is 20 Hz
        {48000, 440, 1, 109, 440, 1},
        {30000, 20000, 2, 2, 13500, 2},    // 0.45 of the rate at most
        {48000, 220, 7, 218, 220, 3},      // kinds above 3 are 3
        {48000, NAN, 0, 2400, 20, 0},
    };
    for (const Case& c : cases) {
        MixerState m(c.rate);
        queue_morph(m, {0, 0, 0, c.frequency, 0.3f, 0.6f, c.kind, 0.5f});
        ASSERT_EQ(m.morph.size(), 1u);
        EXPECT_EQ(m.morph[0].string.size(), c.n) << c.frequency;
        EXPECT_EQ(m.morph[0].frequency, c.stored_frequency);
        EXPECT_EQ(m.morph[0].kind, c.stored_kind);
        EXPECT_EQ(m.morph[0].seed & 1u, 1u);
        // Kinds 1 and 3 start with a noisy string, 0 and 2 with a silent one.
        bool noisy = false;
        for (float v : m.morph[0].string) noisy = noisy || v != 0.0f;
        EXPECT_EQ(noisy, c.stored_kind == 1 || c.stored_kind == 3) << int(c.kind);
    }
    // A plucked note sounds, stays bounded and ends at its duration.
    MixerState m(48000);
    queue_morph(m, {0, 0, 0, 220, 0.5f, 0.3f, 3, 0.4f});
    const auto fs = render(m, 48000 * 3 / 10 + 2);
    EXPECT_TRUE(m.morph.empty());
    EXPECT_GT(peak_left(fs), 0.02f);
    EXPECT_LT(peak_left(fs), 1.0f);
}

TEST(SoundSamples, SlotsIdsAndPlaybacks) {
    MixerState m(48000);
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[i] = i / 100.0f;
    EXPECT_EQ(load_sample(m, ramp, 48000), 0u);
    EXPECT_EQ(load_sample(m, {0.5f, 0.5f}, 0), 1u);
    EXPECT_EQ(m.samples[1].rate, 1u);
    EXPECT_NEAR(sample_duration(m, 0), 100.0f / 48000.0f, 1e-9);
    EXPECT_EQ(sample_duration(m, 9), 0.0f);
    // An empty slot uses no id.
    EXPECT_EQ(play_sample(m, {5, 0, 0, 0, 1, false, 1, false}), 0u);
    EXPECT_EQ(play_sample(m, {0, 0, 0, 0, 1, false, 1, false}), 1u);
    // A one-shot of 100 samples sounds for 99 frames, interpolated.
    int sounding = 0;
    for (int k = 0; k < 200; ++k) {
        const bool before = !m.plays.empty();
        const Frame f = mix_frame(m);
        if (before) {
            ++sounding;
            ASSERT_NEAR(f.left, std::tanh(0.5f * k / 100.0f), 1e-6) << k;
        }
    }
    EXPECT_EQ(sounding, 99);
    // Stop, adjust and loop.
    const std::uint32_t id = play_sample(m, {0, 0, 0, 0, 1, true, 1, false});
    EXPECT_EQ(id, 2u);
    stop_sample(m, 77);  // never issued
    render(m, 500);
    ASSERT_EQ(m.plays.size(), 1u);  // looping
    adjust_sample(m, id, -1, 2.0f);
    EXPECT_EQ(m.plays[0].volume, 1.0f);
    EXPECT_EQ(m.plays[0].pitch, 2.0f);
    adjust_sample(m, id, 0.25f, -1);
    EXPECT_EQ(m.plays[0].volume, 0.25f);
    EXPECT_EQ(m.plays[0].pitch, 2.0f);
    stop_sample(m, id);
    mix_frame(m);
    EXPECT_TRUE(m.plays.empty());
    // Pitch 0 or less plays at 1; the 65th playback drops the oldest.
    for (int i = 0; i < 65; ++i) play_sample(m, {0, 0, 0, 0, 1, true, -3.0f, false});
    ASSERT_EQ(m.plays.size(), 64u);
    EXPECT_EQ(m.plays[0].pitch, 1.0f);
    EXPECT_EQ(m.plays[0].id, 4u);
    stop_effects(m);
    EXPECT_TRUE(m.plays.empty());
}

TEST(SoundMusic, TracksResampleAndLoop) {
    // Two frames: the first plays, then the track restarts.
    MixerState m(48000);
    m.bgm = BgmTrack{{0.4f, -0.4f, 0.9f, 0.9f}, 0.0, 48000, 1.0f};
    for (int k = 0; k < 4; ++k) {
        const Frame f = mix_frame(m);
        ASSERT_NEAR(f.left, std::tanh(0.5f * 0.4f), 1e-6) << k;
        ASSERT_NEAR(f.right, std::tanh(-0.5f * 0.4f), 1e-6) << k;
    }
    // One frame never sounds.
    MixerState one(48000);
    one.bgm = BgmTrack{{0.5f, 0.5f}, 0.0, 48000, 1.0f};
    EXPECT_EQ(mix_frame(one).left, 0.0f);
    // An 8000 Hz track steps a sixth of a frame per output frame.
    MixerState slow(48000);
    slow.bgm = BgmTrack{{0.0f, 0.0f, 0.6f, 0.6f, 0.0f, 0.0f}, 0.0, 8000, 1.0f};
    const auto fs = render(slow, 7);
    EXPECT_NEAR(fs[3].left, std::tanh(0.5f * 0.3f), 1e-6);
    EXPECT_NEAR(fs[6].left, std::tanh(0.5f * 0.6f), 1e-6);
}

TEST(SoundEffects, DelaySettingsAndEcho) {
    MixerState m(48000);
    set_delay(m, 10, 2, 2);
    EXPECT_EQ(m.delay.length, 2u * 48000 - 1);
    EXPECT_EQ(m.delay.feedback, 0.95f);
    EXPECT_EQ(m.delay.mix, 1.0f);
    set_delay(m, -1, NAN, -3);
    EXPECT_EQ(m.delay.length, 0u);
    EXPECT_EQ(m.delay.feedback, 0.0f);
    EXPECT_EQ(m.delay.mix, 0.0f);
    // A click comes back after the delay, scaled by the mix, then again by
    // the feedback.
    MixerState e(48000);
    set_delay(e, 0.01f, 0.5f, 0.5f);
    ASSERT_EQ(e.delay.length, 480u);
    e.bgm.reset();
    load_sample(e, {1.0f, 0.0f, 0.0f}, 48000);
    play_sample(e, {0, 0, 0, 0, 1, false, 1, false});
    const auto fs = render(e, 1000);
    EXPECT_NEAR(fs[0].left, std::tanh(0.5f), 1e-6);
    EXPECT_EQ(fs[479].left, 0.0f);
    EXPECT_NEAR(fs[480].left, std::tanh(0.5f * 0.5f), 1e-6);
    EXPECT_NEAR(fs[960].left, std::tanh(0.5f * 0.25f), 1e-6);
}

TEST(SoundEffects, ReverbTailAndLowpassGlide) {
    MixerState m(44100);
    EXPECT_EQ(m.combs[0].buffer.size(), 1116u);
    EXPECT_EQ(m.allpasses[1].buffer.size(), 556u);
    MixerState h(48000);
    EXPECT_EQ(h.combs[3].buffer.size(), static_cast<std::size_t>(1356.0f * (48000.0f / 44100.0f)));
    set_reverb(m, 5);
    EXPECT_EQ(m.reverb_mix, 1.0f);
    load_sample(m, {1.0f, 0.0f, 0.0f}, 44100);
    play_sample(m, {0, 0, 0, 0, 1, false, 1, false});
    const auto fs = render(m, 44100);
    // Nothing comes back before the shortest comb; a tail sounds after it.
    float early = 0, tail = 0;
    for (int k = 3; k < 1116; ++k) early = std::max(early, std::fabs(fs[k].left));
    for (int k = 1116; k < 20000; ++k) tail = std::max(tail, std::fabs(fs[k].left));
    EXPECT_EQ(early, 0.0f);
    EXPECT_GT(tail, 0.01f);
    // The low-pass glides toward its floor.
    MixerState l(48000);
    set_lowpass(l, 0);
    mix_frame(l);
    EXPECT_NEAR(l.cutoff, 0.999f, 1e-6);
    render(l, 5000);
    EXPECT_LT(l.cutoff, 0.01f);
    EXPECT_GT(l.cutoff, 0.0f);
}

TEST(SoundEffects, AFreshMixerIsSilentWithEveryEffectOff) {
    MixerState m(48000);
    for (const Frame& f : render(m, 2000)) {
        ASSERT_EQ(f.left, 0.0f);
        ASSERT_EQ(f.right, 0.0f);
    }
    // A sum of 10 leaves as tanh(10 * 0.5).
    MixerState loud(48000);
    loud.bgm = BgmTrack{{10, 10, 10, 10, 10, 10}, 0, 48000, 1};
    EXPECT_FLOAT_EQ(mix_frame(loud).left, std::tanh(5.0f));
}

}  // namespace
}  // namespace tovu::sound
