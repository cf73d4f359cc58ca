/*
 * Runs the effects the factory lists at three sample rates, with all parameters at 0 or all at 1,
 * and asks for finite output from a fixed set of names. Each combination gets a fresh effect that
 * then takes its blocks in order without a reset, so state spoiled by one block can show in a
 * later one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "daw/fx/effect_factory.h"

namespace tovu::daw {
namespace {

// Every effect at odd and ordinary rates, fed silence, an impulse,
// denormals, NaN and infinities in blocks of awkward sizes, with every
// parameter at both ends. Sanitizers catch any stray index; the effects
// that make their samples safe must also give finite output.
TEST(EffectRobustness, HostileInputAndExtremeSettings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (std::string_view name : effect_display_names()) {
        // Names are matched exactly. An effect that is not listed still runs through the same
        // blocks, but its samples are not checked.
        const bool safe_output = name == "Shimmer Verb" || name == "Param EQ" || name == "Hyper Chorus" ||
                                 name == "Flanger" || name == "Phaser" || name == "Comb" || name == "Freq Shifter" ||
                                 name == "Granular Cloud" || name == "Stutter" || name == "Tape Stop" ||
                                 name == "Volume Shaper" || name == "Articulator" || name == "Digitize" ||
                                 name == "Colour Bass";
        for (float rate : {8000.0f, 44100.0f, 96000.0f}) {
            for (float setting : {0.0f, 1.0f}) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(rate) + " setting " +
                             std::to_string(setting));
                auto fx = make_effect(name, rate);
                ASSERT_NE(fx, nullptr);
                for (const auto& p : effect_default_params(name)) fx->set_param(p.name, setting);
                std::vector<float> block;
                for (std::size_t size : {0u, 1u, 2u, 127u, 128u, 4096u}) {
                    block.assign(size, 0.0f);
                    // The impulse fills one stereo frame, so it needs two samples; sizes 0 and 1
                    // stay silent. Sizes 1 and 127 also end on half a frame.
                    if (size > 1) block[0] = block[1] = 1.0f;
                    fx->process(block);
                    if (safe_output) {
                        for (float v : block) ASSERT_TRUE(std::isfinite(v));
                    }
                }
                // 1e-42 is below the smallest normal float, about 1.18e-38, so it is held as a
                // subnormal.
                block.assign(256, 1e-42f);
                fx->process(block);
                block = {nan, inf, -inf, 0.5f, nan, nan, 2.0f, -2.0f};
                fx->process(block);
                if (safe_output) {
                    for (float v : block) ASSERT_TRUE(std::isfinite(v));
                }
                // Silence after the NaN block shows whether a bad value stayed in a delay line or
                // filter: with no new input, it could only come from kept state.
                block.assign(4096, 0.0f);
                fx->process(block);
                if (safe_output) {
                    for (float v : block) ASSERT_TRUE(std::isfinite(v));
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovu::daw
