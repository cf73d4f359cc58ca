// The chip synth's sound: pitch (sequences, arpeggio, sweep, bend, samples),
// pulse widths of the chip models, the sample channel's end, bit and rate
// reduction, the echo's delay and tail, and every preset rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "audio_check.h"
#include "daw/inst/chip.h"
#include "signal_check.h"
#include "fresh_test_folder.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;
using test::kRate;

fs::path render_folder(const std::string& name) {
    return test_support::fresh_test_folder("chip_render_" + name);
}

// Renders in blocks of 64 frames, the last one shorter if needed. Samples are interleaved, two
// floats per frame, and the buffer starts at zero because render leaves existing contents in place
// when nothing sounds.
std::vector<float> render_chip_frames(Chip& c, std::size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < frames; at += 64) {
        const std::size_t n = std::min<std::size_t>(64, frames - at);
        c.render(std::span<float>(out.data() + 2 * at, 2 * n));
    }
    return out;
}

// Frequency of the left channel between two times, from its rising zero
// crossings (interpolated).
double frequency(const std::vector<float>& stereo, double from_s, double to_s) {
    const auto a = static_cast<std::size_t>(from_s * kRate), b = static_cast<std::size_t>(to_s * kRate);
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = a + 1; i < b; ++i) {
        const float x0 = stereo[2 * (i - 1)], x1 = stereo[2 * i];
        if (x0 < 0.0f && x1 >= 0.0f) {
            // The crossing is placed between two frames by linear interpolation: x0 = -0.25 and x1
            // = 0.75 give 0.25 of a frame after i - 1. The condition above makes x0 - x1 strictly
            // negative, so the division is defined.
            const double t = static_cast<double>(i - 1) + x0 / (x0 - x1);
            if (first < 0.0) first = t;
            last = t;
            ++count;
        }
    }
    // Silence or a single crossing gives 0 Hz, which fails a pitch check instead of dividing by
    // zero.
    if (count < 2) return 0.0;
    // A number of crossings spans one period fewer: 45 crossings over 4800 frames at 48 kHz are 44
    // periods, or 440 Hz.
    return (count - 1) * kRate / (last - first);
}

// A smooth triangle without the chips' limits, at full sustain.
Chip clean_chip(const fs::path& folder) {
    Chip c(kRate, folder);
    c.set_param("chip", 0.75f);
    c.set_param("wave", 0.2f);
    c.set_param("amp s", 1.0f);
    return c;
}

// A nonzero value replaces the sine by that constant. The function returns void because a fatal
// gtest assertion requires it.
void write_sine(const fs::path& path, double hz, int rate, int frames, float value = 0.0f) {
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) {
        const float v = value != 0.0f ? value : static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * hz * i / rate));
        s.push_back(v);
        s.push_back(v);
    }
    ASSERT_TRUE(testing::write_float_wav(path, s, rate));
}

TEST(ChipRender, PitchFollowsSequencesArpeggioSweepAndBend) {
    const fs::path empty = render_folder("empty");
    const fs::path sine_dir = render_folder("sine");
    // One second of sound, longer than the 0.6 s of material that the octave-up case reads in 0.3
    // s.
    write_sine(sine_dir / "sine.wav", 440.0, 32000, 32000);
    struct Case {
        const char* what;
        std::vector<OwnedParam> params;
        std::uint8_t key;
        float bend;
        bool sample;
        double from, to, hz;
    };
    // Most cases start from another key and must arrive at key 69, 440 Hz: 57 needs 12 semitones,
    // 68 needs one and 64 needs five. The sweep lifts key 24 by four octaves, 32.7 * 16 = 523.25
    // Hz, and is measured in a narrow window around 0.5 s because the pitch moves. The arpeggio's
    // window lies inside its upper note.
    const std::vector<Case> cases = {
        {"plain", {}, 69, 0, false, 0.1, 0.3, 440.0},
        {"semitone step", {{"a len", 0.0625f}, {"a s0", 0.75f}}, 57, 0, false, 0.1, 0.3, 440.0},
        {"fine step", {{"p len", 0.0625f}, {"p s0", 1.0f}}, 68, 0, false, 0.1, 0.3, 440.0},
        {"second step", {{"a len", 0.125f}, {"a loop", 0.07f}, {"a s1", 0.604f}, {"m rate", 0.43f}}, 64, 0,
         false, 0.2, 0.4, 440.0},
        {"octave arpeggio", {{"arp", 0.2f}, {"arp shape", 0.375f}, {"arp speed", 1.0f}}, 57, 0, false, 0.14,
         0.26, 440.0},
        {"sweep up", {{"sweep", 1.0f}}, 24, 0, false, 0.49, 0.51, 523.25},
        {"fresh bend", {}, 57, 12.0f, false, 0.1, 0.3, 440.0},
        {"sample at its root", {{"wave", 1.0f}, {"sloop", 1.0f}}, 60, 0, true, 0.1, 0.3, 440.0},
        {"sample an octave up", {{"wave", 1.0f}, {"sloop", 1.0f}}, 72, 0, true, 0.1, 0.3, 880.0},
        {"sample root C2", {{"wave", 1.0f}, {"sloop", 1.0f}, {"sroot", 0.1667f}}, 36, 0, true, 0.1, 0.3, 440.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Chip c = clean_chip(k.sample ? sine_dir : empty);
        // Applied after the clean settings, so a sample case can replace the triangle with its own
        // "wave".
        c.set_params(k.params);
        c.note_on(k.key, 1.0f);
        // Sent before any frame is rendered, while the voice is still fresh, so the bend applies
        // at once instead of gliding.
        if (k.bend != 0.0f) c.note_bend(k.key, k.bend);
        // The 64 extra frames keep the end of the measuring window inside the buffer.
        const auto out = render_chip_frames(c, static_cast<std::size_t>(k.to * kRate) + 64);
        // One percent is well below a semitone, about six percent, so a pitch that is one step off
        // fails.
        EXPECT_NEAR(frequency(out, k.from, k.to), k.hz, k.hz * 0.01);
    }
}

TEST(ChipRender, PulseWidthOfEachChipModel) {
    struct Case {
        float chip, duty, width;
    };
    // With "chip" at 0 the duty lands on fixed widths: 0.1 gives 1/8, 0.33 gives 1/4 and 0.66
    // gives 1/2. The other settings have their own mapping, so the same duty means different
    // widths.
    for (const Case k : {Case{0.0f, 0.33f, 0.25f}, Case{0.0f, 0.66f, 0.5f}, Case{0.0f, 0.1f, 0.125f},
                         Case{0.5f, 0.9f, 0.75f}, Case{0.25f, 0.5f, 0.26f}, Case{1.0f, 1.0f, 0.49f}}) {
        SCOPED_TRACE(::testing::PrintToString(k.chip) + " " + ::testing::PrintToString(k.duty));
        Chip c(kRate, render_folder("empty"));
        c.set_param("chip", k.chip);
        c.set_param("duty", k.duty);
        c.set_param("amp s", 1.0f);
        c.note_on(57, 1.0f);
        const auto out = render_chip_frames(c, 24000);
        std::size_t positive = 0, total = 0;
        // The share of positive samples is the pulse width. Counting starts after 0.1 s, past the
        // onset, and covers 0.4 s, which is 88 periods at 220 Hz.
        for (std::size_t i = 4800; i < 24000; ++i, ++total) positive += out[2 * i] > 0.0f;
        EXPECT_NEAR(static_cast<double>(positive) / total, k.width, 0.02);
    }
}

TEST(ChipRender, NoiseRegisterClockAndPeriod) {
    struct Case {
        float wave;
        std::size_t most_states;
    };
    // At key 69 the register steps 8 x 440 times a second: 880 times in a
    // quarter second. The short-period tap cycles through few states.
    for (const Case k : {Case{0.6f, 880}, Case{0.8f, 93}}) {
        SCOPED_TRACE(k.wave);
        Chip c(kRate, render_folder("empty"));
        c.set_param("wave", k.wave);
        c.set_param("amp s", 1.0f);
        c.note_on(69, 1.0f);
        std::vector<std::uint16_t> states;
        // Taken after the note starts and before the first frame, so the register's initial value
        // is not counted as a step.
        std::uint16_t last = c.voice(0).noise_register;
        std::size_t steps = 0;
        std::vector<float> frame(2);
        for (int i = 0; i < 12000; ++i) {
            // One frame per call, so no step is missed: 3520 steps a second against 48000 frames
            // leave at most one change per frame.
            c.render(frame);
            const std::uint16_t r = c.voice(0).noise_register;
            // The register is 15 bits wide, so no state may reach 32768.
            ASSERT_LT(r, 1u << 15);
            if (r != last) {
                ++steps;
                states.push_back(r);
                last = r;
            }
        }
        EXPECT_NEAR(static_cast<double>(steps), 880.0, 1.0);
        // std::unique removes only neighbouring repeats, so the states have to be sorted before
        // distinct ones can be counted.
        std::sort(states.begin(), states.end());
        const auto distinct = static_cast<std::size_t>(std::unique(states.begin(), states.end()) - states.begin());
        EXPECT_LE(distinct, k.most_states);
        // The lower bound catches a register that is stuck in a tiny cycle, which the upper bound
        // alone would accept.
        EXPECT_GT(distinct, 20u);
    }
}

// Frames until a voice reaches the next stage: attack 2a^2 + 0.0005 s to full
// level, decay and release as exponential approaches (four time constants
// over 2.5d^2 + 0.005 and 3r^2 + 0.005 s).
TEST(ChipRender, EnvelopeStageTimes) {
    struct Case {
        const char* what;
        std::vector<OwnedParam> params;
        bool release;
        // The stage number to wait for: 0 is idle, 1 attack, 2 decay, 3 sustain and 4 release.
        std::uint8_t reaches;
        double frames;
    };
    // Attack at 0.5 takes 2 * 0.25 + 0.0005 = 0.5005 s, or 24024 frames. Decay lasts until 0.002
    // of its distance is left, about 46980 frames at 0.63 s, after the shortest attack of 24
    // frames. Release runs down to 0.0005, about 68860 frames at 0.755 s.
    const std::vector<Case> cases = {
        {"attack", {{"amp a", 0.5f}}, false, 2, 24024.0},
        {"decay", {{"amp d", 0.5f}, {"amp s", 0.5f}}, false, 3, 24.0 + std::log(0.002) / (-4.0 / (48000 * 0.63))},
        {"release", {{"amp s", 1.0f}, {"amp r", 0.5f}}, true, 0, std::log(0.0005) / (-4.0 / (48000 * 0.755))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Chip c(kRate, render_folder("empty"));
        c.set_params(k.params);
        c.note_on(60, 1.0f);
        if (k.release) {
            // The voice must have settled in sustain before the key is let go, so that the release
            // starts from full level.
            render_chip_frames(c, 4800);
            ASSERT_EQ(c.voice(0).stage, 3);
            c.note_off(60);
        }
        std::size_t frames = 0;
        std::vector<float> block(128);
        // The cap ends the loop if the stage never arrives, and the count then misses the expected
        // time by far.
        while (c.voice(0).stage != k.reaches && frames < 200000) {
            c.render(block);
            frames += 64;
        }
        // The stage is looked at once per 64-frame block, so the count may be late by up to a
        // block; one percent more allows for rounding in the envelope.
        EXPECT_NEAR(static_cast<double>(frames), k.frames, 64.0 + 0.01 * k.frames);
    }
}

TEST(ChipRender, BlockEdges) {
    Chip c(kRate, render_folder("empty"));
    std::vector<float> quiet(64, 0.5f);
    c.render(quiet);
    EXPECT_EQ(quiet, std::vector<float>(64, 0.5f));  // nothing playing adds zeros

    c.note_on(60, 1.0f);
    // Five floats are two whole frames and a leftover. Both frames must change and the leftover
    // must stay 7.
    std::vector<float> five(5, 7.0f);
    c.render(five);
    EXPECT_NE(five[0], 7.0f);
    EXPECT_NE(five[2], 7.0f);
    EXPECT_EQ(five[4], 7.0f);
    // An empty buffer with a note sounding has to return normally.
    std::vector<float> none;
    c.render(none);
}

TEST(ChipRender, SampleEndsUnlessLooped) {
    const fs::path dir = render_folder("short");
    // A constant level makes the output positive for as long as the sample plays, so any zero
    // means that it has ended.
    write_sine(dir / "dc.wav", 0.0, 32000, 100, 0.5f);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        Chip c = clean_chip(dir);
        c.set_param("wave", 1.0f);
        c.set_param("sloop", loop ? 1.0f : 0.0f);
        c.note_on(60, 1.0f);
        // 100 frames at 32 kHz last 150 frames at 48 kHz.
        const auto out = render_chip_frames(c, 400);
        EXPECT_GT(out[2 * 100], 0.0f);
        // Starts ten frames after the nominal end at 150, leaving room for interpolation at the
        // edge.
        for (std::size_t i = 160; i < 400; ++i) {
            if (loop)
                ASSERT_GT(out[2 * i], 0.0f) << i;
            else
                ASSERT_EQ(out[2 * i], 0.0f) << i;
        }
        // The voice stays active in both cases: the silence comes from the sample running out, not
        // from the envelope.
        EXPECT_NE(c.voice(0).stage, 0);
    }
}

TEST(ChipRender, BitAndRateReduction) {
    Chip bits = clean_chip(render_folder("empty"));
    bits.set_param("bits", 1.0f);
    bits.note_on(60, 1.0f);
    const float gain = 0.7f * 0.7f;
    const auto b = render_chip_frames(bits, 4800);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Undoes the output's tanh and the gain, then counts in eighths. A level of 1/8 comes out
        // as tanh(0.49 * 0.125), about 0.0612, and maps back to exactly one step. The check starts
        // with the very first sample, attack included.
        const double steps = std::atanh(static_cast<double>(b[i])) / gain * 8.0;
        ASSERT_NEAR(steps, std::round(steps), 1e-3) << i;
    }

    Chip rate = clean_chip(render_folder("empty"));
    rate.set_param("rate", 1.0f);
    rate.note_on(60, 1.0f);
    const auto r = render_chip_frames(rate, 48000);
    int changes = 0;
    for (std::size_t i = 1; i < 48000; ++i) changes += r[2 * i] != r[2 * (i - 1)];
    // 2000 changes in one second mean that each value is held for 24 frames.
    EXPECT_NEAR(changes, 2000, 20);
}

TEST(ChipRender, EchoDelayAndTail) {
    struct Case {
        float time;
        std::size_t delay;
    };
    // The delays follow 0.04 s + 0.9 s * time: a setting of 0.5 gives 0.49 s, or 23520 frames.
    for (const Case k : {Case{0.0f, 1920}, Case{1.0f, 45120}, Case{0.5f, 23520}}) {
        SCOPED_TRACE(k.time);
        Chip dry = clean_chip(render_folder("empty"));
        Chip wet = clean_chip(render_folder("empty"));
        wet.set_param("echo", 0.5f);
        wet.set_param("echo time", k.time);
        dry.note_on(60, 1.0f);
        wet.note_on(60, 1.0f);
        const auto a = render_chip_frames(dry, k.delay + 64);
        const auto b = render_chip_frames(wet, k.delay + 64);
        // The two chips differ only in their echo settings, so their output must be bit for bit
        // equal until the first repeat arrives. The index of the first difference is therefore the
        // delay itself.
        std::size_t first = 0;
        while (first < k.delay + 64 && a[2 * first] == b[2 * first]) ++first;
        EXPECT_EQ(first, k.delay);
    }

    for (const float echo : {0.0f, 0.5f}) {
        Chip c = clean_chip(render_folder("empty"));
        c.set_param("echo", echo);
        c.note_on(60, 1.0f);
        render_chip_frames(c, 4800);
        c.note_off(60);
        render_chip_frames(c, 9600);
        // With the voice idle, whatever sounds from here on can only come from the echo. Without
        // echo the tail must be exactly zero.
        ASSERT_EQ(c.voice(0).stage, 0);
        const auto tail = render_chip_frames(c, 9600);
        // The comparison is by magnitude but the element found keeps its sign, hence the outer
        // fabs.
        const float top = std::fabs(*std::max_element(tail.begin(), tail.end(), [](float x, float y) {
            return std::fabs(x) < std::fabs(y);
        }));
        if (echo > 0.0f)
            EXPECT_GT(top, 0.01f);
        else
            EXPECT_EQ(top, 0.0f);
    }
}

TEST(ChipRender, EveryPresetSounds) {
    const fs::path dir = render_folder("presets");
    // Gives the sample presets something to play; one whose own file is absent falls back on the
    // first file in the folder.
    write_sine(dir / "snes_strings.wav", 262.0, 32000, 16000);
    Chip probe(kRate, dir);
    for (std::string_view name : probe.preset_names()) {
        SCOPED_TRACE(std::string(name));
        // A new chip for each preset, so no voice or echo of the previous one can hide a silent
        // preset. The probe only supplies the names.
        Chip c(kRate, dir);
        c.load_preset(name);
        c.note_on(60, 0.9f);
        c.note_on(64, 0.9f);
        auto out = render_chip_frames(c, 12000);
        c.note_off(60);
        c.note_off(64);
        // The released half counts as well: limits and loudness are judged over held notes and
        // their tail together, half a second in all.
        const auto rest = render_chip_frames(c, 12000);
        out.insert(out.end(), rest.begin(), rest.end());
        double energy = 0.0;
        for (float x : out) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LT(std::fabs(x), 1.0f);
            energy += static_cast<double>(x) * x;
        }
        EXPECT_GT(std::sqrt(energy / out.size()), 0.005);
    }
}

}  // namespace
}  // namespace tovu::daw
