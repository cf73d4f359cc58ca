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

}  // namespace tovu::daw::flp
