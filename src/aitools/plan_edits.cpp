/*
 * Applies a mix plan's instrument edits, then bypasses the effects it names.
 */
#include "aitools/plan_edits.h"

#include <algorithm>

#include "daw/fxctx/fx_context.h"

namespace tovu::aitools {

std::size_t apply_plan_edits(daw::Track& t, const recipes::PartMixPlan& plan) {
    std::size_t count = 0;
    if (t.instrument) count = daw::apply_param_edits(*t.instrument, plan.instrument_edits);
    if (plan.bypass.empty()) return count;
    for (daw::FxSlot& slot : t.effects) {
        // Slots already bypassed are not counted, and every slot sharing a listed name is switched
        // off.
        if (slot.bypass) continue;
        if (std::find(plan.bypass.begin(), plan.bypass.end(), slot.name) == plan.bypass.end()) continue;
        slot.bypass = true;
        ++count;
    }
    return count;
}

}  // namespace tovu::aitools
