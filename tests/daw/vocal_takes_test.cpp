// Take tags and records, settings texts, scales, temperaments, the degree
// choice with hold, and the conversions between sung notes and clip notes.
#include <cmath>

#include <gtest/gtest.h>

#include "daw/vocal/scales.h"
#include "daw/vocal/vox_take.h"

namespace {

using namespace tovu::daw::vocal;
using tovu::daw::Note;
using tovu::daw::Project;

// These cases follow a take from its tag and stored settings to tuning parameters, then cover the
// scale and temperament arithmetic and the conversion between sung and clip notes. Settings are
// kept as name=value texts joined by semicolons, and the parameter reader turns them into limited
// numbers or defaults. Many checks use malformed, repeated or extreme text, since those decide
// which rule wins. Except for the project record case, where each store builds on the one before,
// the steps are largely independent.
TEST(VocalTakes, TagIds) {
    // The tag reader only strips the prefix, matching case, and accepts an empty id. The stricter
    // safe_take_id below requires at least one character and digits alone.
    EXPECT_EQ(vox_tag_id("vox:123"), std::optional<std::string>("123"));
    EXPECT_EQ(vox_tag_id("vox:"), std::optional<std::string>(""));
    EXPECT_EQ(vox_tag_id("Vox:1"), std::nullopt);
    EXPECT_EQ(vox_tag_id("vox1"), std::nullopt);
    // Only digit ids may name files.
    EXPECT_EQ(safe_take_id("vox:1700000000000", "vox:"), std::optional<std::string>("1700000000000"));
    for (const char* bad : {"vox:", "vox:/../../x", "vox:12a", "vox:1/2", "ved:1", "vox:-1"})
        EXPECT_EQ(safe_take_id(bad, "vox:"), std::nullopt) << bad;
    EXPECT_EQ(safe_take_id("ved:42", "ved:"), std::optional<std::string>("42"));
    const std::string id = new_take_id();
    // A generated id has to pass the same digit check, or a new take could not be found again
    // through its tag.
    EXPECT_TRUE(safe_take_id("vox:" + id, "vox:").has_value());
}

TEST(VocalTakes, RecordsLoadAndStoreTheFirstEntry) {
    Project p;
    EXPECT_EQ(vox_record_load(p, "7"), std::nullopt);
    vox_record_store(p, "7", "a=1");
    // A second entry under the same key is added by hand. Loading and storing both use the first,
    // and the later one stays untouched.
    p.meta.emplace_back("vox.7", "second");
    EXPECT_EQ(vox_record_load(p, "7"), std::optional<std::string>("a=1"));
    vox_record_store(p, "7", "b=2");
    EXPECT_EQ(p.meta[0].second, "b=2");
    EXPECT_EQ(p.meta[1].second, "second");
    vox_record_store(p, "", "x=1");
    // An empty id is not refused: it is stored under the bare prefix.
    EXPECT_EQ(p.meta.back().first, "vox.");
}

TEST(VocalTakes, SettingsTexts) {
    const std::string s = "fin=1;fout=2;fin=3";
    EXPECT_EQ(vox_setting_text(s, "fin"), std::optional<std::string>("1"));
    // Writing removes each entry of that name and appends the new one at the end, so a repeated
    // name collapses to one.
    EXPECT_EQ(vox_settings_with(s, "fin", "4"), "fout=2;fin=4");
    // Names match whole, so final survives a write to fin. The empty entry between the two
    // semicolons disappears.
    EXPECT_EQ(vox_settings_with("final=9;fin=;;x=1", "fin", "4"), "final=9;x=1;fin=4");
    EXPECT_EQ(vox_settings_with("", "a", "1"), "a=1");
    EXPECT_EQ(vox_setting_number("a=abc", "a", 7.0), 7.0);
    EXPECT_EQ(vox_setting_number("", "a", 7.0), 7.0);
    EXPECT_EQ(vox_setting_number("a=0.25;a=9", "a", 7.0), 0.25);
    // The split is at the first equals sign, so a value may contain more of them.
    EXPECT_EQ(vox_setting_text("src=a=b", "src"), std::optional<std::string>("a=b"));
    EXPECT_EQ(vox_setting_text("x", "x"), std::nullopt);
    // The value is the number itself: a blank beside it, or before the name,
    // leaves the default.
    for (const char* text : {"strength= 0.5", "strength=0.5 ", " strength=0.5", "strength=\t0.5"})
        EXPECT_EQ(vox_setting_number(text, "strength", 1.0), 1.0) << text;
    EXPECT_EQ(vox_setting_number("strength=+0.5", "strength", 1.0), 0.5);
    EXPECT_EQ(vox_tuning_params("strength= 0.5").strength, 1.0);
    // The blank makes the text unreadable, so align keeps its default of on instead of taking 0.2.
    EXPECT_TRUE(vox_tuning_params("align= 0.2").align);
    EXPECT_FALSE(vox_tuning_params("vdepth= 50").vibrato);
    EXPECT_EQ(vox_tuning_params("vdepth= 50").vibrato_cents, 0.0);
}

TEST(VocalTakes, NumberTexts) {
    EXPECT_EQ(number_text(1.0), "1");
    EXPECT_EQ(number_text(0.5), "0.5");
    EXPECT_EQ(number_text(120.0), "120");
    // Small values are written out in full, without an exponent.
    EXPECT_EQ(number_text(1e-7), "0.0000001");
    EXPECT_EQ(number_text(-0.0), "0");
    // Blanks around the number are accepted here, unlike in vox_setting_number, so the two are not
    // interchangeable.
    EXPECT_EQ(parse_number(" 2.5 "), std::optional<double>(2.5));
    EXPECT_EQ(parse_number("2.5x"), std::nullopt);
    EXPECT_EQ(parse_number(""), std::nullopt);
}

TEST(VocalTakes, TuningParamsReadDefaultsAndLimits) {
    const TuneParams d = vox_tuning_params("");
    EXPECT_EQ(d.strength, 1.0);
    EXPECT_EQ(d.retune_ms, 25.0);
    EXPECT_DOUBLE_EQ(d.max_shift_s, 0.12);
    EXPECT_EQ(d.vibrato_hz, 5.5);
    EXPECT_EQ(d.tremolo_hz, 5.0);
    EXPECT_EQ(d.vibrato_min_s, 0.25);
    EXPECT_TRUE(d.align);
    EXPECT_FALSE(d.vibrato);
    // Numbers outside their range move to the nearest limit and do not fall back to the default.
    // The text holds maxshift in milliseconds while the field holds seconds, so 1000 becomes 1 s
    // and is held at 0.4.
    const TuneParams c = vox_tuning_params(
        "strength=3;retune=-1;maxshift=1000;vdepth=500;vrate=1;tdepth=2;trate=20;fin=9;fout=-1;align=0.5");
    EXPECT_EQ(c.strength, 1.0);
    EXPECT_EQ(c.retune_ms, 0.0);
    EXPECT_EQ(c.max_shift_s, 0.4);
    EXPECT_EQ(c.vibrato_cents, 100.0);
    EXPECT_EQ(c.vibrato_hz, 2.0);
    EXPECT_EQ(c.tremolo_depth, 1.0);
    EXPECT_EQ(c.tremolo_hz, 12.0);
    EXPECT_EQ(c.fade_in_s, 2.0);
    EXPECT_EQ(c.fade_out_s, 0.0);
    // A readable 0.5 switches align off, while the unreadable "yes" below leaves it on.
    EXPECT_FALSE(c.align);
    EXPECT_TRUE(c.vibrato);
    EXPECT_TRUE(vox_tuning_params("align=yes").align);
    EXPECT_FALSE(vox_tuning_params("vdepth=0.5").vibrato);
    // 1 ms is raised to the lower limit of 10 ms.
    EXPECT_EQ(vox_tuning_params("maxshift=1").max_shift_s, 0.01);
}

TEST(VocalScales, NamesMasksAndTemperaments) {
    EXPECT_EQ(vocal_scale_name(0), "major");
    EXPECT_EQ(vocal_scale_name(8), "chromatic");
    EXPECT_EQ(vocal_scale_name(9), "");
    const ScaleMask blues = vocal_scale_mask(7);
    for (int p = 0; p < 12; ++p) EXPECT_EQ(blues[p], p == 0 || p == 3 || p == 5 || p == 6 || p == 7 || p == 10);
    const ScaleMask d_major = vocal_scale_at_root(0, 2);
    // The shifted mask is indexed by absolute pitch class: 1 and 6 are degrees 11 and 4 above root
    // 2, and 0 is degree 10, which major lacks.
    EXPECT_TRUE(d_major[1] && d_major[6] && !d_major[0]);
    EXPECT_EQ(temperament_name(4), "Werckmeister");
    EXPECT_EQ(temperament_cents(7, 1), -9.78);
    // A negative degree wraps round the octave, so -2 is degree 10.
    EXPECT_EQ(temperament_cents(1, -2), 17.6);
    EXPECT_DOUBLE_EQ(tempered_frequency(69, 3, 9), 440.0);
    EXPECT_DOUBLE_EQ(tempered_frequency(69, 7, 9), 440.0);
    // Key 60 over root 2 is also degree 10, and its 17.6 cents add 0.176 semitone, giving 60.176.
    EXPECT_NEAR(tempered_frequency(60, 1, 2), 440.0 * std::pow(2.0, (60.176 - 69) / 12), 1e-9);
}

TEST(VocalScales, SnapWithHold) {
    ScaleMask cs{};
    cs[0] = cs[1] = true;
    EXPECT_EQ(snap_to_scale_with_hold(60.45, cs, std::nullopt), 60);
    // 61 is nearer (0.45 against 0.55), but a lead of 0.1 is too small to leave the held 60. At
    // 60.7 the lead is 0.4 and the choice moves.
    EXPECT_EQ(snap_to_scale_with_hold(60.55, cs, 60), 60);
    EXPECT_EQ(snap_to_scale_with_hold(60.7, cs, 60), 61);
    const ScaleMask major = vocal_scale_mask(0);
    EXPECT_EQ(snap_to_scale_with_hold(61.0, major, std::nullopt), 60);  // ties go low
    // 60 and 62 are equally far, and the held degree wins before the low one does.
    EXPECT_EQ(snap_to_scale_with_hold(61.0, major, 62), 62);
    EXPECT_EQ(snap_to_scale_with_hold(60.5, major, std::nullopt), 60);
    ScaleMask only_c{};
    only_c[0] = true;
    // The nearest C is 6 semitones away, so the rounded pitch is returned even though the mask
    // excludes it.
    EXPECT_EQ(snap_to_scale_with_hold(66.0, only_c, std::nullopt), 66);  // nothing within 3
    EXPECT_EQ(snap_to_scale_with_hold(-1.2, only_c, std::nullopt), 0);
    EXPECT_EQ(snap_to_scale_with_hold(std::nan(""), major, std::nullopt), 0);
    // With the flag false the held 62 is ignored and the tie goes low. With true it is kept.
    EXPECT_EQ(snap_pitch_to_mask(61.0, major, false, 62), 60);
    EXPECT_EQ(snap_pitch_to_mask(61.0, major, true, 62), 62);
}

TEST(VocalTakes, NoteTargets) {
    std::vector<Note> notes(2);
    notes[0].start = 1, notes[0].len = 2, notes[0].key = 69;
    notes[1].start = 0, notes[1].len = 1, notes[1].key = 0;
    const auto t = vox_note_targets(notes, 0.5, 0.5, 0, 0);
    ASSERT_EQ(t.size(), 2u);
    // 0.5 + 1 x 0.5 = 1.0, and the end is 0.5 + 3 x 0.5 = 2.0. Targets keep the order of the
    // notes, so the later one stays first.
    EXPECT_DOUBLE_EQ(t[0].start, 1.0);
    EXPECT_DOUBLE_EQ(t[0].end, 2.0);
    EXPECT_DOUBLE_EQ(t[0].hz, 440.0);
    // troot -10: key 0 is degree 10 (Just, +17.6 cents).
    const auto j = vox_note_targets(notes, 0, 1, 1, -10);
    EXPECT_NEAR(j[1].hz, 440.0 * std::pow(2.0, (0.176 - 69) / 12), 1e-9);
}

TEST(VocalTakes, NoteLevelsAndClipNotes) {
    const std::vector<float> mono{1, 1, 1, 1, 0.5f, 0.5f, 0, 0};
    std::vector<VocalNote> notes{{0.0, 0.4, 60.0, 0.8f}, {0.4, 0.6, 61.0, 0.8f}, {0.7, 0.7, 62.0, 0.8f},
                                 {-1.0, 9.0, 63.0, 0.8f}};
    // At 10 samples per second, 0.4 s to 0.6 s is samples 4 and 5. The zero-length note gives 0
    // rather than a division by zero. The last note is limited to the 8 samples present: (4 x 1 +
    // 2 x 0.25) / 8.
    const auto rms = vocal_note_rms(notes, 10.0, mono);
    EXPECT_EQ(rms[0], 1.0);
    EXPECT_EQ(rms[1], 0.5);
    EXPECT_EQ(rms[2], 0.0);
    EXPECT_NEAR(rms[3], std::sqrt(4.5 / 8), 1e-12);

    const std::vector<VocalNote> sung{{0.5, 1.5, 60.5, 0.7f}, {2.0, 2.01, 128.2, 0.8f}, {3.0, 4.0, 61.2, 0.8f},
                                      {5.0, 6.0, 62.0, 0.8f}};
    // The first note is cut to begin at 1.0, leaving 0.5 s, or 1 beat at 0.5 s per beat, and 60.5
    // rounds up to 61. The second rounds to key 128, above the highest MIDI key 127, and is
    // dropped. The third starts at (3 - 1) / 0.5 = 4 beats. The last begins beyond the range.
    const auto clip = vocal_notes_to_clip_notes(sung, 1.0, 3.5, 0.5);
    ASSERT_EQ(clip.size(), 2u);
    EXPECT_DOUBLE_EQ(clip[0].start, 0.0);
    EXPECT_DOUBLE_EQ(clip[0].len, 1.0);
    EXPECT_EQ(clip[0].key, 61);
    EXPECT_FLOAT_EQ(clip[0].vel, 0.7f);
    EXPECT_DOUBLE_EQ(clip[1].start, 4.0);
    EXPECT_DOUBLE_EQ(clip[1].len, 2.0);
    const auto tiny = vocal_notes_to_clip_notes(std::vector<VocalNote>{{1.0, 1.001, 60, 0.8f}}, 0, 10, 0.5);
    // 0.001 s is only 0.002 beat, so the length is raised to the minimum of 0.05 and the note is
    // not discarded.
    EXPECT_DOUBLE_EQ(tiny[0].len, 0.05);
}

}  // namespace
