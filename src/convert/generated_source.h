// The pieces every generated module shares: its header, identifiers made
// from file and mesh names, numbers written so that they read back to the
// same 32-bit float, and `bind` lines holding number lists either plainly
// or as base64 zlib blobs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::convert {

// What one converter gives: the whole module, or an error text.
struct Converted {
    std::string text;   // the module when ok
    std::string error;  // why not otherwise
    bool ok = false;
    static Converted module(std::string t) { return {std::move(t), {}, true}; }
    static Converted failure(std::string e) { return {{}, std::move(e), false}; }
};

// Letters and numbers (Unicode) stay, every other character becomes "_";
// "_" goes in front of an empty result or one starting with a digit.
std::string convert_ident(std::string_view name);

// Integral values below ten million with one decimal ("3.0", "-0.0"),
// everything else as the shortest plain decimal that reads back exactly
// ("0.1", "10000000", "inf", "NaN").
std::string format_number(float x);

// A zlib stream of the bytes at the highest level.
std::vector<std::uint8_t> compress_blob(const std::vector<std::uint8_t>& bytes);

// One "bind {name} = ..." line with its line feed: more than eight values
// with `compress` as blob_f32("...")/blob_i32("..."), else a plain list.
std::string emit_f32_array(std::string_view name, const std::vector<float>& values, bool compress);
std::string emit_i32_array(std::string_view name, const std::vector<std::int32_t>& values, bool compress);

// The seven header lines (the last empty) naming the kind and the source.
std::string generated_header(std::string_view kind, std::string_view source);

std::vector<std::string> convert_collect_numbers(const std::vector<float>& values);
std::vector<std::string> convert_collect_numbers_2(const std::vector<std::int32_t>& values);

// "%.3f" of the value: the fixed three decimals of comments.
std::string fixed3(double x);

}  // namespace tovu::convert
