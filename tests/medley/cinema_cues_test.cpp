/*
 * Checks which cinematic cues a list of sections produces, and where they fall. Each test builds
 * back-to-back sections from names and energies, may add song sources and one vocal flag per
 * section, and passes them with a genre word to the cue planner. The results are compared as an
 * ordered list of names first, then by level, note and beat, so a change in cue order fails as
 * well as a missing cue.
 */
#include <gtest/gtest.h>

#include "medley/cinema_cues.h"

using namespace tovu::medley;

namespace {

// Every section lasts 16 beats and starts where the last one ended, so section i starts at beat 16
// * i. The tonic is pitch class 2 throughout, which the expected notes build on.
std::vector<CinemaSection> cue_sections(std::initializer_list<std::pair<const char*, double>> list) {
    std::vector<CinemaSection> out;
    double at = 0;
    for (const auto& [name, e] : list) {
        CinemaSection s;
        s.name = name;
        s.start = at;
        s.end = at + 16;
        s.energy = e;
        s.tonic = 2;
        at += 16;
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> cue_names(const std::vector<CinemaCue>& cues) {
    std::vector<std::string> out;
    for (const CinemaCue& c : cues) out.push_back(c.name);
    return out;
}

}  // namespace

TEST(MedleyCinema, BuildIntoDropAndGenres) {
    const auto s = cue_sections({{"intro", 0.3}, {"build", 0.6}, {"drop", 0.9}});
    const auto cues = medley_cinema_events(s, {}, "pop");
    EXPECT_EQ(cue_names(cues), (std::vector<std::string>{"ambience", "impact", "sub drop"}));
    EXPECT_FLOAT_EQ(cues[1].level, 0.95f);
    // Tonic 2 is placed in a different octave for each cue: 24 + 2 here, 48 + 2 for the sub drop,
    // and 60 + 2 for the downlifter further down.
    EXPECT_EQ(cues[1].note, 26);
    EXPECT_EQ(cues[2].note, 50);
    EXPECT_DOUBLE_EQ(cues[1].length, 4);
    const auto epic = medley_cinema_events(s, {}, "cinematic");
    EXPECT_EQ(cue_names(epic), (std::vector<std::string>{"ambience", "impact", "braam"}));
    EXPECT_TRUE(medley_cinema_events(s, {}, "jazz").empty());
    // The genre word is matched with its case: "jazz" silences the cues, "Jazz" does not.
    EXPECT_FALSE(medley_cinema_events(s, {}, "Jazz").empty());
    EXPECT_TRUE(medley_cinema_events({}, {}, "pop").empty());
    // The drop is still louder than the build, but 0.65 is too little for an impact; the name
    // alone does not earn one.
    const auto low = cue_sections({{"intro", 0.3}, {"build", 0.6}, {"drop", 0.65}});
    EXPECT_EQ(cue_names(medley_cinema_events(low, {}, "pop")), (std::vector<std::string>{"ambience"}));
}

TEST(MedleyCinema, LofiHasOnlyAmbience) {
    const auto s = cue_sections({{"intro", 0.3}, {"build", 0.6}, {"drop", 0.95}, {"verse", 0.4}});
    const auto cues = medley_cinema_events(s, {false, false, true, true}, "lofi");
    for (const CinemaCue& c : cues) EXPECT_EQ(c.name, "ambience");
    EXPECT_EQ(cues.size(), 2u);  // the intro and the quiet verse
}

// The boundary at beat 32 carries three changes at once: the source goes from "a" to "b", the
// vocals enter, and the energy falls from 0.85 to 0.4. The impacts belong to the two rises into a
// drop. Vocals that simply continue into the last section bring no second swell.
TEST(MedleyCinema, JumpsSwellsWhooshesAndDownlifters) {
    auto s = cue_sections({{"verse", 0.44}, {"drop", 0.85}, {"verse", 0.4}, {"drop", 0.8}});
    s[0].source = "a";
    s[1].source = "a";
    s[2].source = "b";
    s[3].source = "b";
    const auto cues = medley_cinema_events(s, {false, false, true, true}, "pop");
    EXPECT_EQ(cue_names(cues), (std::vector<std::string>{"impact", "swell", "whoosh", "downlifter", "impact"}));
    EXPECT_FLOAT_EQ(cues[0].level, 0.75f);
    EXPECT_DOUBLE_EQ(cues[1].start, 30);  // two beats before the vocal entry
    EXPECT_DOUBLE_EQ(cues[2].start, 31.5);
    EXPECT_DOUBLE_EQ(cues[3].start, 32);
    EXPECT_EQ(cues[3].note, 62);
    // Flags that do not match the sections give no swells.
    for (const CinemaCue& c : medley_cinema_events(s, {false, true}, "pop")) EXPECT_NE(c.name, "swell");
}
