// The vocal effects: "Vox Filter" (steep high-pass with slope and resonance,
// optional low-pass, a two-shelf tilt, and a high-pass that rises while the
// voice is quiet), "Vox Reverb" (pre-delay, early reflections and an
// eight-line modulated feedback delay network with ducking) and "Vocal Halo"
// (de-esser, punch, presence, air, a diffused halo, a doubler and a ducked
// bloom on the mid, the side low-cut and widened). Parameters are 0..1; a
// value that is not a number is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "daw/fx/comb_reverb.h"
#include "daw/fx/effect.h"
#include "daw/fx/vox_biquad.h"

namespace tovu::daw {

// Each channel runs through the high-pass cascade, the low-pass when it is set low enough, then
// the two shelves, and is mixed with the dry input. Setters store values and mark a redesign,
// which the next process() carries out before touching audio.
class VoxFilter final : public Effect {
public:
    explicit VoxFilter(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Vox Filter"; }

    // Designs every section for the high-pass frequency `hp`.
    void design(double hp);
    // The frequency last given to design(). It rises above hp_hz() while the dyn parameter lifts
    // the high-pass.
    double hp_current_hz() const { return hp_current_hz_; }
    double hp_hz() const { return hp_hz_; }
    double lp_hz() const { return lp_hz_; }
    // Each second-order section adds 12 dB per octave, so the three slopes give 12, 24 and 48.
    unsigned hp_sections() const { return slope_ == 0 ? 1u : slope_ == 1 ? 2u : 4u; }
    // The left channel stands for both, since design() gives the two the same coefficients.
    const VoxBiquad& hp_section(std::size_t i) const { return hp_left_[i]; }
    const VoxBiquad& lp_section(std::size_t i) const { return lp_left_[i]; }
    const VoxBiquad& low_shelf() const { return low_shelf_[0]; }
    const VoxBiquad& high_shelf() const { return high_shelf_[0]; }
    double tilt_db() const { return tilt_db_; }

private:
    double sample_rate_;
    // The default low-pass frequency lies above the 17000 Hz limit in process(), so the low-pass
    // is skipped until it is lowered.
    double hp_hz_ = 90.0, lp_hz_ = 20000.0;
    unsigned slope_ = 1;
    double res_ = 0.0, tilt_db_ = 0.0, dyn_ = 0.0;
    std::array<VoxBiquad, 4> hp_left_{}, hp_right_{};
    std::array<VoxBiquad, 2> lp_left_{}, lp_right_{};
    // Indexed by channel, unlike the cascades above, which are indexed by section.
    std::array<VoxBiquad, 2> low_shelf_{}, high_shelf_{};
    double hp_current_hz_ = 90.0;
    // Runs on across blocks, so the spacing of the dyn checks does not depend on block size.
    std::uint64_t sample_count_ = 0;
    float mix_ = 1.0f;
    float level_ = 0.0f, level_attack_, level_release_;
    bool redesign_pending_ = false;
};

// The constructor allocates the delay buffers for the longest settings the parameters can reach.
// Later changes only move read positions and never reallocate.
class VoxReverb final : public Effect {
public:
    explicit VoxReverb(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Vox Reverb"; }

    void design();
    // The allocated size, not the delay in use, which depends on the size parameter and the
    // modulation.
    std::size_t line_length(std::size_t i) const { return lines_[i].buffer.size(); }
    float line_gain(std::size_t i) const { return line_gain_[i]; }
    std::size_t predelay_length() const { return predelay_left_.size(); }
    std::size_t early_length() const { return early_buffer_.size(); }
    float duck_gain() const { return duck_gain_; }

private:
    // One circular delay line of the feedback network. pos is the next slot to write, damp_state
    // the memory of the low-pass in the loop, lfo_phase a position in cycles and lfo_rate its
    // speed in Hz.
    struct FdnLine {
        std::vector<float> buffer;
        std::size_t pos = 0;
        float damp_state = 0.0f;
        float lfo_phase = 0.0f;
        float lfo_rate = 0.0f;
    };
    std::array<FdnLine, 8> lines_;
    std::vector<float> predelay_left_, predelay_right_, early_buffer_;
    // predelay_samples_ is a distance behind the write position; the other two are write
    // positions.
    std::size_t predelay_pos_ = 0, early_pos_ = 0, predelay_samples_ = 0;
    std::array<float, 8> line_gain_{};
    std::array<VoxBiquad, 2> lowcut_{}, highcut_{};
    double lowcut_hz_ = 200.0, highcut_hz_ = 9000.0;
    float sample_rate_;
    float mix_ = 0.25f, decay_s_ = 1.8f, size_ = 1.0f, damp_ = 0.45f, mod_depth_ = 0.3f, duck_ = 0.35f,
          width_ = 1.0f, early_ = 0.4f;
    // duck_level_ follows the dry input, and duck_gain_ glides toward the wet gain derived from
    // it.
    float duck_level_ = 0.0f, duck_attack_, duck_release_, duck_gain_ = 1.0f;
    bool redesign_pending_ = false;
};

class VocalHalo final : public Effect {
public:
    explicit VocalHalo(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Vocal Halo"; }

    const VoxBiquad& focus_section() const { return focus_hp_; }
    float deess_gain() const { return deess_gain_; }
    float bloom_duck() const { return bloom_duck_; }

private:
    struct AllPass {
        float c = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    // An envelope follower with separate speeds up and down, each the share of the remaining
    // distance covered per call. With value 0.2, rise 0.5 and input 1.0, the next value is 0.6.
    // While both speeds are 0 it does not move.
    struct Follower {
        float value = 0.0f, rise = 0.0f, fall = 0.0f;
        void follow(float x) { value += (x - value) * (x > value ? rise : fall); }
    };

    float sample_rate_;
    std::vector<float> doubler_buffer_;
    std::size_t doubler_pos_ = 0;
    CombReverb bloom_reverb_;
    std::vector<float> bloom_scratch_, bloom_dry_;
    VoxBiquad focus_hp_;
    std::array<VoxBiquad, 2> double_hp_{}, double_lp_{};
    std::array<float, 2> doubler_mod_{};
    // The phases start 0.25 apart, so the four do not begin in step.
    std::array<float, 4> lfo_phase_{0.0f, 0.25f, 0.5f, 0.75f};
    VoxBiquad presence_bp_, presence_hp_, air_shelf_, deess_bp_, halo_hp_;
    std::array<VoxBiquad, 2> bloom_hp_{};
    std::uint64_t sample_counter_ = 0;
    float width_ = 0.55f, halo_ = 0.4f, double_ = 0.3f, presence_ = 0.35f, air_ = 0.3f, deess_ = 0.3f,
          punch_ = 0.25f, bloom_ = 0.2f, mix_ = 1.0f;
    std::array<AllPass, 5> halo_allpass_{};
    Follower punch_fast_, punch_slow_, mid_env_, deess_env_;
    float bloom_duck_ = 1.0f, deess_gain_ = 1.0f, punch_gain_ = 1.0f;
};

std::unique_ptr<Effect> vox_filter_new(float sample_rate);
std::unique_ptr<Effect> vox_reverb_new(float sample_rate);
std::unique_ptr<Effect> vocal_halo_new(float sample_rate);

}  // namespace tovu::daw
