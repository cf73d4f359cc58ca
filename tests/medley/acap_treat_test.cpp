// Treated vocal lines: the window of the stem, harmony passes, doubles, the
// octave copy, telephone and vocoder spans and the notes of the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "medley/acap_treat.h"

namespace tovu::medley {
namespace {

namespace fs = std::filesystem;
// The low rate keeps the 4 s stem and the rendered files small; the window arithmetic below is
// done in seconds, so it does not depend on it.
constexpr std::uint32_t kTreatRate = 8000;

// The directory name holds the process id, so test processes running side by side do not share
// rendered files. The destructor removes the whole tree, so each test declares this first and lets
// it outlive the calls that write there.
struct TreatDir {
    fs::path path = fs::temp_directory_path() / ("tovu_acap_treat_" + std::to_string(::getpid()));
    TreatDir() { fs::create_directories(path); }
    ~TreatDir() { fs::remove_all(path); }
};

// A sung A3 for 4 s at 120 BPM: phrases of two beats from beat 0.
std::vector<Acapella> one_take() {
    Acapella a;
    a.name = "Lead Vocal";
    a.sample_rate = kTreatRate;
    for (std::uint32_t i = 0; i < 4 * kTreatRate; ++i) {
        // The product starts from a double, so the division by the integer rate loses no fraction.
        // The same value is pushed twice because samples are interleaved left and right: 4 s at
        // 8000 Hz give 64000 floats.
        const float v = 0.4f * static_cast<float>(std::sin(2 * 3.14159265358979 * 220 * i / kTreatRate));
        a.samples.push_back(v);
        a.samples.push_back(v);
    }
    // The last two fields are beats within the stem: 0..2, 2..4 and 4..6. At 120 BPM a beat is 0.5
    // s, so phrase 1 covers 1..2 s.
    for (int p = 0; p < 3; ++p) a.chops.phrases.push_back({0, 0, 2.0 * p, 2.0 * p + 2});
    // The stem is stored under key 0, the shift that two_sections() plans. Any other shift finds
    // no audio.
    a.stems[0] = daw::audio_source_new("Lead Vocal +0", "mem", kTreatRate, a.samples);
    return {a};
}

struct MedleyCase {
    VocalPlan plan;
    std::vector<VocalPlanSection> sections;
    std::vector<std::string> labels{"Verse A", "Drop B"};
};

// Section 0 has a placement and section 1 has none, although both name acapella 0 at shift 0. A
// line in section 1 can therefore be dropped for its missing placement alone.
MedleyCase two_sections() {
    MedleyCase s;
    VocalPlanSection v;
    v.name = "verse";
    v.start = 16;
    v.end = 32;
    s.sections = {v, v};
    s.sections[1].start = 32;
    s.plan.placements = {AcapellaPlacement{}, std::nullopt};
    s.plan.vocal_acapella = {0, 0};
    s.plan.shifts = {0, 0};
    return s;
}

// Builds a two-beat line on the timeline. The phrase index picks where in the stem the sound comes
// from, start says where it plays, and the energy goes into emotion[1].
VocalLineSlot line_of(std::size_t section, std::size_t phrase, double start, float energy = 0.5f, bool hook = false) {
    VocalLineSlot l;
    l.placement = section;
    l.phrase = phrase;
    l.start = start;
    l.end = start + 2;
    l.emotion[1] = energy;
    l.hook = hook;
    return l;
}

TEST(AcapTreat, HarmonyPassesFollowEnergyAndStress) {
    TreatDir dir;
    const std::vector<Acapella> records = one_take();
    struct Case {
        float energy;
        double stress;
        std::size_t layers;
    } cases[] = {{0.5f, 0.5, 1}, {0.6f, 0.5, 2}, {0.5f, 0.7, 2}};
    for (const Case& c : cases) {
        MedleyCase s = two_sections();
        s.plan.lines = {line_of(0, 1, 18, c.energy)};
        s.plan.choices = {{0, VocalTreatment::Harmonies, "the hook"}};
        daw::AudioCache cache;
        TreatOptions o{120, c.stress, {}, dir.path.string()};
        const VocalTreatments t = treat_vocal_lines(s.plan, s.sections, s.labels, records, o, cache);
        ASSERT_EQ(t.layers.size(), c.layers) << c.energy << " " << c.stress;
        EXPECT_EQ(t.layers[0].variant, 0u);
        EXPECT_EQ(t.layers[0].kind, 0);
        EXPECT_EQ(t.layers[0].offset, 0);
        EXPECT_EQ(t.layers[0].source->name(), "Lead Vocal harmony");
        EXPECT_TRUE(fs::exists(dir.path / "acap_Lead_Vocal_harmup_0_1.wav"));
        EXPECT_EQ(fs::exists(dir.path / "acap_Lead_Vocal_harmdown_0_1.wav"), c.layers == 2);
        if (c.layers == 2) {
            EXPECT_EQ(t.layers[1].variant, 1u);
        }
        // Each pass is its own rendered source, so the cache grows by one entry per layer.
        EXPECT_EQ(cache.size(), c.layers);
        // The window: the phrase (beats 2..4, 1..2 s) with 60 ms either side.
        EXPECT_NEAR(t.layers[0].length, (1.12) / 0.5, 1e-9);
        // The 60 ms before the phrase are 0.12 beats, so the clip starts at 17.88 and the sung
        // phrase itself still lands on beat 18.
        EXPECT_NEAR(t.layers[0].at, 18 - 0.06 / 0.5, 1e-9);
        // Without this reset, the up file of one case would still be on disk in the next and
        // satisfy the existence check even if nothing had been rendered.
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
    }
}

TEST(AcapTreat, StemLayersSpansAndNotes) {
    TreatDir dir;
    const std::vector<Acapella> records = one_take();
    MedleyCase s = two_sections();
    // Every line but the fifth lies in section 0. Start beats and phrase numbers are independent:
    // phrase 1 is sung at 18 and again at 22, phrase 2 at 20 and at 24.
    s.plan.lines = {line_of(0, 0, 16, 0.5f, true), line_of(0, 1, 18), line_of(0, 2, 20), line_of(0, 1, 22),
                    line_of(1, 1, 34), line_of(0, 2, 24)};
    // The first field is an index into plan.lines and the text is the reason that ends up in the
    // note. Six choices give four layers: the stutter adds a note but no layer, and choice 4 adds
    // neither.
    s.plan.choices = {{0, VocalTreatment::Vocoder, "a dark, tense line"},
                      {1, VocalTreatment::Double, "an intense line"},
                      {2, VocalTreatment::Telephone, "a distant, quiet line"},
                      {3, VocalTreatment::Stutter, "a repeated phrase"},
                      {4, VocalTreatment::Double, "no placement there"},
                      {5, VocalTreatment::OctaveLayer, "the hook at the peak"}};
    daw::AudioCache cache;
    const VocalTreatments t =
        treat_vocal_lines(s.plan, s.sections, s.labels, records, TreatOptions{120, 0.5, {}, dir.path.string()}, cache);
    ASSERT_EQ(t.layers.size(), 4u);
    // A phrase from beat 0: no pre-roll, the clip starts on the line.
    EXPECT_EQ(t.layers[0].kind, 1);
    EXPECT_DOUBLE_EQ(t.layers[0].at, 16);
    EXPECT_DOUBLE_EQ(t.layers[0].offset, 0);
    // The vocoder layer plays the stem object itself, not a rendered copy.
    EXPECT_EQ(t.layers[0].source, records[0].stems.at(0));
    ASSERT_EQ(t.vocoder.size(), 1u);
    // The span follows the line's own beats, 16 to 18, without the 60 ms margins of the audio
    // window.
    EXPECT_EQ(t.vocoder[0].start, 16);
    EXPECT_EQ(t.vocoder[0].end, 18);
    // The double sits 22 ms behind where the plain stem would start.
    EXPECT_EQ(t.layers[1].kind, 2);
    // 22 ms are 0.044 beats, so the start is 18 - 0.12 + 0.044 = 17.924. The delay moves the clip
    // on the timeline and leaves its offset into the stem alone.
    EXPECT_NEAR(t.layers[1].at, 18 - 0.12 + 0.022 / 0.5, 1e-9);
    // The offset is in seconds, unlike the start: phrase 1 begins at 1 s, less the 0.06 s margin.
    EXPECT_NEAR(t.layers[1].offset, 0.94, 1e-9);
    EXPECT_EQ(t.layers[2].kind, 4);
    ASSERT_EQ(t.telephone.size(), 1u);
    EXPECT_EQ(t.telephone[0], (std::vector<std::pair<double, double>>{{20, 22}}));
    // The octave copy: rendered, as long as its window, an octave down.
    EXPECT_EQ(t.layers[3].kind, 3);
    EXPECT_EQ(t.layers[3].source->name(), "Lead Vocal octave");
    // The sample count covers both channels: 2 * 1.12 * 8000 = 17920 values. The tolerance of 320
    // values allows the render to differ by 20 ms in length.
    EXPECT_NEAR(static_cast<double>(t.layers[3].source->samples().size()), 2 * 1.12 * kTreatRate, 2 * 0.02 * kTreatRate);
    EXPECT_TRUE(fs::exists(dir.path / "acap_Lead_Vocal_oct_0_2.wav"));

    ASSERT_EQ(t.notes.size(), 5u);  // the line without a placement has none
    EXPECT_EQ(t.notes[0], "line 1 of Lead Vocal in Verse A (the hook): vocoder (a dark, tense line)");
    EXPECT_EQ(t.notes[3], "line 2 of Lead Vocal in Verse A: stutter (a repeated phrase)");
    EXPECT_EQ(t.notes[4], "line 3 of Lead Vocal in Verse A: octave layer (the hook at the peak)");
}

TEST(AcapTreat, MissingStemsAndShortWindowsAreSkipped) {
    std::vector<Acapella> records = one_take();
    MedleyCase s = two_sections();
    s.plan.shifts = {2, 0};  // no stem at +2
    s.plan.lines = {line_of(0, 0, 16)};
    s.plan.choices = {{0, VocalTreatment::Double, "x"}};
    daw::AudioCache cache;
    TreatOptions o;
    // The missing stem is skipped before a note is written, so the summary does not announce a
    // treatment that has no sound.
    EXPECT_TRUE(treat_vocal_lines(s.plan, s.sections, s.labels, records, o, cache).notes.empty());
    // With the shift back at 0 the stem is found again, so the next check depends on the window
    // alone. The line keeps its place at beat 16; just its source phrase moves, to beats 20..22.
    s.plan.shifts = {0, 0};
    records[0].chops.phrases[0] = {0, 0, 20, 22};  // past the end of the stem
    EXPECT_TRUE(treat_vocal_lines(s.plan, s.sections, s.labels, records, o, cache).layers.empty());
}

}  // namespace
}  // namespace tovu::medley
