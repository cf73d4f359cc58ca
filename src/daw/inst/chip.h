// "Tovu Chip" (kind "chip"): the sound chips of the old consoles and home
// computers (NES, Commodore 64, Game Boy, SNES) as one eight-voice
// instrument: pulse, triangle, saw and noise oscillators, a sample channel
// playing short WAV files from a folder, arpeggios, four per-note step
// sequences, pitch sweeps, delayed vibrato, a resonant filter, ring
// modulation, bit and rate reduction, the chips' output filtering and a
// ping-pong echo. Its 111 parameters and 47 presets are listed by
// param_names.h and preset_names.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daw/inst/instrument.h"

namespace tovu::daw {

struct ChipVoice {
    std::uint32_t v_pos = 0, a_pos = 0, d_pos = 0, p_pos = 0;
    std::uint32_t arp_pos = 0;
    double sample_pos = 0.0;
    std::array<float, 2> filter{};
    std::uint64_t started = 0;
    float velocity = 1.0f;
    float env = 0.0f;
    float pitch = 60.0f;
    float target_pitch = 60.0f;
    float phase = 0.0f;
    float ring_phase = 0.0f;
    float noise_clock = 0.0f;
    float noise_value = 0.0f;
    float age = 0.0f;
    std::int32_t arp_direction = 1;
    float arp_timer = 0.0f, step_timer = 0.0f;
    float sweep_offset = 0.0f;
    float bend_current = 0.0f, bend_target = 0.0f, bend_step = 0.0f;
    float pressure_current = 0.0f, pressure_target = 0.0f, pressure_step = 0.0f;
    float timbre_current = 0.5f, timbre_target = 0.5f, timbre_step = 0.0f;
    std::uint16_t noise_register = 1;
    std::uint8_t key = 60;
    std::uint8_t stage = 0;  // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    bool gate = false;
    // Set by a note on until the next block starts: expression jumps to its
    // value instead of gliding there.
    bool fresh = false;
};

// A WAV file of the sample folder; name is the stem with "_" read as a blank.
struct ChipSampleEntry {
    std::string name;
    std::string path;
    bool operator==(const ChipSampleEntry&) const = default;
};

struct ChipSample {
    std::string path;
    // Shared with a render block in progress.
    std::shared_ptr<const std::vector<float>> data;
    float rate = 44100.0f;
};

// The entries of a folder whose extension is "wav" in any letter case, in
// listing order; an unreadable folder gives none.
std::vector<ChipSampleEntry> chip_scan_samples(const std::filesystem::path& folder);
std::vector<std::string> chip_sample_names(std::span<const ChipSampleEntry> entries);
// Interleaved stereo to mono; an odd last value stands alone.
std::vector<float> chip_mono_mix(std::span<const float> interleaved);
// "instruments/Chip/samples" under the working folder, else under its
// parent, else beside the executable; the first when none exists.
std::filesystem::path chip_default_sample_folder();
// The decoded mono sample of a file, or nothing when it cannot be decoded
// or holds no audio.
std::optional<ChipSample> chip_load_sample(const std::string& path);

class Chip final : public Instrument {
public:
    static constexpr int kParamCount = 111;
    static constexpr int kVoices = 8;

    explicit Chip(float sample_rate);
    Chip(float sample_rate, const std::filesystem::path& sample_folder);

    void note_on(std::uint8_t key, float velocity) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float value) override;
    void note_timbre(std::uint8_t key, float value) override;
    void all_notes_off() override;
    void set_tempo(double bpm) override;
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Chip"; }
    std::span<const std::string_view> preset_names() const override;
    std::vector<PresetEntry> preset_entries() const override;
    void load_preset(std::string_view name) override;
    std::string preset_info(std::string_view name) const override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;
    std::vector<float> plot(std::string_view view, unsigned points) const override;
    bool randomize(std::uint32_t seed) override;

    // The keys a voice playing `key` steps through.
    std::vector<std::int32_t> arp_notes(std::uint8_t key) const;

    const ChipVoice& voice(int i) const { return voices_[i]; }
    float param(int index) const { return params_[index]; }
    const std::string& stored_preset() const { return preset_; }
    const std::string& file() const { return file_; }
    std::span<const ChipSampleEntry> folder_samples() const { return folder_; }
    const std::optional<ChipSample>& loaded_sample() const { return sample_; }
    std::uint64_t note_counter() const { return note_counter_; }
    std::span<const std::uint8_t> held_keys() const { return held_; }
    // How many times a folder sample was decoded (a broken file is tried once
    // per selection, not once per block).
    unsigned folder_decodes() const { return folder_decodes_; }

private:
    void select_sample();
    void arp_notes_into(std::uint8_t key, std::vector<std::int32_t>& out) const;
    unsigned arp_mode() const;

    std::array<float, kParamCount> params_{};
    std::array<ChipVoice, kVoices> voices_{};
    std::vector<std::uint8_t> held_;
    std::vector<ChipSampleEntry> folder_;
    std::string file_;
    std::vector<float> echo_;
    std::string preset_;
    std::optional<ChipSample> sample_;
    std::string failed_path_;  // the folder file whose decoding failed last
    unsigned folder_decodes_ = 0;
    std::uint64_t note_counter_ = 0;
    std::array<float, 2> hold_{};
    std::array<float, 2> low_state_{};
    std::array<float, 2> upper_state_{};
    std::size_t echo_pos_ = 0;
    std::array<float, 2> echo_filter_{};
    float sample_rate_;
    std::uint32_t random_ = 1309;
    float rate_phase_ = 0.0f;
    // Per-voice arpeggio lists, kept to spare the render thread allocations.
    std::array<std::vector<std::int32_t>, kVoices> arp_lists_;
};

}  // namespace tovu::daw
