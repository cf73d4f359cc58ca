// A harmony voice made from one sung take: the take cut into lines of steady
// pitch, each line moved as a whole onto a scale note a third to a fifth away
// and rendered with short fades into a new buffer; and the chord sounding at
// a moment spread into keys for a voice layer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/project/model.h"

namespace tovu::medley {

struct VocalSegment {
    bool pitched = false;
    float pitch = 0;  // fractional MIDI key, when pitched
    std::uint64_t start_frame = 0;
    std::uint64_t end_frame = 0;  // exclusive
};

struct HarmonySegment {
    bool pitched = false;
    float pitch = 0;
    std::uint64_t start_frame = 0;
    std::uint64_t end_frame = 0;
    float shift = 0;  // semitones applied
};

// The target key of a pitched line, or nothing to leave it out.
using HarmonyRule = std::function<std::optional<std::int32_t>(const VocalSegment&)>;

// Lines of steady pitch and unpitched stretches of frames [lo, hi).
std::vector<VocalSegment> segment_vocal_lines(std::span<const float> stereo, std::uint32_t rate, std::uint64_t lo,
                                              std::uint64_t hi);

enum class HarmonyDirection : std::uint8_t { Above, Below };
// The first key 3..7 semitones above (or below) the rounded pitch whose class
// is in the scale.
std::optional<std::int32_t> harmony_pitch(float pitch, std::span<const std::uint8_t> scale, HarmonyDirection dir);

struct HarmonyVoice {
    std::vector<float> samples;  // as long as the input; silent between lines
    std::vector<HarmonySegment> segments;
};
HarmonyVoice render_harmony_voice(std::span<const float> stereo, std::uint32_t rate, std::uint64_t lo,
                                  std::uint64_t hi, const HarmonyRule& rule);

// The rule the medley renders its harmony lines with: the scale of the
// section (its key, or the chord of its harmony notes) at the line's middle.
struct MedleyHarmonyRule {
    std::uint32_t rate = 44100;
    double seconds_per_beat = 0.5;
    double clip_start = 0;     // beats
    double section_start = 0;  // beats
    std::uint8_t tonic = 0;
    std::uint8_t minor = 0;
    daw::ChopTuning tuning;
    std::vector<daw::Note> harmony;
    HarmonyDirection direction = HarmonyDirection::Above;
    std::optional<std::int32_t> operator()(const VocalSegment& segment) const;
};

// Sorted distinct keys: the chord sounding at t (else the key's triad) spread
// over 55..66 with the bass below it in 43..54.
std::vector<std::uint8_t> chord_voicing_at(std::uint8_t tonic, std::uint8_t minor, const std::vector<daw::Note>& notes,
                                           double t);

}  // namespace tovu::medley
