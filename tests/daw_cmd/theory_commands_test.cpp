// The daw_th_ commands through the dispatcher: cached analysis, the
// changed-project bookkeeping of retune and autocorrect, and unknown names.
#include <algorithm>

#include "daw/engine/engine.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

class DawTheory : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(16)}), 0);
        const int chords[4][3] = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}};
        for (int i = 0; i < 4; ++i)
            for (int k : chords[i]) c("daw_note_add", {N(0), N(0), N(i * 4.0), N(4), N(k), N(0.5)});
    }
};

TEST_F(DawTheory, AnalysisFollowsEdits) {
    const std::string before = c("daw_th_chords", {N(0), N(0)});
    EXPECT_EQ(c("daw_th_chords", {N(0), N(0)}), before);
    // Replace the last chord by A minor: the chart changes after the edit.
    for (int i = 0; i < 3; ++i) c("daw_note_remove", {N(0), N(0), N(9)});
    for (int k : {57, 60, 64}) c("daw_note_add", {N(0), N(0), N(12), N(4), N(k), N(0.5)});
    EXPECT_NE(c("daw_th_chords", {N(0), N(0)}), before);
    EXPECT_EQ(c("daw_th_summary", {S("x"), N(-3)}), c("daw_th_summary", {N(0), N(0)}));
}

// A note recorded by the engine while playing moves only the engine's
// revision, not the state's; the chart must still follow the new note.
TEST_F(DawTheory, AnalysisFollowsNotesRecordedByTheEngine) {
    const std::string before = c("daw_th_roles", {N(0), N(0)});
    {
        auto g = state().lock();
        tovu::daw::engine_record_note(state().engine(), 0, 0, 61, 1.0, 2.0, 0.8f);
    }
    const std::string after = c("daw_th_roles", {N(0), N(0)});
    EXPECT_NE(after, before);
    EXPECT_EQ(std::count(after.begin(), after.end(), ','), std::count(before.begin(), before.end(), ',') + 2);
}

// A new project moves neither revision; the old project's analysis must
// not be handed out for the new project's (missing) clip.
TEST_F(DawTheory, ANewProjectForgetsTheCachedAnalysis) {
    ASSERT_NE(c("daw_th_keys", {N(0), N(0)}), "[]");
    c("daw_new");
    EXPECT_EQ(c("daw_th_keys", {N(0), N(0)}), "[]");
    EXPECT_EQ(c("daw_th_chords", {N(0), N(0)}), "[]");
}

TEST_F(DawTheory, MissingClipsAnswerEmptyAndRetryAfterAnEdit) {
    EXPECT_EQ(c("daw_th_keys", {N(0), N(1)}), "[]");
    EXPECT_EQ(num("daw_th_retune", {N(0), N(1), N(2), N(0)}), 0);
    EXPECT_EQ(c("daw_th_autocorrect", {N(0), N(1), N(8), N(1)}), "[]");
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(16), N(4)}), 1);
    c("daw_note_add", {N(0), N(1), N(0), N(2), N(60), N(0.5)});
    EXPECT_NE(c("daw_th_keys", {N(0), N(1)}), "[]");
    ASSERT_EQ(num("daw_track_add", {S("drums")}), 1);
    ASSERT_EQ(num("daw_clip_add_midi", {N(1), N(0), N(4)}), 0);
    EXPECT_EQ(c("daw_th_roles", {N(1), N(0)}), "[]");
}

TEST_F(DawTheory, RetuneMarksTheProjectOnce) {
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(num("daw_th_retune", {N(0), N(0), N(0), N(0)}), 0);  // already C major
    EXPECT_EQ(state().revision, rev);
    EXPECT_EQ(num("daw_th_retune", {N(0), N(0), N(14), N(0)}), 12);
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_TRUE(state().dirty);
}

TEST_F(DawTheory, AutocorrectDryRunLeavesTheProject) {
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(32), N(4)}), 1);
    c("daw_note_add", {N(0), N(1), N(0), N(2), N(60), N(0.5)});
    c("daw_note_add", {N(0), N(1), N(0), N(1), N(60), N(0.5)});
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(c("daw_th_autocorrect", {N(0), N(1), N(8), N(0)}), "[1, 0, 0, 0, 1, 0]");
    EXPECT_EQ(state().revision, rev);
    EXPECT_EQ(c("daw_th_autocorrect", {N(0), N(1), N(8), N(1), N(3)}), "[1, 0, 0, 0, 1, 0]");
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("notes")}), 1);
    // Nothing left to fix: no change is recorded.
    EXPECT_EQ(c("daw_th_autocorrect", {N(0), N(1), N(8), N(1)}), "[0, 0, 0, 0, 0, 0]");
    EXPECT_EQ(state().revision, rev + 1);
}

// The chord before a position must start more than 0.01 beats before it:
// at 8.01 the G of beat 8 is not yet the previous chord, at 8.02 it is.
TEST_F(DawTheory, NextChordsLookBackStrictly) {
    const std::string at_g = c("daw_th_next", {N(0), N(0), N(8)});
    EXPECT_EQ(c("daw_th_next", {N(0), N(0), N(8.01)}), at_g);
    const std::string after_g = c("daw_th_next", {N(0), N(0), N(8.02)});
    EXPECT_NE(after_g, at_g);
    // After G the tonic leads, less 0.12 for the C already heard.
    EXPECT_EQ(after_g.rfind("[I, C, 0, 0, 0.88, ", 0), 0u) << after_g;
    // No position: nothing before it, as at beat 0.
    EXPECT_EQ(c("daw_th_next", {N(0), N(0)}), c("daw_th_next", {N(0), N(0), N(0)}));
    EXPECT_EQ(c("daw_th_next", {N(0), N(0), S("x")}), c("daw_th_next", {N(0), N(0), N(0)}));
    const BuiltinResult r = raw("daw_th_next", {N(0), N(0), N(8.02)});
    ASSERT_TRUE(r.ok());
    const std::size_t n = r.value().as_list().size();
    EXPECT_TRUE(n > 0 && n % 5 == 0 && n <= 40) << n;
    EXPECT_EQ(c("daw_th_next", {N(0), N(5), N(8.02)}), "[]");
}

// The C-F-G-C clip of four bars leans to G in its third bar only; the
// clip is in C.
TEST_F(DawTheory, AShortClipKeepsTheKeyOfItsLongerStretch) {
    const BuiltinResult r = raw("daw_th_keys", {N(0), N(0)});
    ASSERT_TRUE(r.ok());
    const auto& items = r.value().as_list().items();
    ASSERT_EQ(items.size(), 5u) << c("daw_th_keys", {N(0), N(0)});
    EXPECT_EQ(items[4].as_str(), "C major");
}

// A clip shorter than four beats reports its key regions up to beat 4 at most.
TEST_F(DawTheory, KeyRegionsOfAShortClipEndByBeatFour) {
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(32), N(2)}), 1);
    for (int k : {60, 64, 67}) c("daw_note_add", {N(0), N(1), N(0), N(2), N(k), N(0.5)});
    const BuiltinResult r = raw("daw_th_keys", {N(0), N(1)});
    ASSERT_TRUE(r.ok());
    const auto& items = r.value().as_list().items();
    ASSERT_EQ(items.size() % 5, 0u);
    ASSERT_FALSE(items.empty());
    for (std::size_t i = 0; i < items.size(); i += 5) EXPECT_LE(items[i + 1].as_number(), 4.0);
    EXPECT_EQ(items[4].as_str(), "C major");
    EXPECT_EQ(c("daw_th_summary", {N(0), N(1)}).find(", 0, 0]") != std::string::npos, true);
}

// A held F on the downbeat over the C chord of another track is a clash;
// with other tracks sounding, clashes are only fixed above strength 0.85,
// so neither the default 0.75 nor 0.85 itself touches it, while 0.9 and 3
// (read as 1) do.
TEST_F(DawTheory, AutocorrectFixesClashesBesideOtherTracksOnlyAboveStrengthPointEightFive) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
    ASSERT_EQ(num("daw_clip_add_midi", {N(1), N(0), N(16)}), 0);
    c("daw_note_add", {N(1), N(0), N(0), N(1), N(65), N(0.5)});
    struct Case {
        std::vector<Value> tail;
        const char* report;
    };
    const Case cases[] = {
        {{}, "[0, 0, 0, 0, 0, 0]"},
        {{N(0.85)}, "[0, 0, 0, 0, 0, 0]"},
        {{N(3)}, "[1, 0, 1, 0, 0, 0]"},
        {{N(0.9)}, "[1, 0, 1, 0, 0, 0]"},
    };
    for (const Case& k : cases) {
        std::vector<Value> args{N(1), N(0), N(2), N(0)};
        for (const Value& v : k.tail) args.push_back(v);
        EXPECT_EQ(c("daw_th_autocorrect", args), k.report) << k.tail.size();
    }
    EXPECT_EQ(c("daw_th_autocorrect", {N(1), N(0), N(2), N(1), N(3)}), "[1, 0, 1, 0, 0, 0]");
    EXPECT_EQ(c("daw_clip_notes", {N(1), N(0)}).find(", 65,"), std::string::npos) << c("daw_clip_notes", {N(1), N(0)});
}

TEST_F(DawTheory, UnknownNamesOfTheFamilyAreErrors) {
    for (const char* name : {"daw_th_keyz", "daw_th_key", "daw_th_specs", "daw_th_generates", "daw_style_edits", "daw_lib_scans", "daw_derive_", "daw_th_"}) {
        EXPECT_EQ(c(name, {N(0), N(0)}), std::string("error: unknown builtin ") + name);
    }
    EXPECT_EQ(c("daw_th_vocab", {N(1), N(2)}), c("daw_th_vocab"));
}

}  // namespace
}  // namespace daw_cmd_test
