// The kit pad of one chop: its cut, the tuning kept within two octaves and a
// semitone, the fades, and the gate, loop and choke from the chop's flags.
#include <gtest/gtest.h>

#include "daw/chops/chop_kit.h"

namespace tovu::daw::chops {
namespace {

TEST(KitPads, OnePadPerChopWithItsSettings) {
    struct Case {
        KitSliceKey chop;
        float semis;
        float cents;
        bool gate;
        bool loop;
    };
    const Case cases[] = {
        {{100, 400, -30, 150, 1, 3, 0}, -24.0f, 100.0f, true, false},
        {{0, 50, 30, -150, 0, 2, 1}, 24.0f, -100.0f, true, true},
        {{5, 9, 7, -20, 0, 0, 2}, 7.0f, -20.0f, false, false},
        {{5, 9, 0, 0, 0, 0, 3}, 0.0f, 0.0f, false, true},
    };
    std::vector<KitSliceKey> chops;
    for (const Case& c : cases) chops.push_back(c.chop);
    const std::vector<SlicerSlice> pads = kit_pads_from_chops(chops);
    ASSERT_EQ(pads.size(), std::size(cases));
    for (std::size_t i = 0; i < pads.size(); ++i) {
        const Case& c = cases[i];
        const SlicerSlice& p = pads[i];
        EXPECT_EQ(p.start, c.chop.start);
        EXPECT_EQ(p.end, c.chop.end);
        EXPECT_EQ(p.gain, 0.0f);
        EXPECT_EQ(p.pan, 0.0f);
        EXPECT_EQ(p.semis, c.semis) << i;
        EXPECT_EQ(p.cents, c.cents) << i;
        EXPECT_EQ(p.trim_s, 0.0f);
        EXPECT_EQ(p.fade_in, 3.0f);
        EXPECT_EQ(p.fade_out, 25.0f);
        EXPECT_EQ(p.reverse, c.chop.reverse != 0);
        EXPECT_EQ(p.gate, c.gate) << i;
        EXPECT_EQ(p.loop, c.loop) << i;
        EXPECT_EQ(p.choke, c.chop.trigger);
        EXPECT_EQ(p, kit_pad_from_chop(c.chop));
    }
    EXPECT_TRUE(kit_pads_from_chops({}).empty());
}

}  // namespace
}  // namespace tovu::daw::chops
