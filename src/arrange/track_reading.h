// Reading tracks for the arrangement: the part class a track plays, the
// track a request names, a parameter's value at a beat, the filter a
// gesture drives, and writing a stretch of automation that holds the old
// value before and (when asked) after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::arrange {

// Lowercase; ! , . ; ? : ( ) - read as blanks; split at white space.
std::vector<std::string> request_words(std::string_view text);

// 0 drums, 1 bass, 2 sustained (pads, strings, chords, keys), 3 the rest.
std::uint8_t track_role_of(const daw::Track& t);
std::optional<std::size_t> find_named_part(const daw::Project& p, std::string_view text, std::int64_t fallback);
float track_param_at(const daw::Track& t, std::string_view name, double beat);
std::optional<std::string> filter_param_of_instrument(const daw::Instrument* inst);
bool write_lane_span(daw::Track& t, std::string_view name, std::string_view request, double a, double b,
                     const std::vector<daw::AutoPoint>& points, bool restore);

}  // namespace tovu::arrange
