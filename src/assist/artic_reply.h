// Reading a model's answer to the articulation prompt into reply rows, one
// per parameter index at most. Never fails: an unusable reply gives no rows.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "assist/artic_types.h"
#include "json/value.h"

namespace tovu::assist {

std::vector<ArticReplyRow> read_artic_reply(std::string_view reply);

// A JSON number, or a string holding a decimal number or a fraction "a/b".
std::optional<double> reply_number(const json::Value& v);

// Appends at most one row for an object entry; `seen` holds the indices
// already in `rows`.
void read_reply_row(const json::Value& v, std::vector<ArticReplyRow>& rows, std::unordered_set<std::uint64_t>& seen);

}  // namespace tovu::assist
