// Automation clips of FL Studio projects read into lanes, and parameter
// names given in words matched against an instrument's parameters.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/import/flp_events.h"

namespace tovu::daw::flp {

struct AutomationLaneImport {
    std::string name;
    std::string target;     // before the first " - ", trimmed; empty without one
    std::string parameter;  // after it, trimmed; the whole name without one
    std::vector<std::pair<double, float>> points;  // beats from the project start
};

// Lane points made over the whole file; placements beyond it add nothing, so
// a small file cannot expand without end.
inline constexpr std::size_t kMaxLanePoints = 2'000'000;

// Lanes in ascending channel number; data that is not a project gives none.
std::vector<AutomationLaneImport> read_flp_automation(Bytes bytes);

// The canonical parameter words a name stands for, without repeats.
std::vector<std::string> param_alias_tokens(std::string_view name);

// The parameter among `params` that best matches the requested name, or one
// of the track's own "vol", "pan" and "bend", or nothing.
std::optional<std::string> resolve_param_aliases(std::string_view requested, std::span<const std::string> params);

// The imported track a lane's target names, compared trimmed and lower-cased:
// a track named the same, else a track whose FL Studio plug-in is named the
// same, else a track whose name (longer than 2 characters) contains the
// target or lies inside it.
std::optional<std::size_t> find_lane_track(std::span<const std::string> track_names,
                                           std::span<const std::string> plugin_names, std::string_view target);

// The parameter a lane drives on an instrument with these parameters, or
// "fl:" and the lane's name for the user to choose later.
std::string lane_parameter(const AutomationLaneImport& lane, std::span<const std::string> params);

}  // namespace tovu::daw::flp
