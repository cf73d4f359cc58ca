/*
 * Plays a synthetic instrument of known pitch, fade and level through the sound analysis, so that
 * the measured traits can be compared with values known beforehand. ProbeTone supplies the sound,
 * first to the probe render and spectrum, then to the full trait analysis. The last test covers
 * patch types that give no traits and the cache file that records this; it changes the process's
 * working folder and must restore it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "daw/soundcat/sound_analysis.h"
#include "daw/soundcat/soundcat_cache.h"
#include "platform/file_read.h"

using namespace tovu::daw;

namespace {

// Held notes of a few harmonics, every partial `cents` off equal
// temperament; optionally a slow fade-in or silence.
class ProbeTone final : public Instrument {
public:
    ProbeTone(float cents, float fade_s, bool silent) : cents_(cents), fade_(fade_s), silent_(silent) {}
    // Phase and time restart with each note, so a fade-in begins again from zero and repeated
    // renders of one key come out alike.
    void note_on(std::uint8_t key, float v) override {
        key_ = key;
        vel_ = v;
        phase_ = 0.0;
        t_ = 0;
        on_ = true;
    }
    void note_off(std::uint8_t) override { on_ = false; }
    void all_notes_off() override { on_ = false; }
    // Adds to the block rather than overwriting it; when off or silent it leaves the contents
    // untouched.
    void render(std::span<float> block) override {
        if (!on_ || silent_) return;
        // Key 69 at 0 cents gives 440 Hz; at 30 cents the factor is 2^(30/1200), about 447.7 Hz.
        const double f = 440.0 * std::pow(2.0, (key_ - 69) / 12.0 + cents_ / 1200.0);
        // t_ counts frames while k steps over left/right pairs; the k + 1 bound leaves an odd last
        // sample alone.
        for (std::size_t k = 0; k + 1 < block.size(); k += 2, ++t_) {
            // With fade_ at 0.5 the level climbs linearly to 1.0 at frame 24000, and min holds it
            // there.
            const double amp = fade_ > 0.0f ? std::min(1.0, t_ / (fade_ * 48000.0)) : 1.0;
            double s = 0.0;
            for (int h = 1; h <= 4; ++h) s += std::sin(2.0 * std::numbers::pi * phase_ * h) / h;
            phase_ += f / 48000.0;
            // Dropping whole turns keeps phase_ small without a click: h is an integer, so every
            // harmonic also moves by whole turns.
            phase_ -= std::floor(phase_);
            const float out = static_cast<float>(0.2 * vel_ * amp * s);
            block[k] += out;
            block[k + 1] += out;
        }
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "ProbeTone"; }

private:
    float cents_, fade_;
    bool silent_;
    std::uint8_t key_ = 60;
    float vel_ = 0.0f;
    double phase_ = 0.0;
    std::uint64_t t_ = 0;
    bool on_ = false;
};

}  // namespace

TEST(SoundAnalysis, ProbeRenderAndSpectrum) {
    ProbeTone tone(0.0f, 0.0f, false);
    const std::vector<float> s = render_probe_note(tone, 69, 0.5f);
    // Half a second at 48000 Hz gives 24000 values, one per frame, so the stereo render has been
    // reduced to one channel.
    EXPECT_EQ(s.size(), 24000u);
    const MagnitudeSpectrum spec = magnitude_spectrum(s, 0, s.size());
    ASSERT_EQ(spec.mags.size(), kProbeFftSize / 2);
    // This is 48000 / 262144. Bins this narrow let the peak below be checked to within 1 Hz.
    EXPECT_NEAR(spec.bin_hz, 0.18310547f, 1e-7f);
    const auto peak = std::max_element(spec.mags.begin(), spec.mags.end()) - spec.mags.begin();
    EXPECT_NEAR(static_cast<float>(peak) * spec.bin_hz, 440.0f, 1.0f);
    // A start past the end gives an all-zero spectrum.
    const MagnitudeSpectrum none = magnitude_spectrum(s, s.size(), 100);
    EXPECT_EQ(*std::max_element(none.mags.begin(), none.mags.end()), 0.0f);
}

TEST(SoundAnalysis, TraitsOfTunedDetunedSlowAndSilentSounds) {
    ProbeTone tuned(0.0f, 0.0f, false);
    const SoundTraits a = analyse_instrument_sound(tuned);
    EXPECT_TRUE(a.pitched);
    EXPECT_LT(a.deviation, 3.0f);
    EXPECT_LT(a.clash, 0.1f);
    EXPECT_EQ(a.attack, 0.0f);       // at full level in the first 5 ms step
    EXPECT_NEAR(a.sustain, 1.0f, 0.02f);  // still at full level one second in
    EXPECT_GT(a.brightness, 261.0f);
    EXPECT_LT(a.brightness, 700.0f);
    EXPECT_GT(a.low_share, 0.5f);   // a C2 with a few harmonics sits below 250 Hz

    ProbeTone sharp(30.0f, 0.0f, false);
    const SoundTraits b = analyse_instrument_sound(sharp);
    EXPECT_TRUE(b.pitched);
    EXPECT_NEAR(b.deviation, 30.0f, 4.0f);

    ProbeTone slow(0.0f, 0.5f, false);
    const SoundTraits c = analyse_instrument_sound(slow);
    // A linear 500 ms fade passes 90% of full level at 450 ms, the attack expected here.
    EXPECT_NEAR(c.attack, 450.0f, 15.0f);

    ProbeTone silent(0.0f, 0.0f, true);
    // Silence gives traits equal to a default-constructed SoundTraits, so it also counts as not
    // pitched.
    EXPECT_EQ(analyse_instrument_sound(silent), SoundTraits{});
}

TEST(SoundAnalysis, UnanalysedKindsAndTheCacheFile) {
    PatchText p;
    for (const char* type : {"sf2", "drums", "script", "sampler"}) {
        p.type = type;
        EXPECT_FALSE(analyse_patch_sound(p)) << type;
    }
    // soundcat_traits works in the working folder: run it in a fresh one.
    const auto old = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / "tovu_soundcat_traits";
    // Clears what an aborted run may have left; an old cache file would break the exact comparison
    // below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "pat");
    std::filesystem::current_path(dir);
    { std::ofstream("pat/s.tovu") << "type = sampler\nname = \"S\"\n"; }
    EXPECT_FALSE(soundcat_traits("pat\\s.tovu"));
    EXPECT_FALSE(soundcat_traits("pat/s.tovu"));  // the same memory entry
    const auto text = tovu::platform::read_regular_file("cache/soundcat.tsv", 1 << 20);
    const std::string sig = patch_file_signature("pat/s.tovu");
    // The whole file is compared: two lookups left one row, and the backslash path was stored with
    // a forward slash.
    EXPECT_EQ(text.bytes, "pat/s.tovu\t" + sig + "\tnone\n");
    // A file that does not exist has no signature: nothing is written.
    EXPECT_FALSE(soundcat_traits("pat/missing.tovu"));
    EXPECT_EQ(tovu::platform::read_regular_file("cache/soundcat.tsv", 1 << 20).bytes, text.bytes);
    // Step out before deleting, or the process would be left in a folder that no longer exists.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
