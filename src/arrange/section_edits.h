// Rearranging a song by spans of beats: move, swap, repeat, remove and
// resize a span, and set the tempo over one. Refusals are short texts and
// leave the project as it was.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "daw/project/model.h"

namespace tovu::arrange {

// Nothing on success, else the refusal.
using EditError = std::optional<std::string>;

EditError move_section_span(daw::Project& p, double a, double b, double d);
EditError swap_section_spans(daw::Project& p, double a, double b, double c, double d);
// The new end beat, or the refusal.
std::variant<double, std::string> repeat_section_span(daw::Project& p, double a, double b, std::uint64_t n);
void remove_section_span(daw::Project& p, double a, double b);
std::variant<double, std::string> resize_section_span(daw::Project& p, double a, double b, double n);
void set_section_tempo(daw::Project& p, double a, double b, double bpm);

}  // namespace tovu::arrange
