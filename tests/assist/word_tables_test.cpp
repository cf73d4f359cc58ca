/*
 * Pins the lookups that turn short texts (parameter names, requests, genres, track descriptions,
 * section names) into class numbers, flags and weights. Most tests walk a table of inputs beside
 * expected results and print the input on failure, so a changed keyword shows which phrase moved.
 * Two tests also follow data through a second step: slot scores explain which candidates
 * `choose_role_slots` takes, and parsed ruler tags go on into `section_records`. Many inputs are
 * near misses or hold two competing keywords, so the order in which words are tried is part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "assist/param_class.h"
#include "assist/request_words.h"
#include "assist/song_sections.h"
#include "assist/track_role.h"

using namespace tovu::assist;

// A name with two known words shows which one wins: "filter" gives 0, yet "filter res" gives 1,
// and "delay time" gives 5 while "vib delay" gives 7. Moving a keyword ahead of another can
// therefore change results without any word being added.
TEST(ParamClass, NamesToClasses) {
    struct Case {
        const char* name;
        int cls;
    } cases[] = {{"cut", 0},        {"Filter Cutoff", 0}, {"res", 1},      {"reso", 1},       {"filter res", 1},
                 {"q", 1},          {"eq q", 1},          {"drv", 2},      {"gate", 2},       {"a det", 3},
                 {"detune", 3},     {"rv mix", 4},        {"rv size", 5},  {"delay time", 5}, {"vib delay", 7},
                 {"amp attack", 10}, {"lfo depth", 6},    {"vowel", 8},    {"pan", 9},        {"stereo width", 9},
                 {"volume", 11},    {"tilt", 0},          {"hold", 10},    {"osc2 pit", 3},   {"FILTER", 0}};
    for (const auto& c : cases) EXPECT_EQ(param_class_of_word(c.name), c.cls) << c.name;
    EXPECT_EQ(param_class_description(0), "filter / brightness");
    EXPECT_EQ(param_class_description(8), "tone colour / waveform / vowel");
    // A number outside the table yields a fallback text instead of reading past its end.
    EXPECT_EQ(param_class_description(200), "other");
}

TEST(ParamClass, PitchAndAutomatable) {
    for (const char* n : {"Vib Depth", "osc2 semi", "m pk", "glide", "a det", "x bpt", "Pitch Env"})
        EXPECT_TRUE(is_pitch_param_name(n)) << n;
    // Near misses of accepted names: "m pk" above counts as pitch, while "m p" and "m px" do not,
    // so a bare prefix match would fail here.
    for (const char* n : {"cutoff", "lfo1 rate", "", "m p", "m px"}) EXPECT_FALSE(is_pitch_param_name(n)) << n;
    // The suffix test is narrower than the name test: "det" alone is refused, but the same word
    // after another one passes, even with blanks around the whole.
    EXPECT_FALSE(is_pitch_name_suffix("det"));
    EXPECT_TRUE(is_pitch_name_suffix(" osc det "));

    // Short words must not match inside longer ones everywhere: "vol" is refused but "volt"
    // allowed, and "t s" and "t s12" are refused but "t sync" allowed. "out l" and "output" are
    // both refused.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"cut", true},   {"Gain", false},  {"out l", false}, {"output", false}, {"arp rate", false},
                 {"t s12", false}, {"t s", false},  {"t sync", true}, {"fine", false},   {"osc2 pit", false},
                 {"vol", false},  {"volt", true},   {"hold", false},  {"ar", true}};
    for (const auto& c : cases) EXPECT_EQ(is_automatable_param_name(c.name), c.ok) << c.name;
}

TEST(ParamClass, MotionGroupsAndSlots) {
    // The class alone does not settle the group: both of these are class 9, yet the first lands in
    // 5 and the second in 3.
    EXPECT_EQ(motion_group_of("pan", "pan", 9), 5);
    EXPECT_EQ(motion_group_of("fx0.3", "width", 9), 3);
    EXPECT_EQ(motion_group_of("x", "rv size", 5), 1);
    EXPECT_EQ(motion_group_of("x", "reso", 1), 4);
    EXPECT_EQ(motion_group_of("x", "attack", 10), 5);

    // Scores matter relative to each other, because the slot choice below ranks candidates by
    // them. In slot 0 "filter cutoff" (15) beats "cutoff" (13), and "tone" (10) narrowly beats "hp
    // cut" (9).
    struct Score {
        int slot;
        const char* name;
        int cls;
        int want;  // -1: does not fit
    } scores[] = {{0, "filter cutoff", 0, 15}, {0, "cutoff", 0, 13}, {0, "tone", 0, 10}, {0, "hp cut", 0, 9},
                  {0, "high", 0, 6},           {0, "lfo depth", 6, 2}, {0, "drive", 2, -1}, {1, "rv mix", 4, 10},
                  {1, "mix", 4, 5},            {1, "size", 5, 3},    {1, "pre dly", 5, -1}, {2, "drive", 2, 5},
                  {2, "gate", 2, -1},          {3, "width", 9, 5},   {4, "reso", 1, 3},     {4, "vowel", 8, 4},
                  {5, "cut", 0, -1}};
    for (const auto& s : scores) {
        auto got = slot_score(static_cast<MotionGroup>(s.slot), "id", s.name, static_cast<ParamClass>(s.cls));
        // A misfit must be an empty optional, not a score of 0. In the other branch 999 equals no
        // wanted score, so an empty result fails the check there too.
        if (s.want < 0) EXPECT_FALSE(got) << s.name;
        else EXPECT_EQ(got.value_or(999), static_cast<unsigned>(s.want)) << s.name;
    }

    // Results pair a candidate's index with its group. For role 0, "reso" is left out although it
    // scores 3 in slot 4, so a role takes part in deciding which slots are filled.
    std::vector<SlotCandidate> bass{{"a", "cutoff", 0}, {"b", "drive", 2}, {"c", "reso", 1}};
    EXPECT_EQ(choose_role_slots(0, bass),
              (std::vector<std::pair<std::size_t, MotionGroup>>{{0, 0}, {1, 2}}));
    // Both candidates fit slot 0, which takes one: "tone" wins with 10 against 9, hence index 1.
    std::vector<SlotCandidate> pad{{"a", "hp cut", 0}, {"b", "tone", 0}};
    EXPECT_EQ(choose_role_slots(2, pad), (std::vector<std::pair<std::size_t, MotionGroup>>{{1, 0}}));
    // Equal scores keep the earlier candidate, so the choice stays the same from run to run.
    std::vector<SlotCandidate> twins{{"a", "cutoff", 0}, {"b", "cutoff", 0}};
    EXPECT_EQ(choose_role_slots(5, twins), (std::vector<std::pair<std::size_t, MotionGroup>>{{0, 0}}));
    // Role 4 picks nothing even from candidates that role 2 can use.
    EXPECT_TRUE(choose_role_slots(4, pad).empty());
    EXPECT_TRUE(choose_role_slots(1, {}).empty());
}

TEST(RequestWords, Readings) {
    // An empty request is neutral: no amount, an unchanged rate and fills left on.
    auto empty = read_request_words("");
    EXPECT_EQ(empty.amount, 0.0f);
    EXPECT_EQ(empty.rate_multiplier, 1.0);
    EXPECT_TRUE(empty.patterns.empty());
    EXPECT_TRUE(empty.fills);

    using V = std::vector<std::string>;
    // Vectors compare in order, so the sequence of patterns is checked as well as their presence.
    EXPECT_EQ(read_request_words("tense build into a drop").patterns,
              (V{"riser", "build", "wobble", "pump", "stutter"}));
    auto amb = read_request_words("Slow Ambient Pad");
    EXPECT_EQ(amb.rate_multiplier, 2.0);
    EXPECT_EQ(amb.patterns, (V{"breathe", "drift", "sweep", "swell"}));
    // "send" contains "end" inside a word, and the reading still yields a pattern.
    EXPECT_EQ(read_request_words("send more").patterns, (V{"fade"}));
    EXPECT_FALSE(read_request_words("no fills please").fills);
    EXPECT_EQ(read_request_words("dubstep pump").patterns, (V{"wobble", "pump", "stutter", "groove"}));
    // Opposing words give one winner, not a blend. "slow" alone doubles the multiplier to 2.0, but
    // with "fast" the result is 0.5, neither an average nor a product of 1.0.
    EXPECT_EQ(read_request_words("subtle but wild").amount, 1.0f);
    EXPECT_EQ(read_request_words("slow and fast").rate_multiplier, 0.5);
    EXPECT_EQ(read_request_words("gentle").amount, 0.3f);
}

// Calm words outrank bass words: "cinematic dubstep" is calm with scale 0.55, while "melodic
// dubstep" is bass music. The drop flag matters for a blank genre, which becomes dance at 0.9, but
// leaves "pop" at 0.8.
TEST(RequestWords, GenreProfiles) {
    struct Case {
        const char* genre;
        bool drop;
        float scale;
        bool bass, dance, glitchy, calm;
    } cases[] = {{"Lo-Fi Hip Hop", false, 0.55f, false, false, false, true},
                 {"melodic dubstep", false, 1.0f, true, true, true, false},
                 {"trance", false, 1.0f, false, true, true, false},
                 {"idm", false, 1.0f, false, false, true, false},
                 {"pop", true, 0.8f, false, false, false, false},
                 {"pop", false, 0.8f, false, false, false, false},
                 {"  ", true, 0.9f, false, true, false, false},
                 {"", false, 0.8f, false, false, false, false},
                 {"cinematic dubstep", false, 0.55f, false, false, false, true},
                 {"deep house", false, 1.0f, false, true, false, false}};
    for (const auto& c : cases) {
        auto p = genre_profile_of(c.genre, c.drop);
        EXPECT_EQ(p.motion_scale, c.scale) << c.genre;
        EXPECT_EQ(p.bass_music, c.bass) << c.genre;
        EXPECT_EQ(p.dance, c.dance) << c.genre;
        EXPECT_EQ(p.glitchy, c.glitchy) << c.genre;
        EXPECT_EQ(p.calm, c.calm) << c.genre;
    }
}

// A kit outranks the words ("Lead" becomes 5), and words outrank the notes. With no usable word
// the notes decide: full chords give 2 at length 2 but 3 at length 0.5, and otherwise key 40 gives
// 0 and key 72 gives 1. A NaN or negative key falls through to 7. "Tom" counts at the front, but
// "Track  tom" does not.
TEST(TrackRole, FromWordsAndNotes) {
    struct Case {
        const char* desc;
        bool kit;
        double key;
        float chord;
        double len;
        int role;
    } cases[] = {{"Kick Tovu synth ", false, 60, 0, 1, 5}, {"Track 1 Growl Bass ", false, 0, 0, 0, 0},
                 {"Sub Pad  ", false, 0, 0, 0, 0},        {"Sweeper  ", false, 0, 0, 0, 6},
                 {"Tom  ", false, 0, 0, 0, 5},            {"Track  custom", false, 0, 0, 0, 7},
                 {"Track  tom", false, 0, 0, 0, 7},       {"Lead  ", true, 72, 0, 1, 5},
                 {"Track  ", false, 60, 1.0f, 2, 2},      {"Track  ", false, 60, 1.0f, 0.5, 3},
                 {"Track  ", false, 40, 0, 1, 0},         {"Track  ", false, 72, 0, 1, 1},
                 {"Track  ", false, std::nan(""), 0, 1, 7}, {"Track  ", false, -3, 0, 1, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(track_role_from_words(c.desc, c.kit, c.key, c.chord, c.len), c.role) << c.desc;

    // Four-note block chords: (1 - 1/4) * 2 clamps to 1.
    std::vector<RoleNote> chords;
    for (int i = 0; i < 4; ++i) chords.push_back({0, 2, 60 + i});
    auto s = note_stats(chords);
    EXPECT_EQ(s.chordiness, 1.0f);
    EXPECT_DOUBLE_EQ(s.average_length, 2);
    // No notes must give 0 and not a division by zero.
    EXPECT_EQ(note_stats({}).chordiness, 0.0f);
    // Two starts among two notes: (1 - 2/2) * 2 = 0, although the key repeats.
    EXPECT_EQ(note_stats({{0, 1, 40}, {1, 1, 40}}).chordiness, 0.0f);
}

TEST(SongSections, NamesAndKinds) {
    // "press" passes although it names no section, so matching accepts more than whole words.
    for (const char* n : {"Chorus", "chorus 2", "Prechorus", "press", "drop_1", "Verse-#3", "Coda"})
        EXPECT_TRUE(is_section_word(n)) << n;
    for (const char* n : {"Lead", "", "  12 "}) EXPECT_FALSE(is_section_word(n)) << n;
    EXPECT_EQ(section_base_name(" Verse-#3 "), "verse");
    // Compound names depend on test order: "Pre-Chorus" must be caught before plain chorus, and
    // "Intro/Outro" resolves to the intro. An empty name shares kind 1 with "Verse".
    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"Pre-Chorus", 2}, {"Final Chorus", 5}, {"Outro", 8}, {"Intro/Outro", 0}, {"end", 8},
                 {"Build up", 3},   {"Hook 2", 4},       {"Interlude", 6}, {"Middle 8", 7}, {"", 1},
                 {"Verse", 1},      {"Ending", 8}};
    for (const auto& c : cases) EXPECT_EQ(section_kind_of_name(c.name), c.kind) << c.name;
    EXPECT_EQ(section_kind_word(2), "pre-chorus");
}

TEST(SongSections, RulerTagsAndRecords) {
    // Tags read start:end:name. The second string holds an end before its start, a start that is
    // no number and a missing name, and each is dropped without losing its neighbours.
    auto raw = ruler_tag_sections({"0:16:Intro; 16:48:Drop", "16:8:verse;a:8:verse;0:8;", "  "});
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[1].name, "Drop");
    // With no energies supplied, each record gets a value from its kind.
    auto recs = section_records(raw, {});
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].kind, 0);
    EXPECT_FLOAT_EQ(recs[0].energy, 0.3f);
    EXPECT_FLOAT_EQ(recs[1].energy, 1.0f);
    // The C library's number parsing would accept nan, inf and hex, so these need refusing
    // explicitly.
    EXPECT_TRUE(ruler_tag_sections({"nan:8:x;inf:9:y;0x10:20:z"}).empty());

    // Edges snap: 1.9 goes down to 0 and 14.1 up to 16, while "x" shrinks to nothing and is
    // dropped. The supplied 0.4 does not come out unchanged.
    auto snapped = section_records({{1.9, 14.1, "Chorus"}, {1, 1.5, "x"}}, {0.4, std::nullopt});
    ASSERT_EQ(snapped.size(), 1u);
    EXPECT_DOUBLE_EQ(snapped[0].start, 0);
    EXPECT_DOUBLE_EQ(snapped[0].end, 16);
    EXPECT_FLOAT_EQ(snapped[0].energy, 0.625f);

    // An overlap is cut at the later section's start, so 20 becomes 16. With equal starts below,
    // that same cut would leave "a" empty, and "b" remains.
    auto overl = section_records({{0, 20, "a"}, {16, 32, "b"}}, {});
    ASSERT_EQ(overl.size(), 2u);
    EXPECT_DOUBLE_EQ(overl[0].end, 16);
    auto same = section_records({{0, 16, "a"}, {0, 8, "b"}}, {});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].name, "b");
}
