/*
 * Checks how the emotional arc of a song is planned, changed by a model's reply and put into
 * words. plan_emotion_arc turns sections, a shape word, genre, lyrics, a variation and a seed into
 * one feel per section plus notes on what was decided; apply_emotion_feel edits that arc in place
 * from the reply text; describe_emotion_arc makes one line of shape, feels and notes. Feels and
 * sections are matched by index, so the two lists must keep the same order. The expected decimals
 * hold for fixed seeds only while the generator's draws are spent in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assist/emotion_arc.h"

using namespace tovu::assist;

namespace {

// The tests address these sections by index: 2 is the pre, 3 and 5 are the choruses, 4 is the
// bridge. Inserting or moving a section changes what the expected feels below refer to.
std::vector<ArcSection> song6() {
    return {{"intro", 0.2, 4}, {"verse", 0.5, 8}, {"pre", 0.7, 4}, {"chorus", 1.0, 8}, {"bridge", 0.4, 8}, {"chorus", 0.9, 8}};
}

// Has neither pre nor bridge, and the surprise rows that use it expect the change on its one
// chorus, index 2.
std::vector<ArcSection> song4() { return {{"intro", 0.2, 4}, {"verse", 0.5, 8}, {"chorus", 1.0, 8}, {"outro", 0.3, 4}}; }

// The loop reads six values whatever the size of want, so callers must pass six, in the order of
// got. The tolerance of 2e-6 leaves room for float fields compared with decimals rounded to eight
// places.
void expect_feel(const SectionFeel& f, std::vector<double> want, const std::string& what) {
    const float got[] = {f.valence, f.arousal, f.articulation, f.vocal, f.ease, f.lead_room};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 2e-6) << what << " field " << i;
}

}  // namespace

TEST(EmotionArc, ShapeTargets) {
    struct Case {
        const char* shape;
        const char* section;
        float t;
        float energy, vocal, valence;
    } cases[] = {
        {"storm", "chorus", 0.6f, 0.95f, 0.9f, 0.0f},     {"storm", "intro", 0.0f, 0.4f, 0.35f, 0.0f},
        {"storm", "chorus", 1.0f, 0.68f, 0.35f, 0.2f},    {"release", "verse", 0.3f, 0.45f, 0.28f, 0.0f},
        {"release", "chorus", 0.3f, 0.85f, 0.85f, 0.2f},  {"triumph", "chorus", 1.0f, 0.935f, 0.935f, 0.5f},
        {"triumph", "intro", 0.0f, 0.1875f, 0.14f, -0.4f}, {"lullaby", "pre", 0.5f, 0.31f, 0.2475f, 0.2f},
        {"slow burn", "bridge", 0.5f, 0.6f, 0.6f, -0.05f}, {"melancholy", "chorus", 0.2f, 0.6375f, 0.595f, -0.45f},
        {"melancholy", "verse", 0.2f, 0.3375f, 0.245f, -0.45f}, {"bittersweet", "chorus", 0.f, 0.765f, 0.765f, 0.25f},
        {"bittersweet", "bridge", 0.f, 0.36f, 0.36f, -0.5f}, {"bittersweet", "outro", 0.f, 0.27f, 0.27f, -0.3f},
        {"Storm", "pre", 0.6f, 0.62f, 0.55f, 0.05f},        {"", "verse", 0.6f, 0.45f, 0.35f, 0.0f},
    };
    for (const auto& c : cases) {
        const SectionTargets g = shape_section_targets(c.shape, c.section, c.t);
        EXPECT_NEAR(g.energy, c.energy, 1e-6) << c.shape << " " << c.section;
        EXPECT_NEAR(g.vocal, c.vocal, 1e-6) << c.shape << " " << c.section;
        EXPECT_NEAR(g.valence, c.valence, 1e-6) << c.shape << " " << c.section;
    }
}

TEST(EmotionArc, PlanFromSeeds) {
    // Values worked out by hand from the generator and the tables.
    const EmotionArc a = plan_emotion_arc(song6(), "", "pop", {}, 0.5, 0);
    EXPECT_EQ(a.shape, "triumph");
    // Exactly one note: the shape was drawn, and seed 0 brings no surprise for this song.
    ASSERT_EQ(a.notes, std::vector<std::string>{"the dice chose a triumph arc"});
    // Stops the test on a wrong size, because the lines below index up to 5.
    ASSERT_EQ(a.feels.size(), 6u);
    // Without a surprise, ease and lead_room follow from vocal: ease is 0.65 - 0.45 * vocal and
    // lead_room is 0.35 + 0.5 * vocal. Here vocal 0.17092561 gives 0.57308347 and 0.43546281.
    expect_feel(a.feels[0], {-0.40556515, 0.18707895, 0.3, 0.17092561, 0.57308347, 0.43546281}, "seed 0 intro");
    expect_feel(a.feels[3], {0.12188066, 0.91571812, 0.35, 0.79913703, 0.29038833, 0.74956852}, "seed 0 chorus");
    expect_feel(a.feels[5], {0.45178807, 0.87643241, 0.35, 0.94508779, 0.22471049, 0.82254390}, "seed 0 last chorus");

    // Same inputs, same arc.
    const EmotionArc again = plan_emotion_arc(song6(), "", "pop", {}, 0.5, 0);
    for (std::size_t i = 0; i < a.feels.size(); ++i) expect_feel(again.feels[i], {a.feels[i].valence, a.feels[i].arousal, a.feels[i].articulation, a.feels[i].vocal, a.feels[i].ease, a.feels[i].lead_room}, "repeat");

    // A given shape skips the dice: no note, the first draw goes to the feels.
    const EmotionArc storm = plan_emotion_arc(song6(), "storm", "pop", {}, 0.4, 5);
    EXPECT_EQ(storm.shape, "storm");
    EXPECT_TRUE(storm.notes.empty());
    expect_feel(storm.feels[0], {-0.04399438, 0.32876768, 0.5, 0.32779600, 0.50249180, 0.51389800}, "storm intro");
    expect_feel(storm.feels[3], {-0.01609912, 0.99054036, 0.55, 0.85604405, 0.26478018, 0.77802203}, "storm chorus");
    // Shape names are case-sensitive: the capital makes this an unknown word, so the dice choose
    // and leave their note. The expected text is built from the drawn shape, so the test does not
    // depend on which one came up.
    const EmotionArc capital = plan_emotion_arc(song6(), "Storm", "pop", {}, 0.4, 5);
    ASSERT_EQ(capital.notes.size(), 1u);
    EXPECT_EQ(capital.notes[0], "the dice chose a " + capital.shape + " arc");
}

TEST(EmotionArc, Surprises) {
    // A surprise changes vocal after ease was derived from it, so ease still reflects the earlier
    // value. In the release row with seed 3, ease 0.26546154 belongs to a vocal of 0.85452991, and
    // the expected vocal is that plus 0.12. The bridge row scales vocal by 0.6 (0.41696 to
    // 0.25018) and puts lead_room at 0.95; the pre row scales it by 0.55 and puts lead_room at
    // 0.9.
    struct Case {
        std::vector<ArcSection> sections;
        const char* shape;
        std::uint64_t seed;
        std::size_t at;
        std::vector<double> feel;
        const char* note;
    } cases[] = {
        {song6(), "", 3, 4, {0.33572485, 0.24915193, 0.55, 0.25017812, 0.46236641, 0.95}, "surprise: the bridge drops to almost nothing"},
        {song4(), "release", 3, 2, {0.16019786, 0.98793723, 0.35, 0.97452991, 0.26546154, 0.77726496}, "surprise: the last chorus a notch harder"},
        // The lift is capped at 1.
        {song4(), "release", 15, 2, {0.18191958, 1.0, 0.35, 0.93117574, 0.28497092, 0.75558787}, "surprise: the last chorus a notch harder"},
        {song6(), "bittersweet", 0, 2, {-0.30475423, 0.44328018, 0.75, 0.27796780, 0.42257180, 0.9}, "surprise: a hushed pre before the last chorus"},
    };
    for (const auto& c : cases) {
        const EmotionArc a = plan_emotion_arc(c.sections, c.shape, "pop", {}, 0.5, c.seed);
        // Calling back() on an empty vector is undefined, so the test must stop here first. The
        // surprise is the last note; where the shape was drawn, the dice note stands before it.
        ASSERT_FALSE(a.notes.empty());
        EXPECT_EQ(a.notes.back(), c.note);
        expect_feel(a.feels[c.at], c.feel, c.note);
    }
    // The note names the section as the song calls it.
    std::vector<ArcSection> named = song6();
    // The section keeps its place and seed 3 still picks it, so the new word must count as the
    // same kind of section as "bridge" while the note prints it unchanged.
    named[4].name = "breakdown";
    EXPECT_EQ(plan_emotion_arc(named, "", "pop", {}, 0.5, 3).notes.back(), "surprise: the breakdown drops to almost nothing");
    // Three sections never get a surprise.
    for (std::uint64_t seed = 0; seed < 50; ++seed)
        EXPECT_EQ(plan_emotion_arc({{"verse", 0.5, 8}, {"chorus", 1, 8}, {"bridge", 0.3, 8}}, "storm", "", {}, 0.5, seed).notes.size(), 0u);
}

TEST(EmotionArc, EmptyAndHostileInputs) {
    // With a given shape and no sections nothing is drawn that leaves a note, and the description
    // ends right after the colon and its space.
    const EmotionArc none = plan_emotion_arc({}, "lullaby", "jazz", {"sad words"}, 0.5, 9);
    EXPECT_TRUE(none.feels.empty());
    EXPECT_TRUE(none.notes.empty());
    EXPECT_EQ(describe_emotion_arc(none, {}), "lullaby arc: ");
    // The shape is drawn even when there are no sections. The two spaces after the colon are
    // expected: one ends the heading, the other opens the bracketed notes, with no pieces between
    // them. The name "x" has no feel to go with it and is dropped.
    const EmotionArc drawn = plan_emotion_arc({}, "", "", {}, 0.5, 9);
    EXPECT_EQ(describe_emotion_arc(drawn, {"x"}), drawn.shape + " arc:  (the dice chose a " + drawn.shape + " arc)");

    // Non-finite levels and variations leave finite feels in their ranges.
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        // The bad value is used twice, as the level of the chorus and as the variation, so both
        // inputs are covered in one call.
        const EmotionArc a = plan_emotion_arc({{"chorus", bad, 8}, {"verse", 0.5, 8}}, "", "rock", {}, bad, 1);
        for (const SectionFeel& f : a.feels) {
            for (float v : {f.valence, f.arousal, f.articulation, f.vocal, f.ease, f.lead_room}) EXPECT_TRUE(std::isfinite(v)) << bad;
            EXPECT_GE(f.arousal, 0.05f);
            EXPECT_LE(f.arousal, 1.0f);
        }
    }
}

TEST(EmotionArc, ShapeDiceFollowsGenreAndLyrics) {
    // Lullaby weighs nothing in pop, rock and the dance group: never drawn there.
    for (const char* genre : {"pop", "rock", "techno"})
        for (std::uint64_t seed = 0; seed < 300; ++seed)
            EXPECT_NE(plan_emotion_arc({{"verse", 0.5, 8}}, "", genre, {}, 0.5, seed).shape, "lullaby") << genre << seed;
    // Sad lyrics in lofi pull the dice towards melancholy and bittersweet.
    int sad_count = 0, plain_count = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        // Both plans of a round use the same seed, so a difference between the two counts can only
        // come from the lyrics.
        const std::string s = plan_emotion_arc({{"verse", 0.5, 8}}, "", "lofi", {"cry cry tears alone"}, 0.5, seed).shape;
        const std::string p = plan_emotion_arc({{"verse", 0.5, 8}}, "", "lofi", {}, 0.5, seed).shape;
        // The comparison binds tighter than the assignment, so this adds 1 for either of the two
        // shapes and 0 otherwise.
        sad_count += s == "melancholy" || s == "bittersweet";
        plain_count += p == "melancholy" || p == "bittersweet";
    }
    EXPECT_GT(sad_count, plain_count);
}

TEST(EmotionArc, FeelReply) {
    // "drop" at index 1 and "chorus" at index 3 count as the same canonical section, so a reply
    // about a chorus, hook or drop is expected to change both.
    const std::vector<ArcSection> secs = {{"intro", 0.2, 4}, {"drop", 1, 8}, {"verse", 0.5, 8}, {"chorus", 0.9, 8}};
    const EmotionArc base = plan_emotion_arc(secs, "release", "house", {}, 0.5, 4);
    // A reply may name its list "feel" or "sections" or be a bare list, and numbers may come as
    // strings. When vocal is set it is clamped to 0.1 to 1 (2 gives 1.0, 0.05 gives 0.1), and ease
    // and lead_room are worked out again from it: 0.9 gives 0.65 - 0.405 = 0.245 and 0.35 + 0.45 =
    // 0.8. The note only says that the reply could be read; a "feel" that is no list still adds
    // it, and the list under "sections" is then not used.
    struct Case {
        const char* reply;
        bool note;           // "the model shaped the sections" added
        int vocal_changed;   // sections whose vocal the reply set (chorus ones), -1: none
        float vocal, ease, lead_room;
    } cases[] = {
        {R"({"feel": [{"section": "Drop 2", "vocal": "0.9"}]})", true, 1, 0.9f, 0.245f, 0.8f},
        {R"([{"section": "chorus", "vocal": 2}])", true, 1, 1.0f, 0.2f, 0.85f},
        {R"(Sure! {"sections": [{"section": "hook", "vocal": 0.05}]} hope that helps)", true, 1, 0.1f, 0.605f, 0.4f},
        // Reasoning text is not removed: the piece from the first "{" to the
        // last "}" then spans two documents and does not read.
        {R"(<think>{"feel": [{"section": "chorus", "vocal": 0.2}]}</think>{"feel": [{"section": "chorus", "vocal": 0.7}]})", false, -1, 0, 0, 0},
        {"```json\n{\"feel\": [{\"section\": \"chorus\", \"vocal\": 0.5}]}\n```", true, 1, 0.5f, 0.425f, 0.6f},
        // Readable but carrying nothing usable.
        {R"({"feel": 3, "sections": [{"section": "chorus", "vocal": 0.5}]})", true, -1, 0, 0, 0},
        {R"({"feel": [{"section": 1, "vocal": 0.5}, {"vocal": 0.5}, 7]})", true, -1, 0, 0, 0},
        {R"({"feel": [{"section": "chorus", "vocal": "NaN"}, {"section": "chorus", "vocal": "inf"}, {"section": "chorus", "vocal": "0x1p-1"}, {"section": "chorus", "vocal": " 0.5"}]})", true, -1, 0, 0, 0},
        // A number beyond the finite range makes the whole reply unreadable.
        {R"({"feel": [{"section": "chorus", "vocal": 1e999}]})", false, -1, 0, 0, 0},
        {"{}", true, -1, 0, 0, 0},
        // Unreadable: unchanged and no note.
        {"] before [", false, -1, 0, 0, 0},
        {"no brackets at all", false, -1, 0, 0, 0},
        {R"({"feel": [{"section": "chorus", "vocal": 0.5},]})", false, -1, 0, 0, 0},
        {"", false, -1, 0, 0, 0},
        {"<think>[{\"section\": \"chorus\", \"vocal\": 0.5}]</think>", true, 1, 0.5f, 0.425f, 0.6f},
    };
    for (const auto& c : cases) {
        // Each reply starts from a fresh copy, so no row sees the changes of the one before.
        EmotionArc a = base;
        apply_emotion_feel(a, secs, c.reply);
        EXPECT_EQ(a.notes.size(), base.notes.size() + (c.note ? 1 : 0)) << c.reply;
        if (c.note && !a.notes.empty()) {
            EXPECT_EQ(a.notes.back(), "the model shaped the sections");
        }
        for (std::size_t j = 0; j < secs.size(); ++j) {
            const bool chorus = j == 1 || j == 3;
            if (c.vocal_changed > 0 && chorus) {
                EXPECT_NEAR(a.feels[j].vocal, c.vocal, 1e-6) << c.reply;
                EXPECT_NEAR(a.feels[j].ease, c.ease, 1e-6) << c.reply;
                EXPECT_NEAR(a.feels[j].lead_room, c.lead_room, 1e-6) << c.reply;
            } else {
                // Exact comparison is right here, because a section the reply does not touch must
                // keep its very bits.
                EXPECT_EQ(a.feels[j].vocal, base.feels[j].vocal) << c.reply << " section " << j;
                EXPECT_EQ(a.feels[j].lead_room, base.feels[j].lead_room) << c.reply << " section " << j;
            }
            EXPECT_EQ(a.feels[j].articulation, base.feels[j].articulation);
        }
    }
    // Valence and arousal clamp; the other fields stay.
    EmotionArc a = base;
    // Section words are matched without regard to case, and -3 and 0.01 land on the lower limits,
    // -1 for valence and 0.05 for arousal.
    apply_emotion_feel(a, secs, R"([{"section": "INTRO", "valence": -3, "arousal": "0.01"}, {"section": "", "arousal": 0.66}])");
    EXPECT_EQ(a.feels[0].valence, -1.0f);
    EXPECT_EQ(a.feels[0].arousal, 0.05f);
    EXPECT_EQ(a.feels[0].vocal, base.feels[0].vocal);
    // An empty section word is no canonical name of its own: it reads as a verse.
    EXPECT_FLOAT_EQ(a.feels[2].arousal, 0.66f);
    EXPECT_EQ(a.feels[1].arousal, base.feels[1].arousal);
    // Later entries for the same canonical section win; an unreadable later value leaves the earlier one.
    EmotionArc order = base;
    // Entries add up field by field. Both chorus-like sections end with vocal 0.45 from "hook",
    // since "loud" is no number, and with valence -0.5 from the last entry, which carries no vocal
    // and so leaves 0.45 alone.
    apply_emotion_feel(order, secs, R"([{"section": "chorus", "vocal": 0.3}, {"section": "hook", "vocal": 0.45},
                                         {"section": "drop", "vocal": "loud"}, {"section": "Verse", "valence": 0.5},
                                         {"section": "chorus", "valence": -0.5}])");
    for (std::size_t j : {1u, 3u}) {
        EXPECT_FLOAT_EQ(order.feels[j].vocal, 0.45f);
        EXPECT_FLOAT_EQ(order.feels[j].valence, -0.5f);
    }
    EXPECT_FLOAT_EQ(order.feels[2].valence, 0.5f);
    EXPECT_EQ(order.feels[0].valence, base.feels[0].valence);
    // More sections than feels: only the feels that exist change.
    EmotionArc short_arc = base;
    // Leaves two feels for four sections, so the chorus at index 3 has no feel to write to.
    short_arc.feels.resize(2);
    apply_emotion_feel(short_arc, secs, R"([{"section": "chorus", "vocal": 0.5}])");
    ASSERT_EQ(short_arc.feels.size(), 2u);
    EXPECT_FLOAT_EQ(short_arc.feels[1].vocal, 0.5f);
}

TEST(EmotionArc, FeelReplyHostile) {
    const std::vector<ArcSection> secs = {{"chorus", 1, 8}};
    const EmotionArc base = plan_emotion_arc(secs, "storm", "", {}, 0.5, 1);
    EmotionArc a = base;
    // Nesting this deep must be refused without exhausting the stack. No note may be added, as for
    // other unreadable replies.
    apply_emotion_feel(a, secs, std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_EQ(a.notes.size(), base.notes.size());
    // 10 MB: prose around a long array whose last entry counts.
    std::string big = std::string(4'000'000, 'x') + "[";
    big.reserve(10'100'000);
    while (big.size() < 9'000'000) big += "0,\"chorus\",";
    // The closing "{" has no partner, so the reader must settle on the square brackets. The filler
    // numbers and strings in the array are passed over, and only this object changes the arc.
    big += R"({"section": "chorus", "vocal": 0.75}] and {)" + std::string(1'000'000, 'y');
    apply_emotion_feel(a, secs, big);
    EXPECT_FLOAT_EQ(a.feels[0].vocal, 0.75f);
    // The arc still holds 0.75 from the reply above, so a wrongly applied 0.25 would show.
    std::string thinks;
    while (thinks.size() < 10'000'000) thinks += "<think>[]</think>";
    // The reasoning blocks stay in the text, so the bracketed piece does not
    // read and the arc keeps its values.
    apply_emotion_feel(a, secs, thinks + R"([{"section": "chorus", "vocal": 0.25}])");
    EXPECT_FLOAT_EQ(a.feels[0].vocal, 0.75f);
}

TEST(EmotionArc, Describe) {
    EmotionArc a;
    a.shape = "storm";
    // The fields stand in the order valence, arousal, articulation, vocal, ease, lead_room. The
    // word comes from vocal (0.5 is warm, 0.7 is lifting) and the addition from valence (0.31 is
    // bright).
    a.feels = {{0.0f, 0.5f, 0.5f, 0.5f, 0.4f, 0.6f}, {0.31f, 0.9f, 0.5f, 0.7f, 0.3f, 0.7f}};
    a.notes = {"the dice chose a storm arc"};
    EXPECT_EQ(describe_emotion_arc(a, {"intro", "verse"}), "storm arc: intro warm, verse lifting and bright (the dice chose a storm arc)");
    // Values sit on or beside the limits: 0.329 is restrained and 0.33 already warm, 0.6 is
    // lifting and 0.8 forceful. For valence, 0.3 adds nothing while 0.31 is bright, and -0.25 adds
    // nothing while -0.3 is sad.
    struct Case {
        float vocal, valence;
        const char* piece;
    } cases[] = {{0.1f, -0.3f, "x restrained and sad"}, {0.329f, 0.f, "x restrained"}, {0.33f, -0.25f, "x warm"},
                 {0.6f, 0.3f, "x lifting"},               {0.8f, 0.31f, "x forceful and bright"}, {1.f, -1.f, "x forceful and sad"}};
    for (const auto& c : cases) {
        EmotionArc one;
        one.shape = "lullaby";
        one.feels = {{c.valence, 0.5f, 0.3f, c.vocal, 0.4f, 0.5f}, {0.f, 0.5f, 0.3f, 0.1f, 0.4f, 0.5f}};
        // The repeated name gives no second piece.
        EXPECT_EQ(describe_emotion_arc(one, {"x", "x"}), std::string("lullaby arc: ") + c.piece);
    }
    // The second feel would read "lifting and bright", but its name repeats the first and is
    // skipped. The third name has no feel, and the two notes are joined with a semicolon.
    a.notes.push_back("the model shaped the sections");
    EXPECT_EQ(describe_emotion_arc(a, {"Chorus", "Chorus", "more names than feels"}),
              "storm arc: Chorus warm (the dice chose a storm arc; the model shaped the sections)");
}
