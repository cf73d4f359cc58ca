/*
 * Pins the order, count and spelling of the instruments' parameter and preset names. Parameter
 * positions are checked at the borders between blocks, so a name added or removed in the middle
 * shifts a later border and fails. The shared helper checks each list for duplicates and
 * underscores.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "daw/inst/instrument_factory.h"
#include "daw/inst/param_names.h"
#include "daw/inst/preset_names.h"

namespace tovu::daw {
namespace {

// Takes any list whose elements convert to std::string. An insert that reports false means the
// name was already seen.
template <class List>
void expect_unique_without_underscores(const List& names) {
    std::set<std::string> seen;
    for (const auto& n : names) {
        EXPECT_TRUE(seen.insert(std::string(n)).second) << n;
        EXPECT_EQ(std::string(n).find('_'), std::string::npos) << n;
    }
}

TEST(ParamNames, Chip) {
    // Positions 39 to 110 hold four blocks of 18 names, a length, a loop and 16 steps in the
    // first: 39 + 4 * 18 = 111, the total.
    const auto n = chip_param_names();
    ASSERT_EQ(n.size(), 111u);
    expect_unique_without_underscores(n);
    EXPECT_EQ(n[0], "chip");
    EXPECT_EQ(n[38], "detune");
    EXPECT_EQ(n[39], "v len");
    EXPECT_EQ(n[40], "v loop");
    EXPECT_EQ(n[41], "v s0");
    EXPECT_EQ(n[56], "v s15");
    EXPECT_EQ(n[57], "a len");
    EXPECT_EQ(n[110], "p s15");
    // A second call must return the same storage, not a fresh copy.
    EXPECT_EQ(chip_param_names().data(), n.data());
}

TEST(ParamNames, Zarad) {
    // Four blocks of 20 names start at 33, each with 16 points from its fifth name on. The last
    // point of the fourth is 33 + 3 * 20 + 4 + 15 = 112.
    const auto n = growl_param_names();
    ASSERT_EQ(n.size(), 287u);
    expect_unique_without_underscores(n);
    EXPECT_EQ(n[32], "hold");
    EXPECT_EQ(n[33], "l1 len");
    EXPECT_EQ(n[37], "l1 p0");
    EXPECT_EQ(n[112], "l4 p15");
    EXPECT_EQ(n[113], "m l1p");
    EXPECT_EQ(n[114], "m l1w");
    EXPECT_EQ(n[224], "m whly");
    EXPECT_EQ(n[225], "talk");
    EXPECT_EQ(n[233], "t s0");
    EXPECT_EQ(n[249], "comb");
    EXPECT_EQ(n[286], "l4 div");
}

TEST(ParamNames, RazuvLayout) {
    ASSERT_EQ(razuv_fixed_params().size(), 102u);
    // After the 102 fixed names, eight blocks of 36 (four names, 16 x and 16 y) reach 102 + 288 =
    // 390, where the "x " names begin.
    const auto& l = razuv_param_layout();
    ASSERT_EQ(l.names.size(), 702u);
    expect_unique_without_underscores(l.names);
    // Equal sizes mean that no two names share an index entry.
    EXPECT_EQ(l.index.size(), 702u);
    EXPECT_EQ(l.names[101], "b user");
    EXPECT_EQ(l.names[102], "m1 len");
    EXPECT_EQ(l.names[106], "m1 x0");
    EXPECT_EQ(l.names[122], "m1 y0");
    EXPECT_EQ(l.names[390], "x m1pit");
    EXPECT_EQ(l.names[701], "x whldlw");
    EXPECT_EQ(l.index.at("cut"), 26u);
    EXPECT_EQ(l.index.at("x m1cut"), 398u);
    EXPECT_EQ(l.index.count("x_m1cut"), 0u);
    EXPECT_EQ(razuv_fixed_params()[26].value, 0.7f);
    EXPECT_EQ(razuv_fixed_params()[52].name, "tempo");
    EXPECT_EQ(razuv_fixed_params()[52].value, 0.57f);
}

TEST(PresetNames, Lists) {
    struct Case {
        const char* kind;
        std::size_t count;
        const char* first;
        const char* last;
    };
    for (const Case c : {Case{"chip", 47, "Coin", "Lo-Fi Square"},
                         Case{"cinema", 41, "White Noise Riser", "Alien Signal"},
                         Case{"slicer", 14, "Trap Yo Roll", "FX Hits"},
                         Case{"growl", 141, "wobble", "yoi comb"},
                         Case{"synth", 5, "Init Saw", "Hybrid Pad"},
                         Case{"pluck", 26, "Nylon Guitar", "Hammered Bell String"}}) {
        SCOPED_TRACE(c.kind);
        const auto names = builtin_preset_names(c.kind);
        ASSERT_EQ(names.size(), c.count);
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        expect_unique_without_underscores(std::vector<std::string_view>(names.begin(), names.end()));
        const auto inst = make_instrument(c.kind, 48000.0f);
        // Comparing addresses shows that the instrument hands out this very list, so the two
        // cannot drift apart.
        EXPECT_EQ(inst->preset_names().data(), names.data());
    }
    for (const char* none : {"sampler", "script", "drums", "sf2", ""})
        EXPECT_TRUE(builtin_preset_names(none).empty()) << none;
}

}  // namespace
}  // namespace tovu::daw
