// Cutting a sung vocal into a ChopSet: at the onsets of plain audio, at the
// timed syllables of a MIDI part sung over it, or at slices the caller has
// measured. All three end in finish_chop_set (chop_finish.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "daw/analysis/sample_pitch.h"
#include "daw/chops/chop_set.h"

namespace tovu::daw::chops {

// One chop per onset of interleaved stereo audio; `offset_beats` is the beat
// of the audio's first frame.
ChopSet build_vocal_chops(std::span<const float> stereo, std::uint32_t sample_rate, double tempo,
                          double offset_beats, const BeatSpans& chorus);

// One chop per syllable (and per "-"-separated part of one), "~" lengthening
// the syllable before it.
ChopSet build_syllable_chops(std::span<const float> stereo, std::uint32_t sample_rate,
                             std::vector<ChopSyllable> syllables, double tempo, const SyllableCutOptions& options,
                             const BeatSpans& chorus);

// One chop per given slice, each its own word.
ChopSet build_chops_from_slices(std::span<const ChopSlice> slices, std::uint32_t sample_rate, double tempo);

// The chunk start (index * hop) of the quietest-enough envelope chunk within
// [frame - back, frame + ahead] nearest to `frame`; `frame` when there is none.
std::int64_t snap_to_quiet_chunk(std::span<const float> envelope, std::size_t hop, std::int64_t frame,
                                 std::int64_t back, std::int64_t ahead, float peak);

// One clarity 0..1 per chop that has an estimate (voicing, length, loudness
// against the median chop).
std::vector<float> chop_clarities(const ChopSet& set, std::span<const float> mono,
                                  std::span<const std::optional<ChopPitch>> estimates);

// The key an audio chop stands for: round(pitch) within 24..108 when voiced, else 60.
std::uint8_t chop_key_of_pitch(bool voiced, float pitch);

}  // namespace tovu::daw::chops
