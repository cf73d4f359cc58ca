// What a parameter does, judged from its name alone: its class, whether it is
// a pitch control, whether articulation may move it, its motion group, and
// the role-based choice of parameters for a track.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// The text the articulation prompt shows for a class ("filter / brightness").
std::string_view param_class_description(ParamClass c);

ParamClass param_class_of_word(std::string_view name);
bool is_pitch_name_suffix(std::string_view name);
bool is_pitch_param_name(std::string_view name);
bool is_automatable_param_name(std::string_view name);
MotionGroup motion_group_of(std::string_view lane_id, std::string_view name, ParamClass c);

struct SlotCandidate {
    std::string lane_id;
    std::string name;
    ParamClass param_class = 11;
};

std::optional<unsigned> slot_score(MotionGroup slot, std::string_view lane_id, std::string_view name,
                                   ParamClass c);
// The slots of a role in order.
std::vector<MotionGroup> role_slots(TrackRole role);
// (candidate position, slot) pairs in slot order.
std::vector<std::pair<std::size_t, MotionGroup>> choose_role_slots(TrackRole role,
                                                                   const std::vector<SlotCandidate>& candidates);

}  // namespace tovu::assist
