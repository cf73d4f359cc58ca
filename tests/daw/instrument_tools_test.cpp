/*
 * Exercises the helpers around instruments and effects: two-sided comparisons, the preset
 * catalogue and its level corrections, the octave raise for low basses, patch files, preset effect
 * tables and the rig's JSON. Most tests call a helper directly on small literal input and compare
 * the whole answer, with real instruments from the factory where parameters matter. The patch file
 * tests share a fixture that gives them a scratch folder. The saved-patch test depends on state
 * shared by the process, since the catalogue must not have been read before its folder is set.
 */
#include "daw/fx/rig_view.h"
#include "daw/inst/inst_compare.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/preset_catalogue.h"
#include "daw/patch/patch_file.h"
#include "daw/patch/preset_fx_table.h"
#include "daw/project/low_bass.h"
#include "daw/project/preset_instrument.h"
#include "daw/project/save.h"
#include "daw/patch/gm_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// Copies the name out, so the result does not depend on the list params() returned. The instrument
// must have at least one parameter, as front() on an empty list is undefined.
std::string first_param(const Instrument& inst) { return std::string(inst.params().front().name); }

TEST(InstrumentComparisons, ToggleSavesAndRestoresSides) {
    auto inst = make_instrument("synth", 48000.0f);
    const std::string p = first_param(*inst);
    InstrumentComparisons ab;
    inst->set_param(p, 0.2f);
    // A track never toggled has no side at all, which differs from side 0: a side of 0 means a
    // record exists and A is active.
    EXPECT_FALSE(ab.side(0));
    EXPECT_EQ(ab.toggle(0, *inst), 1);  // B starts as a copy of A
    EXPECT_FLOAT_EQ(*inst->get_param(p), 0.2f);
    inst->set_param(p, 0.7f);  // edit on side B
    // Leaving B stores its 0.7 and brings back A's 0.2, so each toggle both saves the side left
    // and loads the side entered.
    EXPECT_EQ(ab.toggle(0, *inst), 0);
    EXPECT_FLOAT_EQ(*inst->get_param(p), 0.2f);
    EXPECT_EQ(ab.toggle(0, *inst), 1);
    EXPECT_FLOAT_EQ(*inst->get_param(p), 0.7f);
    inst->set_param(p, 0.9f);
    // This round trip shows that B is saved again on every leave: it returns with 0.9, not the 0.7
    // stored earlier.
    EXPECT_EQ(ab.toggle(0, *inst), 0);
    EXPECT_EQ(ab.toggle(0, *inst), 1);
    EXPECT_FLOAT_EQ(*inst->get_param(p), 0.9f);
    EXPECT_EQ(ab.side(0), 1);
}

TEST(InstrumentComparisons, RecordsStayWithTheirTracksOrGo) {
    auto inst = make_instrument("synth", 48000.0f);
    InstrumentComparisons ab;
    ab.toggle(1, *inst);
    ab.toggle(3, *inst);
    // The second toggle puts track 3 back on side 0 but keeps its record, so it can be followed
    // through the insert below.
    ab.toggle(3, *inst);
    // Records at or after the insert position move up by one: track 3's record is found at 4,
    // track 1's stays, and the new track 2 starts with none.
    ab.on_track_inserted(2);  // a copy of track 1 lands at 2
    EXPECT_EQ(ab.side(1), 1);
    EXPECT_FALSE(ab.side(2));
    EXPECT_FALSE(ab.side(3));
    EXPECT_EQ(ab.side(4), 0);
    ab.on_instrument_replaced(4);
    EXPECT_FALSE(ab.side(4));
    EXPECT_EQ(ab.side(1), 1);
    // Removal and moving pass no track index, so the records cannot be matched to their tracks
    // again and all of them are dropped.
    ab.on_track_removed();
    EXPECT_TRUE(ab.empty());
    ab.toggle(0, *inst);
    ab.on_track_moved();
    EXPECT_TRUE(ab.empty());
    ab.toggle(0, *inst);
    ab.on_project_replaced();
    EXPECT_TRUE(ab.empty());
}

TEST(PresetCatalogue, LinesKeysAndLevels) {
    // Fields are separated by tabs: kind, preset name, description, level in dB. The first line
    // ends in CRLF, and its lookup still works.
    const PresetCatalogue c = PresetCatalogue::parse(
        "growl\twobble\tbass, warm, sustained, moving, deep sub\t0.0\r\n"
        "growl\tlaser\tfx / percussion, warm, plucky, moving\t6.0\n"
        "razuv\tRolling Bass\tbasses - bass, dark\t-6\n"
        "pluck\tMuted Pluck\tpluck / keys\t-6\n"
        "chip\tCoin\tshort\tloud\n"
        "chip\tThree fields\tonly\n"
        "nova\tTiny\tquiet\t0.03\n");
    // Seven lines give six entries: the one with three fields is dropped, while the one with an
    // unreadable level stays and counts as 0 dB.
    EXPECT_EQ(c.size(), 6u);
    // The preset name matches in any letter case, but the kind must match exactly, as the next
    // line shows.
    EXPECT_EQ(preset_info_lookup(c, "growl", "WOBBLE"), "bass, warm, sustained, moving, deep sub");
    EXPECT_EQ(preset_info_lookup(c, "GROWL", "wobble"), "");
    EXPECT_EQ(preset_level_lookup(c, "growl", "laser"), 6.0f);
    EXPECT_EQ(preset_level_lookup(c, "chip", "coin"), 0.0f);  // level does not read
    EXPECT_EQ(preset_info_lookup(c, "chip", "Three fields"), "");

    struct Case {
        const char* kind;
        const char* preset;
        const char* param;
        float before, after;
    };
    // The same -6 dB scales "out" of razuv by 10^(-6/40), about 0.708, so 0.8 becomes 0.566, but
    // "level" of pluck by 10^(-6/20), about 0.501, so 0.8 becomes 0.401. The fourth row would
    // reach 0.0149 and stops at 0.02.
    const std::vector<Case> cases = {
        {"razuv", "rolling bass", "out", 0.8f, 0.8f * std::pow(10.0f, -0.15f)},
        {"pluck", "Muted Pluck", "level", 0.8f, 0.8f * std::pow(10.0f, -0.3f)},
        {"growl", "laser", "out", 0.9f, 1.0f},          // clamped at 1
        {"razuv", "rolling bass", "out", 0.021f, 0.02f},  // clamped at 0.02
        {"nova", "tiny", "level", 0.5f, 0.5f},          // under 0.05 dB
    };
    for (const Case& k : cases) {
        auto inst = make_instrument(k.kind, 48000.0f);
        ASSERT_TRUE(inst) << k.kind;
        // Starting from a fixed value keeps the expected result independent of the instrument's
        // own default.
        inst->set_param(k.param, k.before);
        apply_preset_level(c, *inst, k.kind, k.preset);
        EXPECT_NEAR(*inst->get_param(k.param), k.after, 1e-5) << k.kind << " " << k.preset;
    }
    // A kind without a known level parameter gives an empty answer.
    EXPECT_FALSE(level_param_of_kind("synth"));
}

// A catalogued preset's level correction is applied once, when the preset is
// chosen. A patch saved from such a track carries the corrected level under
// the track's name, which is the preset's; built from that patch again, the
// instrument keeps the saved level (trimming it again would make every save
// and load quieter than the last).
TEST(PresetLevel, SavedPatchOfACataloguedPresetKeepsItsLevel) {
    // Must come before the first preset_catalogue() call in the process. If another test has
    // already caused the read, the lookup below gives 0 and the test skips, since without a
    // correction it would prove nothing.
    set_instruments_folder(fs::path(TOVU_SOURCE_DIR) / "instruments");
    if (preset_level_lookup(preset_catalogue(), "nova", "Yoi Talker") == 0.0f)
        GTEST_SKIP() << "the process read the preset catalogue before its folder was set";
    Track t = track_new("Yoi Talker", false, 0, make_instrument("nova", 48000.0f));
    t.instrument_kind = "nova";
    t.instrument->load_preset("Yoi Talker");
    // Runs after load_preset, so the correction acts on the preset's own level.
    apply_preset_level(preset_catalogue(), *t.instrument, "nova", "Yoi Talker");
    const float saved = *t.instrument->get_param("level");
    const PatchText patch = parse_patch_text(track_patch_text(t));
    // The name has to survive the text form, because a matching name is what could lead to a
    // second correction on rebuilding.
    ASSERT_EQ(patch.name, "Yoi Talker");
    const std::unique_ptr<Instrument> back = build_preset_instrument(patch, 48000.0f);
    ASSERT_TRUE(back);
    // The small tolerance leaves room for rounding when the level is written as text.
    EXPECT_NEAR(*back->get_param("level"), saved, 0.0005);
}

// Makes a razuv track with one clip whose notes differ only in key; start, length and velocity
// keep their defaults. The patch argument is a path, or empty for none.
Track bass_track(std::string patch, std::vector<std::uint8_t> keys) {
    Track t = track_new("Bass", false, 0, make_instrument("razuv", 48000.0f));
    t.instrument_kind = "razuv";
    t.patch = std::move(patch);
    Clip c = clip_new("c", 0, 4);
    for (std::uint8_t k : keys) {
        Note n;
        n.key = k;
        c.notes.push_back(n);
    }
    t.clips.push_back(std::move(c));
    return t;
}

TEST(LowBass, RaisesOnlyLowLinesOfOctaveDownBasses) {
    {
        Track t = bass_track("/x/Deep Bass.tovu", {36, 40, 116, 43});
        t.instrument->set_param("sub", 0.3f);
        // The name passed in says nothing of bass, so the match comes from the file name in the
        // patch path. A sub of 0.3 is already enough.
        EXPECT_TRUE(track_raise_low_part(t, "anything"));
        std::vector<int> keys;
        for (const Note& n : t.clips[0].notes) keys.push_back(n.key);
        // Each key rises by 12 and stops at the MIDI limit: 116 would become 128 and is held at
        // 127. The single high note does not stop the raise, because the line is judged by its
        // median.
        EXPECT_EQ(keys, (std::vector<int>{48, 52, 127, 55}));
    }
    {
        Track t = bass_track("", {36, 60, 62});  // median 60
        t.instrument->set_param("sub", 1.0f);
        // A median of 60 is too high even with the sub at full, and a refusal leaves the notes as
        // they were.
        EXPECT_FALSE(track_raise_low_part(t, "Bass"));
        EXPECT_EQ(t.clips[0].notes[0].key, 36);
    }
    {
        Track t = bass_track("", {30});
        t.instrument->set_param("sub", 1.0f);
        EXPECT_FALSE(track_raise_low_part(t, "Lead"));  // neither name says bass
        t.instrument_kind = "synth";
        // Now the name fits, but the kind is no longer razuv, so the instrument's kind is a
        // condition of its own.
        EXPECT_FALSE(track_raise_low_part(t, "bass"));
    }
    {
        // No sub: oscillator A an octave down with level, or B with level.
        Track t = bass_track("", {30});
        t.instrument->set_param("sub", 0.0f);
        t.instrument->set_param("a oct", 0.25f);
        t.instrument->set_param("a lvl", 0.29f);
        // With A an octave down, a level of 0.29 is too little and 0.3 is enough. The name matches
        // in capitals too.
        EXPECT_FALSE(is_low_razuv_bass(t, "BASS"));
        t.instrument->set_param("a lvl", 0.3f);
        EXPECT_TRUE(is_low_razuv_bass(t, "BASS"));
        // Moving A's octave back up takes it out of the decision, so the next result rests on B
        // alone.
        t.instrument->set_param("a oct", 0.5f);
        t.instrument->set_param("b oct", 0.0f);
        t.instrument->set_param("b lvl", 0.5f);
        EXPECT_TRUE(is_low_razuv_bass(t, "BASS"));
    }
    EXPECT_EQ(raised_bass_status(""),
              "Bass preset: the bassline moved up an octave (this bass preset already sounds an octave down)");
}

// Gives each test an empty folder. The process id in the name keeps test programs running side by
// side apart; removing the folder first clears what an aborted run with the same id may have left.
class PatchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tovu_patch_file_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PatchFileTest, WriteReplacesWholeAndLeavesNoTemporary) {
    const std::string path = (dir_ / "lead.tovu").string();
    // write_patch_file returns an error text or nothing, so false means success.
    ASSERT_FALSE(write_patch_file(path, "name = old\n"));
    ASSERT_FALSE(write_patch_file(path, "name = new\n"));
    auto text = read_patch_file(path);
    ASSERT_EQ(text.index(), 0u);
    EXPECT_EQ(std::get<0>(text), "name = new\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    // Only lead.tovu may remain; a temporary file left by either write would raise the count to 2.
    EXPECT_EQ(files, 1u);
}

TEST_F(PatchFileTest, FailuresNameThePathAndTheReason) {
    const std::string missing = (dir_ / "missing.tovu").string();
    auto r = read_patch_file(missing);
    ASSERT_EQ(r.index(), 1u);
    // The read error carries the path in front of the reason, while the write error at the end of
    // this test is the reason alone.
    EXPECT_EQ(std::get<1>(r), missing + ": No such file or directory");
    auto folder = read_patch_file(dir_.string());
    ASSERT_EQ(folder.index(), 1u);
    // Only the path prefix is checked for a folder, so the wording of the reason is left open.
    EXPECT_TRUE(std::get<1>(folder).starts_with(dir_.string() + ": "));
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read. The bytes 0xff and 0xfe never occur in valid UTF-8.
        std::ofstream(dir_ / "bad.tovu", std::ios::binary) << "name = \xff\xfe\n";
    }
    auto bad = read_patch_file((dir_ / "bad.tovu").string());
    ASSERT_EQ(bad.index(), 1u);
    EXPECT_NE(std::get<1>(bad).find(": stream did not contain valid UTF-8"), std::string::npos);
    auto w = write_patch_file((dir_ / "no" / "such" / "x.tovu").string(), "x");
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, "No such file or directory");
}

TEST(PresetFxTable, SectionsWithEffectLines) {
    const PresetFxTable table = preset_fx_table_from_bank(
        "[wobble]\n# Tovu Zarad\ntype = growl\nfx Reverb mix=0.3 size=0.9\nfx Split_Drive mono_low=1\n"
        "[plain]\ntype = growl\ncutoff = 0.5\n"
        "[wobble]\nfx Delay mix=0.1\n");
    // Only sections with fx lines get an entry, so "plain" is left out.
    ASSERT_EQ(table.size(), 1u);
    const std::vector<PatchFx> fx = preset_fx_for(table, "wobble");
    // Two effects, not three: the later section with the same name does not add its Delay to the
    // first.
    ASSERT_EQ(fx.size(), 2u);
    EXPECT_EQ(fx[0].name, "Reverb");
    EXPECT_EQ(fx[0].params, (std::vector<std::pair<std::string, float>>{{"mix", 0.3f}, {"size", 0.9f}}));
    // The underscore in an effect name stands for a space, since spaces separate the fields of the
    // line.
    EXPECT_EQ(fx[1].name, "Split Drive");
    EXPECT_TRUE(preset_fx_for(table, "plain").empty());
    // Unlike the catalogue's preset names, section names are matched with their letter case.
    EXPECT_TRUE(preset_fx_for(table, "Wobble").empty());
}

TEST(RigView, NodesKindsAndPresetsFromJson) {
    auto nodes = read_rig_nodes(
        R"([{"kind":"amp","input":0,"out":true,"bypass":false,"level":0.5,"params":{"gain":0.5,"bass":0.25,"x":"y"}},)"
        R"( {"out":1}, 3])");
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 3u);
    const RigNode& amp = (*nodes)[0];
    EXPECT_EQ(amp.kind, "amp");
    EXPECT_EQ(amp.input, 0.0);
    EXPECT_TRUE(amp.out);
    EXPECT_EQ(amp.level, 0.5);
    // Parameters come back sorted by name, not in the order of the text, and a value that is not a
    // number reads as 0.
    EXPECT_EQ(amp.params, (std::vector<std::pair<std::string, double>>{{"bass", 0.25}, {"gain", 0.5}, {"x", 0.0}}));
    EXPECT_EQ((*nodes)[1], RigNode{});  // "out" of another type reads false
    // An element that is not an object still yields a default node, so positions in the list stay
    // the same as in the JSON.
    EXPECT_EQ((*nodes)[2], RigNode{});

    auto kinds = read_rig_kinds(R"([{"kind":"fuzz","params":[{"name":"tone","def":0.3},{"name":"drive"},{}]}])");
    ASSERT_TRUE(kinds);
    ASSERT_EQ(kinds->size(), 1u);
    // Here the order of the array is kept. A missing "def" reads as 0.5 and a missing name as an
    // empty one.
    EXPECT_EQ((*kinds)[0].params,
              (std::vector<std::pair<std::string, double>>{{"tone", 0.3}, {"drive", 0.5}, {"", 0.5}}));

    EXPECT_EQ(read_rig_presets(R"(["Clean","Crunch"])"), (std::vector<std::string>{"Clean", "Crunch"}));
    // Each of these is broken JSON or has no array at the top, and gives no result instead of an
    // empty list.
    for (const char* other : {"", "{}", "not json", R"({"nodes":[]})", "[1, 2"}) {
        EXPECT_FALSE(read_rig_nodes(other)) << other;
        EXPECT_FALSE(read_rig_kinds(other)) << other;
        EXPECT_FALSE(read_rig_presets(other)) << other;
    }
    // The preset list is stricter than the node list: one element that is not a string refuses all
    // of it.
    EXPECT_FALSE(read_rig_presets(R"(["a", 1])"));
}

}  // namespace
}  // namespace tovu::daw
