// The guitar rig's answers read into records: its node graph, its block
// catalogue and its preset names arrive from the effect as JSON texts. A
// text that is not a JSON array reads as nothing; missing or mistyped
// fields take fixed stand-ins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::daw {

struct RigNode {
    std::string kind;                                  // "" when missing
    double input = -1.0;                               // -1 when missing
    bool out = false;
    bool bypass = false;
    double level = 1.0;
    std::vector<std::pair<std::string, double>> params;  // ascending byte order of the names
    bool operator==(const RigNode&) const = default;
};

struct RigBlockKind {
    std::string kind;
    std::vector<std::pair<std::string, double>> params;  // name ("" when missing), default (0.5 when missing)
    bool operator==(const RigBlockKind&) const = default;
};

std::optional<std::vector<RigNode>> read_rig_nodes(std::string_view json);
std::optional<std::vector<RigBlockKind>> read_rig_kinds(std::string_view json);
// Nothing also when an element is not a text.
std::optional<std::vector<std::string>> read_rig_presets(std::string_view json);

}  // namespace tovu::daw
