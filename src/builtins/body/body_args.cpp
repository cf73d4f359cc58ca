/*
 * Reads loosely typed script arguments into the ranges the body session expects, and hands single
 * entries of its lists back as optionals. The integer readers all start from body_arg_num and
 * differ in how they treat negative, NaN and oversized numbers.
 */
#include "builtins/body/body_args.h"

#include <cmath>

#include "builtins/core/lenient_args.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

// Both ends move by whole UTF-8 characters. At the tail the scan steps back over continuation
// bytes to the lead byte: for "5" followed by C2 A0 it goes from index 2 to 1, decodes U+00A0 and
// cuts there.
std::string body_trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e) {
        std::size_t i = b;
        char32_t c = text::utf8_decode(s, i);
        if (!text::is_unicode_space(c)) break;
        b = i;
    }
    while (e > b) {
        std::size_t start = e - 1;
        while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t i = start;
        char32_t c = text::utf8_decode(s, i);
        if (!text::is_unicode_space(c)) break;
        e = start;
    }
    return s.substr(b, e - b);
}

}  // namespace

double body_arg_num(const std::vector<Value>& args, std::size_t i, double def) {
    return lenient_arg_number(args, i, def, body_trim);
}

std::string body_arg_text(const std::vector<Value>& args, std::size_t i) { return lenient_arg_text(args, i); }

std::optional<std::uint64_t> body_arg_index(const std::vector<Value>& args, std::size_t i) {
    // The default of -1 makes a missing or unreadable argument fall under the negative case.
    double v = body_arg_num(args, i, -1);
    // Written as a negation so that NaN fails too; -0.5 gives none, 3.9 gives 3.
    if (!(v >= 0)) return std::nullopt;
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

std::uint64_t body_arg_count(const std::vector<Value>& args, std::size_t i, double def) {
    double v = body_arg_num(args, i, def);
    if (!(v > 0)) return 0;
    // The bound is 2 to the 64th. Converting a double that large to the integer type is undefined,
    // so it saturates before the cast.
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

std::int64_t body_arg_int(const std::vector<Value>& args, std::size_t i, double def) {
    double v = body_arg_num(args, i, def);
    // NaN passes both range tests below, so it has to be caught before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// Nothing is truncated first, so 0.5 is true, and so is NaN.
bool body_arg_flag(const std::vector<Value>& args, std::size_t i, double def) {
    double v = body_arg_num(args, i, def);
    return v != 0 || std::isnan(v);
}

Value body_num_list(const std::vector<float>& xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (float x : xs) items.push_back(Value::number(x));
    return Value::list(std::move(items));
}

Value body_num_list(std::initializer_list<double> xs) {
    std::vector<Value> items;
    for (double x : xs) items.push_back(Value::number(x));
    return Value::list(std::move(items));
}

bool body_src_set_args(body::BodyKit& kit, const std::vector<Value>& args, std::uint64_t index) {
    std::string key = args.size() >= 2 ? body_arg_text(args, 1) : std::string();
    return kit.src_set(index, key, body_arg_num(args, 2, 0));
}

std::optional<std::string> body_joint_name_at(const body::BodyKit& kit, std::uint64_t i) {
    std::vector<body::BodyJoint> j = body::body_humanoid_build(kit);
    if (i >= j.size()) return std::nullopt;
    return j[i].name;
}

std::optional<std::array<float, 3>> body_joint_pos_at(const body::BodyKit& kit, std::uint64_t i) {
    std::vector<body::BodyJoint> j = body::body_humanoid_build(kit);
    if (i >= j.size()) return std::nullopt;
    return j[i].position;
}

std::optional<body::BodyPartSummary> body_part_entry_at(const body::BodyKit& kit, std::uint64_t a, std::uint64_t b) {
    std::vector<body::BodyPartSummary> parts = body::body_part_indices_copy(kit, a);
    if (b >= parts.size()) return std::nullopt;
    // The list is this function's own copy, so the entry can be moved out.
    return std::move(parts[b]);
}

std::optional<std::string> body_project_load_text(body::BodyKit& kit, std::string text) {
    body::Outcome o = kit.project_load(text);
    if (o.ok) return std::nullopt;
    return o.text;
}

}  // namespace tovu::runtime
