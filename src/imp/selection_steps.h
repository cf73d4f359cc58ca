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
#include <vector>

#include "daw/project/model.h"
#include "music/theory_types.h"

namespace tovu::imp {

bool in_span_lenient_start(double s, double e, double x);
bool in_span_shifted(double s, double e, double x);
bool in_half_open_range(double lo, double hi, double x);
bool at_least_limit_minus_one(double limit, double x);
bool inside_margin(double limit, double x);
bool note_starts_before(double t, const daw::Note& n);

bool same_pitch_class(std::uint8_t k, std::uint8_t m);
struct KeyVelWindow {
    std::uint8_t low_key = 0, high_key = 127, low_vel = 0, high_vel = 127;
};
bool key_vel_in_window(std::uint8_t key, std::uint8_t vel, const KeyVelWindow& w);
bool step_count_at_least_half(std::span<const std::uint64_t, 16> counts, std::uint64_t total, std::uint32_t step);
bool nova_param_pair_active(std::span<const float> values, std::size_t a, std::size_t b);

// Every word passes when `any_word` is on; else "open", "gate", "swell"
// and "pluck" (exactly) do not.
bool not_plain_articulation_word(bool any_word, std::string_view word);
bool not_in_list(const std::vector<std::string>& list, std::string_view text);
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
