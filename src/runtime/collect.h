// Steps that turn a sequence into a list for the built-ins; which items they
// keep and in which order is part of the callers' behaviour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/ast.h"
#include "runtime/value.h"

namespace tovu::runtime {

class BindingTable;

std::vector<char32_t> collect_chars(std::string_view text);
// One one-character Str per character.
std::vector<Value> collect_char_values(std::string_view text);
// Pieces between non-overlapping separators, empty pieces kept.
std::vector<Value> split_collect(std::string_view text, std::string_view sep);
// Runs of non-white-space characters.
std::vector<std::string> mnemonic_collect_words(std::string_view text);
// Lines trimmed; stops before the first line that is blank.
std::vector<std::string> stt_collect_items(std::string_view text);
// Lenient hex pairs: bad pairs skipped, an odd last character ignored.
std::vector<std::uint8_t> hex_pairs_collect(std::string_view text);
// Dot-separated decimal bytes; pieces that do not parse are skipped.
std::vector<std::uint8_t> upnp_collect_items(std::string_view text);
// Numbers between white space or commas; pieces that do not parse skipped.
std::vector<float> convert_svg_collect_points(std::string_view text);
// The Number items as floats; other kinds skipped.
std::vector<float> collect_f32_args(const std::vector<Value>& values);
std::vector<std::uint8_t> concat_byte_lists(const std::vector<std::vector<std::uint8_t>>& parts);
// Top-level bindings that are not `do` blocks, in source order.
std::vector<std::pair<std::string, lang::Expr>> collect_pending_globals(const BindingTable& table);

}  // namespace tovu::runtime
