#include "daw/theory/note_filters.h"

#include <gtest/gtest.h>

#include "daw/import/song_file_parts.h"

namespace tovu::daw {
namespace {

std::vector<double> starts(const std::vector<Note>& notes) {
    std::vector<double> out;
    for (const Note& n : notes) out.push_back(n.start);
    return out;
}

TEST(NoteFilters, LanesClipsAndNames) {
    Track t;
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
    EXPECT_EQ(names_not_in_list({"a", "b", "A"}, {"a"}), (std::vector<std::string>{"b", "A"}));
    EXPECT_EQ(names_not_in_list({"a", "b"}, {}), (std::vector<std::string>{"a", "b"}));
}

TEST(NoteFilters, NotesInBarsSpansAndSections) {
    std::vector<Note> notes;
    for (double s : {3.9999995, 4.0, 7.5, 8.0, 9.9999995}) notes.push_back(Note{s});
    EXPECT_EQ(starts(notes_in_bar_at(notes, 4)), (std::vector<double>{3.9999995, 4.0, 7.5}));
    EXPECT_EQ(starts(notes_in_span(notes, 4, 10)), (std::vector<double>{3.9999995, 4.0, 7.5, 8.0}));
    EXPECT_EQ(starts(notes_before(notes, 7.5)), (std::vector<double>{3.9999995, 4.0}));
    const std::vector<Note> one = {Note{1.0}};
    EXPECT_EQ(notes_in_peak_sections(one, 32, {{"chorus", 32, 48}}).size(), 1u);
    EXPECT_EQ(notes_in_peak_sections(one, 32, {{"bridge", 32, 48}}).size(), 0u);
    EXPECT_EQ(notes_in_peak_sections(one, 32, {{"bridge", 32, 48}, {"drop", 30, 34}}).size(), 1u);
    const std::vector<music::TheoryNote> tn = {{0.9999995, 1, 1, 60}, {3.5, 1, 1, 60}, {4, 1, 1, 60}};
    EXPECT_EQ(theory_notes_before(tn, 1).size(), 0u);
    EXPECT_EQ(theory_notes_in_first_bar(tn).size(), 2u);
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
    sampled.notes = {Note{}};
    sampled.audio_clips = {{0.0, "x.wav"}};
    song.tracks = {lead, empty, kit, sampled};
    const SongFileParts parts = song_parts_of_import(song);
    EXPECT_EQ(parts.bpm, 120.0);
    ASSERT_EQ(parts.parts.size(), 2u);
    EXPECT_EQ(parts.parts[0].name, "lead");
    EXPECT_EQ(parts.parts[0].drum, 0);
    EXPECT_EQ(parts.parts[0].notes[0], (music::TheoryNote{0.5, 1.0, 0.7f, 64}));
    EXPECT_EQ(parts.parts[1].drum, 1);
    song.tempo_bpm = 97.5;
    EXPECT_EQ(song_parts_of_import(song).bpm, 97.5);
    EXPECT_FALSE(load_file_parts("/no/such/song.mid"));
}

}  // namespace
}  // namespace tovu::daw
