// Standard MIDI file bytes: header chunk, track chunks of delta-timed
// events with variable-length quantities and running status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::daw::midi {

// One track being encoded. Channel messages use running status: the status
// byte is left out when it equals the previous channel message's; a meta
// event cancels it.
class TrackEncoder {
public:
    // Answers false (with error()) when a length does not fit 28 bits.
    bool meta(std::uint32_t delta, std::uint8_t type, std::string_view data);
    bool tempo(std::uint32_t delta, std::uint32_t us_per_quarter);
    bool track_name(std::uint32_t delta, std::string_view name);
    void channel(std::uint32_t delta, std::uint8_t status, std::uint8_t d1);
    void channel(std::uint32_t delta, std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
    void end_of_track(std::uint32_t delta = 0);

    const std::string& bytes() const { return bytes_; }
    const std::string& error() const { return error_; }

private:
    void status(std::uint8_t s);
    std::string bytes_;
    std::uint8_t running_ = 0;
    std::string error_;
};

// Appends a variable-length quantity; false when v needs more than 28 bits.
bool append_varlen(std::string& out, std::uint64_t v);

// The whole file: header (format, track count, division) and the chunks.
// Answers the bytes, or one of "track count exceeds 16 bit range" and
// "midi chunk size exceeds 32 bit range" in `error`.
struct SmfBytes {
    std::string bytes;
    std::string error;
};
SmfBytes encode_smf(std::uint16_t format, std::uint16_t division, const std::vector<std::string>& tracks);

}  // namespace tovu::daw::midi
