// Bodies of the workstation commands that need only the assistant's word
// tables, prompts and reply readers. They take plain texts and flags (the
// command interface reads its arguments into these) and answer a number, a
// text or a flat list of texts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::assist {

using CommandAnswer = std::variant<double, std::string, std::vector<std::string>>;

// True for the names these bodies answer.
bool is_assist_command(std::string_view name);
// Those names.
std::span<const std::string_view> assist_command_names();

// `texts`: every argument read as text; `track_switch`: argument 2 of
// daw_song_agent_route read as a number is above 0.5. Nothing for a name
// that is not one of these commands.
std::optional<CommandAnswer> run_assist_command(std::string_view name, const std::vector<std::string>& texts,
                                                bool track_switch);

}  // namespace tovu::assist
