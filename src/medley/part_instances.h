// Which instrument tracks a planned medley needs: one instance per distinct
// sound of a role, shared by every part that plays it, with the drum parts
// walking the genre's kit and the fixed kits, and the track names. Only
// chooses; the sounds come from the caller and the tracks are the
// caller's to make.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "medley/medley_plan.h"

namespace tovu::medley {

struct PartSound {
    std::string kind;
    std::optional<std::string> preset;  // a preset file
};

struct PartInstanceChoice {
    std::string kind;
    MedleyRole role = MedleyRole::Lead;
    std::optional<std::string> preset;
    std::string sound;  // the instrument word of the part that made it
};

struct PartInstancePlan {
    std::vector<PartInstanceChoice> instances;
    std::vector<std::vector<std::size_t>> section_instances;  // per plan section, per part
};

// The sound of a part that is not a drum part.
using PartSoundPick = std::function<PartSound(const MedleyPart&)>;
// The preset file of a drum kit, or nothing.
using KitPresetFind = std::function<std::optional<std::string>(std::string_view kit)>;

// More distinct sounds than this share the first instance of their role.
inline constexpr std::size_t kMaxPartInstances = 24;

// The genre's kit first, then the fixed kits without it.
std::vector<std::string_view> medley_drum_kits(std::string_view genre_kit);

PartInstancePlan plan_part_instances(const MedleyPlan& plan, std::string_view genre_kit, const PartSoundPick& pick,
                                     const KitPresetFind& kit_preset);

// "Bass · deep sub one" for a preset file deep_sub_one.tovu; the kind when
// there is no preset or its path has no stem.
std::string part_instance_track_name(const PartInstanceChoice& instance);

}  // namespace tovu::medley
