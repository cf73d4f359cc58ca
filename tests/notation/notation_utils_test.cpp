/*
 * Checks small helpers through literal inputs and expected results, with the weight on edges:
 * blank text, NaN, range ends and integer extremes. The cases share no state, so they can run in
 * any order. Only the font case touches the disk, in a temporary folder it creates and removes
 * itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "notation/notation_utils.h"
#include "notation/score_fonts.h"

namespace tovu::daw::notation {
namespace {

TEST(NotationUtils, LogLinesAndOneLineTests) {
    EXPECT_FALSE(tool_log_line_wanted("   "));
    EXPECT_FALSE(tool_log_line_wanted("2024 | INFO | loaded"));
    EXPECT_FALSE(tool_log_line_wanted("x FutureWarning: y"));
    EXPECT_TRUE(tool_log_line_wanted("epoch 3"));
    // Names match after trimming and regardless of case. Kind 0 is a valid result, so test whether
    // the optional holds a value, not whether the number is nonzero.
    EXPECT_EQ(rig_block_kind_by_name("  noise gate "), std::optional<unsigned>{0});
    EXPECT_EQ(rig_block_kind_by_name("SLICER"), std::optional<unsigned>{19});
    EXPECT_EQ(rig_block_kind_by_name("Compressor2"), std::nullopt);
    EXPECT_EQ(rig_block_kind_by_name(""), std::nullopt);
    EXPECT_TRUE(is_strictly_inside(0.5, 0, 1));
    // Comparisons carry a tolerance: 1e-10 above the edge still counts as on it, and 1e-10 below a
    // minimum still reaches it.
    EXPECT_FALSE(is_strictly_inside(1e-10, 0, 1));
    EXPECT_TRUE(is_at_least(1 - 1e-10, 1));
    EXPECT_FALSE(is_positive_finite_pair(1, 0));
    EXPECT_FALSE(is_positive_finite_pair(NAN, 1));
    EXPECT_EQ(inverse_amount(0.25f), 0.75f);
    EXPECT_EQ(inverse_amount(-1.0f), 1.0f);
    EXPECT_EQ(inverse_amount(NAN), 0.0f);
    EXPECT_FALSE(is_existing_file_path(""));
    // The root exists but is a directory, so existence alone is not enough.
    EXPECT_FALSE(is_existing_file_path("/"));
    Clip c = clip_new("c", 0, 4);
    Note n;
    n.key = 61;
    // Starts exactly at the clip's end, beat 4: its key is still listed, but the end itself is
    // excluded.
    n.start = 4;
    c.notes.push_back(n);
    EXPECT_EQ(clip_note_keys(c), (std::vector<std::uint8_t>{61}));
    EXPECT_FALSE(note_starts_before_clip_end(n, c));
}

TEST(NotationUtils, ImportWordsRanksAndSteps) {
    std::vector<ImportCatalogueEntry> e{{"Warm", "bass", "", "x", "", "nova", "pad", "GM"},
                                        {"Bass", "y", "", "z", "", "chip", "bass", "GM"},
                                        {"bass", "q", "", "w", "", "nova", "bass", "GM"},
                                        {"Other", "o", "Alt", "Fourth", "", "nova", "fx", "User"}};
    EXPECT_EQ(import_match_word(e, "nova", "  Bass "), &e[2]);  // a first name wins over an earlier second name
    EXPECT_EQ(import_match_word(e, "nova", "alt"), &e[3]);
    EXPECT_EQ(import_match_word(e, "nova", "fourth"), &e[3]);
    // A blank word must not match the entries' empty name fields.
    EXPECT_EQ(import_match_word(e, "nova", " "), nullptr);
    EXPECT_EQ(import_match_word(e, "drum", "bass"), nullptr);
    // Seven steps make an octave: 35 is 5 * 7, giving 5 * 12 = 60. Step 80 is 11 * 7 + 3, giving
    // 132 + 5 = 137, capped at 127.
    EXPECT_EQ(diatonic_step_key(35), 60);
    EXPECT_EQ(diatonic_step_key(-1), 0);
    EXPECT_EQ(diatonic_step_key(0), 0);
    EXPECT_EQ(diatonic_step_key(80), 127);
    EXPECT_EQ(diatonic_step_key(36), 62);
    EXPECT_EQ(diatonic_step_key(INT64_MIN), 0);
    EXPECT_EQ(diatonic_step_key(INT64_MAX), 127);
}

TEST(ScoreFonts, RulesFromAFolder) {
    EXPECT_EQ(base64_text(""), "");
    EXPECT_EQ(base64_text("a"), "YQ==");
    EXPECT_EQ(base64_text("ab"), "YWI=");
    EXPECT_EQ(font_face_css({}), "");
    EXPECT_EQ(sheet_font_css({{"ab", "TDQDaemon", "font/otf"}}),
              "@font-face{font-family:'TDQDaemon';src:url(data:font/otf;base64,YWI=) format('opentype');}\n");
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tovu-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the byte is on disk before the
    // folder is read.
    std::ofstream(dir / "Zurodivi.zar") << "z";
    EXPECT_EQ(font_css_from_folder(dir.string()),
              "@font-face{font-family:'TDQChesilin';src:url(data:font/ttf;base64,eg==) format('truetype');}\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw::notation
