/*
 * Checks the filters that pick lanes, clips, notes, names and spans out of larger lists, and the
 * step that turns an imported song into note parts. Each test builds its own small input in
 * memory, so none depends on another or on their order. Most inputs sit just on or beside a limit,
 * because the exact edge, the letter case and the kept order are what callers of these filters
 * rely on.
 */
#include "daw/theory/note_filters.h"

#include <gtest/gtest.h>

#include "songfile/song_file_parts.h"

namespace tovu::daw {
namespace {

// Reduces notes to their start beats, so one vector comparison checks which notes a filter kept
// and in what order.
std::vector<double> starts(const std::vector<Note>& notes) {
    std::vector<double> out;
    for (const Note& n : notes) out.push_back(n.start);
    return out;
}

TEST(NoteFilters, LanesClipsAndNames) {
    Track t;
    // Only the exact name counts: "Bend" and "bend2" stay out, while the second "bend" is kept
    // although it has no points.
    t.auto_lanes = {{"bend", {{0, 0.5f}, {1, 0.7f}}}, {"Bend", {}}, {"bend2", {}}, {"vol", {}}, {"bend", {}}};
    const auto lanes = bend_lanes_of_track(t);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0], t.auto_lanes[0]);
    std::vector<Clip> clips(3);
    clips[1].audio = AudioClipContent{};
    clips[1].name = "take";
    const auto audio = audio_clips_of(clips);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].name, "take");
    // Matching is by letter case, so "A" survives a list that holds "a", and the input order is
    // kept.
    EXPECT_EQ(names_not_in_list({"a", "b", "A"}, {"a"}), (std::vector<std::string>{"b", "A"}));
    EXPECT_EQ(names_not_in_list({"a", "b"}, {}), (std::vector<std::string>{"a", "b"}));
}

TEST(NoteFilters, NotesInBarsSpansAndSections) {
    std::vector<Note> notes;
    // Two starts lie 5e-7 below a limit. 3.9999995 counts as beat 4 and enters the bar, and
    // 9.9999995 counts as beat 10 and so falls outside the span 4 to 10.
    for (double s : {3.9999995, 4.0, 7.5, 8.0, 9.9999995}) notes.push_back(Note{s});
    EXPECT_EQ(starts(notes_in_bar_at(notes, 4)), (std::vector<double>{3.9999995, 4.0, 7.5}));
    EXPECT_EQ(starts(notes_in_span(notes, 4, 10)), (std::vector<double>{3.9999995, 4.0, 7.5, 8.0}));
    EXPECT_EQ(starts(notes_before(notes, 7.5)), (std::vector<double>{3.9999995, 4.0}));
    const std::vector<Note> one = {Note{1.0}};
    // Note starts are relative to the clip: 1 plus the clip start 32 is beat 33, which the chorus
    // covers. In the third call the drop from 30 to 34 still counts though a bridge covers the
    // same beat.
    EXPECT_EQ(notes_in_peak_sections(one, 32, {{"chorus", 32, 48}}).size(), 1u);
    EXPECT_EQ(notes_in_peak_sections(one, 32, {{"bridge", 32, 48}}).size(), 0u);
    EXPECT_EQ(notes_in_peak_sections(one, 32, {{"bridge", 32, 48}, {"drop", 30, 34}}).size(), 1u);
    // The same tolerance puts 0.9999995 at beat 1, so it is not before 1. The first bar ends
    // before beat 4.
    const std::vector<music::TheoryNote> tn = {{0.9999995, 1, 1, 60}, {3.5, 1, 1, 60}, {4, 1, 1, 60}};
    EXPECT_EQ(theory_notes_before(tn, 1).size(), 0u);
    EXPECT_EQ(theory_notes_in_first_bar(tn).size(), 2u);
}

TEST(NoteFilters, SpansPairsAndSelectedNotes) {
    const std::vector<ValueSpan> spans{{0, 2, 1}, {2, 4, 2}, {0.995, 3, 3}, {5, 5, 4}};
    struct Case {
        double x, y;
        std::vector<double> values;
    };
    // Touching ends do not overlap: 2 to 2.5 misses the span that ends at 2. The empty span at 5
    // is found only when 5 lies strictly inside the query.
    for (const Case& c : {Case{2, 2.5, {2, 3}}, Case{1.9, 2.1, {1, 2, 3}}, Case{4, 5, {}}, Case{-1, 0, {}},
                          Case{4.5, 6, {4}}}) {
        std::vector<double> got;
        for (const ValueSpan& s : spans_overlapping(spans, c.x, c.y)) got.push_back(s.value);
        EXPECT_EQ(got, c.values) << c.x << ".." << c.y;
    }
    // Starting a hundredth of a beat early is not early enough.
    EXPECT_EQ(spans_starting_before(spans, 1), (std::vector<ValueSpan>{{0, 2, 1}}));
    // 0.995 is 0.011 before 1.006, just over the margin, so the second span now counts.
    EXPECT_EQ(spans_starting_before(spans, 1.006).size(), 2u);
    // Both spans of a record must have a positive length; an empty or backwards one drops the
    // whole record.
    const std::vector<SpanPair> pairs{{0, 1, 2, 3, "ok"}, {1, 1, 2, 3, "empty first"}, {0, 1, 3, 2, "backwards"},
                                      {0, 1, 2, 2.5, "ok too"}};
    const auto both = records_with_two_spans(pairs);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].name, "ok too");
    std::vector<FlaggedNote> roll(4);
    // The lowest bit selects a note: 2 has it clear and all ones has it set. The index reported is
    // the place in the full roll, not in the result.
    const std::uint32_t flags[] = {0, 1, 2, 0xFFFFFFFFu};
    for (std::size_t i = 0; i < roll.size(); ++i) {
        roll[i].flags = flags[i];
        roll[i].note.start = double(i);
    }
    const auto selected = flagged_records_with_index(roll);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].index, 1u);
    EXPECT_EQ(selected[0].note.start, 1.0);
    EXPECT_EQ(selected[1].flags, 0xFFFFFFFFu);
    EXPECT_EQ(selected[1].index, 3u);
    EXPECT_TRUE(flagged_records_with_index({}).empty());
    std::array<std::string, 18> words;
    words[0] = "Drums";
    words[17] = "Bass";
    EXPECT_EQ(names_not_in_words({"Drums", "drums", "Bass", "", "Keys"}, words),
              (std::vector<std::string>{"drums", "Keys"}));
}

TEST(NoteFilters, ClipCopySharesTheAudioAndCopiesTheNotes) {
    Clip c = clip_new("verse", 4, 8);
    c.lyric_text = "la";
    Note n;
    n.start = 1.0;
    n.lyric = "la";
    n.bend = {{0, 0}, {1, 2}};
    c.notes = {n};
    Clip copy = c;
    // Editing the copy's bend must leave the original at 2, or two clips would share one note's
    // curve.
    copy.notes[0].bend[1].v = 5;
    EXPECT_EQ(c.notes[0].bend[1].v, 2.0f);
    EXPECT_EQ(copy.notes[0].lyric, "la");
    std::vector<Clip> clips{c, clip_new("take", 0, 4)};
    clips[1].audio = AudioClipContent{};
    clips[1].audio->source = audio_source_new("take", "", 48000, {});
    const auto audio = audio_clips_of(clips);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].audio->source, clips[1].audio->source);  // one more reference, not a second buffer
}

TEST(SongFileParts, TracksWithNotesOnlyAndTheDefaultTempo) {
    ImportResult song;
    ImportedTrack lead;
    lead.name = "lead";
    lead.notes = {Note{0.5, 1.0, 64, 0.7f}};
    ImportedTrack kit;
    kit.name = "kit";
    kit.melodic = false;
    kit.notes = {Note{0, 0.25, 36}};
    ImportedTrack empty;
    ImportedTrack sampled;
    // Notes alone do not make a part: this track also has an audio clip, so it is left out like
    // the empty one.
    sampled.notes = {Note{}};
    sampled.audio_clips = {{0.0, "x.wav"}};
    song.tracks = {lead, empty, kit, sampled};
    const SongFileParts parts = song_parts_of_import(song);
    EXPECT_EQ(parts.bpm, 120.0);
    ASSERT_EQ(parts.parts.size(), 2u);
    EXPECT_EQ(parts.parts[0].name, "lead");
    EXPECT_EQ(parts.parts[0].drum, 0);
    // Velocity and key change places between the two note types, which an unnamed initialiser can
    // easily mix up.
    EXPECT_EQ(parts.parts[0].notes[0], (music::TheoryNote{0.5, 1.0, 0.7f, 64}));
    EXPECT_EQ(parts.parts[1].drum, 1);
    song.tempo_bpm = 97.5;
    EXPECT_EQ(song_parts_of_import(song).bpm, 97.5);
    EXPECT_FALSE(load_file_parts("/no/such/song.mid"));
}

}  // namespace
}  // namespace tovu::daw
