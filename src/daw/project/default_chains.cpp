/*
 * Builds a preset compressor and puts it at the head of an effect chain. The master and track
 * entry points differ only in the chain and the settings table they pass to one shared helper.
 */
#include "daw/project/default_chains.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tovu::daw {

namespace {

struct Setting {
    std::string_view name;
    float value;
};

bool has_compressor(const std::vector<FxSlot>& chain) {
    return std::any_of(chain.begin(), chain.end(), [](const FxSlot& s) { return s.name == "Compressor"; });
}

void insert_compressor(std::vector<FxSlot>& chain, float sample_rate, std::span<const Setting> settings) {
    // Checking first makes repeated calls harmless: a second call finds the slot and leaves the
    // chain and its settings alone.
    if (has_compressor(chain)) return;
    std::optional<FxSlot> slot = fx_slot_new("Compressor", sample_rate);
    if (!slot) return;
    for (const Setting& s : settings) {
        // Settings are matched by name, so parameter order does not matter; a name the effect
        // lacks is skipped.
        for (std::size_t i = 0; i < slot->params.size(); ++i) {
            if (slot->params[i].name == s.name) {
                fx_slot_set_param(*slot, i, s.value);
                break;
            }
        }
    }
    chain.insert(chain.begin(), std::move(*slot));
}

constexpr Setting kMaster[] = {
    {"threshold", 0.833f}, {"ratio", 0.0526f}, {"attack", 0.146f}, {"release", 0.192f}, {"makeup", 0.5417f}};
constexpr Setting kTrack[] = {
    {"threshold", 0.767f}, {"ratio", 0.079f}, {"attack", 0.06f}, {"release", 0.13f}, {"makeup", 0.5417f}};

}  // namespace

void ensure_master_compressor(Project& p, float sample_rate) { insert_compressor(p.master_effects, sample_rate, kMaster); }

void add_default_compressor(Track& t, float sample_rate) { insert_compressor(t.effects, sample_rate, kTrack); }

}  // namespace tovu::daw
