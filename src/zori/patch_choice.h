// Which Zori factory preset plays a musical request (a growl bass for a
// riddim song, a warm pad for lofi), which presets a bass trades drop bars
// with, the sub-layer preset, and which preset a Zori track's patch file
// holds. Every choice is deterministic for a seed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/inst/nova_presets.h"
#include "daw/project/polyphony.h"

namespace tovu::zori {

using daw::NovaPreset;
using daw::VoiceClass;

// The 18 genres in which Zori presets are chosen by sound family.
bool is_nova_genre(std::string_view genre);

// FNV-1a 64 of the bytes times the golden-ratio constant.
std::uint64_t word_salt(std::string_view text);
// A stateless draw 0..1 (u16 / 65535) of a seed and a salt.
float seeded_unit(std::uint64_t seed, std::uint64_t salt);

// The family words searched for a sound word in a Zori genre.
std::vector<std::string_view> family_words_for_sound(std::string_view genre, std::string_view sound);
// The named preset list of a sound in a genre that is not a Zori genre.
std::vector<std::string_view> named_presets_for_sound(std::string_view genre, std::string_view sound);
// 0 one note: poly 1, mono 2; 1 chordal: poly 2, mono 0; 2 either: 1.
int voice_fit_score(const NovaPreset& preset, VoiceClass cls);
std::vector<const NovaPreset*> keep_best_voice_fit(std::span<const NovaPreset* const> candidates, VoiceClass cls,
                                                   int best);

// seed 0 means no seed: the variant alone indexes the candidates.
std::optional<std::string> pick_nova_patch_for_role(std::string_view genre, std::string_view sound,
                                                    std::uint64_t variant, std::uint64_t seed, VoiceClass cls);
std::optional<std::string> pick_nova_patch_for_sound(std::string_view genre, std::string_view sound,
                                                     std::uint64_t variant, std::uint64_t seed);
std::optional<std::string> pick_nova_patch_unseeded(std::string_view genre, std::string_view sound,
                                                    std::uint64_t variant);

// "<sound words> <preset>" (the words rejoined with single blanks) for the
// preset the seeded pick gives the sound, or nothing.
std::optional<std::string> nova_part_preset_label(std::string_view genre, std::string_view sound,
                                                  std::uint64_t variant, std::uint64_t seed);

// "<Role> <preset>" for the role at position i of a role list: the preset
// the seeded pick gives the role at variant i + shift, the role's pieces
// between single blanks each with an upper-case first letter (two blanks in
// a row stay two); nothing without a preset.
std::optional<std::string> nova_role_patch_label(std::string_view genre, std::uint64_t shift, std::uint64_t seed,
                                                 std::size_t i, std::string_view role);
// The labels of a role list (shift seed % 3), roles without one skipped.
std::vector<std::string> nova_role_labels(std::string_view genre, std::uint64_t seed,
                                          std::span<const std::string> roles);

// The factory preset a patch file holds: its quoted name line, else its
// file stem (blanks for '_', a leading "Zori " dropped).
const NovaPreset* find_nova_preset(std::string_view patch_path);
// "Warm Sub" or "Clean Sub".
std::string_view pick_sub_preset(std::string_view genre, std::uint64_t seed);
// Zero to two bass presets that take over drop bars from this one.
std::vector<std::string> switch_partner_presets(const NovaPreset& preset, std::uint64_t seed);
bool supersaw_in_nova_genre(const NovaPreset& preset, std::string_view genre);

}  // namespace tovu::zori
