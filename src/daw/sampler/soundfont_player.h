// The instrument named "SoundFont": a 64-voice player of one preset of a
// shared SoundFont bank, with eight normalised parameters and preset
// selection by index, by bank and program, and through the "bank" and
// "program" parameters.
#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "daw/inst/instrument.h"
#include "daw/sampler/soundfont_bank.h"

namespace tovu::daw {

struct SfVoice {
    SfRegion region;
    double position = 0, end = 0, loop_start = 0, loop_end = 0, base_step = 1, step = 1;
    std::array<float, 2> filter_state{};
    std::uint64_t age = 0;
    float pitch_offset = 0, voice_gain = 0, level = 0, sustain_level = 1, elapsed = 0;
    float attack_time = 0, hold_left = 0, delay_left = 0, decay_coeff = 1, release_coeff = 1;
    float left_gain = 0, right_gain = 0, mod_lfo = 0, vib_lfo = 0;
    std::int32_t counter = 0;
    // The pitch the step was last computed for and the cutoff, in cents,
    // the filter was last set for: none yet.
    float step_pitch = std::numeric_limits<float>::quiet_NaN();
    float filter_cents = std::numeric_limits<float>::quiet_NaN();
    float filter_g = 0, filter_k = 1, bend_target = 0, bend_now = 0, pressure = 0, timbre = 0.5f;
    std::uint8_t key = 0;
    std::uint8_t state = 6;  // 0 delay, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release, 6 free
    bool looping = false, released = false, filter_on = false, fresh = false;
};

class SoundFontPlayer final : public Instrument {
public:
    static constexpr std::size_t kVoices = 64;

    // Fails with the bank's reason, or "the soundfont has no presets".
    static std::variant<std::unique_ptr<SoundFontPlayer>, std::string> create(float sample_rate,
                                                                             const std::string& path);
    SoundFontPlayer(float sample_rate, std::string path, SoundFontPtr bank);

    void note_on(std::uint8_t key, float velocity) override { note_on_expr(key, velocity, 0, 0, 0); }
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float value) override;
    void note_timbre(std::uint8_t key, float value) override;
    void all_notes_off() override;
    bool quiet_hint() const override { return true; }
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "SoundFont"; }
    std::string patch_name() const override { return path_; }
    std::vector<std::string> sf_presets() const override;
    unsigned sf_preset() const override { return static_cast<unsigned>(preset_index_); }
    void sf_select_index(unsigned index) override;
    bool sf_select(std::uint16_t bank, std::uint16_t program, bool drums) override;

    const SoundFontBank& bank() const { return *bank_; }
    const std::array<SfVoice, kVoices>& voices() const { return voices_; }

private:
    void select(std::size_t index);
    std::optional<std::size_t> find(std::uint16_t bank, std::uint16_t program) const;
    std::size_t choose_voice() const;
    void start_voice(SfVoice& v, const SfRegion& r, std::uint8_t key, float velocity, float pan);

    std::string path_;
    std::array<SfVoice, kVoices> voices_{};
    SoundFontPtr bank_;
    std::size_t preset_index_ = 0;
    std::uint64_t age_counter_ = 0;
    float sample_rate_;
    float gain_ = 0.7f, tune_ = 0.5f, bend_ = 0.5f, bend_range_ = 1.0f / 23.0f, attack_ = 0.5f, release_ = 0.5f;
    std::uint16_t bank_number_ = 0, program_number_ = 0;
};

}  // namespace tovu::daw
