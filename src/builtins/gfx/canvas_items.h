// List items read as numbers by the pixel-canvas family, which draws from
// lists of coordinates and colours and never fails on a stray item.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// Item i as a number: a Number as it is, a Bool as 1 or 0, a Str parsed as a
// decimal number (0 when it does not parse); 0 past the end and for any
// other kind.
double list_item_as_f64(const std::vector<Value>& items, std::size_t i);

}  // namespace tovu::runtime
