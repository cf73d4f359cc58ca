// The parts of a recipe's mix plan that are carried out after the effect
// chain is built: instrument parameter edits and effects switched off.
#pragma once

#include <cstddef>

#include "daw/project/model.h"
#include "recipes/part_mix_plan.h"

namespace tovu::aitools {

// How many parameters moved and slots were newly bypassed.
std::size_t apply_plan_edits(daw::Track& t, const recipes::PartMixPlan& plan);

}  // namespace tovu::aitools
