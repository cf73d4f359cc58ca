// The Rodiv E General MIDI bank, patch round trips through the instrument,
// and building instruments from patches.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "daw/fx/effect_factory.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/synth_x.h"
#include "daw/patch/gm_bank.h"
#include "daw/project/load.h"
#include "daw/project/model.h"
#include "daw/project/preset_instrument.h"

namespace tovu::daw {
namespace {

// The folder is set before the bank is asked for, and only on the first call, as the static
// initialiser runs once. Each test that goes through this helper can therefore run alone or in any
// order.
std::span<const PatchText> bank() {
    static const bool once = [] {
        set_instruments_folder(std::filesystem::path(TOVU_SOURCE_DIR) / "instruments");
        return true;
    }();
    (void)once;
    return synth_x_bank();
}

TEST(GmBank, HoldsTheHundredAndTwentyEightProgramsInOrder) {
    const auto b = bank();
    ASSERT_EQ(b.size(), 128u);
    EXPECT_EQ(b[0].name, "Acoustic Grand Piano");
    EXPECT_EQ(b[127].name, "Gunshot");
    std::size_t with_fx[3] = {0, 0, 0};
    for (std::size_t i = 0; i < b.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i].type, "synth");
        EXPECT_EQ(b[i].name, gm_program_names()[i]);
        EXPECT_EQ(b[i].params.size(), 44u);  // all but bend, bend range and glide
        std::set<std::string> keys;
        for (const auto& [k, v] : b[i].params) {
            keys.insert(k);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
        // The count of 44 above would also hold with a repeated key; 44 distinct keys rule that
        // out.
        EXPECT_EQ(keys.size(), 44u);
        EXPECT_FALSE(keys.count("bend") || keys.count("bend range") || keys.count("glide"));
        // Stops the test before a larger count could index past the three counters.
        ASSERT_LE(b[i].fx.size(), 2u);
        ++with_fx[b[i].fx.size()];
        for (const auto& fx : b[i].fx) {
            // An empty default table means the factory does not know the effect's name. The table
            // also supplies the list that the patch's parameter names are checked against.
            const auto table = effect_default_params(fx.name);
            ASSERT_FALSE(table.empty()) << fx.name;
            for (const auto& [k, v] : fx.params) {
                bool known = false;
                for (const auto& d : table) known = known || d.name == k;
                EXPECT_TRUE(known) << fx.name << " " << k;
            }
        }
    }
    // The three counts add up to 8 + 67 + 53 = 128, one for each program.
    EXPECT_EQ(with_fx[0], 8u);
    EXPECT_EQ(with_fx[1], 67u);
    EXPECT_EQ(with_fx[2], 53u);
    // Program numbers wrap at 128, so 133 means 5. Comparing addresses shows that the bank's own
    // entry is returned and not a copy.
    EXPECT_EQ(&gm_program_patch(128 + 5), &b[5]);
}

TEST(GmBank, EveryPatchLoadsAndSounds) {
    const auto b = bank();
    for (std::size_t i = 0; i < b.size(); ++i) {
        SCOPED_TRACE(b[i].name);
        auto inst = build_preset_instrument(b[i], 48000.0f);
        ASSERT_NE(inst, nullptr);
        auto chain = fx_slots_from_patch(b[i].fx, 48000.0f);
        // A slot count below the patch's effect count would mean that an effect was left out while
        // the chain was built.
        ASSERT_EQ(chain.size(), b[i].fx.size());
        inst->note_on(60, 0.8f);
        // Half a second of interleaved stereo at 48 kHz. The 48000 floats divide into exactly 375
        // blocks of 128, so no block runs past the end.
        std::vector<float> out(2 * 24000, 0.0f);
        for (std::size_t at = 0; at < out.size(); at += 128) {
            std::span<float> block(out.data() + at, 128);
            if (at == out.size() / 2) inst->note_off(60);
            inst->render(block);
            for (auto& slot : chain) fx_slot_process(slot, block);
        }
        double sum = 0.0, peak = 0.0;
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v));
            sum += double(v) * v;
            peak = std::max(peak, double(std::abs(v)));
        }
        const double rms = std::sqrt(sum / out.size());
        // The bank sits about 10 dB under full scale so that a song's parts sum below it.
        EXPECT_GT(rms, 0.001);
        // A peak of 4 is about 12 dB over full scale: the limit catches a patch that runs away,
        // not one that is merely loud.
        EXPECT_LT(peak, 4.0);
    }
}

TEST(GmBank, PatchesSetTheInstrumentAndRoundTrip) {
    const PatchText& piano = bank()[0];
    auto inst = build_preset_instrument(piano, 48000.0f);
    auto* synth = dynamic_cast<SynthX*>(inst.get());
    ASSERT_NE(synth, nullptr);
    for (const auto& [k, v] : piano.params) EXPECT_NEAR(*synth->get_param(k), v, 1e-6f) << k;

    // The instrument's own list written and read back reaches the same sound.
    synth->load_preset("Hybrid Pad");
    synth->set_param("filt mode", 0.5f);
    // Glide is one of the keys the bank's patches leave out, so only this round trip covers it.
    synth->set_param("glide", 0.3f);
    // An owned list is taken because it is compared with a second instrument's list after the text
    // has been written and parsed.
    const OwnedParams before = synth->params_owned();
    std::vector<std::pair<std::string, float>> pairs;
    for (const auto& p : before) pairs.emplace_back(p.name, p.value);
    const std::string text = write_patch_text("synth", "Pad copy", pairs, {});
    const PatchText back = parse_patch_text(text);
    auto again = build_preset_instrument(back, 48000.0f);
    ASSERT_NE(again, nullptr);
    const OwnedParams after = again->params_owned();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        // The tolerance leaves room for values written with three decimals, which can be off by
        // 0.0005.
        EXPECT_NEAR(after[i].value, before[i].value, 0.0006f) << after[i].name;
    }
    PatchText unknown;
    unknown.type = "no such kind";
    EXPECT_EQ(build_preset_instrument(unknown, 48000.0f), nullptr);
}

}  // namespace
}  // namespace tovu::daw
