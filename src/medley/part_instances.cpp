/*
 * Maps the parts of a medley plan onto a smaller set of shared instruments. Each part is given a
 * kind and preset, then matched against the instances made so far, and its index is recorded in
 * the same section and part order as the plan. Track names are built from the resulting choices.
 */
#include "medley/part_instances.h"

#include <algorithm>
#include <filesystem>

#include "text/utf8.h"

namespace tovu::medley {

namespace {

constexpr std::string_view kFixedDrumKits[] = {"Kit House 909", "Kit Electro 808", "Kit UK Garage", "Kit Trap",
                                               "Kit New Wave",  "Kit Hyperpop",    "Kit Boom Bap"};

}  // namespace

std::vector<std::string_view> medley_drum_kits(std::string_view genre_kit) {
    std::vector<std::string_view> kits;
    if (!genre_kit.empty()) kits.push_back(genre_kit);
    // Leaving out the genre's kit avoids listing it twice. The fixed kits keep the list from being
    // empty, which the modulo in the planner needs.
    for (std::string_view k : kFixedDrumKits)
        if (k != genre_kit) kits.push_back(k);
    return kits;
}

PartInstancePlan plan_part_instances(const MedleyPlan& plan, std::string_view genre_kit, const PartSoundPick& pick,
                                     const KitPresetFind& kit_preset) {
    PartInstancePlan out;
    const std::vector<std::string_view> kits = medley_drum_kits(genre_kit);
    for (const MedleySection& s : plan.sections) {
        std::vector<std::size_t> slots;
        for (const MedleyPart& p : s.parts) {
            PartInstanceChoice want;
            want.role = p.role;
            want.sound = p.instrument;
            if (p.role == MedleyRole::Drums) {
                want.kind = "drums";
                // Ordinals wrap round the kits: with Kit Trap as genre kit there are seven, so
                // ordinal 8 gives index 1, Kit House 909.
                if (kit_preset) want.preset = kit_preset(kits[p.ordinal % kits.size()]);
            } else if (pick) {
                PartSound c = pick(p);
                want.kind = std::move(c.kind);
                want.preset = std::move(c.preset);
            }
            auto& list = out.instances;
            auto same = std::find_if(list.begin(), list.end(), [&](const PartInstanceChoice& in) {
                // The sound word is not compared, so a shared instance keeps the word of the part
                // that created it.
                return in.role == want.role && in.kind == want.kind && in.preset == want.preset;
            });
            if (same == list.end() && list.size() >= kMaxPartInstances)
                same = std::find_if(list.begin(), list.end(),
                                    [&](const PartInstanceChoice& in) { return in.role == want.role; });
            // A role with no instance yet still gets one beyond the limit, so every part ends up
            // with a valid index.
            if (same == list.end()) {
                list.push_back(std::move(want));
                // Taken afresh because push_back may reallocate and invalidate the old iterator.
                same = list.end() - 1;
            }
            slots.push_back(static_cast<std::size_t>(same - list.begin()));
        }
        out.section_instances.push_back(std::move(slots));
    }
    return out;
}

std::string part_instance_track_name(const PartInstanceChoice& instance) {
    std::string display = instance.kind;
    if (instance.preset) {
        std::string stem = text::utf8_lossy(std::filesystem::path(*instance.preset).stem().string());
        // A path without a stem, such as one ending in a slash, leaves the kind as display name.
        if (!stem.empty()) {
            std::replace(stem.begin(), stem.end(), '_', ' ');
            display = std::move(stem);
        }
    }
    return std::string(medley_role_name(instance.role)) + " \xC2\xB7 " + display;
}

}  // namespace tovu::medley
