// The instrument tuning check on a test instrument that plays a harmonic
// tone at a chosen offset from its keys.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "daw/inst/instrument_factory.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/tuning_check.h"

namespace {

using namespace tovu::daw;

// Plays its key `cents` away; `pitched_keys` limits which keys sound at all.
class TcTone : public Instrument {
public:
    TcTone(float rate, double cents, int pitched_keys = 4) : rate_(rate), cents_(cents), pitched_(pitched_keys) {}
    void note_on(std::uint8_t key, float) override {
        ++played_;
        on_ = played_ <= pitched_;
        hz_ = 440.0 * std::pow(2.0, (key - 69.0 + cents_ / 100.0) / 12.0);
        phase_ = 0.0;
    }
    void note_off(std::uint8_t) override { on_ = false; }
    void all_notes_off() override { on_ = false; }
    void render(std::span<float> block) override {
        for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
            float v = 0.0f;
            if (on_) {
                phase_ += 2.0 * std::numbers::pi * hz_ / rate_;
                v = static_cast<float>(0.3 * std::sin(phase_) + 0.1 * std::sin(2 * phase_));
            }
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
    for (const Row& r : {Row{3, 3, 1.5f}, Row{1200, 0, 4.0f}, Row{700, -2, 1.5f}, Row{500, 2, 1.5f}, Row{-20, -20, 1.5f}}) {
        TcTone tone(48000.0f, r.cents);
        const vocal::TuningCheck c = vocal::check_tuning(tone, 48000.0f);
        EXPECT_NEAR(c.median_cents, r.median, r.tolerance) << r.cents;
        EXPECT_NEAR(c.worst_cents, std::fabs(r.median), r.tolerance + 1.0f) << r.cents;
        EXPECT_GT(c.pitched_ratio, 0.9f) << r.cents;
    }
    EXPECT_NEAR(vocal::folded_deviation(350.0f), -148.0f, 1e-3);
    EXPECT_NEAR(vocal::folded_deviation(-1190.0f), 10.0f, 1e-3);
}

TEST(VocalTuningCheck, SilentAndPartlyPitchedInstruments) {
    TcTone silent(48000.0f, 0.0, 0);
    const vocal::TuningCheck s = vocal::check_tuning(silent, 48000.0f);
    EXPECT_EQ(s.median_cents, 0.0f);
    EXPECT_EQ(s.worst_cents, 0.0f);
    EXPECT_EQ(s.pitched_ratio, 0.0f);
    TcTone two(48000.0f, 10.0, 2);
    const vocal::TuningCheck t = vocal::check_tuning(two, 48000.0f);
    EXPECT_NEAR(t.median_cents, 10.0f, 1.5f);
    EXPECT_NEAR(t.pitched_ratio, 0.5f, 0.05f);
}

// The check written out note after note: play, record, track, read.
vocal::TuningCheck plain_check(Instrument& inst, float rate) {
    std::vector<float> block(512), deviations;
    std::size_t pitched = 0, frames = 0;
    const std::size_t need = static_cast<std::size_t>(0.8f * rate);
    for (std::uint8_t key : {48, 55, 60, 67}) {
        inst.all_notes_off();
        for (int i = 0; i < 8; ++i) {
            std::fill(block.begin(), block.end(), 0.0f);
            inst.render(block);
        }
        inst.note_on(key, 0.85f);
        std::vector<float> rec;
        while (rec.size() / 2 < need) {
            std::fill(block.begin(), block.end(), 0.0f);
            inst.render(block);
            rec.insert(rec.end(), block.begin(), block.end());
        }
        inst.note_off(key);
        std::vector<float> mono = vocal::downmix_to_mono(rec);
        mono.erase(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(mono.size() / 5));
        const vocal::PitchCurve curve = vocal::track_vocal_pitch(mono, rate);
        std::vector<float> kept = vocal::pitched_frames(curve.hz);
        pitched += kept.size();
        frames += curve.hz.size();
        if (kept.size() < 5) continue;
        std::sort(kept.begin(), kept.end());
        const float d = 1200.0f * std::log2(kept[kept.size() / 2] /
                                            (440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f)));
        deviations.push_back(vocal::folded_deviation(d));
    }
    inst.all_notes_off();
    vocal::TuningCheck out;
    for (float d : deviations) out.worst_cents = std::max(out.worst_cents, std::fabs(d));
    if (!deviations.empty()) {
        std::sort(deviations.begin(), deviations.end());
        out.median_cents = deviations[deviations.size() / 2];
    }
    out.pitched_ratio = static_cast<float>(pitched) / static_cast<float>(frames == 0 ? 1 : frames);
    return out;
}

// The notes' readings taken beside the next note's playing give the check
// of one note after another, to the bit: tones in and out of tune, one
// that sounds for its first keys only (the instrument's state runs from
// note to note), silence, two rates, and the workstation's own
// instruments, whose tails, envelopes and effects carry from one note
// into the next; the instrument is left as the plain check leaves it.
TEST(VocalTuningCheck, ReadingsBesideThePlayingAreTheNoteByNoteCheck) {
    struct Case {
        std::string kind;  // a factory kind, or "tone"
        float rate;
        double cents;
        int pitched_keys;
    };
    const std::vector<Case> cases = {
        {"tone", 48000.0f, 3.0, 4},  {"tone", 48000.0f, -37.0, 4}, {"tone", 44100.0f, 700.0, 3},
        {"tone", 48000.0f, 10.0, 1}, {"tone", 22050.0f, 0.0, 0},   {"synth", 48000.0f, 0, 0},
        {"nova", 48000.0f, 0, 0},    {"razuv", 44100.0f, 0, 0},
    };
    auto make = [](const Case& c) -> std::unique_ptr<Instrument> {
        if (c.kind == "tone") return std::make_unique<TcTone>(c.rate, c.cents, c.pitched_keys);
        return make_instrument(c.kind, c.rate);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + std::to_string(c.rate) + " " + std::to_string(c.cents));
        std::unique_ptr<Instrument> a = make(c), b = make(c);
        ASSERT_TRUE(a && b);
        // A second check on a tone starts from the state the first left.
        for (int round = 0; round < (c.kind == "tone" ? 2 : 1); ++round) {
            const vocal::TuningCheck got = vocal::check_tuning(*a, c.rate);
            const vocal::TuningCheck want = plain_check(*b, c.rate);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.median_cents), std::bit_cast<std::uint32_t>(want.median_cents));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.worst_cents), std::bit_cast<std::uint32_t>(want.worst_cents));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.pitched_ratio), std::bit_cast<std::uint32_t>(want.pitched_ratio));
        }
        // Left as the plain check leaves it: the next block sounds the same.
        std::vector<float> x(512, 0.0f), y(512, 0.0f);
        a->render(x);
        b->render(y);
        EXPECT_EQ(x, y);
    }
}

}  // namespace
