// A project planned for one tracker module format, and the writers that
// turn such a record into the bytes of an IT (or MPTM), XM, MOD or S3M
// file. The writers never fail; a song longer than a format's order list
// is cut at the list's limit and the cut is reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw::tracker {

enum class TrackerFormat : std::uint8_t { Mod = 0, S3m = 1, Xm = 2, It = 3, Mptm = 4 };

std::string_view tracker_format_ext(TrackerFormat f);
// "mod", "s3m", "xm", "it" or "mptm" with blanks and leading dots dropped,
// letters in any case.
std::optional<TrackerFormat> tracker_format_from_ext(std::string_view text);

inline constexpr std::uint16_t kCellNone = 0xFFFF;

struct TrackerCell {
    std::uint8_t effect = 0;  // 0 none, 1 set tempo, other: set speed
    std::uint8_t param = 0;
    std::uint16_t note = kCellNone;  // 0..119 key, 200 off, 201 cut
    std::uint16_t instrument = 0;
    std::uint16_t volume = kCellNone;  // 0..64, top bit set: none
    bool has_note() const { return note < 0x8000; }
    bool has_volume() const { return volume < 0x8000; }
    bool empty() const { return !has_note() && instrument == 0 && !has_volume() && effect == 0; }
};
using TrackerRow = std::vector<TrackerCell>;

struct TrackerSample {
    std::string name;
    std::vector<std::int16_t> pcm;
    double rate = 44100.0;
    std::int32_t loop_mode = 0;
    std::uint32_t loop_start = 0, loop_end = 0;
    bool sustain = false;
    std::uint8_t root = 60;
};

inline constexpr std::uint64_t kNoSample = ~std::uint64_t{0};

struct TrackerInstrument {
    std::string name;
    std::vector<std::uint64_t> key_map = std::vector<std::uint64_t>(120, kNoSample);
    float pan = 0.0f;
    float release = 0.02f;
};

struct TrackerExport {
    std::string title;
    std::vector<TrackerRow> rows;
    std::vector<TrackerSample> samples;
    std::vector<TrackerInstrument> instruments;
    std::vector<float> channel_pans;
    std::vector<std::string> report;
    std::uint32_t channels = 1;
    std::uint32_t rows_per_beat = 4;
    std::uint8_t speed = 6;
    std::uint8_t tempo = 125;
};

struct WrittenModule {
    std::vector<std::uint8_t> bytes;
    // Set when the song had more patterns than the format's order list
    // holds: the line that says where it was cut.
    std::optional<std::string> cut;
};

WrittenModule write_tracker_module(const TrackerExport& e, TrackerFormat f);
WrittenModule write_it(const TrackerExport& e, bool mptm);
WrittenModule write_xm(const TrackerExport& e);
WrittenModule write_mod(const TrackerExport& e);
WrittenModule write_s3m(const TrackerExport& e);

// "{c} channels, {s} samples, {i} instruments, {n} notes, {r} rows".
std::string tracker_export_summary(const TrackerExport& e);

// The patterns a format can list in its order table.
std::size_t tracker_pattern_limit(TrackerFormat f);

}  // namespace tovu::daw::tracker
