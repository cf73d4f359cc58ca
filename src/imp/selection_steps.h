// Small selection, ordering and default steps of the workstation: range
// tests on real numbers (a NaN never passes), word and list tests on
// texts, orderings for sorting, a running sum and the default sidechain
// block of a recipe.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "daw/inst/nova_steps.h"
#include "daw/project/model.h"
#include "music/theory_types.h"

namespace tovu::imp {

bool in_span_lenient_start(double s, double e, double x);
bool in_span_shifted(double s, double e, double x);
bool in_half_open_range(double lo, double hi, double x);
bool at_least_limit_minus_one(double limit, double x);
bool inside_margin(double limit, double x);
bool note_starts_before(double t, const daw::Note& n);

// A record with two real members a then b spans forward when b > a.
template <class Span>
bool span_has_length(const Span& s) {
    const auto& [a, b] = s;
    return b > a;
}
// As note_starts_before, the time read from the record at every call.
template <class Record>
bool note_starts_before_record_time(const Record& r, const daw::Note& n) {
    return note_starts_before(r.time, n);
}

inline bool is_x_mark(const std::pair<std::size_t, char>& mark) { return mark.second == 'x'; }
inline bool is_nonzero_int(std::int32_t v) { return v != 0; }
inline bool is_not_seven(std::int32_t v) { return v != 7; }
// Entries whose yes/no member is `flag`.
template <class Entry>
bool entry_flag_set(const Entry& e) {
    return e.flag;
}
template <class Entry>
bool entry_flag_clear(const Entry& e) {
    return !e.flag;
}
// The entry's first member (a text or a list) is not empty.
template <class Entry>
bool leading_list_nonempty(const Entry& e) {
    return !std::get<0>(e).empty();
}
template <class V, class Record>
bool matches_first_or_third(const V& v, const Record& r) {
    return v == std::get<0>(r) || v == std::get<2>(r);
}
// Entry i is marked and is not the last of n.
template <class Entry>
bool flagged_and_not_last(std::span<const Entry> entries, std::size_t n, std::size_t i) {
    return i < entries.size() && entries[i].flag && i + 1 < n;
}
template <class Entry, class V>
bool entry_has_first_word(std::span<const Entry> entries, const V& v, std::size_t i) {
    return i < entries.size() && std::get<0>(entries[i]) == v;
}

bool same_pitch_class(std::uint8_t k, std::uint8_t m);
struct KeyVelWindow {
    std::uint8_t low_key = 0, high_key = 127, low_vel = 0, high_vel = 127;
};
bool key_vel_in_window(std::uint8_t key, std::uint8_t vel, const KeyVelWindow& w);
bool step_count_at_least_half(std::span<const std::uint64_t, 16> counts, std::uint64_t total, std::uint32_t step);
using daw::nova_param_pair_active;

// Every word passes when `any_word` is on; else "open", "gate", "swell"
// and "pluck" (exactly) do not.
bool not_plain_articulation_word(bool any_word, std::string_view word);
bool not_in_list(const std::vector<std::string>& list, std::string_view text);
// An empty list takes every text; else the text must be in it.
bool list_empty_or_contains(std::string_view text, const std::vector<std::string>& list);
// The last component's extension is "json" in any ASCII case (".json"
// alone has none).
bool has_json_extension(std::string_view path);

double span_weighted_length_sum_step(double s, double e, double sum, const music::TheoryNote& n);
// Ascending, in the IEEE total order (a NaN distance sorts last).
std::strong_ordering order_by_second_total(double a, double b);
std::strong_ordering order_by_nearness(float target, float a, float b);
std::strong_ordering order_by_log_ratio_nearness(float target, float a, float b);

// The sidechain block of a recipe's mix with nothing given.
struct Side {
    float depth = 0.45f, attack = 0.05f, hold = 0.1f, release = 0.2f, curve = 0.35f;
    std::string keys = "35,36";
};
inline Side side_default() { return {}; }

}  // namespace tovu::imp
