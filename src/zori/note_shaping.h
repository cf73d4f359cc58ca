// Fitting a part's notes to a Zori preset: into its key range, chopped or
// cut to its playing style, chords spread into an open voicing, a clean
// mono line for a sub layer, and the drop bars of a bass shared among its
// partner presets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "daw/inst/nova_presets.h"
#include "daw/inst/nova_steps.h"
#include "daw/project/model.h"
#include "music/theory_types.h"
#include "zori/song_context.h"

namespace tovu::zori {

using daw::SectionSpan;

// Pluck note length in beats: 4 in slow genres, else 0.225 below 112.5 BPM
// and 0.45 from there; 0.45 without a song.
double pluck_gate(const NovaSongContext* ctx);
void shape_nova_part(const daw::NovaPreset& preset, std::vector<daw::Clip>& clips,
                     std::span<const SectionSpan> sections, const NovaSongContext* ctx);
inline void shape_nova_part_plain(const daw::NovaPreset& preset, std::vector<daw::Clip>& clips,
                                  std::span<const SectionSpan> sections) {
    shape_nova_part(preset, clips, sections, nullptr);
}
std::vector<int> open_voicing(std::vector<int> keys, int lo, int hi);
std::vector<daw::Note> revoice_chords(std::vector<daw::Note> notes, int lo, int hi);

struct SubNote {
    double start = 0.0, len = 0.0;
    std::uint8_t key = 0;
    float vel = 0.8f;
};
std::vector<SubNote> sub_layer_notes(std::span<const music::TheoryNote> notes, int lo, int hi);

struct SwitchSegment {
    double start = 0.0, len = 0.0;
    std::vector<daw::Note> notes;
};
// One list per partner; the moved notes leave the source clips.
std::vector<std::vector<SwitchSegment>> switch_segments(std::vector<daw::Clip>& clips,
                                                        std::span<const SectionSpan> sections, std::size_t partners);

}  // namespace tovu::zori
