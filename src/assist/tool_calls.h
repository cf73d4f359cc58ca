// The assistant's tool calls: the table of tools a model may choose, the
// system prompt that lists them, and the reader of the model's choice.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::assist {

struct ToolCall {
    std::string tool;
    std::string arg;
    bool operator==(const ToolCall&) const = default;
};

struct AssistantTool {
    std::string_view name;
    std::string_view description;
    std::string_view scope;  // "clip", "track" or "song"
};

const std::array<AssistantTool, 29>& assistant_tools();

ToolCall make_tool_call(std::string_view tool, std::string_view arg);
// "harmony (thirds above), then mix".
std::string describe_tool_calls(const std::vector<ToolCall>& calls);
bool is_section_edit_tool(std::string_view name);

std::string assistant_tool_prompt();
std::vector<ToolCall> parse_tool_reply(std::string_view reply);

}  // namespace tovu::assist
