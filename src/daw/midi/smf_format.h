// The framing that the standard MIDI file writer and reader share: chunk
// tags, meta event types and variable-length quantities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovu::daw::midi {

inline constexpr std::string_view kHeaderTag = "MThd";
inline constexpr std::string_view kTrackTag = "MTrk";

inline constexpr std::uint8_t kMetaStatus = 0xFF;
inline constexpr std::uint8_t kSysexStatus = 0xF0;
inline constexpr std::uint8_t kEscapeStatus = 0xF7;

inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;

// The largest value a variable-length quantity may carry: four bytes of
// seven bits.
inline constexpr std::uint32_t kVarlenMax = 0x0FFFFFFF;

// Reads a variable-length quantity at `pos`, moving `pos` past it. Nothing
// when the bytes end first or a fifth byte would be needed.
std::optional<std::uint32_t> read_varlen(std::span<const std::uint8_t> bytes, std::size_t& pos);

}  // namespace tovu::daw::midi
