// The constant table of effect display names and their default parameters.
#pragma once

#include <span>
#include <string_view>

#include "daw/param.h"

namespace tovu::daw {

struct DefaultTable {
    std::string_view name;
    std::span<const ParamDefault> params;
};

std::span<const DefaultTable> default_tables();
const DefaultTable* find_default_table(std::string_view display_name);

}  // namespace tovu::daw
