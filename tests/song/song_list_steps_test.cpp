/*
 * Checks small steps over lists of notes, clips, sections, lanes and table rows. Some edit the
 * list they are given, such as thinning notes under a voice or dropping lanes, while others build
 * spans, texts or indices and leave their input alone. Note starts are relative to their clip,
 * whereas sung spans and section starts count from the song's beginning, so the clip start has to
 * be added before they are compared.
 */
#include "song/song_list_steps.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;
using tovu::daw::Note;
using tovu::music::SongSection;

Note note_at(double start, double len, float vel = 1.0f) {
    Note n;
    n.start = start;
    n.len = len;
    n.vel = vel;
    return n;
}

TEST(SongListSteps, RoomForTheVoice) {
    // The two lists run in parallel: the section starting at beat 0 has the first room value, the
    // one at beat 8 the second.
    const std::vector<BeatSpan> sung = {{0, 1}, {10, 11.6}};
    const std::vector<double> starts = {0, 8};
    const std::vector<float> rooms = {0.8f, 0.8f};
    // Softening multiplies the velocity by 1 - 0.35 * room: room 0.8 gives 0.72, and the fallback
    // of 0.4 gives 0.86. How much of the note is covered does not change this. In the second case
    // the note lies at 8 + 3 = 11 and ends at 12, so singing up to 11.6 covers 60% and a lead note
    // goes. The pad role, 4, keeps it.
    struct Case {
        const char* name;
        double clip_start, start, len;
        tovu::music::PartRole role;
        std::span<const float> rooms;
        bool removed;
        float vel;
    } cases[] = {
        {"half covered lead stays, softened", 0, 0.5, 1, 0, rooms, false, 0.72f},
        {"60% covered lead goes", 8, 3, 1, 0, rooms, true, 0},
        {"pads only soften", 8, 3, 1, 4, rooms, false, 0.72f},
        {"no overlap keeps its velocity", 0, 4, 1, 0, rooms, false, 1.0f},
        {"no rooms known: 0.4", 0, 0.5, 1, 0, {}, false, 0.86f},
    };
    for (const Case& c : cases) {
        std::vector<Note> notes = {note_at(c.start, c.len)};
        // The return value is the number of notes removed; notes that are only softened do not
        // count.
        const std::size_t gone = make_room_for_vocal(notes, c.clip_start, sung, c.rooms, starts, c.role);
        EXPECT_EQ(gone == 1, c.removed) << c.name;
        if (!c.removed) {
            ASSERT_EQ(notes.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(notes[0].vel, c.vel) << c.name;
        }
    }
    // Never below 0.1; a NaN span end reads as the note's own end.
    std::vector<Note> quiet = {note_at(0, 1, 0.11f)};
    // Full room would take 0.11 down to about 0.07, so the floor of 0.1 applies.
    const std::vector<float> full = {1.0f};
    const std::vector<BeatSpan> open = {{0.5, std::numeric_limits<double>::quiet_NaN()}};
    make_room_for_vocal(quiet, 0, open, full, starts, 4);
    EXPECT_FLOAT_EQ(quiet[0].vel, 0.1f);
}

TEST(SongListSteps, SpansAndRulerTexts) {
    std::vector<tovu::daw::Clip> clips(3);
    clips[0].start = 4;
    clips[0].notes = {note_at(0, 1), note_at(2, 0.5)};
    clips[1].start = 8;
    clips[1].audio.emplace();
    clips[1].notes = {note_at(0, 1)};
    clips[2].start = 16;
    clips[2].name = "c";
    // Note times are shifted by the clip start, so 0 and 2 become 4 and 6. The clip with audio
    // adds nothing although it has a note.
    EXPECT_EQ(track_note_spans(clips), (std::vector<BeatSpan>{{4, 5}, {6, 6.5}}));
    clips[0].name = "a";
    clips[1].name = "b";
    // A clip belongs to the section it starts in, and the end is exclusive: "c" at 16 is left to
    // the next one.
    EXPECT_EQ(clip_names_in_section(clips, {7.9999995, 16}), (std::vector<std::string>{"b"}));

    const std::vector<SongSection> sections = {
        {"intro", 0.2, 8}, {"build", 0.6, 2}, {"Build", 0.6, 2}, {"build-up", 0.6, 2}, {"rise", 0.7, 1}};
    const std::vector<double> starts = {0, 32, 40, 48, 56.5};
    // Names must match exactly, so "Build" and "build-up" are not counted. The rise lasts one bar,
    // from 56.5 to 60.5.
    EXPECT_EQ(build_up_spans(sections, starts), (std::vector<BeatSpan>{{32, 40}, {56.5, 60.5}}));
    const auto texts = ruler_section_texts(sections, starts);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "0:32:intro");
    EXPECT_EQ(texts[4], "56.5:60.5:rise");
    EXPECT_EQ(ruler_section_texts(sections, std::vector<double>{0}).size(), 1u);  // paired up to the shorter
}

TEST(SongListSteps, ClearingAndTempoTexts) {
    std::vector<tovu::daw::AutoLane> lanes = {{"pan", {}}, {"fx0.mix", {}}, {"cut", {}}, {"panning", {}}, {"fx", {}}};
    // Only the exact name "pan" goes, and "panning" stays. The effect lanes go by prefix, which
    // takes both "fx0.mix" and "fx".
    drop_pan_lanes(lanes);
    ASSERT_EQ(lanes.size(), 4u);
    drop_fx_lanes(lanes);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].param, "cut");
    EXPECT_EQ(lanes[1].param, "panning");
    std::vector<std::pair<std::string, std::string>> meta = {{"feel.arc", "a"}, {"ai.genre", "pop"}, {"feel.arc", "b"}};
    // Each entry with the key is dropped, not just the first.
    drop_feel_arc_meta(meta);
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0].first, "ai.genre");
    const std::vector<std::pair<std::string, double>> movements = {{"opening", 120.5}, {"main", 121.5}, {"end", 97.2}};
    // Halves round to the even number: 120.5 becomes 120, but 121.5 becomes 122.
    EXPECT_EQ(movement_tempo_texts(movements), (std::vector<std::string>{"opening 120 bpm", "main 122 bpm", "end 97 bpm"}));
}

TEST(SongListSteps, RowsByNameAndEntriesByColour) {
    struct Row {
        std::string name;
        int value;
    };
    const std::vector<Row> rows = {{"house", 1}, {"House", 2}, {"house", 3}, {"techno", 4}};
    // The return type is spelled out because a plain lambda would return a copy of the string
    // instead of a reference to the row's name.
    const auto name_of = [](const Row& r) -> const std::string& { return r.name; };
    const auto named = table_rows_named(std::span<const Row>(rows), "house", name_of);
    ASSERT_EQ(named.size(), 2u);  // exact: "House" is another name
    // The results are pointers into the caller's rows, so they hold only while those rows stay in
    // place.
    EXPECT_EQ(named[0], &rows[0]);
    EXPECT_EQ(named[1], &rows[2]);
    EXPECT_TRUE(table_rows_named(std::span<const Row>(rows), "hous", name_of).empty());

    // The top byte is dropped and the digits are lower case.
    EXPECT_EQ(colour_hex(0xFF0A0B0Cu), "0a0b0c");
    struct Tagged {
        std::uint32_t colour;
    };
    // The third entry equals the first once its top byte is ignored, so it tests that the earlier
    // one is chosen. Results follow the order of the texts, which is why index 1 comes before 0.
    const std::vector<Tagged> entries = {{0x0A0B0C}, {0xFF8800}, {0x110A0B0C}};
    const auto colour_of = [](const Tagged& e) { return e.colour; };
    const std::vector<std::string> texts = {"ff8800", "0a0b0c", "FF8800", "123456"};
    // The first entry of a colour; an uppercase text and an unknown colour give nothing.
    EXPECT_EQ(entries_by_colour(std::span<const std::string>(texts), std::span<const Tagged>(entries), colour_of),
              (std::vector<std::size_t>{1, 0}));
    const std::vector<std::string> none = {"000000"};
    EXPECT_TRUE(entries_by_colour(std::span<const std::string>(none), std::span<const Tagged>(entries), colour_of).empty());
}

}  // namespace
