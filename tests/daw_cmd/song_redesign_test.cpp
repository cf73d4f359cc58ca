// Reshaping a track's sound from words through the dispatcher: the answer's
// parts, the kind change rules, and what the effect rebuild leaves.
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Sends redesign requests for one track and compares the answer's wording with what the project
// then holds: its effects, automation lanes, instrument kind and notes. The tests build their
// tracks with commands first, since the redesign works on a track that exists, and read the
// project under the state lock afterwards.
class DawRedesign : public DawCommands {
protected:
    std::size_t effect_count(std::size_t track) {
        auto g = state().lock();
        return state().engine().project.tracks[track].effects.size();
    }
    // Returns a copy made under the lock. An audio track gives an empty string.
    std::string kind(std::size_t track) {
        auto g = state().lock();
        return state().engine().project.tracks[track].instrument_kind;
    }
};

TEST_F(DawRedesign, OutOfRangeChangesNothing) {
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(c("daw_song_redesign", {N(0)}), "");
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    const std::uint64_t added = state().revision;
    EXPECT_EQ(c("daw_song_redesign", {N(3), S(""), S("bass"), S("darker")}), "");
    // The comparison is with the revision after the add, because the add raises it. The check that
    // follows proves the counter does move, so an unchanged value means something.
    EXPECT_EQ(state().revision, added);
    EXPECT_GT(added, rev);
}

TEST_F(DawRedesign, AnswerNamesWordsAndEffects) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    c("daw_track_set_name", {N(0), S("Bass")});
    {
        auto g = state().lock();
        // One lane drives an effect parameter and the other does not, so the rebuild has to tell
        // them apart by name.
        state().engine().project.tracks[0].auto_lanes.push_back({"fx0.0", {{0, 0.1f}, {4, 0.9f}}});
        state().engine().project.tracks[0].auto_lanes.push_back({"cutoff", {{0, 0.1f}, {4, 0.9f}}});
    }
    const std::uint64_t rev = state().revision;
    const std::string said = c("daw_song_redesign", {N(0), S(""), S("bass"), S("darker and grittier"), N(0.6), N(3), S("house"), N(0)});
    EXPECT_EQ(said.rfind("Bass: ", 0), 0u) << said;
    EXPECT_NE(said.find(" made "), std::string::npos) << said;
    EXPECT_NE(said.find(" parameters); effects: "), std::string::npos) << said;
    EXPECT_GT(state().revision, rev);
    auto g = state().lock();
    const auto& t = state().engine().project.tracks[0];
    // Joins the effect names in chain order with commas, or uses "none" for an empty chain. The
    // answer must list the same names in the same order.
    std::string names;
    for (const auto& f : t.effects) names += (names.empty() ? "" : ", ") + f.name;
    EXPECT_NE(said.find("effects: " + (names.empty() ? std::string("none") : names)), std::string::npos) << said;
    // Old effect lanes go; other lanes stay.
    EXPECT_TRUE(std::none_of(t.auto_lanes.begin(), t.auto_lanes.end(),
                             [](const auto& l) { return l.param == "fx0.0" && l.points.size() == 2 && l.points[1].value == 0.9f; }));
    // The check above also looks at the old end value 0.9, so a new lane that reuses the name
    // fx0.0 with other points would pass. This one needs the name alone.
    EXPECT_TRUE(std::any_of(t.auto_lanes.begin(), t.auto_lanes.end(), [](const auto& l) { return l.param == "cutoff"; }));
}

TEST_F(DawRedesign, NoSoundWordsStillRebuildsTheEffects) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    const std::string said = c("daw_song_redesign", {N(0), S(""), S("pad"), S("hello there"), N(1), N(0), S("trance")});
    // Without a sound word the part that counts changed parameters is left out, but the effects
    // are still reported.
    EXPECT_EQ(said.find(" made "), std::string::npos) << said;
    EXPECT_NE(said.find("; effects: "), std::string::npos) << said;
}

TEST_F(DawRedesign, KindChangeRules) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_track_add", {S("audio")}), 1);
    c("daw_song_redesign", {N(0), S("synth"), S("lead"), S("")});
    EXPECT_EQ(kind(0), "synth");
    // Asking for a synth does not turn an audio track into an instrument track: its kind stays
    // empty. A synth track, in contrast, does change to chip at the end.
    c("daw_song_redesign", {N(1), S("synth"), S("lead"), S("")});
    EXPECT_EQ(kind(1), "");
    const std::string said = c("daw_song_redesign", {N(1), S(""), S("lead"), S("brighter")});
    EXPECT_NE(said.find("kept the patch"), std::string::npos) << said;
    // The word "brighter" is understood, but this track has no instrument kind, so the count of
    // changed parameters is 0.
    EXPECT_NE(said.find("(0 parameters)"), std::string::npos) << said;
    c("daw_song_redesign", {N(0), S("chip"), S("lead"), S("")});
    EXPECT_EQ(kind(0), "chip");
}


// A heavy genre's growl bass is cut into the skin's hits in the drops only;
// other genres, and the bars outside the drops, keep their notes.
TEST_F(DawRedesign, HeavyGrowlBassGetsTheSkinInTheDrops) {
    // The request can override the genre's usual skin: in dubstep "heavier" gives brostep, but
    // "heavier riddim" gives riddim. House is the control that must stay as it was.
    struct Case {
        const char* genre;
        const char* request;
        const char* skin;  // "" for none
    } cases[] = {
        {"dubstep", "heavier", "brostep"},
        {"dubstep", "heavier riddim", "riddim"},
        {"drum and bass", "heavier", "neuro"},
        {"house", "heavier", ""},
    };
    for (const Case& k : cases) {
        in = interp_new();
        ASSERT_EQ(num("daw_track_add", {S("growl")}), 0);
        c("daw_track_set_name", {N(0), S("Wobble Bass")});
        c("daw_clip_add_midi", {N(0), N(0), N(32)});
        // Writes 16 notes of two beats on key 36, eight on either side of beat 16, where the tags
        // below change from intro to drop.
        for (int b = 0; b < 32; b += 2) c("daw_note_add", {N(0), N(0), N(b), N(2), N(36), N(0.8)});
        c("daw_arr_tags_set", {S("0:16:intro;16:32:drop")});
        const std::string said =
            c("daw_song_redesign", {N(0), S(""), S("wobble bass"), S(k.request), N(1), N(5), S(k.genre), N(0.8)});
        // For house the name is empty, which leaves two spaces in a row in this text, so its
        // absence proves little. The shorter search two lines down covers that case.
        const std::string note = std::string(", ") + k.skin + " skin in the drops";
        EXPECT_EQ(said.find(note) != std::string::npos, *k.skin != 0) << k.genre << ": " << said;
        if (*k.skin == 0) { EXPECT_EQ(said.find(" skin in the drops"), std::string::npos) << said; }
        // Taken inside the loop body, so the lock is released before the next round starts a new
        // interpreter.
        auto g = state().lock();
        const auto& notes = state().engine().project.tracks[0].clips[0].notes;
        std::size_t intro = 0, drop_plain = 0, drop = 0;
        for (const auto& n : notes) {
            // A comparison adds 1 or 0, so this counts the intro notes that kept their length and
            // key.
            if (n.start < 16) intro += n.len == 2 && n.key == 36;
            else {
                ++drop;
                // The start is cut to a whole beat before the even test: 17.5 becomes 17 and is
                // not plain, while 16.5 becomes 16 and can be.
                drop_plain += n.len == 2 && n.key == 36 && static_cast<int>(n.start) % 2 == 0;
            }
        }
        EXPECT_EQ(intro, 8u) << k.genre;
        // Eight notes, all plain, would be the untouched drop. A skin must change the number of
        // notes or at least one note's length, key or beat.
        if (*k.skin) EXPECT_FALSE(drop == 8 && drop_plain == 8) << k.genre << ": the drop kept its notes";
        else EXPECT_EQ(drop_plain, 8u) << k.genre;
    }
}

}  // namespace
}  // namespace daw_cmd_test
