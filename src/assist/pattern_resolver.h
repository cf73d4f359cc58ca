// Choice of one articulation pattern per parameter: a model's suggestion
// when it suits the parameter, otherwise a seeded choice from the request's
// words and the parameter class's own list.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/artic_types.h"
#include "assist/patterns.h"
#include "assist/request_words.h"

namespace tovu::assist {

// The class's own patterns in weighted-choice order.
const std::vector<std::string_view>& class_pattern_list(ParamClass c);
float class_depth_factor(ParamClass c);

std::optional<std::string_view> pattern_name_exact(std::string_view word);
std::optional<std::string_view> canonical_pattern_word(std::string_view word);

std::string_view default_pattern_for(ParamClass c, const RequestReading& reading, XorShift64& state,
                                     bool has_notes);
double default_pattern_rate(std::string_view pattern, const RequestReading& reading, XorShift64& state);
std::pair<float, float> default_pattern_range(std::string_view pattern, float value, float depth, ParamClass c);
std::pair<float, float> fit_range_unit(float lo, float hi);

ArticPattern resolve_artic_pattern(ParamClass c, float value, float amount, const RequestReading& reading,
                                   const ArticReplyRow* row, XorShift64& state, bool has_notes);

}  // namespace tovu::assist
