// Steps that turn a sequence into a list for the built-ins; which items they
// keep and in which order is part of the callers' behaviour.
#pragma once

#include <cstdint>
#include <deque>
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

// ---- second series ----

struct Interpreter;

// Letters and numbers only, each replaced by the first character of its
// lower-case form.
std::vector<char32_t> stt_collect_chars(std::string_view text);
// For each element holding `attr` followed by `="`, the text from there to
// the next double quote; other elements are skipped.
std::vector<std::string> convert_svg_collect_paths(const std::vector<std::string>& elements, std::string_view attr);
// Every process argument, the program path first.
std::vector<std::string> cli_arg_collect(const std::vector<std::string>& argv);
std::vector<Value> get_args_collect(const std::vector<std::string>& argv);
// Every queued text, oldest first; the queue is left empty.
std::vector<std::string> collect_string_iter(std::deque<std::string>& queue);
// Names of the interpreter's functions that begin with the prefix.
std::vector<std::string> script_load_collect(const Interpreter& interp, std::string_view prefix);

// Keys of a table, in table order (callers that need an order sort).
template <class Map>
std::vector<typename Map::key_type> collect_map_entries(const Map& table) {
    std::vector<typename Map::key_type> out;
    out.reserve(table.size());
    for (const auto& entry : table) out.push_back(entry.first);
    return out;
}
// Values of a table, in table order.
template <class Map>
std::vector<typename Map::mapped_type> collect_map_values(const Map& table) {
    std::vector<typename Map::mapped_type> out;
    out.reserve(table.size());
    for (const auto& entry : table) out.push_back(entry.second);
    return out;
}
// Every element moved out of a set.
template <class Set>
std::vector<typename Set::value_type> collect_set_entries(Set&& set) {
    std::vector<typename Set::value_type> out;
    out.reserve(set.size());
    while (!set.empty()) out.push_back(std::move(set.extract(set.begin()).value()));
    return out;
}
// Appends every item of src to dst, moving them; src is released.
template <class T>
void append_moved(std::vector<T>& dst, std::vector<T>&& src) {
    dst.reserve(dst.size() + src.size());
    for (T& item : src) dst.push_back(std::move(item));
    std::vector<T>().swap(src);
}

// Points "x,y" (two decimals) of a five-pointed star for indexes [from, to):
// the outer point at 72i - 90 degrees and distance r, then the inner point
// 36 degrees on at 0.42r.
std::vector<std::string> viz_star_points(float cx, float cy, float r, unsigned from, unsigned to);

}  // namespace tovu::runtime
