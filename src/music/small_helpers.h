// Small shared readers and labels: rhythm texts, harmony voice labels,
// karaoke line text, the reply reader's string reader, and the script
// compiler's variable slots and error lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::music {

// On/off steps of a rhythm text; empty: every step plays.
std::vector<std::uint8_t> parse_rhythm_text(std::string_view text);

// "third above", "chord tone 2 below", "chord root bass", "counter line".
std::string harmony_line_label(const HarmonyVoice& voice);

struct LyricSyllable {
    std::string text;
    std::uint8_t word_start = 0;
};
std::string join_lyric_syllables(const std::vector<LyricSyllable>& syllables);

// Reads the string whose opening quote is at `pos`, JSON escapes decoded;
// leaves pos just after the closing quote, or at the end without one.
std::string read_json_string(const std::u32string& chars, std::size_t& pos);

std::size_t intern_script_variable(const std::string& name, float initial, std::vector<std::string>& names,
                                   std::vector<float>& values, std::unordered_map<std::string, std::size_t>& index);
std::string script_line_error(std::size_t line_index, std::string message);

}  // namespace tovu::music
