// The move of one automation lane in each song section: the lane's own
// pattern where it suits a chorus or drop, gentle moves sized by energy
// elsewhere, and ramps into the peaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"
#include "assist/request_words.h"

namespace tovu::assist {

struct SectionMove {
    std::string pattern = "hold";
    double rate = 8;
    double ramp = 0;
    float lo = 0;
    float hi = 0;
    float target = 0;
    bool grows = false;
};

SectionMove make_section_move(std::string_view pattern, double rate, float a, float b);

// The seeded 32-bit mix of a phrase label or section index with a tag.
std::uint32_t label_mix(std::uint32_t label, std::uint32_t seed, std::uint32_t tag);

bool pattern_suits_section(std::string_view pattern, TrackRole role, SectionKind kind, const GenreProfile& genre,
                           const std::vector<std::string>& wanted);

struct LaneInputs {
    const RequestReading* reading = nullptr;
    std::optional<ArticPattern> pattern;
    float value = 0.5f;
    float amount = 0.5f;
    GenreProfile genre;
    ParamClass param_class = 11;
    TrackRole role = 7;
    MotionGroup group = 5;
    bool has_notes = false;
    bool primary = false;
    std::uint32_t seed = 0;
};

SectionMove choose_section_move(const LaneInputs& lane, const std::vector<ArticSection>& sections, std::size_t i);

// One lane over the sections of a span, each playing its move; ramps lead
// into the next section from the current value. Finished points; empty when
// every section holds without a ramp.
struct PlannedSection {
    ArticSection section;
    SectionMove move;
};
std::vector<AutoPoint> render_section_plan(const std::vector<PlannedSection>& plan, float current, const ArticContext& ctx);

std::string section_kind_summary(const std::vector<ArticSection>& sections);

}  // namespace tovu::assist
