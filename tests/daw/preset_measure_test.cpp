/*
 * Checks the measuring of instrument presets, from a rendered note to words and a level
 * correction. A small sine instrument with known pitch, level and pan is rendered, so expected
 * figures can be worked out by hand; hand-filled PresetMeasure values then test the wording and
 * the correction on their own. The last tests compare the committed catalogue table with rows
 * rebuilt from the instruments and look descriptions up in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "daw/inst/preset_catalogue.h"
#include "daw/inst/preset_measure.h"

using namespace tovu::daw;

namespace {

// A held sine (optionally silent), panned to taste, that logs note-offs.
class HeldSine final : public Instrument {
public:
    HeldSine(float rate, bool silent, float pan) : rate_(rate), silent_(silent), pan_(pan) {}
    void note_on(std::uint8_t key, float v) override {
        // Key 69 is 440 Hz and twelve keys make an octave, so key 60 gives 440 * 2^(-9/12), about
        // 261.6 Hz.
        f_ = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        vel_ = v;
        on_ = true;
    }
    void note_off(std::uint8_t) override {
        on_ = false;
        // Stores the count of frames rendered so far, which tells the test at which block boundary
        // the release arrived.
        off_at_ = rendered_;
    }
    void all_notes_off() override { on_ = false; }
    void render(std::span<float> block) override {
        // The frame counter sits in the loop header so that it also advances through silence,
        // where the body is left early.
        for (std::size_t k = 0; k + 1 < block.size(); k += 2, ++rendered_) {
            if (!on_ || silent_) continue;
            const float s = static_cast<float>(0.25 * vel_ * std::sin(2.0 * std::numbers::pi * phase_));
            phase_ += f_ / rate_;
            // The phase is kept in cycles and wrapped to 0 up to 1, so it does not lose precision
            // over a long note.
            phase_ -= std::floor(phase_);
            // Adds to the block, so the caller has to hand in a cleared buffer. The gains 1 - pan
            // and 1 + pan keep the mid signal at s and make the side signal pan times s.
            block[k] += s * (1.0f - pan_);
            block[k + 1] += s * (1.0f + pan_);
        }
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "HeldSine"; }
    std::uint64_t off_at_ = 0;

private:
    // Has to equal the rate the test renders at, or the pitch comes out shifted.
    float rate_;
    bool silent_;
    float pan_;
    double f_ = 440.0, phase_ = 0.0;
    float vel_ = 0.0f;
    bool on_ = false;
    std::uint64_t rendered_ = 0;
};

// The baseline for the wording tests: it reads "lead, warm, sustained, moving". Fields not set
// here keep their defaults, so a test can change one trait and see which word moves.
PresetMeasure sounding() {
    PresetMeasure m;
    m.level_db = -18.0f;
    m.peak_db = -12.0f;
    m.tonality = 0.9f;
    m.brightness = 3.0f;
    m.sustain = 0.8f;
    m.width = 0.1f;
    m.movement = 0.3f;
    return m;
}

}  // namespace

TEST(PresetMeasure, HeldNoteReleasesInItsBlock) {
    HeldSine s(44100.0f, false, 0.0f);
    // 0.1 s and 0.05 s at 44100 Hz are 4410 and 2205 frames, 6615 in all. Both the buffer size and
    // note_off count interleaved samples, hence the factor of two.
    const RenderedNote n = render_held_note(s, 60, 0.1, 0.05, 44100.0f);
    EXPECT_EQ(n.stereo.size(), 2u * 6615u);
    EXPECT_EQ(n.note_off, 2u * 4410u);
    EXPECT_EQ(s.off_at_, 4096u);  // the start of the block holding frame 4410
}

TEST(PresetMeasure, SpectrumOfASine) {
    std::vector<float> x(8192);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    const SpectrumSummary s = spectrum_summary(x, 48000.0f, 150.0f);
    EXPECT_NEAR(s.centroid_hz, 1000.0f, 60.0f);
    EXPECT_LT(s.flatness, 0.05f);
    EXPECT_LT(s.low_share, 0.01f);
    // The last argument is the limit for low_share: the same 1000 Hz tone lies above 150 Hz and
    // below 5000 Hz.
    EXPECT_GT(spectrum_summary(x, 48000.0f, 5000.0f).low_share, 0.99f);
    // 2047 samples are too few for a spectrum, and the summary stays at zero.
    x.resize(2047);
    const SpectrumSummary none = spectrum_summary(x, 48000.0f, 150.0f);
    EXPECT_EQ(none.centroid_hz, 0.0f);
    EXPECT_EQ(none.flatness, 0.0f);
}

TEST(PresetMeasure, MeasuresAHeldSineAndSilence) {
    HeldSine sine(44100.0f, false, 0.0f);
    const PresetMeasure m = measure_preset(sine, 44100.0f);
    // A 0.2-amplitude sine: RMS -17 dB, peak -14 dB.
    EXPECT_NEAR(m.level_db, -17.0f, 0.3f);
    EXPECT_NEAR(m.peak_db, -14.0f, 0.1f);
    // The sine starts at full amplitude, so there is no rise to time.
    EXPECT_EQ(m.attack_s, 0.0f);
    EXPECT_NEAR(m.sustain, 1.0f, 0.05f);
    EXPECT_NEAR(m.width, 0.0f, 1e-6f);
    EXPECT_LT(m.movement, 0.2f);
    EXPECT_GT(m.tonality, 0.6f);
    EXPECT_TRUE(m.in_tune);
    EXPECT_LT(m.sub_share, 0.2f);  // a C3 lies above the sub band
    EXPECT_GT(m.low_share, 0.9f);
    EXPECT_EQ(describe_preset(m, ""), "lead, dark, sustained, mono");
    EXPECT_NEAR(preset_level_correction(m), -6.0f, 0.3f);  // 6 dB above the target

    // With pan 0.8 the channels are 0.2 s and 1.8 s; half their difference over half their sum is
    // 0.8.
    HeldSine wide(44100.0f, false, 0.8f);
    EXPECT_NEAR(measure_preset(wide, 44100.0f).width, 0.8f, 0.01f);

    HeldSine silent(44100.0f, true, 0.0f);
    const PresetMeasure q = measure_preset(silent, 44100.0f);
    // Silence is reported at a floor of -120 dB, not as minus infinity. The correction must then
    // stay at 0, since the distance to the target would otherwise ask for the full +6 dB.
    EXPECT_EQ(q.level_db, -120.0f);
    EXPECT_EQ(q.peak_db, -120.0f);
    EXPECT_EQ(q.sustain, 0.0f);
    EXPECT_EQ(describe_preset(q, "lead"), "silent at a held C3 (needs its own trigger or settings)");
    EXPECT_EQ(preset_level_correction(q), 0.0f);
}

TEST(PresetMeasure, DescriptionWords) {
    struct Case {
        const char* what;
        PresetMeasure m;
        const char* role;
        const char* words;
    };
    // Edits a fresh copy of the baseline, so no case sees another's changes.
    auto with = [](auto edit) {
        PresetMeasure m = sounding();
        edit(m);
        return m;
    };
    // Some traits depend on others. Noisiness 0.35 adds "breathy / noisy", but 0.5 changes the
    // role and adds no such word. A width of 0.4 turns a low sound into a pad, and movement of 0.3
    // hides the detuned remark.
    const std::vector<Case> cases = {
        {"plain lead", sounding(), "", "lead, warm, sustained, moving"},
        {"role given", sounding(), "leads - lead", "leads - lead, warm, sustained, moving"},
        {"noise", with([](PresetMeasure& m) { m.noisiness = 0.5f; }), "", "fx / percussion, warm, sustained, moving"},
        {"no pitch", with([](PresetMeasure& m) { m.tonality = 0.2f; }), "", "fx / percussion, warm, sustained, moving"},
        {"bass", with([](PresetMeasure& m) { m.sub_share = 0.3f; m.brightness = 1.0f; }), "",
         "bass, dark, sustained, moving, deep sub"},
        {"wide bass is no bass", with([](PresetMeasure& m) { m.sub_share = 0.21f; m.width = 0.4f; }), "",
         "pad, warm, sustained, moving, wide"},
        {"pluck", with([](PresetMeasure& m) { m.sustain = 0.1f; m.brightness = 9.0f; }), "",
         "pluck / keys, airy / very bright, plucky, moving"},
        {"slow pad", with([](PresetMeasure& m) { m.attack_s = 0.3f; m.sustain = 0.3f; m.brightness = 5.0f; }), "",
         "pad, bright, decaying, slow attack, moving"},
        {"breathy mono", with([](PresetMeasure& m) { m.noisiness = 0.35f; m.width = 0.01f; m.movement = 0.1f; }), "",
         "lead, warm, sustained, breathy / noisy, mono"},
        {"detuned", with([](PresetMeasure& m) { m.movement = 0.1f; m.in_tune = false; }), "",
         "lead, warm, sustained, microtonal / detuned (not 12-TET)"},
        {"detuned but moving", with([](PresetMeasure& m) { m.in_tune = false; }), "", "lead, warm, sustained, moving"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_preset(c.m, c.role), c.words) << c.what;
}

TEST(PresetMeasure, LevelCorrections) {
    struct Case {
        float level, peak, want;
    };
    // The target is -23 dB, and being 2.9 dB off on either side needs no correction. From -26.04
    // the gap of 3.04 is rounded to 3.0. From -29 the gap is 6, but a peak of -3 leaves 2 dB below
    // -1 dBFS, so 2 is given.
    for (const Case& c : std::vector<Case>{{-23.0f, -10.0f, 0.0f},     // on target
                                           {-25.9f, -10.0f, 0.0f},     // within the tolerance
                                           {-20.1f, -10.0f, 0.0f},
                                           {-26.04f, -15.0f, 3.0f},    // tenths of a dB
                                           {-45.0f, -30.0f, 6.0f},     // at most +6
                                           {-2.0f, -0.5f, -6.0f},      // at least -6
                                           {-29.0f, -3.0f, 2.0f}}) {   // the peak stays under -1 dBFS
        PresetMeasure m;
        m.level_db = c.level;
        m.peak_db = c.peak;
        EXPECT_NEAR(preset_level_correction(m), c.want, 1e-4f) << c.level;
    }
}

// The committed table is the generator's output: its form, and a few rows
// made again from the instruments.
TEST(PresetMeasure, CommittedCatalogueMatchesTheInstruments) {
    std::ifstream in(std::string(TOVU_SOURCE_DIR) + "/instruments/" + std::string(kPresetCatalogueFile));
    ASSERT_TRUE(in);
    std::map<std::string, std::string> rows;
    std::map<std::string, int> per_kind;
    std::string line;
    int lines = 0;
    std::stringstream all;
    while (std::getline(in, line)) {
        ++lines;
        all << line << '\n';
        // In a line without tabs t1 is npos, t1 + 1 wraps to 0 and the second search fails as
        // well, so the check below catches both missing tabs.
        const auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_NE(t2, std::string::npos) << line;
        ++per_kind[line.substr(0, t1)];
        // The key is kind and preset with the tab between them, as the lookup further down builds
        // it.
        rows[line.substr(0, t2)] = line;
        const float level = std::stof(line.substr(line.rfind('\t') + 1));
        EXPECT_LE(std::fabs(level), 6.0f) << line;
    }
    // The total and the counts per kind are fixed here, so adding or dropping a preset means
    // changing them along with the table.
    EXPECT_EQ(lines, 740);
    EXPECT_EQ(per_kind, (std::map<std::string, int>{
                            {"razuv", 385}, {"growl", 141}, {"nova", 100}, {"chip", 47}, {"cinema", 41}, {"pluck", 26}}));
    EXPECT_EQ(PresetCatalogue::parse(all.str()).size(), 740u);
    // Kinds whose presets are built in (the Razuv and Zarad banks are files
    // the test's process may not find).
    for (const auto& [kind, preset] : std::vector<std::pair<std::string, std::string>>{
             {"chip", "Coin"}, {"pluck", "Nylon Guitar"}, {"cinema", "Pitch Riser"}}) {
        const auto it = rows.find(kind + "\t" + preset);
        ASSERT_NE(it, rows.end()) << preset;
        // Compares the whole line as text, so a changed word or a different rounding of the level
        // fails too.
        EXPECT_EQ(preset_catalogue_row(kind, preset, 44100.0f), it->second);
    }
}

TEST(PresetMeasure, DescriptionLinesOfAnInstrumentsPresets) {
    const PresetCatalogue c = PresetCatalogue::parse("growl\twobble\tbass, warm\t0.0\n");
    const std::vector<std::string_view> names = {"Wobble", "unknown"};
    // Matching ignores case, but the output keeps the caller's spelling. An unknown name still
    // gives a line, with nothing after the tab, so lines and names stay in step.
    EXPECT_EQ(preset_description_lines(c, names, "growl"), (std::vector<std::string>{"Wobble\tbass, warm", "unknown\t"}));
    EXPECT_EQ(preset_description_lines(c, names, "razuv"), (std::vector<std::string>{"Wobble\t", "unknown\t"}));
}
