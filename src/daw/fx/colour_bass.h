// "Colour Bass": tunes a signal to the song's harmony. It follows the keys
// sounding on other tracks (or its own, or one chosen track), reduces them
// to pitch classes and runs the signal through resonators (or combs) tuned
// to them, level-matched, with an optional clean low band.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "daw/dsp/delay_line.h"
#include "daw/dsp/svf.h"
#include "daw/fx/effect.h"
#include "daw/fx/key_link.h"

namespace tovu::daw {

class ColourBass final : public Effect {
public:
    explicit ColourBass(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Colour Bass"; }
    // C..B: 1 when the pitch class sounds; then the level-matching ratio.
    std::vector<float> meters() const override;
    // "chord": the pitch classes sounding, as names.
    std::string query(std::string_view key) const override;
    std::optional<EffectLink> link() const override { return keys_.link; }
    void set_link(std::span<const std::uint8_t> keys, double beat, double span_end) override;

    std::uint16_t mask() const { return mask_; }
    unsigned mode() const { return mode_; }
    // Notes the resonators are heading for, one per active slot.
    std::vector<float> target_notes() const;

private:
    struct Slot {
        float note = 0.0f, target = 0.0f, amp = 0.0f, target_amp = 0.0f;
        float c[2][4] = {};  // a1, a2, a3, k per side
        float s[2][2] = {};
        float delay[2] = {2.0f, 2.0f};
        bool active = false;
    };
    void relink();
    void retune();
    void update_slots(float glide, float amp_factor);

    KeyLink keys_;
    std::vector<DelayLine> lines_;
    Slot slots_[24];
    unsigned follow_ = 0, track_ = 0, mode_ = 0, span_ = 3;
    float comb_z_[12] = {};
    SvfState split_[2];
    float sample_rate_;
    float q_ = 45.0f, low_ = 36.0f, glide_ = 0.015f, tilt_ = 0.0f, keep_low_ = 113.0f, spread_ = 0.0f;
    float drive_ = 0.0f, trim_db_ = 0.0f, mix_ = 1.0f;
    float in_power_ = 0.0f, out_power_ = 0.0f, ratio_ = 1.0f, gate_ = 0.0f;
    std::uint32_t counter_ = 0;
    std::uint16_t mask_ = 0;
    bool notes_changed_ = false;
};

// The names of the pitch classes in the effect's mask, from C, joined by spaces.
std::string colour_bass_chord_text(const ColourBass& fx);

std::unique_ptr<Effect> colour_bass_new(float sample_rate);

}  // namespace tovu::daw
