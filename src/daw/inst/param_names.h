// Parameter-name tables of the instruments that address their parameters by
// position in a value array: the position of a name is the position of its
// value, so the order is part of the contract. Built once per process on
// first use and shared read-only. Names never contain an underscore (patch
// texts write blanks as underscores).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "daw/param.h"

namespace tovu::daw {

// 111 names: 39 fixed, then the v, a, d and p step sequences.
std::span<const std::string> chip_param_names();

// 287 names: 33 fixed, four step LFOs, the modulation amounts, the talk
// section, its steps and 38 more fixed names.
std::span<const std::string> growl_param_names();

struct RazuvLayout {
    std::vector<std::string> names;                          // 702
    std::unordered_map<std::string_view, std::size_t> index;  // name -> position
};

// The 102 fixed parameters with their defaults.
std::span<const ParamDefault> razuv_fixed_params();

// The fixed table, eight multi-segment modulators and the modulation matrix.
const RazuvLayout& razuv_param_layout();

}  // namespace tovu::daw
