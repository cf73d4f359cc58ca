// Moves that change the music inside a span: a build inserted before a beat,
// a breakdown, a part taken out, brought back or left alone, and a
// double-time or half-time drum feel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daw/project/model.h"

namespace tovu::arrange {

std::variant<std::pair<double, double>, std::string> insert_build(daw::Project& p, double a, double bars);
std::variant<std::vector<std::string>, std::string> make_breakdown(daw::Project& p, double b, double c);
// Mode 0 out, 1 back, 2 or more solo; the number of volume lanes written.
std::variant<std::uint64_t, std::string> set_part_presence(daw::Project& p, std::uint64_t track, double x, double y,
                                                          std::uint8_t mode);
std::uint64_t set_drum_feel(daw::Project& p, double a, double b, bool double_time);

}  // namespace tovu::arrange
