// The instrument tuning check on a test instrument that plays a harmonic
// tone at a chosen offset from its keys.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "daw/vocal/tuning_check.h"

namespace {

using namespace tovu::daw;

// Plays its key `cents` away; `pitched_keys` limits which keys sound at all.
class TcTone : public Instrument {
public:
    // The limit counts notes played, not particular keys: the first pitched_keys notes sound and
    // later ones are silent. Zero gives an instrument that makes no sound.
    TcTone(float rate, double cents, int pitched_keys = 4) : rate_(rate), cents_(cents), pitched_(pitched_keys) {}
    void note_on(std::uint8_t key, float) override {
        // The counter is not reset by any method, so a second check on the same object would find
        // its sounding notes used up. The tests build a new tone for each check.
        ++played_;
        on_ = played_ <= pitched_;
        // 100 cents make one key: key 69 with an offset of 1200 plays 880 Hz.
        hz_ = 440.0 * std::pow(2.0, (key - 69.0 + cents_ / 100.0) / 12.0);
        phase_ = 0.0;
    }
    void note_off(std::uint8_t) override { on_ = false; }
    void all_notes_off() override { on_ = false; }
    void render(std::span<float> block) override {
        for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
            float v = 0.0f;
            if (on_) {
                // The phase is a member and runs on across blocks, so a block boundary makes no
                // click that could disturb the tracker.
                phase_ += 2.0 * std::numbers::pi * hz_ / rate_;
                v = static_cast<float>(0.3 * std::sin(phase_) + 0.1 * std::sin(2 * phase_));
            }
            // The tone is added to what the block holds, so the caller has to clear the buffer
            // first.
            block[i] += v;
            block[i + 1] += v;
        }
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "tone"; }

private:
    float rate_;
    double cents_, hz_ = 440.0, phase_ = 0.0;
    int pitched_, played_ = 0;
    bool on_ = false;
};

TEST(VocalTuningCheck, OffsetsFoldedIntoTheOctaveFifthAndFourth) {
    struct Row {
        double cents;
        float median;
        float tolerance;  // the octave up plays up to 784 Hz, near the tracker's top
    };
    // Offsets are measured from the nearest pure interval: 700 cents is 2 below the fifth at 702,
    // and 500 is 2 above the fourth at 498.
    for (const Row& r : {Row{3, 3, 1.5f}, Row{1200, 0, 4.0f}, Row{700, -2, 1.5f}, Row{500, 2, 1.5f}, Row{-20, -20, 1.5f}}) {
        TcTone tone(48000.0f, r.cents);
        const vocal::TuningCheck c = vocal::check_tuning(tone, 48000.0f);
        EXPECT_NEAR(c.median_cents, r.median, r.tolerance) << r.cents;
        // The worst deviation is a magnitude, so the row at -20 expects 20.
        EXPECT_NEAR(c.worst_cents, std::fabs(r.median), r.tolerance + 1.0f) << r.cents;
        EXPECT_GT(c.pitched_ratio, 0.9f) << r.cents;
    }
    // 350 lies 148 below the fourth, nearer than the unison at 350 or the fifth at 352.
    EXPECT_NEAR(vocal::folded_deviation(350.0f), -148.0f, 1e-3);
    EXPECT_NEAR(vocal::folded_deviation(-1190.0f), 10.0f, 1e-3);
}

TEST(VocalTuningCheck, SilentAndPartlyPitchedInstruments) {
    TcTone silent(48000.0f, 0.0, 0);
    // With nothing pitched the results are plain zeros, so the ratio must be read to tell silence
    // from perfect tuning.
    const vocal::TuningCheck s = vocal::check_tuning(silent, 48000.0f);
    EXPECT_EQ(s.median_cents, 0.0f);
    EXPECT_EQ(s.worst_cents, 0.0f);
    EXPECT_EQ(s.pitched_ratio, 0.0f);
    TcTone two(48000.0f, 10.0, 2);
    const vocal::TuningCheck t = vocal::check_tuning(two, 48000.0f);
    // Silent keys lower the ratio but do not enter the median, which stays at 10.
    EXPECT_NEAR(t.median_cents, 10.0f, 1.5f);
    EXPECT_NEAR(t.pitched_ratio, 0.5f, 0.05f);
}

}  // namespace
