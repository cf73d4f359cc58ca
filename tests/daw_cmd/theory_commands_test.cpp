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

TEST_F(DawTheory, UnknownNamesOfTheFamilyAreErrors) {
    for (const char* name : {"daw_th_keyz", "daw_th_key", "daw_th_specs", "daw_th_generates", "daw_style_edits", "daw_lib_scans", "daw_derive_", "daw_th_"}) {
        const BuiltinResult r = raw(name, {N(0), N(0)});
        EXPECT_FALSE(r.ok()) << name;
    }
    EXPECT_EQ(c("daw_th_vocab", {N(1), N(2)}), c("daw_th_vocab"));
}

}  // namespace
}  // namespace daw_cmd_test
