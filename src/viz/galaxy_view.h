// The syntax-tree visualiser's galaxy view: a picture without text, one
// star system per module, functions on a sunflower spiral, planets per
// call. Every random choice is drawn from hashes of the title and names, so
// equal input gives the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viz/ast_summary.h"

namespace tovu::viz {

// FNV-1a over the bytes from the view's own start value.
std::uint64_t galaxy_name_hash(std::string_view bytes);
// A number in [0, 1) from a seed and an index (SplitMix64's finaliser).
float galaxy_rnd(std::uint64_t seed, std::uint64_t i);

std::string galaxy_view(const RenderContext& ctx);

}  // namespace tovu::viz
