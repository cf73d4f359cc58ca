/*
 * Builds short songs and checks the notes written for one part in one section. The notes come from
 * sketch_section_part, write_section_part or write_song_parts; where the first two are compared,
 * the section writer has to leave that part as sketched. Parts and sections are picked by index,
 * and starts count in beats from the section's own start, four to a bar. The stop and bass cap
 * tests set human_feel to 0 so that timing feel cannot blur their limits. The last tests lend the
 * song a guide whose cowbell marks each borrowed bar.
 */
#include "song/part_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "song/generate_song.h"
#include "song/section_writer.h"
#include "song/song_harmony.h"
#include "song/song_layers.h"

namespace {

using namespace tovu::song;
using tovu::music::GeneratedSong;
using tovu::music::SongSection;
using tovu::music::TheoryNote;

// Fixes the musical settings so that a test chooses only genre, parts, sections and seed.
// human_feel and the guide fields keep their defaults until a test sets them; the third value of a
// section is its length in bars.
GeneratedSong song_of(const char* genre, std::vector<std::string> parts, std::vector<SongSection> sections,
                      std::uint64_t seed = 3) {
    GeneratedSong s;
    s.genre = genre;
    s.arc = "release";
    s.movements = "1";
    s.harmony = genre_harmony_profile(genre);
    s.instruments = std::move(parts);
    s.sections = std::move(sections);
    s.tempo = 120;
    s.seed = seed;
    s.mode = 1;
    s.tonic = 9;
    s.progression = "i VI III VII";
    s.groove = {0.5, 0.5};
    return s;
}

TEST(SectionWriter, SameInputsSameNotesAndSeedsDiffer) {
    SongRequest rq;
    rq.prompt = "a pop song about summer";
    rq.seed = 5;
    const GeneratedSong a = generate_song(rq);
    rq.seed = 6;
    const GeneratedSong b = generate_song(rq);
    ASSERT_FALSE(a.sections.empty());
    for (std::size_t p = 0; p < a.instruments.size(); ++p)
        for (std::size_t s = 0; s < a.sections.size(); ++s)
            EXPECT_EQ(write_song_parts(a, p, s, 0), write_song_parts(a, p, s, 0)) << p << " " << s;
    bool differs = false;
    // The two songs may have different numbers of parts, hence the smaller count; one differing
    // part is enough, as a new seed need not change every part.
    for (std::size_t p = 0; p < std::min(a.instruments.size(), b.instruments.size()); ++p)
        differs |= write_section_part(a, p, 1, 0).notes != write_section_part(b, p, 1, 0).notes;
    EXPECT_TRUE(differs);
}

TEST(SectionWriter, RiserLines) {
    GeneratedSong s = song_of("pop", {"riser"}, {{"verse", 0.5, 4}, {"build", 0.6, 8}, {"outro", 0.4, 4}});
    const auto verse = sketch_section_part(s, 0, 0, 0).notes;
    ASSERT_EQ(verse.size(), 1u);
    EXPECT_EQ(verse[0].length, 16);
    EXPECT_FLOAT_EQ(static_cast<float>(verse[0].weight), 0.7f);
    EXPECT_EQ(verse[0].key, 9 + 48);
    const auto build = sketch_section_part(s, 0, 1, 0).notes;
    ASSERT_GT(build.size(), 10u);
    // The notes shorten and climb as the build goes on.
    EXPECT_EQ(build[1].start - build[0].start, 2);
    EXPECT_LT(build.back().start - build[build.size() - 2].start, 0.5 + 1e-9);
    EXPECT_GT(build.back().key, build.front().key);
    // A riser passes through the part writer without band rules.
    EXPECT_EQ(write_section_part(s, 0, 0, 0).notes, verse);
}

TEST(SectionWriter, RegisterDrumThinningAndUnchangedRoles) {
    GeneratedSong s = song_of("pop", {"drums", "violins", "sub bass", "arp"},
                              {{"verse", 0.3, 4}, {"chorus", 0.9, 4}});
    const PartSketch v = sketch_section_part(s, 1, 0, 0);
    EXPECT_EQ(v.spec.range_low, 55);
    EXPECT_EQ(v.spec.range_high, 91);
    for (const TheoryNote& n : sketch_section_part(s, 0, 0, 0).notes)
        EXPECT_TRUE(n.key != 36 && n.key != 38 && n.key != 39) << int(n.key);
    for (std::size_t p : {0u, 2u, 3u})
        for (std::size_t sec : {0u, 1u})
            EXPECT_EQ(write_section_part(s, p, sec, 0).notes, sketch_section_part(s, p, sec, 0).notes);
}

TEST(PartWriter, DrumFills) {
    std::vector<TheoryNote> quiet;
    // The fill ends at beat 16 and is one beat long, so its four sixteenths run from 15 to 15.75.
    write_drum_fill(16, 1, 0.3, quiet);
    ASSERT_EQ(quiet.size(), 4u);
    const int keys[] = {38, 37, 38, 37};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(quiet[i].key, keys[i]);
        EXPECT_DOUBLE_EQ(quiet[i].start, 15 + 0.25 * static_cast<double>(i));
    }
    // This fill covers beats 12 to 16. The hat at 12.5 and the kick at 12 may stay; the hat at
    // 15.5 and the kick at 14 must go.
    std::vector<TheoryNote> loud = {{12.5, 0.2, 0.8, 42}, {15.5, 0.2, 0.8, 42}, {12, 0.5, 0.9, 36}, {14, 0.5, 0.9, 36}};
    write_drum_fill(16, 4, 0.8, loud);
    std::vector<TheoryNote> hits;
    for (const TheoryNote& n : loud)
        if (n.key != 42 && n.key != 36) hits.push_back(n);
    // Eighths for two beats, then sixteenths; snare first, then toms down from 50.
    ASSERT_EQ(hits.size(), 12u);
    // Four eighths from 12 fill indexes 0 to 3 and the sixteenths begin with index 4 at 14, so
    // index 5 is 14.25.
    EXPECT_DOUBLE_EQ(hits[1].start, 12.5);
    EXPECT_DOUBLE_EQ(hits[5].start, 14.25);
    EXPECT_EQ(hits[0].key, 38);
    EXPECT_EQ(hits[3].key, 50);
    // The hat in the last beat and the kick after the fill's first beat go.
    EXPECT_EQ(std::count_if(loud.begin(), loud.end(), [](const TheoryNote& n) { return n.key == 42; }), 1);
    EXPECT_EQ(std::count_if(loud.begin(), loud.end(), [](const TheoryNote& n) { return n.key == 36; }), 1);
    std::vector<TheoryNote> none;
    write_drum_fill(1.5, 1, 0.5, none);
    write_drum_fill(16, 0.25, 0.5, none);
    EXPECT_TRUE(none.empty());
}

TEST(PartWriter, EveryPartEndsOnTheLastBar) {
    GeneratedSong s = song_of("pop", {"drums", "sub bass", "warm pad", "synth lead"}, {{"verse", 0.6, 4}});
    for (std::size_t p = 0; p < 4; ++p) {
        const auto notes = write_song_parts(s, p, 0, 0);
        ASSERT_FALSE(notes.empty()) << p;
        bool held = false;
        for (const TheoryNote& n : notes) {
            EXPECT_LE(n.start + n.length, 16 + 0.05) << p;
            // The last bar of this four-bar section starts at beat 12. Each part needs one note
            // that begins within 0.3 of it and lasts at least 3.5 beats, while the check above
            // allows an overhang of 0.05.
            held |= std::abs(n.start - 12) < 0.3 && n.length >= 3.5;
        }
        EXPECT_TRUE(held) << p;
    }
    const auto drums = write_song_parts(s, 0, 0, 0);
    EXPECT_TRUE(std::any_of(drums.begin(), drums.end(), [](const TheoryNote& n) { return n.key == 49 && n.start >= 11.9; }));
}

TEST(PartWriter, HumanFeelZeroMovesNothingAndStopsCut) {
    GeneratedSong s = song_of("house", {"drums", "sub bass", "warm pad", "synth lead"},
                              {{"verse", 0.6, 4}, {"build", 0.7, 4}, {"drop", 1.0, 4}, {"outro", 0.4, 4}});
    s.human_feel = 0;
    // Section 1 is the build, so this is the silence, in beats, before the drop. Every part must
    // both start and finish its notes ahead of it, by 16 minus the gap; the 1e-9 only absorbs
    // rounding.
    const double gap = gap_before_next_section(s, 1);
    for (std::size_t p = 0; p < 4; ++p) {
        for (const TheoryNote& n : write_song_parts(s, p, 1, 0)) {
            EXPECT_LT(n.start, 16 - gap + 1e-9);
            EXPECT_LE(n.start + n.length, 16 - gap + 1e-9);
        }
    }
    s.human_feel = 0.8;
    // Only human_feel differs between the two calls, so any difference comes from the feel; its
    // weights must still lie between 0.05 and 1.
    const auto felt = write_song_parts(s, 3, 0, 0);
    s.human_feel = 0;
    const auto straight = write_song_parts(s, 3, 0, 0);
    EXPECT_NE(felt, straight);
    for (const TheoryNote& n : felt) {
        EXPECT_GE(n.weight, 0.05);
        EXPECT_LE(n.weight, 1.0);
    }
}

// A bass locked to the kick keeps every note within its pattern's cap, the
// last one too, though it runs towards the section's end: halftime kicks
// leave the last kick two and a half beats before the end of a dubstep drop.
TEST(PartWriter, KickLockedBassNotesKeepTheirCap) {
    struct Case {
        const char* genre;
        double cap;
    } cases[] = {{"dubstep", 1.5}, {"ambient", 8.0}, {"reggae", 8.0}, {"house", 1.5}, {"pop", 1.5}};
    for (const Case& c : cases) {
        GeneratedSong s = song_of(c.genre, {"drums", "bass"},
                                  {{"verse", 0.6, 4}, {"drop", 1.0, 4}, {"break", 0.4, 4}, {"outro", 0.4, 4}});
        s.human_feel = 0;
        // The outro is left out: a part ends the song's last section on a note held 3.5 beats or
        // more, as EveryPartEndsOnTheLastBar requires, which would break a cap of 1.5.
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string pattern = write_section_part(s, 1, i, 0).spec.pattern;
            if (pattern == "rolling" || pattern == "offbeat" || pattern == "walking") continue;
            // Ties the table to the pattern actually written, so a genre that moves to another
            // kind of pattern is reported here and not just as an odd length below.
            EXPECT_DOUBLE_EQ(c.cap, pattern == "sub" ? 8.0 : 1.5) << c.genre;
            const auto notes = write_song_parts(s, 1, i, 0);
            ASSERT_FALSE(notes.empty()) << c.genre << " " << i;
            const auto last = std::max_element(notes.begin(), notes.end(),
                                               [](const TheoryNote& a, const TheoryNote& b) { return a.start < b.start; });
            EXPECT_LE(last->length, c.cap) << c.genre << " section " << i << " note at " << last->start;
        }
    }
}

TEST(PartWriter, VariationVoiceStaysInItsRegister) {
    GeneratedSong s = song_of("pop", {"drums", "synth lead", "voice"}, {{"verse", 0.6, 8}, {"chorus", 0.9, 8}});
    for (std::size_t sec : {0u, 1u}) {
        // The last argument, 0 in the other tests, here carries the voice's range of keys 60 to
        // 79; the check below leaves two semitones above the top.
        const auto notes = write_song_parts(s, 2, sec, variation_voice_word(60, 79));
        ASSERT_FALSE(notes.empty());
        for (const TheoryNote& n : notes) EXPECT_LE(n.key, 79 + 2) << int(n.key);
    }
}

}  // namespace

namespace {

using tovu::music::GuidePart;
using tovu::music::GuideSong;

// A two-bar guide whose drums play a cowbell (key 56) half a beat into
// every bar, which no drum pattern of the writer uses.
std::shared_ptr<const GuideSong> cowbell_guide(bool with_drums) {
    auto g = std::make_shared<GuideSong>();
    g->bars = 2;
    g->key = {0, 0};
    GuidePart drums;
    drums.role = tovu::music::kRoleDrums;
    drums.notes = {{0.5, 0.25, 0.9, 56}, {4.5, 0.25, 0.9, 56}};
    GuidePart keys;
    keys.role = tovu::music::kRoleChords;
    keys.notes = {{0, 4, 0.5, 60}};
    if (with_drums) g->parts.push_back(drums);
    g->parts.push_back(keys);
    return g;
}

// Counts bars, not notes: any_of adds at most 1 per bar. Bar 3, for instance, is looked for at 4 *
// 3 + 0.5 = 12.5, with 0.1 of a beat to spare either way.
std::size_t bars_with_cowbell(const std::vector<TheoryNote>& notes, std::uint32_t bars) {
    std::size_t n = 0;
    for (std::uint32_t b = 0; b < bars; ++b)
        n += std::any_of(notes.begin(), notes.end(), [&](const TheoryNote& x) {
            return x.key == 56 && std::abs(x.start - (4.0 * b + 0.5)) < 0.1;
        });
    return n;
}

GeneratedSong with_guide(GeneratedSong s, std::shared_ptr<const GuideSong> guide) {
    s.guide = std::move(guide);
    return s;
}

TEST(GuideBorrowing, StrengthDecidesHowManyBarsComeFromTheGuide) {
    GeneratedSong s = song_of("house", {"drums", "stab chord"}, {{"intro", 0.3, 4}, {"verse", 0.5, 8}});
    std::shared_ptr<const GuideSong> guide;
    const std::vector<TheoryNote> plain = write_song_parts(with_guide(s, guide), 0, 1, 0);
    EXPECT_EQ(bars_with_cowbell(plain, 8), 0u);
    guide = cowbell_guide(true);
    // Of the seven bars counted, strength 0.5 must borrow some but not all, so only a range is
    // given; 0.98 and 1.0 must borrow all seven. The guide has only two bars, so it has to repeat
    // to cover them.
    struct Case {
        double strength;
        std::size_t low, high;
    } cases[] = {{0.0, 0, 0}, {1.0, 7, 7}, {0.98, 7, 7}, {0.5, 1, 6}};
    for (const Case& c : cases) {
        s.guide_strength = c.strength;
        // The last bar is left out: the drum rules that follow the borrowing
        // may turn it into a fill.
        const std::size_t got = bars_with_cowbell(write_song_parts(with_guide(s, guide), 0, 1, 0), 7);
        EXPECT_GE(got, c.low) << c.strength;
        EXPECT_LE(got, c.high) << c.strength;
    }
    // Borrowing is part of the song's seed: the same inputs borrow the same bars.
    s.guide_strength = 0.5;
    EXPECT_EQ(write_song_parts(with_guide(s, guide), 0, 1, 0), write_song_parts(with_guide(s, guide), 0, 1, 0));
}

TEST(GuideBorrowing, AGuideWithoutThePartsRoleChangesNothing) {
    GeneratedSong s = song_of("house", {"drums"}, {{"verse", 0.5, 8}});
    std::shared_ptr<const GuideSong> guide;
    const std::vector<TheoryNote> plain = write_song_parts(with_guide(s, guide), 0, 0, 0);
    guide = cowbell_guide(false);
    s.guide_strength = 1.0;
    EXPECT_EQ(write_song_parts(with_guide(s, guide), 0, 0, 0), plain);
    // Copied because cowbell_guide returns a pointer to const. The drum part stays in the copy, so
    // the length of 0 bars alone must stop the borrowing.
    auto empty = std::make_shared<GuideSong>(*cowbell_guide(true));
    empty->bars = 0;  // a guide shorter than a bar lends nothing
    guide = empty;
    EXPECT_EQ(write_song_parts(with_guide(s, guide), 0, 0, 0), plain);
}

}  // namespace
