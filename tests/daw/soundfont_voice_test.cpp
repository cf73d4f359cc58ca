// The SoundFont player's voice loop against the plain frame-by-frame
// formula: every voice, every frame, the control update, envelope, read,
// filter and gains written out one step after another, with nothing kept
// from an earlier frame but the voice's own fields. The player may take
// its frames in runs and keep what it likes between them; what it leaves
// in each voice must be these bits, and what it adds into the buffer these
// values but for the order the gains are multiplied in (each voice within
// a few parts in ten million of its own sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "daw/sampler/soundfont_player.h"
#include "sf2_fixture.h"

namespace tovu::daw {
namespace {

using sf2fix::Gens;
using sf2fix::range;

// The player's controls as it reports them, from 0 to 1; plain_render turns them into cents and
// gain.
struct PlainControls {
    float gain, tune, bend, bend_range;
};

PlainControls plain_controls(const SoundFontPlayer& p) {
    PlainControls c{};
    // The values are picked by name, so the order of the list does not matter, but a renamed
    // control would stay at 0 here.
    for (const auto& [name, value] : p.params()) {
        if (name == "gain") c.gain = value;
        if (name == "tune") c.tune = value;
        if (name == "bend") c.bend = value;
        if (name == "bend range") c.bend_range = value;
    }
    return c;
}

float plain_triangle(float elapsed, float delay, float freq) {
    if (elapsed <= delay) return 0.0f;
    const float phase = (elapsed - delay) * freq;
    // The wave starts at its top: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1. It therefore
    // jumps from 0 to 1 when the delay is over.
    return std::fabs((phase - std::floor(phase)) * 4.0f - 2.0f) - 1.0f;
}

// One block of the player's render, each step as written for one frame.
void plain_render(std::array<SfVoice, SoundFontPlayer::kVoices>& voices, const SoundFontBank& bank, float rate,
                  const PlainControls& c, std::vector<float>& out, std::vector<float>& magnitude) {
    const float dt = 1.0f / rate;
    const float control_period = 16.0f / rate;
    // The range control spans 1 to 24 semitones. With 1/23 and the bend fully up this is 2 * 0.5 *
    // 2 * 100 = 200 cents; the tune adds up to 100 cents either way.
    const float bend_cents = (1.0f + 23.0f * c.bend_range) * (c.bend - 0.5f) * 2.0f * 100.0f + (c.tune - 0.5f) * 200.0f;
    const float out_gain = c.gain * 1.3f;
    // The cutoff stays below half the rate, where the tangent used for the filter would run off to
    // infinity. At 48 kHz the limit is 21600 Hz.
    const float top_cutoff = 0.45f * rate;
    const SfSampleData& d = *bank.pcm;
    const std::size_t m = d.size();
    const std::size_t frames = out.size() / 2;
    for (SfVoice& v : voices) {
        // The mark is cleared before the state is tested, so voices that have ended lose it as
        // well.
        v.fresh = false;
        if (v.state == 6) continue;
        const SfRegion& r = v.region;
        const float k = 1.0f / std::pow(10.0f, r.q_db / 40.0f);
        for (std::size_t f = 0; f < frames; ++f) {
            // The counter belongs to the voice and runs on between blocks, so control steps fall
            // on every 16th frame of the voice however the blocks are cut.
            if (v.counter % 16 == 0) {
                // The time moves on before the LFOs are read, so the first step already sees 16
                // frames and not zero.
                v.elapsed += control_period;
                v.mod_lfo = plain_triangle(v.elapsed, r.mod_lfo_delay, r.mod_lfo_freq);
                v.vib_lfo = plain_triangle(v.elapsed, r.vib_lfo_delay, r.vib_lfo_freq);
                float pitch = v.vib_lfo * r.vib_lfo_to_pitch + v.mod_lfo * r.mod_lfo_to_pitch + v.pitch_offset + bend_cents;
                if (v.bend_target != 0.0f || v.bend_now != 0.0f) {
                    // Each step closes 35 percent of the gap: from 0 towards 100 it goes to 35 and
                    // then 57.75. Within 0.01 it lands on the target, which it would otherwise
                    // only approach.
                    v.bend_now += (v.bend_target - v.bend_now) * 0.35f;
                    if (std::fabs(v.bend_target - v.bend_now) < 0.01f) v.bend_now = v.bend_target;
                    pitch += v.bend_now;
                }
                // The exponent is worked out in double because the step is added up frame after
                // frame. 1200 cents double the speed.
                v.step = v.base_step * std::exp2(static_cast<double>(pitch) / 1200.0);
                if (v.filter_on) {
                    // A timbre of 0.5 leaves the cutoff alone, and its ends move it 2400 cents,
                    // two octaves, down or up.
                    const float cents = r.cutoff + v.mod_lfo * r.mod_lfo_to_cutoff + (v.timbre - 0.5f) * 4800.0f;
                    // The cents count from 8.176 Hz, so the default of 13500 is about 19.9 kHz.
                    const float hz = std::clamp(8.176f * std::exp2(cents / 1200.0f), 20.0f, top_cutoff);
                    v.filter_g = std::tan(std::numbers::pi_v<float> * hz / rate);
                    v.filter_k = k;
                }
            }
            // The counter also moves in the delay stage and in the frame where a voice ends, so it
            // has to be compared for voices in every stage.
            ++v.counter;
            // The stages run 0 delay, 1 attack, 2 hold, 3 decay, 4 sustain, with 5 for release and
            // 6 for ended. One case runs per frame, so a new stage begins its work on the next
            // frame.
            switch (v.state) {
            case 0:
                v.delay_left -= dt;
                if (v.delay_left <= 0) v.state = 1;
                break;
            case 1:
                if (v.attack_time > 0 && v.level < 1) v.level += dt / std::max(v.attack_time, 0.0001f);
                // An attack time of zero reaches full level in the first attack frame, without the
                // division above.
                if (v.level >= 1 || v.attack_time <= 0) {
                    v.level = 1;
                    v.state = 2;
                }
                break;
            case 2:
                v.hold_left -= dt;
                if (v.hold_left <= 0) v.state = 3;
                break;
            case 3:
                v.level *= v.decay_coeff;
                if (v.level <= v.sustain_level) {
                    // The level is set to the sustain level exactly, since the last multiplication
                    // may have gone below it.
                    v.level = v.sustain_level;
                    v.state = 4;
                }
                break;
            case 5:
                v.level *= v.release_coeff;
                // The multiplied level would take very long to reach zero, so the voice ends at
                // 0.00001, which is 100 dB down.
                if (v.level < 0.00001f) v.state = 6;
                break;
            default:
                break;
            }
            // This comes after the envelope and before the read, so the frame in which a voice
            // ends adds nothing to the buffer.
            if (v.state == 6 || v.position >= v.end) {
                v.state = 6;
                break;
            }
            const std::size_t i = static_cast<std::size_t>(v.position);
            // The interpolation reads the next sample too, so the last one in the pool cannot be a
            // starting point.
            if (i + 1 >= m) {
                v.state = 6;
                break;
            }
            // The difference of two 16-bit samples is taken as int, where even 32767 less -32768
            // fits.
            float s = (static_cast<float>(d[i]) + static_cast<float>(d[i + 1] - d[i]) *
                                                      static_cast<float>(v.position - static_cast<double>(i))) /
                      32768.0f;
            if (v.filter_on) {
                const float g = v.filter_g;
                const float gg = 1.0f / (1.0f + g * (g + v.filter_k));
                const float x = s - v.filter_state[1];
                // Both outputs are worked out from the old state before either part of it is
                // written. Updating one early would feed the new value into the other.
                const float band = gg * v.filter_state[0] + g * gg * x;
                const float low = v.filter_state[1] + g * gg * v.filter_state[0] + g * g * gg * x;
                v.filter_state[0] = 2.0f * band - v.filter_state[0];
                v.filter_state[1] = 2.0f * low - v.filter_state[1];
                s = low;
            }
            // The LFO value changes only at control steps, so this gain holds still for 16 frames
            // at a time.
            const float t = r.mod_lfo_to_volume != 0.0f ? std::pow(10.0f, v.mod_lfo * r.mod_lfo_to_volume / 20.0f) : 1.0f;
            float y = s * v.level * v.voice_gain * out_gain * t;
            if (v.pressure != 0.0f) y *= 1.0f + v.pressure * 0.5f;
            out[2 * f] += y * v.left_gain;
            out[2 * f + 1] += y * v.right_gain;
            // Absolute values are added up, so where voices cancel each other the allowed error
            // still follows what went in and not the small sum.
            magnitude[2 * f] += std::fabs(y * v.left_gain);
            magnitude[2 * f + 1] += std::fabs(y * v.right_gain);
            v.position += v.step;
            // Taking off the loop's length, rather than going back to its start, keeps the
            // fraction of a frame that was overshot.
            if (v.looping && v.position >= v.loop_end) v.position -= v.loop_end - v.loop_start;
        }
    }
}

// The fields a render moves, bit for bit (the caches the player keeps of
// its last pitch and cutoff are its own).
bool sf_loop_same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, and a NaN matches itself.
bool sf_loop_same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_voice(const SfVoice& a, const SfVoice& b, const std::string& where) {
    EXPECT_EQ(a.state, b.state) << where;
    // Once both voices have ended, their other fields no longer matter. If only one has, the state
    // check above has failed and the rest is compared as well.
    if (a.state == 6 && b.state == 6) return;
    EXPECT_TRUE(sf_loop_same_bits(a.position, b.position)) << where << ": " << a.position << " " << b.position;
    EXPECT_TRUE(sf_loop_same_bits(a.step, b.step)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.level, b.level)) << where << ": " << a.level << " " << b.level;
    EXPECT_TRUE(sf_loop_same_bits(a.elapsed, b.elapsed)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.mod_lfo, b.mod_lfo)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.vib_lfo, b.vib_lfo)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.bend_now, b.bend_now)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.delay_left, b.delay_left)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.hold_left, b.hold_left)) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.filter_state[0], b.filter_state[0])) << where;
    EXPECT_TRUE(sf_loop_same_bits(a.filter_state[1], b.filter_state[1])) << where;
    // The plain formula sets these two only for filtered voices, so without a filter there is
    // nothing to hold the player to.
    if (a.filter_on) {
        EXPECT_TRUE(sf_loop_same_bits(a.filter_g, b.filter_g)) << where;
        EXPECT_TRUE(sf_loop_same_bits(a.filter_k, b.filter_k)) << where;
    }
    EXPECT_EQ(a.counter, b.counter) << where;
}

// A 3000-frame sample at 44.1 kHz: a sine with a little noise, so that
// every read position gives a sample of its own; its loop runs over
// frames 500 to 2500.
std::shared_ptr<const SoundFontBank> sf_loop_bank(const std::vector<Gens>& zones) {
    sf2fix::Bank b;
    std::vector<std::int16_t> pcm = sf2fix::sine(3000, 91.3, 14000);
    // A fixed start value gives the same noise on each run, and the unsigned product wraps in a
    // defined way.
    std::uint32_t h = 12345;
    for (std::int16_t& x : pcm) {
        h = h * 1103515245u + 12345u;
        // The remainder is 0 to 2000, so the noise lies between -1000 and 1000. On top of a sine
        // of 14000 it stays well within 16 bits.
        x = static_cast<std::int16_t>(x + static_cast<std::int16_t>((h >> 16) % 2001) - 1000);
    }
    b.samples.push_back({"tone", pcm, 500, 2500, 44100, 60, 0});
    std::vector<Gens> inst = zones;
    // The sample link is added last, after any key range, because it closes the zone.
    for (Gens& z : inst) z.push_back({53, 0});
    b.instruments.push_back({"inst", inst});
    b.presets.push_back({"one", {{{41, 0}}}, 0, 0});
    auto r = read_sf2(sf2fix::build(b));
    return std::make_shared<const SoundFontBank>(std::get<SoundFontBank>(std::move(r)));
}

struct VoiceCase {
    const char* what;
    std::vector<Gens> zones;
    // These flags let a case send pressure, bend or timbre to single notes; without them those
    // paths of the formula stay idle.
    bool pressure = false, bend = false, timbre = false;
};

TEST(SoundFontVoiceLoop, EveryVoiceIsThePlainFrameFormula) {
    // Key ranges pick the zone: keys 20-39 the first zone, 40-59 the
    // second and so on, so one run mixes voices of several kinds.
    const VoiceCase cases[] = {
        {"plain loops", {{{54, 1}, {17, -300}}, {{54, 1}, {17, 400}, {48, 60}}}},
        {"filtered", {{{54, 1}, {8, 7000}, {9, 120}}, {{54, 1}, {8, 9500}, {9, 0}, {17, 250}}}},
        {"modulated",
         {{{54, 1}, {8, 9000}, {9, 80}, {13, 60}, {10, 1200}, {6, 40}, {5, 20}, {22, -600}, {24, -300}},
          {{54, 1}, {13, -40}, {6, -25}, {21, -5000}, {23, -4000}}}},
        {"envelopes",
         {{{54, 1}, {33, -6000}, {34, -5000}, {35, -6000}, {36, -4000}, {37, 300}, {38, -3000}},
          {{54, 1}, {34, -7000}, {36, -4500}, {37, 150}, {38, -4000}, {8, 8000}}}},
        {"short stages",
         {{{54, 1}, {34, -8000}, {35, -9000}, {36, -6000}, {37, 200}, {38, -5000}},
          {{54, 1}, {33, -7000}, {34, -7500}, {36, -5500}, {37, 400}, {8, 9000}, {9, 40}}}},
        {"to the end", {{{54, 0}, {51, 12}}, {{54, 3}, {38, -1000}, {52, 37}}}},
        {"pressed, bent, timbre", {{{54, 1}, {8, 8500}, {9, 30}}, {{54, 1}}}, true, true, true},
    };
    for (const VoiceCase& c : cases) {
        std::vector<Gens> zones;
        for (std::size_t z = 0; z < c.zones.size(); ++z) {
            Gens g = c.zones[z];
            // Zone 0 gets keys 20 to 39 and zone 1 keys 40 to 59, so no key starts both.
            g.push_back({43, range(static_cast<std::uint8_t>(20 + 20 * z), static_cast<std::uint8_t>(39 + 20 * z))});
            zones.push_back(g);
        }
        auto bank = sf_loop_bank(zones);
        SoundFontPlayer p(48000.0f, "fixture.sf2", bank);
        std::array<SfVoice, SoundFontPlayer::kVoices> plain = p.voices();
        std::size_t frame = 0;
        bool sounded = false;
        // Blocks of many sizes, notes starting and ending between them.
        const std::size_t blocks[] = {64, 1, 17, 64, 129, 16, 64, 500, 3, 64, 64, 1000, 31, 64, 2048};
        for (std::size_t round = 0; round < 3; ++round)
            for (std::size_t bi = 0; bi < std::size(blocks); ++bi) {
                const std::size_t n = blocks[bi];
                // The events are drawn from the frame count, so they look scattered but repeat
                // exactly on each run.
                const std::uint32_t h = static_cast<std::uint32_t>((frame + 7) * 2654435761u);
                const auto key = static_cast<std::uint8_t>(20 + h % 40);
                p.note_on(key, 0.2f + static_cast<float>(h % 9) * 0.1f);
                // This mostly adds a second voice, but 59 ^ 5 is 62, outside both zones, where
                // nothing starts.
                if (bi % 3 == 1) p.note_on(static_cast<std::uint8_t>(key ^ 5), 0.9f);
                // The key is drawn on its own and may not be sounding, so some of these releases
                // find no note.
                if (bi % 4 == 2) p.note_off(static_cast<std::uint8_t>(20 + (h >> 9) % 40));
                if (c.pressure && bi % 2 == 0) p.note_pressure(key, 0.3f + static_cast<float>(bi % 5) * 0.1f);
                if (c.bend && bi % 3 == 2) p.note_bend(key, (bi % 2 ? -1.0f : 0.7f));
                if (c.timbre && bi % 5 == 3) p.note_timbre(key, 0.8f);
                // The tune moves while voices sound, to 0.55, 0.65 and 0.75 in the three rounds:
                // 10, 30 and 50 cents up.
                if (bi == 9) p.set_param("tune", 0.55f + 0.1f * static_cast<float>(round));
                if (round == 2 && bi == 12) p.all_notes_off();
                // The plain formula from the voices as the events leave them.
                plain = p.voices();
                std::vector<float> base(2 * n);
                // The buffer starts with values from -0.05 to 0.05, so a render that overwrites it
                // instead of adding fails.
                for (std::size_t i = 0; i < base.size(); ++i) base[i] = 0.01f * static_cast<float>((i * 37) % 11) - 0.05f;
                // Each value may round apart by a few parts in ten million of
                // all that was added into it, the buffer's own value with it.
                std::vector<float> want = base, got = base, magnitude(2 * n);
                for (std::size_t i = 0; i < base.size(); ++i) magnitude[i] = std::fabs(base[i]);
                // The formula works on a copy of the voices taken after the events, so both
                // renders start from the same state.
                plain_render(plain, p.bank(), 48000.0f, plain_controls(p), want, magnitude);
                p.render(got);
                for (std::size_t i = 0; i < want.size(); ++i) {
                    // The small constant keeps the bound above zero where nothing was added and
                    // the buffer's own value is 0.
                    ASSERT_NEAR(got[i], want[i], 1e-6f * magnitude[i] + 1e-12f)
                        << c.what << ", block " << bi << " of round " << round << ", value " << i;
                    // This guards against a case that passes because both sides are silent.
                    sounded = sounded || std::fabs(want[i] - base[i]) > 1e-3f;
                }
                for (std::size_t v = 0; v < SoundFontPlayer::kVoices; ++v)
                    expect_same_voice(plain[v], p.voices()[v],
                                      std::string(c.what) + ", voice " + std::to_string(v) + ", block " +
                                          std::to_string(bi));
                frame += n;
            }
        EXPECT_TRUE(sounded) << c.what;
    }
}

}  // namespace
}  // namespace tovu::daw
