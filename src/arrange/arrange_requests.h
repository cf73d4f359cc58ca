// Arrangement requests in the user's own words: an intent word and a
// sentence ("repeat the chorus twice", "set the bridge to 90 bpm") carried
// out with one section or part edit and answered with a sentence. Every
// refusal is an answer, never an error. The caller holds the engine lock
// for the whole call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::arrange {

struct NamedSection {
    std::string label;
    double start = 0;
    double end = 0;
};

// The span a sentence names: a bar span, a ruler section by kind and
// ordinal ("the second verse", "the last chorus"), or the selection.
std::optional<NamedSection> find_named_section(const daw::Project& p, std::string_view text, double sel_start,
                                               double sel_end, std::optional<std::string_view> kind_hint = {});

struct ArrangementRequest {
    std::int64_t selected_track = -1;
    std::int64_t selected_clip = -1;
    std::string intent;
    std::string sentence;
    std::int64_t part_track = -1;
};

struct RequestAnswer {
    bool changed = false;
    std::string text;
};

RequestAnswer run_arrangement_request(daw::Project& p, const ArrangementRequest& r);

}  // namespace tovu::arrange
