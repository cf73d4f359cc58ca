// The framing of FL Studio project files: the FLhd/FLdt chunks, the event
// stream of one-byte ids with fixed or length-prefixed payloads, text
// payloads and playlist records. Shared by the project reader and the
// automation-clip reader.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw::flp {

using Bytes = std::span<const std::uint8_t>;

struct Stream {
    std::uint16_t ppq = 1;  // ticks per quarter note, at least 1
    Bytes events;
};

// True for data of at least 23 bytes that begins with "FLhd".
bool is_flp_file(Bytes bytes);

// The event stream, or nothing with one of "not an FL Studio project (no
// FLhd header)" and "no FLdt data chunk" in `error`.
std::optional<Stream> open_stream(Bytes bytes, std::string& error);

// Calls `on_event` for every event in order. A length or payload reaching
// past the end of the stream ends the walk; what came before stands.
void walk_events(Bytes stream, const std::function<void(std::uint8_t id, Bytes payload)>& on_event);

// A text payload: 8-bit (ISO 8859-1) or UTF-16LE up to its first zero,
// without control characters, trimmed.
std::string decode_text(Bytes payload);

inline constexpr std::uint16_t kPatternBase = 0x5000;

struct Placement {
    std::uint32_t position = 0;  // ticks
    std::uint16_t item = 0;      // above kPatternBase: a pattern; else a channel
    std::uint32_t length = 0;    // ticks
};

// Appends the placements of a playlist event. With `whole_records_only`,
// a payload that is not a whole number of records of one size is ignored;
// otherwise a longer record size is picked and the rest cut off.
void read_playlist(Bytes payload, bool whole_records_only, std::vector<Placement>& out);

// The name lower-cased and cut into maximal runs of letters and digits.
std::vector<std::string> name_words(std::string_view name);

std::uint16_t le16(Bytes b, std::size_t at);
std::uint32_t le32(Bytes b, std::size_t at);
double le_f64(Bytes b, std::size_t at);

}  // namespace tovu::daw::flp
