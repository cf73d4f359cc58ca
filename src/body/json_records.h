// The JSON records of the body files: one object per acoustic source, one
// entry per parameter, one object per crease curve, and the number lists
// read from JSON arrays (numbers kept as the reader stored them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "body/crease.h"
#include "body/params.h"
#include "json/value.h"

namespace tovu::body {

std::vector<json::Value> source_json_objects(const std::vector<BodySource>& sources);
// (name, the session's value or the row's default) for every row, in table order.
std::vector<std::pair<std::string, double>> param_json_entries(const ParamMap& params);
std::vector<std::pair<std::string, double>> param_default_pairs();
std::vector<json::Value> crease_json_objects(const std::vector<CreaseCurve>& curves);

// Each number element as f32, through f64; other elements skipped.
std::vector<float> json_floats_collect(std::span<const json::Value> elements);
// The elements stored as unsigned integers; negatives, fractions and others skipped.
std::vector<std::uint64_t> json_numbers_collect(std::span<const json::Value> elements);
// For i in [from, to): element i as f32 when it is a number, else defaults[i].
std::vector<float> json_floats_with_defaults(std::span<const json::Value> elements, std::span<const float> defaults,
                                             std::size_t from, std::size_t to);
// The same over a whole list, one default per value.
std::vector<float> json_numbers_or_defaults(std::span<const json::Value> values, std::span<const float> defaults);

}  // namespace tovu::body
