/*
 * Turns role words, sound labels and whole tracks into mix role codes. For a track,
 * track_sound_label first finds a label from the audio flag, the instrument kind, the patch or the
 * notes, and mix_role_of_sound_label then maps that label to a role, so both steps must agree on
 * the exact spelling of labels. Role words written by users or language models take a separate
 * path through mix_role_of_word and its own table. No state is kept between calls, and the string
 * views returned are empty or point at literals that last as long as the program.
 */
#include "mix/mix_roles.h"

#include <algorithm>
#include <array>

#include "daw/inst/nova_presets.h"
#include "daw/import/import_result.h"
#include "feel/part_class.h"
#include "mix/word_fold.h"
#include "songan/guides.h"
#include "text/ascii_case.h"
#include "zori/patch_choice.h"

namespace tovu::mix {
namespace {

// Indexed by the role code, so the order has to follow the kRole constants 0 to 7.
constexpr std::string_view kRoleWords[8] = {"drums", "bass", "vocal", "lead", "chords", "pad", "fx", "other"};

struct RoleWords {
    MixRole role;
    // Rows with fewer than six words are padded with empty views, so an empty word must not reach
    // the search.
    std::array<std::string_view, 6> words;
};

constexpr RoleWords kRoleWordRows[] = {
    {kRoleDrums, {"drum", "drums", "perc", "percussion", "kick", "hats"}},
    {kRoleBass, {"bass"}},
    {kRoleVocal, {"vocal", "vocals", "vox", "voice", "choir"}},
    {kRoleLead, {"lead", "melody", "solo"}},
    {kRoleChords, {"chord", "chords", "keys", "piano", "guitar", "rhythm"}},
    {kRolePad, {"pad", "strings", "ambient", "atmosphere"}},
    {kRoleFx, {"fx", "sfx", "effects", "noise"}},
    {kRoleOther, {"other"}},
};

struct LabelRole {
    std::string_view label;
    MixRole role;
};

// Holds labels of exactly five characters. The lookup answers that length from this table alone,
// so a five-character label placed in kOtherLabels would never be found.
constexpr LabelRole kFiveLetterLabels[] = {
    {"drums", kRoleDrums}, {"voice", kRoleVocal}, {"choir", kRoleVocal}, {"pluck", kRoleLead},
    {"piano", kRoleChords}, {"organ", kRoleChords}, {"brass", kRoleChords}, {"riser", kRoleFx},
};

constexpr LabelRole kOtherLabels[] = {
    {"arp", kRoleLead},           {"keys", kRoleChords},        {"bell", kRoleChords},
    {"guitar", kRoleChords},      {"strings", kRolePad},        {"texture", kRoleFx},
    {"woodwind", kRoleLead},      {"warm pad", kRolePad},       {"dark pad", kRolePad},
    {"vocal lead", kRoleVocal},   {"synth lead", kRoleLead},    {"laser lead", kRoleLead},
    {"hyper lead", kRoleLead},    {"stab chord", kRoleChords},  {"ambient pad", kRolePad},
    {"supersaw lead", kRoleLead},
};

struct LabelWords {
    std::string_view label;
    std::span<const std::string_view> words;
};

// Words are matched anywhere in the text, so short ones reach inside longer words: "hat" is also
// found in "that".
constexpr std::string_view kFxWords[] = {"drum",  "kick",      "snare",  "hat",    "perc",     "sfx",   "fx",
                                         "riser", "laser",     "zap",    "explosion", "coin", "jump",  "hit",
                                         "noise", "alarm",     "warp",   "rocket", "game over", "menu", "select",
                                         "spring", "fireball", "1-up",   "power up", "pickup"};
constexpr std::string_view kBassWords[] = {"bass", "sub", "808", "reese", "wob", "riddim", "growl"};
constexpr std::string_view kPadWords[] = {"pad", "string", "choir", "drone", "haze", "atmos", "ambient"};
constexpr std::string_view kKeysWords[] = {"pluck", "arp", "bell", "keys", "piano", "stab",
                                           "harp", "guitar", "koto", "kalimba", "mallet", "chord"};
constexpr std::string_view kLeadWords[] = {"lead", "screech", "saw", "hook", "anthem",
                                           "brass", "flute", "voice", "vox", "talk"};

// The order decides when words of several groups occur: "kick bass" is fx / percussion because
// that group is tried before bass, and "bass guitar" is bass, not pluck / keys.
const LabelWords kLabelGroups[] = {
    {"fx / percussion", kFxWords}, {"bass", kBassWords}, {"pad", kPadWords},
    {"pluck / keys", kKeysWords},  {"lead", kLeadWords},
};

// A Zori patch's label from its category and sub-type; "" falls through.
std::string nova_patch_label(const daw::NovaPreset& preset) {
    // Both texts are lowered so that the exact comparisons below ignore ASCII case. Each label
    // returned here must be known to mix_role_of_sound_label, or the track ends up as other.
    const std::string cat = text::ascii_lower(preset.cat);
    const std::string sub = text::ascii_lower(preset.family);
    if (cat == "fx") return "riser";
    if (cat == "pad") return "warm pad";
    if (cat == "pluck") return "pluck";
    // The factory table files chord patches under "Chords".
    if (cat == "chord" || cat == "chords") return "stab chord";
    // Each label in this branch contains "bass", which is all the role lookup tests; the sub-type
    // only picks the flavour. Category "Bass" with sub-type "Reese" gives "growl bass".
    if (cat == "bass") {
        if (sub == "sub") return "sub bass";
        if (sub == "wobble") return "wobble bass";
        constexpr std::string_view growls[] = {"fm", "talk", "growl", "neuro", "reese", "riddim", "colour"};
        if (std::find(std::begin(growls), std::end(growls), sub) != std::end(growls)) return "growl bass";
        return "rolling bass";
    }
    if (cat == "lead") {
        if (sub == "supersaw") return "supersaw lead";
        if (sub == "screech") return "laser lead";
        return "synth lead";
    }
    return {};
}

}  // namespace

std::string_view mix_role_word(MixRole role) { return role < 8 ? kRoleWords[role] : std::string_view{}; }

MixRole mix_role_of_word(std::string_view word) {
    const std::string w = fold_word(word);
    // An empty word would match the padding of the bass row and come back as bass.
    if (w.empty()) return kNoRole;
    for (const RoleWords& r : kRoleWordRows)
        if (std::find(r.words.begin(), r.words.end(), w) != r.words.end()) return r.role;
    return kNoRole;
}

MixRole mix_role_of_sound_label(std::string_view label) {
    if (label.size() == 5) {
        if (label.find("bass") != std::string_view::npos && label != "drums") return kRoleBass;
        for (const LabelRole& r : kFiveLetterLabels)
            if (r.label == label) return r.role;
        return kRoleOther;
    }
    // Bass is found as a substring, so "sub bass" and "wobble bass" need no table row; other
    // labels must equal a row.
    if (label.find("bass") != std::string_view::npos) return kRoleBass;
    for (const LabelRole& r : kOtherLabels)
        if (r.label == label) return r.role;
    return kRoleOther;
}

std::string_view sound_label_of_words(std::string_view name, std::string_view second) {
    // The joining space lets a two-word entry match across both texts: second "Power" with name
    // "Up" contains "power up".
    const std::string joined = text::ascii_lower(second) + " " + text::ascii_lower(name);
    for (const LabelWords& g : kLabelGroups)
        for (std::string_view w : g.words)
            if (joined.find(w) != std::string::npos) return g.label;
    return {};
}

std::string track_sound_label(const daw::Track& track) {
    if (track.is_audio) return "texture";
    if (track.instrument_kind == "voice") return "voice";
    // An unknown patch or a preset without a label does not end the search; the track is then
    // judged by its notes.
    if (track.instrument_kind == "nova")
        if (const daw::NovaPreset* preset = zori::find_nova_preset(track.patch)) {
            std::string label = nova_patch_label(*preset);
            if (!label.empty()) return label;
        }
    daw::ImportedTrack part;
    part.name = track.name;
    for (const daw::Clip& c : track.clips) {
        if (c.is_audio()) continue;
        // Notes are copied because their starts move from clip time to song time: a note at 1.5 in
        // a clip at 8 becomes 9.5. A looped clip hands over its notes once.
        for (daw::Note n : c.notes) {
            n.start += c.start;
            part.notes.push_back(std::move(n));
        }
    }
    part.level = track.level;
    part.pan = track.pan;
    // Either sign of drums, the instrument kind or the class found for the track, makes the part
    // non-melodic.
    part.melodic = track.instrument_kind != "drums" && feel::part_class_of_name(track) != feel::PartClass::Drums;
    part.named = true;
    return songan::instrument_for_part_words(part);
}

std::vector<TrackRoleEntry> track_role_entries(std::span<const daw::Track> tracks,
                                               std::span<const std::size_t> indices) {
    std::vector<TrackRoleEntry> out;
    // Out-of-range indices are dropped here, whereas track_role_entry answers them with no role.
    // Repeated indices give repeated entries.
    for (std::size_t i : indices)
        if (i < tracks.size()) out.push_back(track_role_entry(tracks, i));
    return out;
}

TrackRoleEntry track_role_entry(std::span<const daw::Track> tracks, std::size_t index) {
    TrackRoleEntry e;
    e.track = index;
    if (index >= tracks.size()) return e;
    e.label = track_sound_label(tracks[index]);
    e.role = mix_role_of_sound_label(e.label);
    return e;
}

}  // namespace tovu::mix
