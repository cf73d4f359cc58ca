/*
 * Answers the assistant's commands by comparing the name against each known one and passing the
 * first text to the matching prompt builder or reader. kCommandNames and the chain in
 * run_assist_command list the same names separately, so a new command has to be entered in both.
 */
#include "assist/commands.h"

#include "assist/artic_prompt.h"
#include "assist/edit_command.h"
#include "assist/import_prompt.h"
#include "assist/import_reply.h"
#include "assist/tool_calls.h"

namespace tovu::assist {

namespace {

// Each call takes two places, tool then argument, and an empty argument is still written. Call i
// is therefore found at 2i and 2i + 1.
std::vector<std::string> flatten(const std::vector<ToolCall>& calls) {
    std::vector<std::string> out;
    out.reserve(calls.size() * 2);
    for (const auto& c : calls) {
        out.push_back(c.tool);
        out.push_back(c.arg);
    }
    return out;
}

}  // namespace

namespace {

constexpr std::string_view kCommandNames[] = {
    "daw_ai_available",  "daw_ai_roles",          "daw_ai_example",       "daw_ai_genres",
    "daw_ai_parse_genre", "daw_ai_style",         "daw_artic_system",     "daw_song_agent_system",
    "daw_song_agent_parse", "daw_song_agent_route",
};

}  // namespace

std::span<const std::string_view> assist_command_names() { return kCommandNames; }

bool is_assist_command(std::string_view n) {
    for (std::string_view name : kCommandNames)
        if (n == name) return true;
    return false;
}

std::optional<CommandAnswer> run_assist_command(std::string_view n, const std::vector<std::string>& texts,
                                                bool track_switch) {
    // With no arguments the readers get an empty text. Otherwise this is a view into texts[0], not
    // a copy.
    const std::string_view first = texts.empty() ? std::string_view() : std::string_view(texts[0]);
    if (n == "daw_ai_available") return CommandAnswer(0.0);
    if (n == "daw_ai_roles") return CommandAnswer(import_roles_text());
    if (n == "daw_ai_genres") return CommandAnswer(import_genres_text());
    if (n == "daw_ai_example") {
        ImportExample e = import_example_for(first);
        return CommandAnswer(std::vector<std::string>{std::move(e.prompt), std::move(e.reply)});
    }
    // No recognised genre is answered with an empty text, which stays distinct from the empty
    // optional for an unknown command.
    if (n == "daw_ai_parse_genre") return CommandAnswer(std::string(parse_genre_reply(first).value_or("")));
    if (n == "daw_ai_style") return CommandAnswer(parse_import_reply(first).style);
    if (n == "daw_artic_system") return CommandAnswer(std::string(artic_system_text()));
    if (n == "daw_song_agent_system") return CommandAnswer(assistant_tool_prompt());
    // This one reads a model's reply, while the route command below applies word rules to the
    // user's own request.
    if (n == "daw_song_agent_parse") return CommandAnswer(flatten(parse_tool_reply(first)));
    if (n == "daw_song_agent_route") return CommandAnswer(flatten(parse_edit_command(first, false, track_switch)));
    return std::nullopt;
}

}  // namespace tovu::assist
