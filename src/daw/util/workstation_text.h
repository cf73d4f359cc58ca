// Small text routines the workstation's jobs, trackers and catalogues
// share. They hold no state.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

// Adds the folder-protection hint to texts that say "find", "denied" or
// "not found" (case-sensitive); other texts come back unchanged.
std::string explain_fs_error(std::string_view text);

// A background job's progress (thousandths; 1000 = done) and stage text.
struct JobStage {
    std::atomic<std::uint32_t> progress{0};
    std::mutex lock;
    std::string stage;
};
void set_job_progress(JobStage& job, std::uint32_t progress, std::string_view stage);

// 0 mod, 1 s3m, 2 xm, 3 it, 4 mptm; nothing for other extensions.
std::optional<int> tracker_format_from_ext(std::string_view ext);
// A fixed-width name field of a module file: cut at the buffer's end and at
// the first zero byte, bytes outside 32..126 as blanks, trimmed.
std::string read_fixed_text(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width);
// True when an alias contains the lower-cased query or is contained in it.
bool name_matches_any(std::span<const std::string> aliases, std::string_view query);
// "kit: ..." for kits, the name alone for General MIDI sounds, else
// "category: name".
std::string sound_label(std::string_view category, std::string_view name);

// What an analysed sound is like, in the catalogue's words.
struct SoundTraits {
    bool pitched = false;
    float deviation = 0.0f;   // cents from the nearest 12-tone pitch
    float clash = 0.0f;       // share of partial energy off the harmonics, 0..1
    float brightness = 0.0f;  // spectral centroid of a middle C, Hz
    float attack = 0.0f;      // ms to 90 % of the peak
    float sustain = 0.0f;     // level one second in, relative to the peak
    float low_share = 0.0f;   // share of a low C's energy below 250 Hz
    bool operator==(const SoundTraits&) const = default;
};
std::vector<std::string> sound_traits_describe(const SoundTraits& t);
// (is an ordinal, number): "second" gives (true, 2); "2 bars" (false, 2);
// a word that is no number (false, nothing).
std::pair<bool, std::optional<int>> ordinal_word(std::span<const std::string> words, std::size_t index);
// The names of the set pitch classes (bit 0 = C), joined by blanks.
std::string pitch_class_text(std::uint16_t set);

}  // namespace tovu::daw
