// Records shared by the articulation tools: notes as the renderers see them,
// automation points, patterns with what they are rendered against, phrases
// and song sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "music/automation_shape.h"

namespace tovu::assist {

// A track's musical role: 0 bass, 1 lead, 2 pad, 3 keys, 4 vocal, 5 drums,
// 6 fx, 7 undetermined.
using TrackRole = std::uint8_t;
// Parameter class (0 filter ... 11 other) and coarse motion group
// (0 filter, 1 mix and space, 2 drive, 3 width, 4 colour/resonance, 5 none).
using ParamClass = std::uint8_t;
using MotionGroup = std::uint8_t;
// Song section kinds: 0 intro, 1 verse, 2 pre-chorus, 3 build, 4 chorus,
// 5 drop, 6 break, 7 bridge, 8 outro.
using SectionKind = std::uint8_t;

struct NoteSpan {
    double start = 0;
    double length = 0;
};

using AutoPoint = music::AutoPoint;

struct ArticPattern {
    std::string name;
    double rate = 1;
    float lo = 0;
    float hi = 1;
};

struct ArticContext {
    std::vector<NoteSpan> notes;
    std::vector<double> reference_onsets;
    double start = 0;
    double end = 0;
    double bars = 0;
    std::uint32_t seed = 0;
    bool fills = true;
};

struct PhraseSpan {
    double start = 0;
    double end = 0;
    float energy = 0;
    std::uint8_t label = 0;
    std::uint8_t occurrence = 0;
    bool ends_run = false;
};

struct ArticSection {
    std::string name;
    double start = 0;
    double end = 0;
    float energy = 0;
    SectionKind kind = 1;
};

// One usable entry of a model's articulation reply.
struct ArticReplyRow {
    std::uint64_t index = 0;
    std::string pattern;
    std::optional<double> rate;
    std::optional<float> lo;
    std::optional<float> hi;
};

}  // namespace tovu::assist
