// Lookups in a glTF document: a missing member, a member of the wrong kind
// or an index out of range are all absent; an index or count counts only
// when written as a plain non-negative integer ("3", never "3.0" or "3e0").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tovu::gltf {

using json::Value;

const Value* member(const Value* v, std::string_view key);
const Value* element(const Value* v, std::uint64_t i);
// Element count of an array, 0 for anything else.
std::uint64_t array_size(const Value* v);
std::optional<std::uint64_t> index_of(const Value* v);
std::optional<double> number_of(const Value* v);
const std::string* string_of(const Value* v);

}  // namespace tovu::gltf
