// The small shared steps of the command side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "builtins/daw/daw_steps.h"
#include "daw/inst/instrument.h"

namespace {

using namespace tovu::runtime;
namespace daw = tovu::daw;
namespace fs = std::filesystem;

// Builds a note with the other fields at their defaults. Nothing is checked, so the tests can pass
// a negative start, a zero length or NAN.
daw::Note note(double start, double len, std::uint8_t key = 60) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    return n;
}

// Reduces notes to their starts, which is enough to tell which notes a step kept and in what
// order.
std::vector<double> starts(const std::vector<daw::Note>& notes) {
    std::vector<double> out;
    for (const auto& n : notes) out.push_back(n.start);
    return out;
}

TEST(DawSteps, SplitFiltersAndTrim) {
    const std::vector<daw::Note> notes{note(1, 2), note(2, 1), note(2, 0), note(NAN, 1)};
    auto left = notes, right = notes;
    // The cut at 2 is exclusive on both sides. The note from 1 to 3 crosses it and is kept by both
    // filters, the note from 2 to 3 goes right, and the zero-length note at 2 ends exactly on the
    // cut and is kept by neither. The NAN start is dropped by both.
    keep_notes_starting_before(left, 2);
    keep_notes_ending_after(right, 2);
    EXPECT_EQ(starts(left), (std::vector<double>{1}));
    EXPECT_EQ(starts(right), (std::vector<double>{1, 2}));
    // The ends are 0, 0.5, 0.00001 and 0. The two that end exactly at 0 go, while 0.00001 is kept,
    // so any tolerance used has to be smaller than that.
    std::vector<daw::Note> trimmed{note(-1, 1), note(-1, 1.5), note(-1, 1.00001), note(-0.5, 0.5)};
    drop_notes_ending_by_zero(trimmed);
    EXPECT_EQ(trimmed.size(), 2u);
    // The result holds indices, not notes. Notes 1 and 2 both start at 0 and keep the order in
    // which they were given.
    EXPECT_EQ(notes_in_start_order({0, 1, 2}, {note(2, 1), note(0, 1), note(0, 2)}),
              (std::vector<std::size_t>{1, 2, 0}));
}

TEST(DawSteps, WindowSelectionKeysFlagsVelocities) {
    const std::vector<daw::Note> notes{note(4 - 0.5e-9, 1, 60), note(8, 1, 36), note(5, 1, 60), note(6, 1, 38)};
    // The window takes its start with a small tolerance and leaves out its end: the note half a
    // billionth before 4 is in, the one at 8 is not. Starts come back less 4, so 5 becomes 1.
    auto win = notes_in_window(notes, 4, 8, [](const daw::Note&) { return true; }, 4);
    ASSERT_EQ(win.size(), 3u);
    EXPECT_NEAR(win[0].start, 0, 1e-8);
    EXPECT_EQ(win[1].start, 1);
    // Key 60 occurs twice and is listed once; the keys come back ascending, not in note order.
    EXPECT_EQ(distinct_note_keys(notes), (std::vector<std::uint8_t>{36, 38, 60}));
    daw::Note ex = note(0, 1);
    ex.bend = {{0, 1}};
    ex.timbre = {{0, 1}};
    // 5 is 1 + 4, one bit for each of the two lists that hold points. The plain note gives 0.
    EXPECT_EQ(note_expression_flags({ex, note(0, 1)}), (std::vector<double>{5, 0}));
    EXPECT_EQ(blend_velocity_line({0.5f, 0.7f}, {0.6f, 0.6f}, false, 1), (std::vector<float>{0.5f, 0.7f}));
    EXPECT_EQ(blend_velocity_line({0.5f, 0.7f}, {0.6f, 0.6f}, true, 1), (std::vector<float>{0.6f, 0.6f}));
    // The result is as long as the shorter list, and a target of 0 is raised to 0.02, so a full
    // blend cannot produce a silent velocity.
    EXPECT_EQ(blend_velocity_line({0.5f, 0.7f, 0.1f}, {0.0f}, true, 1), (std::vector<float>{0.02f}));
    std::vector<daw::Clip> clips{daw::clip_new("a", 0, 4), daw::clip_new("b", 4, 4), daw::clip_new("c", 8, 4)};
    clips[0].notes = {note(0, 1)};
    clips[1].notes = {note(0, 1)};
    // A negative choice takes every clip that has notes, so the empty "c" is left out. Otherwise
    // the number is cut to an index: 1.7 picks clip 1 and NAN picks clip 0. An index past the end,
    // or one that names the empty clip, gives an empty list.
    EXPECT_EQ(midi_clips_for_arrange(clips, -1).size(), 2u);
    ASSERT_EQ(midi_clips_for_arrange(clips, 1.7).size(), 1u);
    EXPECT_EQ(midi_clips_for_arrange(clips, 1.7)[0].name, "b");
    EXPECT_TRUE(midi_clips_for_arrange(clips, 1e30).empty());
    EXPECT_EQ(midi_clips_for_arrange(clips, NAN)[0].name, "a");
    EXPECT_TRUE(midi_clips_for_arrange(clips, 2).empty());
    auto four = pattern_notes_four_beat(-1, 2);
    ASSERT_EQ(four.size(), 3u);
    EXPECT_EQ(four[0].key, 25);  // remainder takes the sign of -1
    EXPECT_EQ(four[2].key, 31);
    // The end is exclusive, so a range from 3 to 3 yields no notes.
    EXPECT_TRUE(pattern_notes_two_beat(3, 3).empty());
}

TEST(DawSteps, PointSteps) {
    // The span from 1 to 2 reaches slightly past both ends: points half a billionth outside are
    // cleared, points a thousandth outside are kept. The NAN point goes too.
    std::vector<daw::AutoPoint> pts{{0.9999999995, 1}, {2.0000000005, 1}, {0.999, 1}, {2.001, 1}, {NAN, 1}};
    clear_points_in_span(pts, 1, 2);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].beat, 0.999);
    // Seven values make three pairs and a loose 3. The pair whose beat is the text "x" is skipped
    // whole, and the loose value is dropped, which leaves (0, 0.5) and (2, 0.25).
    const std::vector<DawValue> values{DawValue::num(0), DawValue::num(0.5), DawValue::str("x"), DawValue::num(1),
                                       DawValue::num(2), DawValue::num(0.25), DawValue::num(3)};
    auto pairs = point_pairs_from_values(values, 2);
    EXPECT_EQ(pairs, (std::vector<daw::AutoPoint>{{0, 0.5f}, {2, 0.25f}}));
    // 1e40 is past the largest float, about 3.4e38, so the second point has a finite beat but an
    // infinite value. One bad half is enough to drop a point.
    std::vector<daw::AutoPoint> wild{{INFINITY, 0.5f}, {1, static_cast<float>(1e40)}, {1, 1}};
    keep_finite_points(wild);
    EXPECT_EQ(wild, (std::vector<daw::AutoPoint>{{1, 1}}));
    std::vector<daw::AutoLane> lanes{{"bend", {{1, 1}}}, {"Bend", {}}, {"vol", {}}};
    EXPECT_EQ(bend_lanes(lanes).size(), 1u);
    // 0.0005 is too close to 0 and is dropped. 0.0012 stays, measured against 0, the last beat
    // kept.
    std::vector<double> beats{0, 0.0005, 0.0012};
    dedup_close_beats(beats, [](double b) { return b; });
    EXPECT_EQ(beats, (std::vector<double>{0, 0.0012}));
    EXPECT_EQ(ranges_shifted({{1, 2}}, 3), (std::vector<BeatRange>{{4, 5}}));
}

TEST(DawSteps, ValueLists) {
    const std::vector<DawValue> mixed{DawValue::str("a"), DawValue::num(3), DawValue::items({DawValue::str("b")})};
    // Values that are not text become empty strings and are not skipped, so positions still match
    // the input.
    EXPECT_EQ(texts_of_values(mixed), (std::vector<std::string>{"a", "", ""}));
    // The text "2" is not parsed as a number; it counts as 0, as a list does.
    EXPECT_EQ(numbers_of_values({DawValue::num(1.5), DawValue::str("2"), DawValue::items({})}),
              (std::vector<double>{1.5, 0, 0}));
    // Unlike the point pairs above, nothing is dropped here: a number that is not one becomes -1,
    // and a missing last text becomes empty.
    auto pairs = number_text_pairs({DawValue::num(36), DawValue::str("kick"), DawValue::str("x"), DawValue::str("snare"),
                                    DawValue::num(40)},
                                   2);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<double, std::string>{36, "kick"}));
    EXPECT_EQ(pairs[1], (std::pair<double, std::string>{-1, "snare"}));
    EXPECT_EQ(pairs[2], (std::pair<double, std::string>{40, ""}));
    // Without an instrument the answer still has one entry per name, with -1 for a value that is
    // not known.
    EXPECT_EQ(param_values_by_name({"a", "b"}, nullptr), DawValue::items({DawValue::num(-1), DawValue::num(-1)}));
    {
        // Lists one parameter but answers a second one through its own lookup.
        struct LookupInstrument final : daw::Instrument {
            void note_on(std::uint8_t, float) override {}
            void note_off(std::uint8_t) override {}
            void all_notes_off() override {}
            void render(std::span<float>) override {}
            daw::ParamViews params() const override { return {{"cut", 0.25f}}; }
            void set_param(std::string_view, float) override {}
            std::string_view name() const override { return "Lookup"; }
            std::optional<float> get_param(std::string_view n) const override {
                if (n == "cut") return 0.25f;
                if (n == "hidden") return 0.75f;
                return std::nullopt;
            }
        } inst;
        // params() does not list "hidden", so 0.75 can come just from get_param. A name that
        // get_param answers with nullopt gives -1.
        EXPECT_EQ(param_values_by_name({"cut", "hidden", "none"}, &inst),
                  DawValue::items({DawValue::num(0.25), DawValue::num(0.75), DawValue::num(-1)}));
    }
    // 0.0125 is 12.5 thousandths, and the half goes up to 13.
    EXPECT_EQ(value_list_rounded_milli({0.0125}), DawValue::items({DawValue::num(0.013)}));
    EXPECT_EQ(values_from_tempo_points({}), DawValue::items({}));
}

TEST(DawSteps, OptionTextsAndWords) {
    // Entries end at a semicolon or a line break, names are trimmed and lowercased, and the first
    // equals sign splits, so "x=a=b" holds "a=b". "bad entry" has no equals sign and is skipped,
    // which leaves five.
    const OptionList opts = parse_option_text("Seed = 42 ; GENRE=pop\nbad entry;x=a=b;riser=No;empty=");
    ASSERT_EQ(opts.size(), 5u);
    EXPECT_EQ(opts[0], (std::pair<std::string, std::string>{"seed", "42"}));
    EXPECT_EQ(opts[1], (std::pair<std::string, std::string>{"genre", "pop"}));
    EXPECT_EQ(opts[2], (std::pair<std::string, std::string>{"x", "a=b"}));
    EXPECT_FALSE(option_flag(opts, "riser", true));
    // A name that is present with an empty value counts as on, against the default of false. The
    // default is used when the name is absent.
    EXPECT_TRUE(option_flag(opts, "empty", false));
    EXPECT_TRUE(option_flag(opts, "missing", true));
    EXPECT_EQ(option_number(opts, "seed", 0), 42);
    EXPECT_EQ(option_number(opts, "genre", 7), 7);
    // When a name is repeated, the first entry wins.
    EXPECT_EQ(option_number(parse_option_text("seed=1;seed=2"), "seed", 0), 1);
    EXPECT_EQ(option_number(opts, "empty", 3), 3);  // "empty=" holds no number
    // " Kana " checks that words are trimmed and compared without case. An empty word gives 0, the
    // same code as "jp".
    struct Word {
        const char* word;
        unsigned code;
    } words[] = {{" Kana ", 5}, {"jp", 0}, {"IPA", 1}, {"pinyin", 3}, {"hangul", 4}, {"th", 6}, {"solfege", 2}, {"", 0}};
    for (const Word& w : words) EXPECT_EQ(lyric_script_of_word(w.word), w.code) << w.word;
    EXPECT_EQ(split_trimmed_nonempty(" C:/kits | |D:/more|", '|'), (std::vector<std::string>{"C:/kits", "D:/more"}));
    // Below 4 beats the label is 1 over 4 / beats, rounded: 1.5 gives 2.67 and so "1/3", and 3
    // gives 1.33 and so "1/1". From 4 beats up it is a plain "1". A length of 0 or NAN still
    // yields a text.
    struct Len {
        double beats;
        const char* label;
    } lens[] = {{4, "1"}, {9, "1"}, {1, "1/4"}, {0.5, "1/8"}, {0.25, "1/16"}, {2, "1/2"}, {1.5, "1/3"}, {3, "1/1"},
                {0, "1/inf"}, {NAN, "1/NaN"}};
    for (const Len& l : lens) EXPECT_EQ(note_length_label(l.beats), l.label) << l.beats;
    // Words are lowercased, a hyphen separates them, digits count as word characters, and the
    // multi-byte "ö" does not split its word.
    EXPECT_EQ(word_tokens("Hello, wörld-2!"), (std::vector<std::string>{"hello", "wörld", "2"}));
}

TEST(DawSteps, NamesKeysAndRules) {
    // The octave is key / 12 - 1: 61 is 5 * 12 + 1, so C# in octave 4. Black keys have a fixed
    // spelling that mixes sharps and flats, as with C# and Bb.
    EXPECT_EQ(note_name(61), "C#4");
    EXPECT_EQ(note_name(70), "Bb4");
    EXPECT_EQ(note_name(127), "G9");
    EXPECT_EQ(note_name(0), "C-1");
    EXPECT_EQ(most_common_key({{9, 1}, {0, 0}, {9, 1}}), (TonicMode{9, 1}));
    // On a tie the entry with mode 0 wins here, although it comes second.
    EXPECT_EQ(most_common_key({{2, 1}, {2, 0}}), (TonicMode{2, 0}));
    // Tonics are folded into one octave: 14 becomes 2.
    EXPECT_EQ(most_common_key({{14, 0}}), (TonicMode{2, 0}));
    EXPECT_EQ(most_common_key({}), (TonicMode{0, 0}));
    EXPECT_EQ(singer_key_range("Kai"), (std::pair<std::uint8_t, std::uint8_t>{60, 79}));
    EXPECT_EQ(singer_key_range("choir"), (std::pair<std::uint8_t, std::uint8_t>{55, 74}));
    EXPECT_EQ(expression_target_code("bend"), 0u);
    EXPECT_EQ(expression_target_code(""), 0u);
    EXPECT_EQ(expression_target_code("aftertouch"), 1u);
    EXPECT_EQ(expression_target_code("slide"), 2u);
    // The two numbers are start and end, so "a", from 1 to 1, has no length and is dropped.
    EXPECT_EQ(spans_with_length({{"a", 1, 1}, {"b", 1, 2}}).size(), 1u);
    EXPECT_EQ(nearest_tempo({60, 240, 118}, 120), 118);
    EXPECT_EQ(nearest_tempo({60, 240}, 120), 60);  // equal distance: the earlier
    EXPECT_EQ(message_with_error("Save failed", "disk full"), "Save failed: disk full");
    // The upper-case prefix and the line ending are cut off. The lower-case line below is not
    // taken as a progress line and gives nullopt.
    EXPECT_EQ(progress_line_text("PROGRESS 40%\r\n"), "40%");
    EXPECT_EQ(progress_line_text("progress 40"), std::nullopt);
    EXPECT_EQ(settings_value("a = 1; b=2=3 ;c", "b"), "2=3");
    std::vector<daw::FxSlot> chain(2);
    // The slot names differ in case alone, so a match that ignored case would return slot 0, not
    // 1.
    chain[0].name = "compressor";
    chain[1].name = "Compressor";
    EXPECT_EQ(effect_slot_named(chain, "Compressor"), 1u);
    daw::Track t = daw::track_new("x", false, 0, nullptr);
    t.clips.push_back(daw::clip_new("audio", 0, 4));
    t.clips[0].audio = daw::AudioClipContent{};
    t.clips.push_back(daw::clip_new("m", 8, 4));
    // The second note starts at beat 4, exactly where this clip of 4 beats ends.
    // track_theory_notes still counts it, while notes_inside_clip does not.
    t.clips[1].notes = {note(1, 1, 64), note(4, 1)};
    auto theory = track_theory_notes(t);
    ASSERT_EQ(theory.size(), 2u);
    // Starts are moved to track time: the clip is at 8 and the note at 1 inside it, which gives 9.
    EXPECT_EQ(theory[0].start, 9);
    EXPECT_EQ(notes_inside_clip(t.clips[1]).size(), 1u);
}

TEST(DawSteps, TrackDocsAndRecordings) {
    std::vector<daw::TrackDoc> docs(4);
    docs[0].name = "Lead Synth";
    docs[1].name = "lead";
    docs[2].name = "Warm Pad";
    docs[3].name = "fx";
    // An exact name, trimmed and without regard to case, beats an earlier partial match: "Lead
    // Synth" comes first but "lead" is returned.
    EXPECT_EQ(find_track_doc(docs, " Lead "), 1u);
    EXPECT_EQ(find_track_doc(docs, "pad"), 2u);
    // A partial match needs the search text inside the name. Here it is the other way round, "fx"
    // inside "fxbus", and that finds nothing.
    EXPECT_EQ(find_track_doc(docs, "fxbus"), std::nullopt);
    EXPECT_EQ(find_track_doc(docs, ""), std::nullopt);
    // Samples alternate left and right. A side this weak is treated as missing, and the left
    // sample is copied over the right in each frame.
    std::vector<float> one_sided{1.0f, 0.0707f, -1.0f, 0.0f};  // right energy 0.25 % of the left
    tidy_recording(one_sided, false);
    EXPECT_EQ(one_sided, (std::vector<float>{1.0f, 1.0f, -1.0f, -1.0f}));
    std::vector<float> silent(8, 0.0f);
    // Scaling is asked for, but the peak is 0, so the samples must come back as zeros and not as
    // the result of a division by 0.
    tidy_recording(silent, true);
    EXPECT_EQ(silent, std::vector<float>(8, 0.0f));
    std::vector<float> quiet{0.25f, -0.25f, 0.1f, 0.2f};
    tidy_recording(quiet, true);
    // The peak of 0.25 is raised to 0.7, a factor of 2.8. The recording below peaks at 0.5 and is
    // left at its level.
    EXPECT_FLOAT_EQ(quiet[0], 0.7f);
    std::vector<float> loud{0.5f, -0.5f};
    tidy_recording(loud, true);
    EXPECT_EQ(loud[0], 0.5f);
}

TEST(DawSteps, FoldersAndPaths) {
    // mkdtemp writes the chosen name over the X characters in place, so it needs a writable
    // string.
    std::string tmpl = (fs::temp_directory_path() / "tovu-steps-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    fs::create_directories(root / "a/b/c/d/e");
    fs::create_directories(root / ".git");
    std::ofstream(root / "a/b/c/d/song.mid") << "x";
    std::ofstream(root / "a/b/c/d/e/deep.mid") << "x";
    std::ofstream(root / ".git/hidden.mid") << "x";
    std::ofstream(root / "Song.MID") << "x";
    std::ofstream(root / "song.midi.bak") << "x";
    std::ofstream(root / ".dot.flp") << "x";
    std::vector<std::string> found;
    // Song.MID shows that the extension is matched without case, and song.midi.bak that the last
    // extension counts. The scan reaches files four folders down but not five. It passes over the
    // hidden folder .git, yet takes a hidden file such as .dot.flp.
    scan_song_files(root.string(), found);
    // Directory order is unspecified, so the paths are sorted before they are compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(root / ".dot.flp").string(), (root / "Song.MID").string(),
                                               (root / "a/b/c/d/song.mid").string()}));
    EXPECT_EQ(absolute_path_text(""), "");
    EXPECT_EQ(absolute_path_text("songs"), (fs::current_path() / "songs").string());
    // The value is copied because the pointer from getenv may not outlive the setenv below. HOME
    // then points into the temporary folder, so the real home does not influence the results.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("USERPROFILE");
    ::setenv("HOME", root.string().c_str(), 1);
    fs::create_directories(root / "Documents");
    // A path to a file is not a start folder, so the choice falls to Documents under HOME. With an
    // empty first path the second one is taken.
    EXPECT_EQ(dialog_start_folder((root / "Song.MID").string(), ""), (root / "Documents").string());
    EXPECT_EQ(dialog_start_folder("", (root / "a").string()), (root / "a").string());
    // A link to a folder names that folder; a link to a file does not.
    fs::create_directory_symlink(root / "a", root / "linked");
    fs::create_symlink(root / "Song.MID", root / "linked.mid");
    EXPECT_EQ(dialog_start_folder((root / "linked").string(), ""), (root / "linked").string());
    EXPECT_EQ(dialog_start_folder((root / "linked.mid").string(), ""), (root / "Documents").string());
    fs::remove_all(root / "Documents");
    // With Documents gone, the home folder itself is the last choice.
    EXPECT_EQ(dialog_start_folder("", ""), root.string());
    ::setenv("HOME", saved_home.c_str(), 1);
    // The checks above are EXPECTs, so a failed one still reaches the restoring of HOME and this
    // cleanup. remove_all deletes links themselves and does not follow them.
    fs::remove_all(root);
}

}  // namespace
