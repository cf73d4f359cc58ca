// Shared first steps of every reader of a language model's reply: removal of
// reasoning blocks and lenient JSON reading of a piece of the reply. Replies
// are outside input: every step is linear in the reply's length and JSON
// nesting is bounded, so no reply can make a reader slow or crash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tovu::assist {

// Repeatedly deletes the first "<think>" through the first "</think>" while
// both exist and the closing tag does not come first. Linear time: the
// result equals that repeated deletion, without rescanning the text.
std::string remove_think_blocks(std::string_view text);

// The deepest JSON nesting a reply may use; deeper replies are unreadable.
inline constexpr int kReplyDepth = 64;

// The trimmed text read as one JSON value, or nothing.
std::optional<json::Value> read_reply_json(std::string_view text);

// The piece from the first `open` to the last `close` (both included), when
// both exist in that order.
std::optional<std::string_view> bracketed(std::string_view text, char open, char close);

}  // namespace tovu::assist
