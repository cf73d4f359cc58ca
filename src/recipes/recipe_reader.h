// Turning values of the JSON tree into recipe records. Every record takes
// either its keyed form (an object: keys visited in byte order, unknown keys
// skipped unseen, the last of a repeated key counts) or its positional form
// (an array of its keys' values in key order). The first problem ends the
// reading with one message such as "invalid type: null, expected a string";
// no partial record is kept.
#pragma once

#include "json/value.h"
#include "recipes/recipe_types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovu::recipes {

template <class T>
struct ReadResult {
    std::optional<T> value;
    std::string error;  // set when value is empty
    bool ok() const { return value.has_value(); }
};

ReadResult<Recipe> recipe_from_json(const json::Value& v);
ReadResult<Mood> mood_from_json(const json::Value& v);
ReadResult<Composition> composition_from_json(const json::Value& v);
ReadResult<Arp> arp_from_json(const json::Value& v);
ReadResult<Switching> switching_from_json(const json::Value& v);
ReadResult<PitchUse> pitch_use_from_json(const json::Value& v);
ReadResult<QualityParam> quality_param_from_json(const json::Value& v);
ReadResult<std::vector<PatternSpec>> patterns_from_json(const json::Value& v);
ReadResult<Mix> mix_from_json(const json::Value& v);
ReadResult<Side> side_from_json(const json::Value& v);
ReadResult<FxStep> fx_step_from_json(const json::Value& v);
ReadResult<AutoTpl> auto_tpl_from_json(const json::Value& v);
ReadResult<std::vector<FxStep>> fx_chain_from_json(const json::Value& v);
ReadResult<std::vector<AutoTpl>> automation_from_json(const json::Value& v);

// How a value is named in an "invalid type" message: "null",
// "boolean `true`", "integer `-3`", "floating point `2.0`",
// "string \"x\"", "sequence", "map".
std::string describe_json_value(const json::Value& v);

}  // namespace tovu::recipes
