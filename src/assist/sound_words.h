// Readers of sound requests: named synth controls with directions
// ("more attack"), descriptive sound and genre words ("grittier", "lofi"),
// pitch gestures ("scoop into the notes") and whether pitch is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// 0 attack ... 12 detune; 9..12 are pitch targets.
using RedesignTarget = std::uint8_t;
std::string_view redesign_target_label(RedesignTarget t);

struct WordChange {
    float delta = 0;
    RedesignTarget target = 0;
    std::string_view label;
};

struct SoundRequest {
    using Changes = std::vector<std::pair<ParamClass, float>>;
    Changes changes;
    std::vector<std::string_view> labels;
};

std::vector<WordChange> apply_redesign_words(std::string_view request);
SoundRequest parse_redesign_request(std::string_view request);
// "scoop", "dive", "slide", "fall" or "riser".
std::optional<std::string_view> parse_gesture_request(std::string_view request);
bool mentions_pitch_words(std::string_view request);

// The padded prepared text holds the word or phrase with a space each side.
bool contains_word(std::string_view padded, std::string_view word);
// Lower-cased, the given punctuation turned into spaces, optionally padded.
std::string prepare_words(std::string_view request, std::string_view punctuation, bool pad);

}  // namespace tovu::assist
