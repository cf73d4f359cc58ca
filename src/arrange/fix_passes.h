// Chord-aware note fixing over every pitched MIDI clip of a project: which
// clips take part, one clip's fix against its chords and keys, and writing
// the fixed notes back. The caller holds the engine lock around each call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daw/project/model.h"
#include "daw/theory/clip_analysis.h"
#include "music/note_class.h"

namespace tovu::arrange {

struct FixableClip {
    std::uint64_t track = 0;
    std::uint64_t clip = 0;
    std::string label;  // "{track} / {clip}"
};

// Every MIDI clip of every track that is neither an audio track nor a drum
// track, in project order.
std::vector<FixableClip> fixable_midi_clips(const daw::Project& p);

// The five counts in mask-bit order 1, 2, 4, 8, 16.
using FixCounts = std::array<std::uint64_t, 5>;
std::uint64_t fix_total(const FixCounts& c);

struct ClipFix {
    music::NoteFixReport report;
    FixCounts counts{};
};

// The kept chord context of a clip: its chord and key spans.
struct ChordContext {
    std::vector<music::ChordSpan> chords;
    std::vector<music::KeyRegion> regions;
};

// Nothing when the clip cannot be analysed now (gone, audio, drum track).
// With a kept context its chords and keys are used instead of this pass's.
std::optional<ClipFix> fix_clip(const daw::Project& p, std::uint64_t track, std::uint64_t clip, std::uint8_t mask,
                                double strength, const ChordContext* kept);
std::optional<ChordContext> chord_context_of(const daw::Project& p, std::uint64_t track, std::uint64_t clip);

// Changed notes take the fixed start, length and key; notes whose fixed
// length is 0 or less are removed. Nothing happens when the clip is gone or
// no longer MIDI.
void write_back_fixed_notes(daw::Project& p, std::uint64_t track, std::uint64_t clip,
                            const std::vector<music::TheoryNote>& fixed, const std::vector<std::uint8_t>& changed);

// "{track name} / {clip name}".
std::string clip_label(const daw::Track& t, const daw::Clip& c);

// Whether a run stops after the pass whose total is the last of `totals`:
// the pass changed nothing (converged), the pass budget is spent, or, from
// the third pass on, two passes in a row made no progress.
enum class PassVerdict { Go, Converged, Stopped };
PassVerdict pass_verdict(const std::vector<std::uint64_t>& totals, std::uint64_t passes);

}  // namespace tovu::arrange
