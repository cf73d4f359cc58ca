// Word changes made concrete: the edits a request's synth-control words and
// sound words make on one instrument's parameter list, and the preset a role
// and a request point to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/sound_words.h"

namespace tovu::assist {

// An instrument's parameters: name as the instrument spells it, value 0..1.
using ParamList = std::vector<std::pair<std::string, float>>;

struct ParamEdit {
    std::string name;
    float value = 0;
    bool operator==(const ParamEdit&) const = default;
};

// Named-control changes ("more attack") on the parameters they name.
std::vector<ParamEdit> apply_word_changes(const ParamList& params, const std::vector<WordChange>& changes,
                                          std::string_view request, float scale);
// Class-wide sound changes ("brighter") on every parameter of the class.
std::vector<ParamEdit> match_params_for_words(const ParamList& params, const SoundRequest::Changes& changes, float amount);

bool is_redesign_target(std::string_view name);
bool pitch_change_allowed(std::string_view name, std::string_view request);

// One of `presets` (unchanged), or nothing when no name scores.
std::optional<std::string> choose_preset_for_request(const std::vector<std::string>& presets, std::string_view role,
                                                     std::string_view request, std::uint64_t seed);

}  // namespace tovu::assist
