/*
 * Checks the table that sorts function names into numbered kinds, and the display name, group and
 * colour looked up from each number. The first test feeds names to the classifier and compares
 * plain numbers, so renumbering a kind breaks it. The second goes from the number to its strings
 * and then sweeps the whole range for well-formed colours.
 */
#include "viz/kinds.h"

#include <gtest/gtest.h>

namespace tovu::viz {
namespace {

TEST(VizKinds, ClassifierTakesExactNamesThenTheLongestPrefix) {
    struct Case {
        const char* name;
        int kind;
    };
    // vtex_r matches no prefix longer than vtex_ and gets 8, while vtex_rings_big extends
    // vtex_rings and gets 0. Some names count only when exact: print is 58 but printx falls to 62.
    const Case cases[] = {
        {"", 62},
        {"vtex_", 8},
        {"vtex_rings", 0},
        {"vtex_rings_big", 0},
        {"vtex_r", 8},
        {"vtex_hyperbolic", 7},
        {"vtex_rainbow", 9},
        {"vtex_spiral2", 1},
        {"tex_noise", 15},
        {"text_get", 56},
        {"text_x", 62},
        {"MIDIOut", 21},
        {"midi", 62},
        {"midi_in", 21},
        {"audio_tone", 16},
        {"audio_boom", 19},
        {"ui_radar", 43},
        {"ui_radar2", 42},
        {"ui_", 42},
        {"music_note", 22},
        {"music_notes", 21},
        {"draw_line_3d", 34},
        {"font_text_3d", 34},
        {"draw_line", 35},
        {"font_load", 47},
        {"AABB", 32},
        {"aabb", 32},
        {"key", 62},
        {"string", 62},
        {"rigidbody2", 62},
        {"printx", 62},
        {"xvtex_rings", 62},
        {"ลายวงซ้อน", 0},
        {"ลายเกลียวหมุน", 1},
        {"打印", 58},
        {"вывести", 58},
        {"เติม", 53},
        {"print", 58},
        {"sin", 36},
        {"blake3", 23},
    };
    for (const Case& c : cases) EXPECT_EQ(viz_kind_of(c.name), c.kind) << c.name;
}

TEST(VizKinds, NamesGroupsAndColours) {
    EXPECT_EQ(viz_kind_name(0), "rings");
    EXPECT_EQ(viz_kind_name(27), "secret share");
    EXPECT_EQ(viz_kind_name(62), "fn call");
    EXPECT_EQ(viz_kind_name(64), "const");
    // A number past the last kind, such as 200, also lands in the code group.
    for (const VizKind k : {62, 63, 64, 200}) EXPECT_EQ(viz_group_name(k), "code");
    EXPECT_EQ(viz_group_name(15), "math");
    EXPECT_EQ(viz_group_name(39), "system");
    EXPECT_EQ(viz_group_name(48), "geometry");
    EXPECT_EQ(viz_kind_color(8), "#50fa7b");
    EXPECT_EQ(viz_kind_color(64), "#50fa7b");
    EXPECT_EQ(viz_kind_color(62), "#6ab0f5");
    for (VizKind k = 0; k < kKindCount; ++k) {
        const std::string_view c = viz_kind_color(k);
        // The length is asserted first because the next line indexes the string.
        ASSERT_EQ(c.size(), 7u) << int(k);
        EXPECT_EQ(c[0], '#');
        EXPECT_EQ(c.find_first_not_of("0123456789abcdef", 1), std::string_view::npos) << c;
    }
}

}  // namespace
}  // namespace tovu::viz
