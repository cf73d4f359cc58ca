// The records of a sound and part recipe as read from the recipe library's
// JSON: the recipe itself, its composition (with arpeggio, switching, pitch
// use, quality parameter and step patterns), its mix with the ducking
// settings, its effect steps and its automation templates. Values are held
// exactly as read; the recipe check normalises them afterwards.
#pragma once

#include "json/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovu::recipes {

// Parameter values by name, in ascending byte order of the name.
using ParamMap = std::map<std::string, float>;

struct Mood {
    float valence = 0.0f;
    float energy = 0.7f;
};

struct Arp {
    std::string order = "up";
    std::uint32_t octaves = 1;
};

struct Switching {
    std::vector<std::string> set;
    std::string order;
    std::string unit;
    std::uint32_t bars = 0;
};

struct PitchUse {
    float slides = 0.0f;
    std::uint8_t slide_max = 7;
    float glide_ms = 0.0f;
    float scoop = 0.0f;
    bool riser = false;
    float dive = 0.0f;
    float rise = 0.0f;
    std::string designed;
    bool vibrato = true;
};

struct QualityParam {
    std::string param;
    float minor = 0.0f;
    float major = 0.0f;
};

// One step pattern. A pattern written as a plain string reads as `steps`
// with every other key at its default, and `from_text` set.
struct PatternSpec {
    std::string steps;
    json::Value grid;  // any JSON value; null by default
    std::vector<std::string> phases;
    bool fill = false;
    bool from_text = false;
};

// A step pattern the check found playable.
struct CheckedPattern {
    std::vector<char> steps;
    std::vector<std::string> phases;
    double grid = 0.25;
    bool fill = false;
};

struct Composition {
    std::string mode = "pattern";
    std::vector<std::uint8_t> register_keys;  // the JSON key "register"
    std::vector<PatternSpec> patterns;
    float gate = 0.9f;
    std::string voicing = "single";
    Arp arp;
    std::optional<Switching> switching;
    PitchUse pitch;
    double hold_beats = 0.0;
    std::optional<QualityParam> quality_param;
    std::string rhythm;
    std::string note_lengths;
    std::string voicing_notes;
    // Filled by the check, never by the reader.
    std::vector<CheckedPattern> checked_patterns;
};

struct Side {
    float depth = 0.45f;
    float attack = 0.05f;
    float hold = 0.1f;
    float release = 0.2f;
    float curve = 0.35f;
    std::string keys = "35,36";
};

struct Mix {
    float level_db = -8.0f;
    float pan = 0.0f;
    std::optional<float> width;
    float mono_below_hz = 0.0f;
    std::optional<Side> sidechain;
    float reverb = 0.0f;
    float delay = 0.0f;
    float delay_beats = 0.75f;
};

struct FxStep {
    std::string effect;
    ParamMap params;
    std::optional<float> wet;
    std::string why;
};

struct AutoTpl {
    std::string target;
    std::vector<std::string> sections{"drop"};
    std::string shape = "hold";
    double period = 0.0;
    std::vector<float> range{0.0f, 1.0f};
    std::vector<float> steps;
    std::string unit;
    double end_gap = 0.0;
    std::string why;
};

struct Recipe {
    std::string id;
    std::string name;
    std::string role;
    std::vector<std::string> genres;
    std::vector<std::string> styles;
    std::vector<std::string> tags;
    Mood mood;
    float priority = 0.0f;
    std::string description;
    std::string inspired_by;
    std::vector<std::string> techniques;
    std::string instrument;
    std::string base_patch;
    ParamMap params;
    std::vector<FxStep> fx_chain;
    std::vector<AutoTpl> automation;
    Composition composition;
    Mix mix;
    std::vector<std::string> sources;
    std::string notes;
    // The name of the file the recipe came from (set by the library).
    std::string file;
};

inline Recipe recipe_default() { return Recipe{}; }
inline Composition composition_default() { return Composition{}; }
inline AutoTpl auto_tpl_default() { return AutoTpl{}; }

}  // namespace tovu::recipes
