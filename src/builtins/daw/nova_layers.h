// Producing a Zori track of a song: the preset bent toward the song after a
// tune check, its automation over the sections, switch partners that take
// over drop bars of a bass, the bass layers or the pluck double, and a low
// cut and a duck under the kick for every track it touched. Everything goes
// through the workstation's model and its core commands, so the result
// saves and plays like any other project.
#pragma once

#include <functional>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/inst/nova_steps.h"
#include "zori/song_context.h"
#include "zori/note_shaping.h"
#include "zori/song_variant.h"

namespace tovu::runtime {

struct DawState;

// The indices of the tracks this run added and one summary line; an empty
// result for a track that is no Zori track or plays no factory preset.
// Callers pass their song seed + 31 x the track index, and the bass flag
// for the song's bass part.
std::pair<std::vector<std::uint64_t>, std::string> nova_layers(DawState& st, std::uint64_t track,
                                                               std::span<const daw::SectionSpan> sections,
                                                               std::uint64_t seed, bool bass);

// A track playing the named factory preset's patch file, named `name`.
std::optional<std::uint64_t> add_nova_track(DawState& st, std::string_view preset, std::string_view name);
// Tune-checks the variant on a scratch Zori (not for "fx" presets) and sets
// its overrides on the track's instrument; false, changing nothing, when
// the variant leaves the tune.
bool apply_nova_variant(DawState& st, float rate, std::uint64_t track, const daw::NovaPreset& preset,
                        const zori::NovaVariant& variant);
// Measures, side by side, the tune checks of the variants nova_layers
// would try on each (track, seed) as the project stands, and keeps them
// for apply_nova_variant: a variant with the same values takes its kept
// check, any other is measured when it is applied. The checks are the same
// either way; they are kept until forget_nova_checks. Returns how many
// checks it started (none for a variant a kept check already measures).
std::size_t measure_nova_checks_ahead(DawState& st, std::span<const std::pair<std::uint64_t, std::uint64_t>> track_seeds);
void forget_nova_checks(DawState& st);
// Starts tune checks before the Zori tracks exist: the returned function
// measures, on a thread of its own, the variant nova_layers will try first
// on a track playing `patch_path` with `seed`, in a song of `genre` with
// the project's tempo and key as they stand now, and keeps it as
// measure_nova_checks_ahead does (which then measures only variants no
// kept check has the values of). It may be called from any thread.
std::function<void(std::string_view patch_path, std::uint64_t seed)> nova_check_starter(DawState& st,
                                                                                        std::string genre);
// Accepts when little of the sound is pitched, or when it plays in tune.
bool tuning_accepts(float median_cents, float worst_cents, float pitched_ratio);
void write_nova_automation(DawState& st, std::uint64_t track, const daw::NovaPreset& preset,
                           const zori::NovaVariant* variant, std::span<const daw::SectionSpan> sections,
                           const zori::NovaSongContext& ctx, std::uint64_t seed);
inline daw::Note clone_note(const daw::Note& n) { return n; }

// Track-name words: lower-cased runs of letters and digits.
bool track_name_has_word(std::string_view name, std::string_view word);
// Candidates whose overlap with the existing notes is under a tenth of
// their own length.
std::vector<zori::SubNote> drop_covered_notes(std::span<const zori::SubNote> candidates,
                                              std::span<const music::TheoryNote> existing);
std::vector<daw::Note> soften_double_notes(std::vector<daw::Note> notes);

}  // namespace tovu::runtime
