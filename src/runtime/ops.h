// Operators, field and method access, and pattern tests: the meaning of
// tovu values, shared by the evaluator and the compiled-code helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/ast.h"
#include "runtime/value.h"

namespace tovu::runtime {

// Numbers are equal when they differ by less than this.
inline constexpr double kNumberEqTolerance = 1e-12;

EvalResult eval_binary_op(lang::BinaryOp op, Value left, Value right);

// The Eq operator's rule (lists, results, functions, structs and variants
// are never equal).
bool values_equal(const Value& a, const Value& b);

// The list a range value holds: lo, lo + 1, ... below hi (the bounds as
// number_to_range makes them); an error when it is longer than a list holds.
EvalResult range_list(std::int64_t lo, std::int64_t hi);
// The rounds a `for` loop over lo..hi takes, none when hi <= lo (the
// widest ranges have more than int64 counts).
double range_rounds(std::int64_t lo, std::int64_t hi);
// A text's characters, each a text of its own, as a `for` loop walks them.
std::vector<Value> text_characters(std::string_view s);

// base[index]: a list item or one character of a text.
EvalResult value_index(const Value& base, const Value& index);

EvalResult value_get_field(Value receiver, std::string_view name, std::vector<Value>& args);
// The same without taking the receiver: what it answers is copied out.
EvalResult value_method(const Value& receiver, std::string_view name, std::vector<Value>& args);

// The built-in method a name means, whatever the receiver (every name of a
// method is the name of no other one); Other for any other name (a field
// of a form, or no method at all).
enum class MethodId : std::uint8_t { Other, Len, IsEmpty, Contains, PushStr, ToString, Push, Tag };
MethodId method_id(std::string_view name);
// value_method for a name whose method_id is `id`, for a caller that
// looked the name up once.
EvalResult value_method(const Value& receiver, MethodId id, std::string_view name, std::vector<Value>& args);

using PatternBindings = std::vector<std::pair<std::string, Value>>;
// Bindings on a match (later bindings of a name replace earlier ones when
// applied in order), nullopt when the value does not match.
std::optional<PatternBindings> value_pattern_test(const lang::Pattern& p, const Value& v);
// The names a pattern gives an Ok and an Err (`ok(v)`, `bad(e)`), in every
// keyword language.
bool is_ok_pattern_name(std::string_view n);
bool is_bad_pattern_name(std::string_view n);
// Whether a variant pattern of this name also fits an ok or an error value
// (whose inner value is then bound, not a variant's part).
bool pattern_name_fits_result(std::string_view name);

}  // namespace tovu::runtime
