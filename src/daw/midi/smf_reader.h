// Standard MIDI file bytes read back: the header's timing and every track
// as a list of delta-timed events. The reader bounds all it keeps by the
// bytes it was given (events refer into them rather than copying) and
// answers a message for every malformed or truncated file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::daw::midi {

struct SmfTiming {
    bool timecode = false;
    std::uint16_t ticks_per_quarter = 0;  // metrical timing
    double frames_per_second = 0.0;       // timecode: 24, 25, 29.97 or 30
    std::uint8_t ticks_per_frame = 0;
};

struct SmfEvent {
    enum Kind : std::uint8_t { Channel, Meta, Sysex };
    std::uint32_t delta = 0;
    Kind kind = Channel;
    // Channel: the status byte (kind in the high nibble, channel in the low
    // one). Meta: the meta type. Sysex: 0xF0 or 0xF7.
    std::uint8_t status = 0;
    std::uint8_t d1 = 0;
    std::uint8_t d2 = 0;
    // Meta and sysex payload: a range of the file's bytes.
    std::uint32_t data_offset = 0;
    std::uint32_t data_size = 0;
};

struct SmfFile {
    std::uint16_t format = 0;
    SmfTiming timing;
    std::vector<std::vector<SmfEvent>> tracks;
};

// The parsed file, or nothing with `error` set. Files above 4 GiB are
// refused (payload offsets are 32-bit).
std::optional<SmfFile> parse_smf(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace tovu::daw::midi
