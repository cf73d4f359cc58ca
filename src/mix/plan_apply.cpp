/*
 * Carries out one planned move on the project, chosen by its kind text and by whether its track
 * number is negative, which means the master. Values are read by position, so their order must
 * match what the planning code wrote. Changes to an effect go through set_slot_param_by_name,
 * while faders and pans are written directly.
 */
#include "mix/plan_apply.h"

#include <algorithm>
#include <cmath>

#include "daw/fxctx/fx_context.h"
#include "mix/master_limiter.h"
#include "mix/space_moves.h"

namespace tovu::mix {
namespace {

daw::FxSlot* first_named(daw::Track& t, std::string_view name) {
    for (daw::FxSlot& s : t.effects)
        if (s.name == name) return &s;
    return nullptr;
}

// The slot of that name, appended when the chain has none (and can get one).
daw::FxSlot* slot_made(daw::Track& t, std::string_view name, float rate) {
    // The returned pointer refers into the effects vector and holds only until that chain grows
    // again.
    if (daw::FxSlot* s = first_named(t, name)) return s;
    if (std::optional<daw::FxSlot> made = daw::fx_slot_new(name, rate)) {
        t.effects.push_back(std::move(*made));
        return &t.effects.back();
    }
    return nullptr;
}

void set_finite(daw::FxSlot& slot, std::string_view name, float v) {
    if (std::isfinite(v)) set_slot_param_by_name(slot, name, v);
}

}  // namespace

bool apply_mix_move(daw::Project& p, const MixMove& x, float rate) {
    const std::vector<float>& v = x.values;
    if (x.track < 0) {
        if (x.kind == "space" && v.size() >= 4) {
            apply_master_space_move(p, v);
            return true;
        }
        if (x.kind == "master" && !v.empty()) {
            // NaN keeps the present level; clamping alone would let it through.
            p.master_level = std::isnan(v[0]) ? p.master_level : std::clamp(v[0], 0.0f, 2.0f);
            p.limiter = true;
            if (v.size() >= 4) set_master_limiter(p, v[1], v[2], v[3], rate);
            return true;
        }
        return false;
    }
    const std::size_t track = static_cast<std::size_t>(x.track);
    const bool exists = track < p.tracks.size();
    if (x.kind == "width") {
        if (!exists) return false;
        return daw::apply_width_plan(p.tracks[track], project_build_spans(p), rate).has_value();
    }
    // Runs before the track check, since apply_space_move also adjusts sends by track index and
    // checks the track itself.
    if (x.kind == "space" && v.size() > 12) {
        apply_space_move(p, track, v, rate);
        return true;
    }
    if (!exists) return false;
    daw::Track& t = p.tracks[track];
    if (x.kind == "eq" && v.size() >= 3) {
        if (daw::FxSlot* eq = slot_made(t, "EQ", rate)) {
            const char* bands[3] = {"low", "mid", "high"};
            for (std::size_t i = 0; i < 3; ++i) {
                const float cur = daw::param_value_by_name(eq->params, bands[i]);
                if (std::isnan(cur)) continue;
                // The parameter spans 24 dB with 0 dB at 0.5. The move adds to the current gain:
                // from 0.5, +3 dB gives 0.625, and applying it again gives 0.75.
                set_finite(*eq, bands[i], ((cur - 0.5f) * 24.0f + v[i]) / 24.0f + 0.5f);
            }
        }
        return true;
    }
    if (x.kind == "pan" && !v.empty()) {
        if (!std::isnan(v[0])) t.pan = std::clamp(v[0], -1.0f, 1.0f);
        return true;
    }
    if (x.kind == "gain" && !v.empty()) {
        if (!std::isnan(v[0])) t.level = std::clamp(v[0], 0.0f, 1.5f);
        return true;
    }
    if (x.kind == "comp" && v.size() >= 2) {
        if (daw::FxSlot* comp = slot_made(t, "Compressor", rate)) {
            // Maps -60..0 dB and ratios 1..20 onto 0..1: -18 dB becomes 0.7 and 4:1 about 0.158.
            // Attack and release already come as 0..1, from complete_compressor_moves when it has
            // run.
            set_finite(*comp, "threshold", (v[0] + 60.0f) / 60.0f);
            set_finite(*comp, "ratio", (v[1] - 1.0f) / 19.0f);
            set_finite(*comp, "attack", v.size() > 2 ? v[2] : 0.08f);
            set_finite(*comp, "release", v.size() > 3 ? v[3] : 0.18f);
        }
        return true;
    }
    return false;
}

}  // namespace tovu::mix
