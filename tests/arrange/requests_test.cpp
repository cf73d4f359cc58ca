/*
 * Follows a plain sentence from its words to an edited project. Readers pick out bar spans,
 * section kinds and numbers, find_named_section turns them into a span of beats, and
 * run_arrangement_request applies the intent to the project and answers with a text and a changed
 * flag. Section tags are kept in the project in beats, four to a bar, while sentences and answers
 * count bars from 1. Some tests send several requests to one project, so each of those depends on
 * the edits before it.
 */
#include <gtest/gtest.h>

#include "arrange/arrange_requests.h"
#include "arrange/section_tags.h"
#include "arrange/track_reading.h"
#include "songan/request_phrases.h"

namespace tovu::arrange {
namespace {

// The arrangement reads its requests with the song-analysis readers; these
// cases pin them over the arrangement's own word splitting.
using songan::label_matches_kind;
using songan::number_with_unit;
using songan::parse_bar_span;
using songan::section_kind_of_word;

// Bars count from 1 and the last one is included, while the result is in beats with an exclusive
// end. Bars 9 to 16 therefore give (9 - 1) * 4 = 32 and 16 * 4 = 64.
TEST(RequestReaders, BarSpans) {
    struct Case {
        const char* text;
        double a, b;  // b < 0: nothing
    };
    // A second bar before the first is ignored, so "bars 16 9" is bar 16 alone. "bar 0" still
    // yields a value, an empty span at 0, whereas text without digits yields none.
    const Case cases[] = {{"bars 9 to 16", 32, 64}, {"bar 9 through 12", 32, 48}, {"bars 9 16", 32, 64},
                          {"bars 16 9", 60, 64},    {"bar 1", 0, 4},           {"bar 0", 0, 0},
                          {"bars nine", 0, -1},     {"the last bar", 0, -1},   {"bar 9-16", 32, 64}};
    for (const Case& c : cases) {
        const auto span = parse_bar_span(request_words(c.text));
        if (c.b < 0) {
            EXPECT_FALSE(span.has_value()) << c.text;
        } else {
            ASSERT_TRUE(span.has_value()) << c.text;
            EXPECT_EQ(*span, std::make_pair(c.a, c.b)) << c.text;
        }
    }
}

TEST(RequestReaders, KindsLabelsAndNumbers) {
    // Words are matched in lower case only, so a caller has to lower them first. "build" is no
    // section kind although a request can ask for one.
    EXPECT_EQ(section_kind_of_word("middle8").value_or(""), "bridge");
    EXPECT_FALSE(section_kind_of_word("build").has_value());
    EXPECT_FALSE(section_kind_of_word("Chorus").has_value());
    // A label may shorten the kind or run on from it: "Break" fits breakdown and "Dropzone" fits
    // drop, but "breaks" is neither. "Hook 2" counts as a chorus, its number ignored.
    EXPECT_TRUE(label_matches_kind("breakdown", "Break"));
    EXPECT_FALSE(label_matches_kind("breakdown", "breaks"));
    EXPECT_TRUE(label_matches_kind("chorus", "Hook 2"));
    EXPECT_TRUE(label_matches_kind("drop", "Dropzone"));
    EXPECT_EQ(number_with_unit(request_words("at 90 bpm"), {"bpm"}).value_or(0), 90);
    EXPECT_EQ(number_with_unit(request_words("90bpm"), {"bpm"}).value_or(0), 90);
    EXPECT_FALSE(number_with_unit(request_words("ninety bpm"), {"bpm"}).has_value());
    EXPECT_EQ(number_with_unit(request_words("3 times"), {"times", "x", "more"}).value_or(0), 3);
    EXPECT_EQ(number_with_unit(request_words("3x"), {"times", "x", "more"}).value_or(0), 3);
    // "90bpm" and "3x" are read as one word but "2st" is not, so listing a unit does not by itself
    // allow it to be joined to the number.
    EXPECT_FALSE(number_with_unit(request_words("2st"), {"semitones", "semitone", "st"}).has_value());
}

// Lays 32 clips of one bar each over beats 0 to 128, so every section tagged within that range has
// clips to move, copy or stretch.
daw::Project ruled(const char* tags) {
    daw::Project p;
    p.tracks.push_back(daw::track_new("Lead", false, 0, nullptr));
    for (int b = 0; b < 32; ++b) p.tracks[0].clips.push_back(daw::clip_new("c", b * 4.0, 4));
    set_sections_meta(p, tags);
    return p;
}

TEST(ArrangementRequests, FindsSectionsByKindAndOrdinal) {
    const daw::Project p = ruled("0:16:intro;16:32:chorus;32:48:verse;48:64:chorus;64:80:chorus");
    // The ordinal counts sections of the asked kind only, in ruler order. The choruses start at
    // 16, 48 and 64, so the second is at 48, the last at 64, and there is no fourth.
    EXPECT_EQ(find_named_section(p, "the second chorus", 0, 0)->start, 48);
    EXPECT_FALSE(find_named_section(p, "chorus 4", 0, 0).has_value());
    EXPECT_EQ(find_named_section(p, "the last chorus", 0, 0)->start, 64);
    // The 2 belongs to "times" and must not be taken as an ordinal, so this is the first chorus at
    // 16 and not the one at 48.
    EXPECT_EQ(find_named_section(p, "repeat the chorus 2 times", 0, 0)->start, 16);
    // The last two arguments are the selected span in beats. "this" needs a selection with some
    // length, and 4 to 4 has none.
    EXPECT_FALSE(find_named_section(p, "this", 4, 4).has_value());
    EXPECT_EQ(find_named_section(p, "this", 4, 8)->label, "selection");
    EXPECT_EQ(find_named_section(p, "bars 9 to 16", 0, 0)->label, "bars");
}

daw::Project gesture_project() {
    daw::Project p;
    p.tracks.push_back(daw::track_new("Lead", false, 0, nullptr));
    daw::Clip c = daw::clip_new("c", 0, 16);
    for (int i = 0; i < 4; ++i) {
        daw::Note n;
        n.start = i * 4.0;
        // Notes start every 4 beats and stop 0.05 short of the next, each two keys higher, so a
        // slide always has a near neighbour at another pitch to aim for.
        n.len = 3.95;
        n.key = static_cast<std::uint8_t>(60 + 2 * i);
        c.notes.push_back(n);
    }
    p.tracks[0].clips.push_back(c);
    p.tracks.push_back(daw::track_new("Drums", false, 0, nullptr));
    daw::Clip audio = daw::clip_new("loop", 0, 16);
    // The drum clip holds the same notes as the lead, so when a request on it finds nothing to
    // bend, the audio content is the reason and not a lack of notes.
    audio.notes = c.notes;
    audio.audio = daw::AudioClipContent{};
    p.tracks[1].clips.push_back(audio);
    return p;
}

// Counts the lead's notes that carry a bend curve. The result shows whether an edit happened and
// must also agree with the number in the answer.
std::size_t bent_notes(const daw::Project& p) {
    std::size_t n = 0;
    for (const daw::Clip& c : p.tracks[0].clips)
        for (const daw::Note& x : c.notes) n += !x.bend.empty();
    return n;
}

TEST(ArrangementRequests, GesturesOnAPart) {
    struct Case {
        const char* sentence;
        const char* starts;  // the answer begins with this
        bool changed;
    };
    // The first two cases stop before any edit: "wobble" is not a known gesture, and "add scoops"
    // names no part while nothing is selected. The drum case finds its part but no note it can
    // bend.
    const Case cases[] = {
        {"make the lead wobble", "Name the pitch gesture: scoop, slide / glide, fall, dive or pitch riser.", false},
        {"add scoops", "Select a track first (click its name).", false},
        {"add scoops to the lead", "Lead: scoops into the chords on ", true},
        {"let the lead glide between notes", "Lead: slides into the next notes on ", true},
        {"scoop the drums", "No notes of Drums fit scoops into the chords there", false},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh project, since bends left by an earlier one would be counted
        // again and would block new curves.
        daw::Project p = gesture_project();
        const RequestAnswer a = run_arrangement_request(p, {-1, -1, "gesture", c.sentence, -1});
        EXPECT_TRUE(a.text.starts_with(c.starts)) << c.sentence << ": " << a.text;
        EXPECT_EQ(a.changed, c.changed) << c.sentence;
        EXPECT_EQ(bent_notes(p) > 0, c.changed) << c.sentence;
        if (c.changed) { EXPECT_NE(a.text.find(std::to_string(bent_notes(p)) + " notes (piano roll"), std::string::npos); }
    }
    // The selected track stands in when no part is named.
    daw::Project sel = gesture_project();
    EXPECT_TRUE(run_arrangement_request(sel, {0, -1, "gesture", "add scoops", 1}).changed);
    // The amount is read with its unit; "2st" as one word is not read.
    const auto bends = [](const char* sentence) {
        // Only the curves come back, each set made on its own project, so two sentences can be
        // compared by their effect.
        daw::Project p = gesture_project();
        run_arrangement_request(p, {-1, -1, "gesture", sentence, -1});
        std::vector<std::vector<daw::ExprPoint>> out;
        for (const daw::Note& n : p.tracks[0].clips[0].notes) out.push_back(n.bend);
        return out;
    };
    // "semitones" and "st" are the same unit, and a different amount must give different curves,
    // which proves that the number is used.
    EXPECT_EQ(bends("scoop the lead, 2 semitones"), bends("scoop the lead 2 st"));
    EXPECT_NE(bends("scoop the lead, 2 semitones"), bends("scoop the lead, 5 semitones"));
    // An amount that cannot be read is no error; the gesture falls back to the same depth as a
    // sentence without one.
    EXPECT_EQ(bends("scoop the lead 2st"), bends("scoop the lead"));
    // A note that already bends keeps its own curve.
    daw::Project kept = gesture_project();
    kept.tracks[0].clips[0].notes[0].bend = {{0, 1}, {1, 1}};
    run_arrangement_request(kept, {-1, -1, "gesture", "add scoops to the lead", -1});
    EXPECT_EQ(kept.tracks[0].clips[0].notes[0].bend, (std::vector<daw::ExprPoint>{{0, 1}, {1, 1}}));
}

TEST(ArrangementRequests, UnknownIntentsAndUnnamedSections) {
    daw::Project p;
    // Intents are compared with their case, so the capital S makes this one unknown. The answer
    // repeats it as it was sent.
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "Swap_sections", "swap the verse and the chorus", -1}).text,
              "I do not know how to Swap_sections yet.");
    // The project has no tags, so no chorus can be found. The request must then change nothing and
    // tell the user how to name a section.
    const RequestAnswer a = run_arrangement_request(p, {-1, -1, "remove_section", "remove the chorus", -1});
    EXPECT_FALSE(a.changed);
    EXPECT_EQ(a.text,
              "Name a section that is tagged on the ruler (the second verse, the chorus, bars 9 to 16) or select its "
              "clip.");
}

TEST(ArrangementRequests, TempoAnswers) {
    // The bridge covers beats 64 to 96, which is bar 64 / 4 + 1 = 17 to bar 96 / 4 = 24. A named
    // section gets its old tempo back at its end, while "from bar 17" has no end and so no return.
    daw::Project p = ruled("0:64:verse;64:96:bridge;96:128:chorus");
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "section_tempo", "set the bridge to 90 bpm", -1}).text,
              "Tempo 90 bpm from bar 17 to bar 24, then back to 120 bpm.");
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "section_tempo", "from bar 17 go to 150 bpm", -1}).text,
              "Tempo 150 bpm from bar 17.");
    // A tempo of 500 is not accepted, and the answer is a request for a tempo instead of a silent
    // clamp.
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "section_tempo", "the chorus 500 bpm", -1}).text,
              "Say the tempo: 90 bpm, or 10% slower.");
    // A fresh project keeps the earlier tempo edits out of the sum: 10% below the starting 120 is
    // 108.
    daw::Project q = ruled("0:64:verse;64:96:chorus");
    EXPECT_EQ(run_arrangement_request(q, {-1, -1, "section_tempo", "the chorus 10% slower", -1}).text,
              "Tempo 108 bpm from bar 17 to bar 24, then back to 120 bpm.");
}

TEST(ArrangementRequests, MovesSwapsRepeatsAndBuilds) {
    daw::Project p = ruled("0:16:intro;16:32:verse;32:48:chorus;48:64:bridge");
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "move_section", "move the chorus to the bridge", -1}).text,
              "Moved the chorus before the bridge.");
    // Two sections joined by "and" make a move request a swap. The order at this point is the one
    // left by the move above.
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "move_section", "move the chorus and the verse", -1}).text,
              "Swapped the chorus and the verse.");
    // "them" names no section, and nothing is remembered from the previous request, so the answer
    // asks for both.
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "swap_sections", "swap them", -1}).text,
              "Say which two sections: swap the verse and the chorus, move the chorus before the verse.");
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "repeat_section", "repeat the intro twice", -1}).text,
              "Repeated the intro (4 bars) 2 time(s); everything after it moved down, automation and tags with it.");
    // Without a number of bars there is no default length; the answer asks for one.
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "resize_section", "extend the intro", -1}).text,
              "Say how many bars: extend the intro by 4 bars, shorten the verse to 8 bars.");

    // The tags are capitalised here and the answer keeps that spelling. The Verse starts at beat
    // 32, bar 9, so a build of 4 bars fills bars 9 to 12 ahead of it.
    daw::Project b = ruled("0:32:Intro;32:64:Verse");
    EXPECT_EQ(run_arrangement_request(b, {-1, -1, "add_build", "add a 4 bar build", -1}).text,
              "Inserted a 4-bar build before the Verse: bars 9-12, the material thinned (bass and kicks out for the "
              "first half), a snare roll, rising velocities and filters.");
    daw::Project none;
    EXPECT_NE(run_arrangement_request(none, {-1, -1, "add_build", "add a build", -1}).text.find("Name a section"),
              std::string::npos);
}

// A section stretched past the longest song is refused like too many
// repeats, and the project stays as it was; a long stretch inside the bound
// (a one-bar section looped over 20,000 bars) is carried out.
TEST(ArrangementRequests, StretchesPastTheLongestSongAreRefused) {
    daw::Project p = ruled("0:16:intro;16:32:chorus;32:64:verse");
    // Clip count and tags are noted first, so that each refusal can be shown to have left no
    // half-made edit behind.
    const std::size_t clips = p.tracks[0].clips.size();
    const auto tags = sections_meta(p);
    // The limit applies to the whole song, not the section: 99,990 more bars are below 100,000,
    // but the 16 tagged bars lift the total to 100,006. The value 1e300 fits no integer type, so
    // it has to be refused before any conversion to one.
    for (const char* sentence : {"make the chorus 10000000 bars long", "extend the chorus by 99990 bars",
                                 "make the chorus 1e300 bars long"}) {
        const RequestAnswer a = run_arrangement_request(p, {-1, -1, "resize_section", sentence, -1});
        EXPECT_EQ(a.text, "that would make the song longer than 100,000 bars") << sentence;
        EXPECT_FALSE(a.changed) << sentence;
        EXPECT_EQ(p.tracks[0].clips.size(), clips) << sentence;
        EXPECT_EQ(sections_meta(p), tags) << sentence;
    }
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "repeat_section", "repeat the verse 16 times", -1}).text,
              "Repeated the verse (8 bars) 16 time(s); everything after it moved down, automation and tags with it.");
    // The chorus would grow by 99,896 bars, which the original 32 bars of clips would still have
    // allowed. The repeated verse has added well over 100 bars, and that takes the song past the
    // limit.
    EXPECT_EQ(run_arrangement_request(p, {-1, -1, "resize_section", "make the chorus 99900 bars long", -1}).text,
              "that would make the song longer than 100,000 bars");

    // The chorus is a single bar, so each copy is one clip, two lane points and two tempo changes,
    // which makes the totals easy to predict.
    daw::Project one = ruled("0:4:chorus;4:8:outro");
    one.master_auto.push_back({"volume", {{0.0, 0.5f}, {2.0, 0.9f}}});
    one.tempo_map = {{0.0, 120.0}, {1.0, 124.0}};
    const RequestAnswer a =
        run_arrangement_request(one, {-1, -1, "resize_section", "make the chorus 20000 bars long", -1});
    EXPECT_TRUE(a.changed) << a.text;
    EXPECT_EQ(sections_meta(one).value_or(""), "0:80000:chorus;80000:80004:outro");
    // Every bar of the stretch holds its copy of the first bar's clip, lane
    // points and tempo change, once each and in order.
    ASSERT_EQ(one.tracks[0].clips.size(), 20000u + 31u);
    // The first clip becomes 20,000 copies, one at each bar start. The other 31 clips follow the
    // stretch and are only moved down, which explains the total.
    for (std::size_t i = 0; i < 20000; ++i) EXPECT_DOUBLE_EQ(one.tracks[0].clips[i].start, 4.0 * i) << i;
    ASSERT_EQ(one.master_auto[0].points.size(), 40000u);
    ASSERT_EQ(one.tempo_map.size(), 40000u);
    // Each bar adds two entries, so odd indices hold the second of each pair. For i = 3 that is
    // index 7, with the lane point at 12 + 2 = 14 and the tempo change at 12 + 1 = 13.
    for (std::size_t i = 0; i < 20000; ++i) {
        EXPECT_DOUBLE_EQ(one.master_auto[0].points[2 * i + 1].beat, 4.0 * i + 2.0) << i;
        EXPECT_DOUBLE_EQ(one.tempo_map[2 * i + 1].beat, 4.0 * i + 1.0) << i;
        EXPECT_DOUBLE_EQ(one.tempo_map[2 * i + 1].bpm, 124.0) << i;
    }
}

}  // namespace
}  // namespace tovu::arrange
