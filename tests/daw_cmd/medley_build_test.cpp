// The medley build command's arguments and placement: the seed, section
// count and tempo readings, the story split of the option text, and a
// medley appended after an existing song (ruler tags and tempo kept).
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

class DawMedley : public DawCommands {
protected:
    // Two songs of 16 beats each (4 phrases of 2 bars), written as MIDI.
    std::string folder() {
        const std::filesystem::path m = dir() / "m";
        std::filesystem::create_directories(m);
        for (int s = 0; s < 2; ++s) {
            c("daw_new");
            const double t = num("daw_track_add", {S("synth"), S("")});
            c("daw_clip_add_midi", {N(t), N(0), N(16)});
            for (int i = 0; i < 16; ++i)
                c("daw_note_add", {N(t), N(0), N(i), N(0.5), N(60 + s * 5 + (i % 3) * 2), N(0.8)});
            EXPECT_EQ(num("daw_midi_export_project", {S((m / (s ? "b.mid" : "a.mid")).string())}), 1);
        }
        c("daw_new");
        return m.string();
    }
    std::string build(const std::string& folder, Value sections, Value seed, Value tempo, const std::string& options) {
        return c("daw_song_medley_build", {S(folder), N(2), std::move(sections), S(""), S(""), S(""), std::move(seed),
                                           std::move(tempo), S(options)});
    }
    static constexpr const char* kQuiet = "feel=0;design=0;expr=off;flow=off;risers=off;cinema=off";
};

TEST_F(DawMedley, ArgumentReadings) {
    const std::string m = folder();
    struct Case {
        double sections, seed, tempo;
        const char* head;
        double bpm;
    };
    const Case cases[] = {
        {1, 1, 0, "Medley: 2 phrases from 2 files (4 in all) at 120 bpm", 120},
        {-7, 1, 20, "Medley: 2 phrases from 2 files (4 in all) at 120 bpm", 120},
        {3, 1, 20.5, "Medley: 3 phrases from 2 files (4 in all) at 20 bpm", 40},
        {3, 1, 300, "Medley: 3 phrases from 2 files (4 in all) at 300 bpm", 240},
    };
    for (const Case& k : cases) {
        c("daw_new");
        const std::string got = build(m, N(k.sections), N(k.seed), N(k.tempo), kQuiet);
        EXPECT_EQ(got.rfind(k.head, 0), 0u) << got;
        EXPECT_EQ(num("daw_bpm"), k.bpm) << got;
    }
    c("daw_new");
    const std::string negative = build(m, N(4), N(-3.7), N(0), kQuiet);
    c("daw_new");
    EXPECT_EQ(build(m, N(4), N(3), N(0), kQuiet), negative);
    c("daw_new");
    EXPECT_EQ(build(m, N(4), S("3"), N(0), kQuiet), negative);
    c("daw_new");
    EXPECT_EQ(build("", N(4), N(3), N(0), kQuiet), "Not enough phrases: the folder needs MIDI files with notes");
}

TEST_F(DawMedley, StoryEndsTheOptionText) {
    const std::string m = folder();
    const std::string got = build(m, N(2), N(1), N(0), std::string(kQuiet) + ";genre=trance;story= a dark storm; genre=pop ");
    EXPECT_EQ(c("daw_meta_get", {S("ai.genre")}), "trance");
    EXPECT_EQ(got.rfind("Medley: 2 phrases", 0), 0u) << got;
}

TEST_F(DawMedley, AppendsAfterTheSongAndKeepsItsTempo) {
    const std::string m = folder();
    c("daw_set_bpm", {N(100)});
    const double t = num("daw_track_add", {S("synth"), S("")});
    c("daw_clip_add_midi", {N(t), N(1), N(12)});
    c("daw_meta_set", {S("sections"), S("0:16:intro;")});
    c("daw_meta_set", {S("ai.genre"), S("jazz")});
    const std::string got = build(m, N(2), N(1), N(90), kQuiet);
    EXPECT_EQ(num("daw_bpm"), 100);
    EXPECT_EQ(c("daw_meta_get", {S("ai.genre")}), "jazz");
    EXPECT_EQ(c("daw_meta_get", {S("sections")}).rfind("0:16:intro;16:", 0), 0u) << c("daw_meta_get", {S("sections")});
    // The main clips carry the phrase tag after the middle dot.
    const double clips = num("daw_clip_count", {N(t + 1)});
    EXPECT_GE(clips, 1);
    EXPECT_NE(c("daw_clip_name", {N(t + 1), N(0)}).find(" \xC2\xB7 "), std::string::npos);
}

}  // namespace
}  // namespace daw_cmd_test
