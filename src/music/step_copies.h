// Stand-alone copies of small selection and collecting steps that other
// tools carry inline: slot cycling, eighth-beat grid positions, note text
// lines, interior cut times, template coverage and section letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

void cycle_order_over_slots(const std::vector<std::uint64_t>& order, std::uint64_t n, std::uint64_t a, std::uint64_t b,
                            std::vector<std::uint64_t>& out);
void note_grid_positions(const std::vector<TheoryNote>& notes, std::vector<std::int64_t>& out);
// "1.000,0.500,60,0.80" per note.
void note_text_lines(const std::vector<TheoryNote>& notes, std::vector<std::string>& out);
// Moves pos past the first time t with 0.01 < t < limit - 0.01; false when
// the list runs out.
bool next_interior_time(const std::vector<double>& times, std::size_t& pos, double limit);

struct TimedSpan {
    std::string name;
    double start = 0;
    double end = 0;
};
// "low", "mid", "build", "drop" or "out".
std::string_view recipe_section_of_word(std::string_view word);
bool template_covers_section(const std::vector<std::string>& words, const TimedSpan& span);
std::vector<bool> spans_covered_by_template(const std::vector<std::string>& words, const std::vector<TimedSpan>& spans);
std::vector<char32_t> section_letters(const std::vector<std::uint64_t>& groups);

}  // namespace tovu::music
