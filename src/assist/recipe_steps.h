// Small steps shared with the sound recipes, the SoundFont reader and the
// patch generator: parameter checks, a change recorder, effect steps, the
// missing-chunk message and the section shapes of generated patches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/word_edits.h"

namespace tovu::assist {

// "x{n} src" at 0.20833333 and "x{n} aux" at 0.75 (both within 0.001).
bool mod_slot_at_rest(const ParamList& params, unsigned slot);
// Modulation parameters of "razuv" and "growl" patches that move pitch.
bool is_pitch_mod_param(std::string_view kind, std::string_view name);
// Records (name, value clamped to 0..1) when the instrument has the
// parameter and its value differs by more than 0.00001.
void set_param_if_changed(const ParamList& params, ParamList& changes, std::string_view name, float value);

struct FxStep {
    std::vector<std::pair<std::string, float>> settings;
    std::vector<std::pair<std::string, float>> extra;
    std::string effect;
};
// Appends the step; an effect named in `plain` keeps none of its settings.
void push_fx_step(const std::vector<std::string>& plain, std::vector<FxStep>& steps, std::string_view effect,
                  std::vector<std::pair<std::string, float>> settings, std::vector<std::pair<std::string, float>> extra);

// "missing shdr": the four identifier bytes as text.
std::string sf2_missing_chunk_text(const std::array<std::uint8_t, 4>& id);

// A shape over one section: t 0 (start) .. 1 (end), value 0..1.
using SectionShape = std::vector<std::pair<double, float>>;
SectionShape flat_shape(float v);
SectionShape ramp_shape(float from, float to);
// Section kinds of recipes: 0 quiet, 1 verse, 2 build-up, 3 peak, 4 ending;
// `occurrence` counts the earlier sections of the same kind.
SectionShape cutoff_section_shape(int kind, unsigned occurrence, float cutoff, float depth, bool bass);
SectionShape position_section_shape(int kind, float position, float target);
SectionShape macro_section_shape(int kind, unsigned occurrence);
SectionShape width_section_shape(int kind, float width, float depth);
SectionShape reverb_section_shape(int kind, float mix, float depth);
// The shape's points as beats of a section (values clamped to 0..1).
std::vector<std::pair<double, float>> place_section_shape(const SectionShape& shape, double start, double length);

// Tempo clamped to 40..220 BPM and the seconds of one beat.
std::pair<float, float> beat_seconds(double tempo);

}  // namespace tovu::assist
