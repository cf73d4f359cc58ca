// Reshaping a track's sound from words through the dispatcher: the answer's
// parts, the kind change rules, and what the effect rebuild leaves.
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

class DawRedesign : public DawCommands {
protected:
    std::size_t effect_count(std::size_t track) {
        auto g = state().lock();
        return state().engine().project.tracks[track].effects.size();
    }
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
    EXPECT_EQ(state().revision, added);
    EXPECT_GT(added, rev);
}

TEST_F(DawRedesign, AnswerNamesWordsAndEffects) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    c("daw_track_set_name", {N(0), S("Bass")});
    {
        auto g = state().lock();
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
    std::string names;
    for (const auto& f : t.effects) names += (names.empty() ? "" : ", ") + f.name;
    EXPECT_NE(said.find("effects: " + (names.empty() ? std::string("none") : names)), std::string::npos) << said;
    // Old effect lanes go; other lanes stay.
    EXPECT_TRUE(std::none_of(t.auto_lanes.begin(), t.auto_lanes.end(),
                             [](const auto& l) { return l.param == "fx0.0" && l.points.size() == 2 && l.points[1].value == 0.9f; }));
    EXPECT_TRUE(std::any_of(t.auto_lanes.begin(), t.auto_lanes.end(), [](const auto& l) { return l.param == "cutoff"; }));
}

TEST_F(DawRedesign, NoSoundWordsStillRebuildsTheEffects) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    const std::string said = c("daw_song_redesign", {N(0), S(""), S("pad"), S("hello there"), N(1), N(0), S("trance")});
    EXPECT_EQ(said.find(" made "), std::string::npos) << said;
    EXPECT_NE(said.find("; effects: "), std::string::npos) << said;
}

TEST_F(DawRedesign, KindChangeRules) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_track_add", {S("audio")}), 1);
    c("daw_song_redesign", {N(0), S("synth"), S("lead"), S("")});
    EXPECT_EQ(kind(0), "synth");
    c("daw_song_redesign", {N(1), S("synth"), S("lead"), S("")});
    EXPECT_EQ(kind(1), "");
    const std::string said = c("daw_song_redesign", {N(1), S(""), S("lead"), S("brighter")});
    EXPECT_NE(said.find("kept the patch"), std::string::npos) << said;
    EXPECT_NE(said.find("(0 parameters)"), std::string::npos) << said;
    c("daw_song_redesign", {N(0), S("chip"), S("lead"), S("")});
    EXPECT_EQ(kind(0), "chip");
}

}  // namespace
}  // namespace daw_cmd_test
