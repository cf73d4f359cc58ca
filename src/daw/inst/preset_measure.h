// Measuring and describing a preset the way the preset catalogue
// (preset_catalogue.h) was made: a held C3 and a held C4 rendered through
// the instrument, their loudness, envelope, spectrum, width and movement,
// and a few words in the catalogue's fixed vocabulary. New presets are
// described with the same operations (scripts/gen_preset_info).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "daw/inst/instrument.h"

namespace tovu::daw {

// Not HeldNote: the engine's HeldNote (engine/engine.h) is another type of
// this namespace, and two classes of one name break the one-definition rule.
struct RenderedNote {
    std::vector<float> stereo;  // interleaved
    std::size_t note_off = 0;   // interleaved sample position of the note-off
};

// Note-on at velocity 0.8, blocks of at most 512 frames, the note-off sent
// before the block in which 2 x floor(hold x rate) falls.
RenderedNote render_held_note(Instrument& inst, std::uint8_t key, double hold_s, double tail_s, float rate);

struct SpectrumSummary {
    float centroid_hz = 0.0f;
    float flatness = 0.0f;
    float low_share = 0.0f;  // share of power below the cut-off
};
// The 2048 samples around the middle (no window); all zero for fewer.
SpectrumSummary spectrum_summary(const std::vector<float>& mono, float rate, float cutoff_hz);

struct PresetMeasure {
    float level_db = 0.0f;
    float peak_db = 0.0f;
    float attack_s = 0.0f;
    float sustain = 0.0f;
    float centroid_hz = 0.0f;
    float brightness = 0.0f;
    float sub_share = 0.0f;
    float movement = 0.0f;
    float noisiness = 0.0f;
    float width = 0.0f;
    float low_share = 0.0f;
    float tonality = 0.0f;  // share of the tuning check's frames with a pitch
    bool in_tune = true;
};

// The tuning check: true when it hears too little pitch to judge, else
// when the median is within 30 cents and no note is more than 55 off.
bool plays_in_tune(Instrument& inst, float rate);

PresetMeasure measure_preset(Instrument& inst, float rate);

// "silent at a held C3 ..." alone for a silent preset; otherwise the role
// (the given text when not empty), brightness and envelope words and the
// optional words, joined with ", ".
std::string describe_preset(const PresetMeasure& m, std::string_view role);

// The level correction in dB that brings a preset's held loudness to the
// catalogue's target (-23 dB), in tenths of a dB within -6..6; 0 for presets
// within 3 dB of it and for silent ones, and never raising the peak above
// -1 dBFS.
float preset_level_correction(const PresetMeasure& m);

// One catalogue line (kind TAB name TAB description TAB level, no line
// feed) for a preset of a kind the factory builds; the authored sentence
// of the instrument's preset_info leads the measured words when there is
// one, and Razuv presets name their bank category before the role word.
std::string preset_catalogue_row(std::string_view kind, std::string_view preset, float rate);

// The kinds the catalogue covers and their presets, in catalogue order.
std::vector<std::string_view> catalogued_kinds();
std::vector<std::string> catalogued_presets(std::string_view kind);

}  // namespace tovu::daw
