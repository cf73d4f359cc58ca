// SoundFont 2 banks read into a form a player uses without lookups: each
// preset carries its regions with the preset and instrument levels already
// combined and converted (seconds, decibels, cents, hertz), and the 16-bit
// sample data is held once and shared by every player of the bank.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::daw {

struct SfSampleHeader {
    std::string name;
    std::uint32_t start = 0, end = 0, loop_start = 0, loop_end = 0;
    std::uint32_t sample_rate = 1;
    std::uint8_t recorded_pitch = 60;
    std::int8_t pitch_correction = 0;
};

struct SfRegion {
    std::uint64_t sample = 0;
    float pan = 0, attenuation = 0, tune = 0, scale_tuning = 100;
    std::int32_t root_key = -1;
    std::array<std::int32_t, 4> offsets{};  // start, end, loop start, loop end
    float delay = 0, attack = 0, hold = 0, decay = 0, sustain_db = 0, release = 0;
    float key_to_hold = 0, key_to_decay = 0;
    float cutoff = 13500, q_db = 0;
    float mod_lfo_delay = 0, mod_lfo_freq = 8.176f, vib_lfo_delay = 0, vib_lfo_freq = 8.176f;
    float mod_lfo_to_pitch = 0, vib_lfo_to_pitch = 0, mod_lfo_to_cutoff = 0, mod_lfo_to_volume = 0;
    std::int32_t fixed_key = -1, fixed_velocity = -1;
    std::uint16_t exclusive_class = 0;
    std::uint8_t key_lo = 0, key_hi = 127, vel_lo = 0, vel_hi = 127;
    std::uint8_t sample_modes = 0;
};

struct SfPreset {
    std::string name;
    std::vector<SfRegion> regions;
    std::uint16_t bank = 0, program = 0;
};

// The bank's 16-bit samples, read from the file's little-endian bytes.
class SfSampleData {
public:
    explicit SfSampleData(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
    std::size_t size() const { return samples_.size(); }
    std::int16_t operator[](std::size_t i) const { return samples_[i]; }

private:
    std::vector<std::int16_t> samples_;
};

struct SoundFontBank {
    std::string name;
    std::vector<SfSampleHeader> samples;
    std::vector<SfPreset> presets;  // by bank, then program; ties in file order
    std::shared_ptr<const SfSampleData> pcm;
};

using SoundFontPtr = std::shared_ptr<const SoundFontBank>;

// A crafted bank can make presets share zone ranges so that the product of
// preset and instrument zones explodes; past this many regions in all the
// bank is refused.
inline constexpr std::size_t kSfMaxRegions = 262144;

// The bank, or the reason it cannot be read ("not a SoundFont 2 file",
// "no sample data", "missing pbag", "too many regions"...). Pure.
std::variant<SoundFontBank, std::string> read_sf2(std::string_view bytes);

// One shared bank per path text for the whole process; errors are not kept.
std::variant<SoundFontPtr, std::string> load_soundfont_cached(const std::string& path);

}  // namespace tovu::daw
