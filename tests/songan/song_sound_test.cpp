// The one-line sound description of an analysed song.
#include <gtest/gtest.h>

#include "songan/song_sound.h"

namespace tovu::songan {
namespace {

// The three doubles sit side by side, so swapped arguments still compile: width comes before
// swing. Part names, melody scores and sound words stay empty, which makes the line end at the
// straight or swung word until a test fills them in.
music::SongAnalysis sounding(double brightness, double width, double swing, float loudness) {
    music::SongAnalysis a;
    a.brightness = brightness;
    a.stereo_width = width;
    a.swing = swing;
    a.loudness = loudness;
    return a;
}

TEST(SongSound, WordsAtTheirThresholds) {
    struct Case {
        double brightness, width, swing;
        const char* line;
    };
    // Each number sits on a limit or just beside it. Brightness 0.12 still reads dark and 0.121
    // balanced, width 0.08 narrow and 0.081 stereo, swing 0.5 straight and 0.51 swung. The
    // loudness of -9.34 is shown with one decimal, as -9.3.
    for (const Case c : {Case{0.3, 0.3, 0.0, "-9.3 LUFS, bright and wide, straight"},
                         Case{0.22, 0.25, 0.5, "-9.3 LUFS, balanced and stereo, straight"},
                         Case{0.12, 0.08, 0.51, "-9.3 LUFS, dark and narrow, swung"},
                         Case{0.121, 0.081, 0.2, "-9.3 LUFS, balanced and stereo, straight"}})
        EXPECT_EQ(describe_song_sound(sounding(c.brightness, c.width, c.swing, -9.34f)), c.line);
}

TEST(SongSound, MelodyPartsAndSounds) {
    auto a = sounding(0.3, 0.3, 0, -9.34f);
    // Three names with two scores: only the first two parts are considered,
    // and a score of exactly 0.35 names its part.
    a.part_names = {"vox", "bass", "lead"};
    a.melody_scores = {0.35, 0.1};
    EXPECT_EQ(describe_song_sound(a), "-9.3 LUFS, bright and wide, straight; a voice / lead melody in: vox");
    // 0.34 falls just short, so bass is left out while the parts on both sides of it are named.
    a.melody_scores = {0.9, 0.34, 1.0};
    EXPECT_EQ(describe_song_sound(a), "-9.3 LUFS, bright and wide, straight; a voice / lead melody in: vox, lead");
    a.bass_sound = "reese";
    a.lead_sound = "supersaw";
    EXPECT_EQ(sounds_like_text(a), "reese bass, supersaw lead");
    EXPECT_EQ(describe_song_sound(a),
              "-9.3 LUFS, bright and wide, straight; a voice / lead melody in: vox, lead; sounds like: reese bass, "
              "supersaw lead");
    // Scores without names give no melody phrase at all, and its separator goes too.
    a.part_names.clear();
    EXPECT_EQ(describe_song_sound(a), "-9.3 LUFS, bright and wide, straight; sounds like: reese bass, supersaw lead");
    a.bass_sound.clear();
    // Not every sound word reaches the text: soft gives nothing, while pluck below is named.
    a.lead_sound = "soft";
    EXPECT_EQ(sounds_like_text(a), "");
    EXPECT_EQ(bass_lead_sound_words(a), "");
    EXPECT_EQ(describe_song_sound(a), "-9.3 LUFS, bright and wide, straight");
    a.lead_sound = "pluck";
    EXPECT_EQ(bass_lead_sound_words(a), "pluck lead");
}

}  // namespace
}  // namespace tovu::songan
