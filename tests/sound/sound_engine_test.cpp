// The program's sound output: blips through the frame mixer, the device
// buffers it fills, and the engine's start on the fake audio host.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/fake_audio_host.h"
#include "sound/sound_engine.h"

namespace tovu::sound {
namespace {

using platform::FakeAudioHost;
using platform::FakeDeviceSpec;
using platform::SampleFormat;
using platform::StreamConfig;

// Frames until the mixer's blip list is empty (at most `limit`).
int frames_until_silent(MixerState& m, int limit = 1000000) {
    int n = 0;
    // The limit keeps a blip that never ends from hanging the test. The count then comes back as
    // the limit, which fails the caller's upper bound.
    while (!m.blips.empty() && n < limit) {
        mix_frame(m);
        ++n;
    }
    return n;
}

TEST(SoundMixer, AFreshMixerRendersExactZeros) {
    MixerState m(48000);
    for (int i = 0; i < 1000; ++i) {
        const Frame f = mix_frame(m);
        // The comparison is exact on purpose: with no source queued, the effects and the final
        // tanh must not add even a tiny residue.
        ASSERT_EQ(f.left, 0.0f);
        ASSERT_EQ(f.right, 0.0f);
    }
}

TEST(SoundMixer, WaveShapesUnderTheEnvelope) {
    // Every frame k of a fresh blip: the attack ramp k dt / 5 ms times the
    // shape at phase k f dt, times the volume, then tanh(x * 0.5) on both
    // channels. 750 Hz at 48 kHz steps the phase by exactly 1/64 a frame.
    struct Case {
        WaveShape wave;
        // Maps a phase in cycles, from 0 up to but not including 1, to the wave's value between -1
        // and 1.
        double (*shape)(double);
    };
    const Case cases[] = {
        {WaveShape::Sine, [](double p) { return std::sin(2 * std::numbers::pi * p); }},
        {WaveShape::Square, [](double p) { return p < 0.5 ? 1.0 : -1.0; }},
        {WaveShape::Saw, [](double p) { return 2 * p - 1; }},
        {WaveShape::Triangle, [](double p) { return 1 - 4 * std::fabs(p - 0.5); }},
    };
    for (const Case& c : cases) {
        MixerState m(48000);
        queue_blip(m, {750.0f, 0.8f, 0.1f, c.wave});
        // 200 frames stay inside the 240 frame attack (5 ms at 48 kHz), so the expected value
        // needs no decay term.
        for (int k = 0; k < 200; ++k) {
            const Frame f = mix_frame(m);
            const double t = k / 48000.0;
            // A step of 1/64 is a power of two, so adding it up in floats loses nothing and the
            // jumps of the square and the saw fall on the same frames as here.
            const double phase = (k % 64) / 64.0;
            // For the square at frame 100 the ramp is 0.4167 and the phase 36/64, so the shape is
            // -1: 0.5 * 0.4167 * -1 * 0.8 = -0.1667, and tanh gives about -0.165.
            const double want = std::tanh(0.5 * (t / 0.005) * c.shape(phase) * 0.8);
            ASSERT_NEAR(f.left, want, 2e-4) << static_cast<int>(c.wave) << " frame " << k;
            ASSERT_EQ(f.left, f.right);
        }
    }
}

TEST(SoundMixer, DecayAfterTheAttack) {
    MixerState m(48000);
    queue_blip(m, {48000.0f / 8.0f, 1.0f, 0.5f, WaveShape::Square});  // phase 0 every 8th frame
    // 2400 is a multiple of 8, so the frame checked next has phase 0 and the square is at +1. That
    // leaves the envelope as the only unknown.
    for (int k = 0; k < 2400; ++k) mix_frame(m);
    // Frame 2400 is 50 ms in: exp(-(0.05 - 0.005) / (0.4 * 0.5 + 0.0001)).
    const Frame f = mix_frame(m);
    // The exponential is about 0.799, so the output is tanh(0.399), about 0.379.
    EXPECT_NEAR(f.left, std::tanh(0.5 * std::exp(-0.045 / 0.2001)), 1e-4);
}

TEST(SoundMixer, BlipLifetimes) {
    struct Case {
        float duration;
        // The range allows one extra frame because the blip's age may reach its duration just
        // before or just after a frame boundary. For example, 0.05 s is 2400 frames, or 2401 with
        // rounding.
        int min_frames, max_frames;
    };
    // 10 ms is the shortest blip: shorter, zero, negative and NaN durations
    // all last about 480 frames at 48 kHz.
    const Case cases[] = {{0.01f, 480, 481}, {0.001f, 480, 481}, {0.0f, 480, 481}, {-3.0f, 480, 481},
                          {NAN, 480, 481},   {0.05f, 2400, 2401}, {0.18f, 8640, 8641}};
    for (const Case& c : cases) {
        MixerState m(48000);
        queue_blip(m, {440.0f, 0.5f, c.duration, WaveShape::Sine});
        const int n = frames_until_silent(m);
        EXPECT_GE(n, c.min_frames) << c.duration;
        EXPECT_LE(n, c.max_frames) << c.duration;
        // Once the list is empty the very next frame is exactly zero, so a finished blip leaves no
        // tail behind.
        EXPECT_EQ(mix_frame(m).left, 0.0f);
    }
}

TEST(SoundMixer, TheQueueKeepsTheNewestThirtyTwo) {
    MixerState m(48000);
    // The frequency serves as a label here: 1 to 33 are queued, and the one labelled 1 is dropped
    // to make room for 33.
    for (int i = 1; i <= 33; ++i) queue_blip(m, {static_cast<float>(i), 0.1f, 1.0f, WaveShape::Sine});
    ASSERT_EQ(m.blips.size(), 32u);
    EXPECT_EQ(m.blips.front().frequency, 2.0f);
    EXPECT_EQ(m.blips.back().frequency, 33.0f);
    // Blips that end leave the others in order.
    MixerState n(48000);
    queue_blip(n, {100.0f, 0.1f, 0.5f, WaveShape::Sine});
    queue_blip(n, {200.0f, 0.1f, 0.01f, WaveShape::Sine});
    queue_blip(n, {300.0f, 0.1f, 0.5f, WaveShape::Sine});
    // 600 frames are enough to end the middle blip (480 frames) but not the outer two (24000
    // frames each), so the removal happens in the middle of the list.
    for (int k = 0; k < 600; ++k) mix_frame(n);
    ASSERT_EQ(n.blips.size(), 2u);
    EXPECT_EQ(n.blips[0].frequency, 100.0f);
    EXPECT_EQ(n.blips[1].frequency, 300.0f);
}

TEST(SoundMixer, NoiseIsSeededFromTheFrequency) {
    // 0x43DC0000 is the bit pattern of 440.0f as a 32-bit float. The seed is made from those bits,
    // not from the rounded number, and the unsigned product wraps modulo 2^32.
    EXPECT_EQ(noise_seed(440.0f), 0x43DC0000u * 0x9E3779B1u + 1u);
    MixerState a(48000), b(48000);
    queue_blip(a, {440.0f, 1.0f, 0.1f, WaveShape::Noise});
    queue_blip(b, {440.0f, 1.0f, 0.1f, WaveShape::Noise});
    // Without this flag two silent mixers would also pass the equality check.
    bool differs_from_zero = false;
    for (int k = 0; k < 500; ++k) {
        const Frame fa = mix_frame(a), fb = mix_frame(b);
        ASSERT_EQ(fa.left, fb.left);
        ASSERT_LT(std::fabs(fa.left), 1.0f);
        differs_from_zero = differs_from_zero || fa.left != 0.0f;
    }
    EXPECT_TRUE(differs_from_zero);
}

TEST(SoundMixer, LoudSumsAreSoftClipped) {
    MixerState m(48000);
    for (int i = 0; i < 32; ++i) queue_blip(m, {12000.0f, 10.0f, 1.0f, WaveShape::Square});
    for (int k = 0; k < 240; ++k) mix_frame(m);
    const Frame f = mix_frame(m);  // 5 ms in: full level, square high
    // Thirty-two squares fill the queue without dropping any. Even at volume 1 each they would add
    // up to 32, and tanh(16) already rounds to 1.0 in a float, so the upper bound has to allow 1
    // itself.
    EXPECT_GT(f.left, 0.999f);
    EXPECT_LE(f.left, 1.0f);
}

TEST(SoundMixer, WaveformNames) {
    const std::pair<const char*, WaveShape> cases[] = {
        {"SQUARE", WaveShape::Square}, {"sq", WaveShape::Square},     {"Triangle", WaveShape::Triangle},
        {"tri", WaveShape::Triangle},  {"sawtooth", WaveShape::Saw},  {"SAW", WaveShape::Saw},
        {"wn", WaveShape::Noise},      {"Ns", WaveShape::Noise},      {"noise", WaveShape::Noise},
        {"pulse", WaveShape::Sine},    {"", WaveShape::Sine},         {"square ", WaveShape::Sine},
    };
    // Matching ignores case and accepts short forms, but it does not trim: the trailing space
    // makes "square " an unknown name, and unknown names give a sine.
    for (auto [name, wave] : cases) EXPECT_EQ(waveform_from_name(name), wave) << name;
}

TEST(SoundOutput, DeviceBuffersByChannelCount) {
    struct Case {
        std::uint16_t channels;
        std::size_t samples;
    };
    // The last case ends in half a frame: 65 samples on two channels are 32 whole frames and one
    // left sample. The filler must write that sample and stop at the end of the buffer.
    for (const Case& c : {Case{1, 64}, Case{2, 64}, Case{3, 63}, Case{2, 65}}) {
        MixerState ref(48000), m(48000);
        queue_blip(ref, {700.0f, 0.9f, 0.1f, WaveShape::Saw});
        queue_blip(m, {700.0f, 0.9f, 0.1f, WaveShape::Saw});
        // The 7.0 prefill lies outside the mixer's range, so a sample that was skipped shows up as
        // a mismatch.
        std::vector<float> out(c.samples, 7.0f);
        fill_output_f32(m, out.data(), out.size(), c.channels);
        for (std::size_t at = 0; at < c.samples; at += c.channels) {
            // One mixer frame serves one group of channels. On a mono device that frame's right
            // value is computed but not output, and channels beyond the second get 0.
            const Frame f = mix_frame(ref);
            for (std::size_t ch = 0; ch < c.channels && at + ch < c.samples; ++ch)
                ASSERT_EQ(out[at + ch], ch == 0 ? f.left : ch == 1 ? f.right : 0.0f)
                    << c.channels << " channels, sample " << at + ch;
        }
    }
}

TEST(SoundOutput, SixteenBitSamplesAreScaledAndTruncated) {
    MixerState ref(48000), m(48000);
    for (MixerState* s : {&ref, &m}) queue_blip(*s, {1000.0f, 0.7f, 0.1f, WaveShape::Sine});
    std::vector<std::int16_t> out(2 * 480);
    fill_output_i16(m, out.data(), out.size(), 2);
    for (std::size_t k = 0; k < 480; ++k) {
        const Frame f = mix_frame(ref);
        // The cast cuts toward zero, so 0.5 becomes 16383 and -0.5 becomes -16383. As tanh keeps
        // the value within -1 to 1, the product fits in 16 bits.
        ASSERT_EQ(out[2 * k], static_cast<std::int16_t>(f.left * 32767.0f)) << k;
        ASSERT_EQ(out[2 * k + 1], static_cast<std::int16_t>(f.right * 32767.0f)) << k;
    }
}

FakeDeviceSpec device(SampleFormat format, std::uint16_t channels = 2, std::uint32_t rate = 44100) {
    FakeDeviceSpec d;
    d.name = "speakers";
    StreamConfig cfg;
    cfg.channels = channels;
    cfg.sample_rate = rate;
    cfg.format = format;
    d.default_output = cfg;
    return d;
}

TEST(SoundEngine, StartFailuresSayWhy) {
    struct Case {
        const char* what;
        FakeDeviceSpec spec;
        bool has_device;
        std::string error;
    };
    FakeDeviceSpec no_config = device(SampleFormat::F32);
    no_config.default_output.reset();
    FakeDeviceSpec build = device(SampleFormat::F32);
    build.build_error = "device busy";
    FakeDeviceSpec start = device(SampleFormat::F32);
    start.start_error = "cannot start";
    const Case cases[] = {
        {"no device", {}, false, "no default audio output device"},
        {"no configuration", no_config, true, "the output device has no default configuration"},
        {"build", build, true, "device busy"},
        {"start", start, true, "cannot start"},
    };
    for (const Case& c : cases) {
        FakeAudioHost host;
        if (c.has_device) host.set_default_output(host.add_output(c.spec));
        auto r = start_sound_engine(host);
        ASSERT_EQ(r.index(), 1u) << c.what;
        // The build and start cases expect the device's own error text unchanged, while the first
        // two messages come from the engine.
        EXPECT_EQ(std::get<1>(r), c.error) << c.what;
    }
}

TEST(SoundEngine, PlaysQueuedBlipsOnTheDefaultDevice) {
    for (SampleFormat format : {SampleFormat::F32, SampleFormat::I16, SampleFormat::U8}) {
        FakeAudioHost host;
        auto dev = host.add_output(device(format));
        host.set_default_output(dev);
        auto r = start_sound_engine(host);
        ASSERT_EQ(r.index(), 0u) << std::get<1>(r);
        auto engine = std::get<0>(std::move(r));
        EXPECT_EQ(engine->sample_rate(), 44100u);
        ASSERT_TRUE(dev->last_output_request());
        // Float devices get floats; every other format is opened as 16-bit.
        const SampleFormat want = format == SampleFormat::F32 ? SampleFormat::F32 : SampleFormat::I16;
        EXPECT_EQ(dev->last_output_request()->format, want);
        EXPECT_EQ(dev->last_output_request()->sample_rate, 44100u);

        // The reference has to run at the device's 44100 Hz; at another rate its phase and
        // envelope steps would differ from the engine's from the start.
        MixerState ref(44100);
        const BlipRequest blips[] = {{660, 0.22f, 0.07f, WaveShape::Square}, {990, 0.18f, 0.10f, WaveShape::Square}};
        // The blips are queued before the first pull and in the same order as in the reference, so
        // both mixers begin them at the same frame.
        engine->queue_blips(blips);
        for (const BlipRequest& b : blips) queue_blip(ref, b);
        // The four buffers make 1024 frames, about 23 ms, so both blips are still sounding.
        // Comparing them in a row shows that phases and envelopes carry over from one callback to
        // the next.
        for (int buffer = 0; buffer < 4; ++buffer) {
            std::vector<float> want_left;
            for (int k = 0; k < 256; ++k) want_left.push_back(mix_frame(ref).left);
            if (want == SampleFormat::F32) {
                const std::vector<float> got = dev->pull_f32(512, 9.0f);
                for (int k = 0; k < 256; ++k) ASSERT_EQ(got[2 * k], want_left[k]) << k;
            } else {
                const std::vector<std::int16_t> got = dev->pull_i16(512, 9);
                for (int k = 0; k < 256; ++k)
                    ASSERT_EQ(got[2 * k], static_cast<std::int16_t>(want_left[k] * 32767.0f)) << k;
            }
        }
        // Destroying the engine must close its output stream. The test holds its own handle to the
        // device, so it can still ask afterwards.
        engine.reset();
        EXPECT_FALSE(dev->output_live());
    }
}

TEST(SoundEngine, VolumeAndLowPassReachTheMixer) {
    struct Case {
        float volume, cutoff, want_cutoff;
    };
    // The volume is expected to arrive as given, even above 1 or negative, while the cutoff is
    // limited to 0 to 1 and a NaN becomes 0.
    for (Case c : {Case{2.5f, 3.0f, 1.0f}, Case{-1.0f, -0.5f, 0.0f}, Case{0.3f, std::nanf(""), 0.0f}}) {
        FakeAudioHost host;
        auto dev = host.add_output(device(SampleFormat::F32));
        host.set_default_output(dev);
        auto r = start_sound_engine(host);
        ASSERT_EQ(r.index(), 0u);
        auto engine = std::get<0>(std::move(r));
        engine->set_volume(c.volume);
        engine->set_lowpass(c.cutoff);
        MixerState ref(44100);
        ref.master_volume = c.volume;  // unclamped
        // The target is written directly instead of through set_lowpass, so the reference does not
        // share the limiting that is being tested.
        ref.cutoff_target = c.want_cutoff;
        const BlipRequest blip{440, 0.5f, 0.05f, WaveShape::Saw};
        engine->queue_blips(std::span<const BlipRequest>(&blip, 1));
        queue_blip(ref, blip);
        const std::vector<float> got = dev->pull_f32(512, 9.0f);
        // The cutoff glides toward its target frame by frame, so comparing the whole buffer
        // exactly checks the glide as well as the final setting.
        for (int k = 0; k < 256; ++k) ASSERT_EQ(got[2 * k], mix_frame(ref).left) << c.volume << " " << k;
    }
}

}  // namespace
}  // namespace tovu::sound
