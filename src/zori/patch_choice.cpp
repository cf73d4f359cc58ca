/*
 * Turns a genre and a sound word into the name of a factory preset, and finds the preset behind a
 * patch file. A genre on the Zori list goes through family words tried in order; other genres go
 * through a fixed list of preset names. Both routes end in pick_among, which keeps the candidates
 * with the best voice fit and indexes them by variant plus a seeded offset. The label functions
 * put the sound or role words in front of the picked name. Nothing is stored here between calls,
 * so a pick repeats for the same arguments and preset tables.
 */
#include "zori/patch_choice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "codec/hex.h"
#include "daw/inst/nova_math.h"
#include "daw/inst/nova_steps.h"
#include "daw/patch/preset_lookup.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::zori {

namespace {

using PatchChoiceSV = std::string_view;

// The comparison is exact, including case and blanks, so genre and sound words must arrive in the
// lower-case spelling used in the lists.
bool patch_choice_one_of(PatchChoiceSV w, std::initializer_list<PatchChoiceSV> words) { return std::find(words.begin(), words.end(), w) != words.end(); }

bool dnb_family(PatchChoiceSV g) { return patch_choice_one_of(g, {"breakbeat", "neurofunk", "drum and bass"}); }
bool house_family(PatchChoiceSV g) { return patch_choice_one_of(g, {"house", "garage", "deep house", "bass house"}); }

}  // namespace

// Decides which route a pick takes: family words for these genres, named lists for the rest. A
// genre added here stops using its entries in named_presets_for_sound.
bool is_nova_genre(PatchChoiceSV g) {
    return patch_choice_one_of(g, {"edm", "trap", "house", "riddim", "trance", "garage", "dubstep", "hyperpop", "big room",
                      "breakbeat", "hardstyle", "neurofunk", "deep house", "bass house", "future bass", "colour bass",
                      "drum and bass", "melodic dubstep"});
}

// The product wraps at 64 bits. The multiplier is odd, so two different hashes never become equal
// through it.
std::uint64_t word_salt(PatchChoiceSV text) { return codec::fnv1a64(text) * 0x9E3779B97F4A7C15ull; }

// Seed and salt meet in a plain xor, so swapping them gives the same draw. Both ends of the range
// can occur; a caller that scales the result to an index must allow for exactly 1.0.
float seeded_unit(std::uint64_t seed, std::uint64_t salt) {
    std::uint64_t x = seed ^ salt;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    // The upper bits are folded down before the mask, because the low 16 bits are all that is
    // kept.
    const std::uint64_t u = (x ^ (x >> 29)) & 0xFFFFu;
    return static_cast<float>(u) / 65535.0f;
}

// The order of the words is a priority: the role pick stops at the first family with a usable
// voice fit. An empty list means that no preset is picked for the sound. The views point at string
// literals and stay valid after the return.
std::vector<PatchChoiceSV> family_words_for_sound(PatchChoiceSV g, PatchChoiceSV s) {
    if (s == "arp" || s == "pluck") return {"pluck"};
    if (s == "keys") return house_family(g) ? std::vector<PatchChoiceSV>{"stab", "keys"} : std::vector<PatchChoiceSV>{};
    if (s == "chords") return house_family(g) ? std::vector<PatchChoiceSV>{"stab", "keys"} : std::vector<PatchChoiceSV>{"chord"};
    if (s == "brass") return {"brass"};
    if (s == "stab chord") return {"stab", "chord"};
    if (s == "sub bass") return {"sub"};
    if (s == "acid bass") return {"mid"};
    if (s == "pluck bass" || s == "rolling bass")
        return house_family(g) ? std::vector<PatchChoiceSV>{"mid"} : std::vector<PatchChoiceSV>{"mid", "reese"};
    // The genre tests run from special to general, and the last line serves the Zori genres not
    // named above it.
    if (s == "growl bass") {
        if (dnb_family(g)) return {"neuro", "reese"};
        if (g == "future bass") return {"colour", "fm"};
        if (g == "riddim") return {"riddim", "growl"};
        return {"growl", "talk", "riddim"};
    }
    if (s == "wobble bass") return {"wobble", "growl", "fm"};
    if (s == "laser lead") return {"screech"};
    if (s == "synth lead") return dnb_family(g) ? std::vector<PatchChoiceSV>{"supersaw", "lead"}
                                                : std::vector<PatchChoiceSV>{"lead", "pluck lead", "supersaw", "chip"};
    if (s == "supersaw lead") return {"supersaw"};
    // Pads are offered to these genres alone; the others get an empty list and so no Zori pad.
    if (patch_choice_one_of(s, {"warm pad", "dark pad", "ambient pad"}))
        return (g == "dubstep" || g == "future bass" || dnb_family(g)) ? std::vector<PatchChoiceSV>{"pad"} : std::vector<PatchChoiceSV>{};
    return {};
}

// The names must match the factory names, since a name the lookup does not find is dropped by the
// caller. Their order matters too: the variant indexes the list, so reordering it changes which
// preset an existing song gets.
std::vector<PatchChoiceSV> named_presets_for_sound(PatchChoiceSV g, PatchChoiceSV s) {
    const bool pop = g == "pop" || g == "reggaeton";
    if (pop && s == "pluck") return {"Tropical Pluck", "Kalimba Pluck", "Crystal Pluck", "Water Pluck"};
    if (pop && s == "warm pad") return {"Aurora Pad", "Breathing Pad", "Shimmer Pad"};
    if (g == "lofi" && s == "warm pad") return {"Breathing Pad", "Organ Pad"};
    if (g == "ambient" && s == "warm pad") return {"Breathing Pad", "Organ Pad", "Digital Pad"};
    if (g == "synthwave" && s == "warm pad") return {"Wide Supersaw Pad", "Digital Pad", "Aurora Pad"};
    if (g == "ambient" && s == "bell") return {"Water Pluck", "Kalimba Pluck"};
    if (g == "ambient" && s == "texture") return {"Dark Drone Pad"};
    if (g == "ambient" && s == "ambient pad") return {"Aurora Pad", "Shimmer Pad", "Glass Choir Pad", "Breathing Pad"};
    if (g == "synthwave" && s == "arp") return {"Saw Pluck", "Crystal Pluck", "Formant Pluck"};
    if (g == "synthwave" && s == "synth lead") return {"Saw Wail", "Brass Lead"};
    if (g == "cinematic" && s == "dark pad") return {"Dark Drone Pad", "Breathing Pad", "Glass Choir Pad"};
    if ((g == "techno" || g == "acid techno") && s == "stab chord") return {"Detroit Stab"};
    if ((g == "lofi" || g == "hip hop") && s == "keys") return {"Lofi Keys"};
    if (g == "techno" && s == "texture") return {"Dark Drone Pad"};
    return {};
}

// Zero arises in one case, a preset that is not poly asked to play chords.
// pick_nova_patch_for_role reads that zero as a reason to try the next family.
int voice_fit_score(const NovaPreset& p, VoiceClass cls) {
    const bool poly = daw::nova_voice_mode_name(p) == "poly";
    switch (cls) {
        case VoiceClass::OneNote: return poly ? 1 : 2;
        case VoiceClass::Chordal: return poly ? 2 : 0;
        case VoiceClass::Either: break;
    }
    return 1;
}

// Keeps the candidates in their order and compares for equality, so best must be the highest score
// present; a higher number would give an empty list.
std::vector<const NovaPreset*> keep_best_voice_fit(std::span<const NovaPreset* const> candidates, VoiceClass cls,
                                                   int best) {
    std::vector<const NovaPreset*> out;
    for (const NovaPreset* p : candidates)
        if (voice_fit_score(*p, cls) == best) out.push_back(p);
    return out;
}

namespace {

struct Pick {
    const NovaPreset* preset = nullptr;
    int best = 0;
};

Pick pick_among(const std::vector<const NovaPreset*>& candidates, PatchChoiceSV sound, std::uint64_t variant, std::uint64_t seed,
                VoiceClass cls) {
    int best = 0;
    for (const NovaPreset* p : candidates) best = std::max(best, voice_fit_score(*p, cls));
    const std::vector<const NovaPreset*> kept = keep_best_voice_fit(candidates, cls, best);
    std::uint64_t index = variant;
    // The salt comes from the sound word alone, so sounds under one seed get their own offsets
    // while the next variant still steps to the next candidate.
    if (seed != 0) index += static_cast<std::uint64_t>(std::trunc(seeded_unit(seed, word_salt(sound)) * 997.0f));
    return {kept[index % kept.size()], best};
}

bool any_poly(const std::vector<const NovaPreset*>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const NovaPreset* p) { return daw::nova_voice_mode_name(*p) == "poly"; });
}

}  // namespace

std::optional<std::string> pick_nova_patch_for_role(PatchChoiceSV genre, PatchChoiceSV sound, std::uint64_t variant, std::uint64_t seed,
                                                    VoiceClass cls) {
    if (is_nova_genre(genre)) {
        (void)daw::nova_factory_preset_list();
        // Holds the pick of the first family that had presets, for the case where no family
        // reaches a score of 1.
        std::optional<std::string> remembered;
        for (PatchChoiceSV family : family_words_for_sound(genre, sound)) {
            const std::vector<const NovaPreset*> primary = daw::presets_of_family_for_genre(family, genre);
            const std::vector<const NovaPreset*> wide = daw::presets_of_family(family);
            // The whole family replaces the genre's own presets when there are none, or when
            // chords are wanted and poly presets exist only outside the genre.
            const bool widen = primary.empty() || (cls == VoiceClass::Chordal && !any_poly(primary) && any_poly(wide));
            const std::vector<const NovaPreset*>& used = widen ? wide : primary;
            if (used.empty()) continue;
            const Pick pick = pick_among(used, sound, variant, seed, cls);
            // A score below 1 means that chords were asked for and no preset in this family is
            // poly, so the loop goes on.
            if (pick.best >= 1) return pick.preset->name;
            if (!remembered) remembered = pick.preset->name;
        }
        // Empty when the sound has no family words or none of its families has a preset. The named
        // lists are not tried for a Zori genre.
        return remembered;
    }
    std::vector<const NovaPreset*> candidates;
    for (PatchChoiceSV name : named_presets_for_sound(genre, sound))
        if (const NovaPreset* p = daw::nova_preset_named(name)) candidates.push_back(p);
    // This return also protects the modulo in pick_among from an empty list.
    if (candidates.empty()) return std::nullopt;
    return pick_among(candidates, sound, variant, seed, cls).preset->name;
}

// Takes the voice class from the sound word; call the role version directly when the part's class
// is known.
std::optional<std::string> pick_nova_patch_for_sound(PatchChoiceSV genre, PatchChoiceSV sound, std::uint64_t variant, std::uint64_t seed) {
    return pick_nova_patch_for_role(genre, sound, variant, seed, daw::role_poly_class(sound));
}

std::optional<std::string> pick_nova_patch_unseeded(PatchChoiceSV genre, PatchChoiceSV sound, std::uint64_t variant) {
    return pick_nova_patch_for_sound(genre, sound, variant, 0);
}

std::optional<std::string> nova_part_preset_label(PatchChoiceSV genre, PatchChoiceSV sound, std::uint64_t variant, std::uint64_t seed) {
    const std::optional<std::string> name = pick_nova_patch_for_sound(genre, sound, variant, seed);
    if (!name) return std::nullopt;
    std::string words;
    PatchChoiceSV rest = sound;
    // Runs of blanks collapse and outer blanks vanish: "  warm  pad" becomes "warm pad". When no
    // blank is left, substr takes the whole rest and the loop ends.
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const PatchChoiceSV word = rest.substr(0, blank);
        if (!word.empty()) {
            if (!words.empty()) words += ' ';
            words += word;
        }
        if (blank == PatchChoiceSV::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return words + " " + *name;
}

std::optional<std::string> nova_role_patch_label(PatchChoiceSV genre, std::uint64_t shift, std::uint64_t seed,
                                                 std::size_t i, PatchChoiceSV role) {
    const std::optional<std::string> name = pick_nova_patch_for_sound(genre, role, i + shift, seed);
    if (!name) return std::nullopt;
    std::string titled;
    bool piece_start = true;
    for (std::size_t at = 0; at < role.size();) {
        if (role[at] == ' ') {
            titled += ' ';
            piece_start = true;
            ++at;
            continue;
        }
        const std::size_t len = text::utf8_valid_len(role, at);
        if (len == 0) {  // a stray byte stays as it is
            titled += role[at++];
            // The stray byte counts as the start of its piece, so a letter after it is not raised.
            piece_start = false;
            continue;
        }
        // The whole character is passed on, so a multi-byte first letter can be raised too. Later
        // letters are copied unchanged: "sub BASS" becomes "Sub BASS".
        const PatchChoiceSV ch = role.substr(at, len);
        titled += piece_start ? text::utf8_to_upper(ch) : std::string(ch);
        piece_start = false;
        at += len;
    }
    return titled + " " + *name;
}

// The position i also counts roles that yield no label, so a skipped role does not change the
// picks after it. The result can therefore be shorter than the role list and does not line up with
// it by index.
std::vector<std::string> nova_role_labels(PatchChoiceSV genre, std::uint64_t seed, std::span<const std::string> roles) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (auto label = nova_role_patch_label(genre, seed % 3, seed, i, roles[i])) out.push_back(std::move(*label));
    return out;
}

// The name inside the file wins over the file's own name. An unreadable file, a missing name line
// or an unknown name all fall through to the stem.
const NovaPreset* find_nova_preset(PatchChoiceSV patch_path) {
    if (!patch_path.empty()) {
        const platform::FileReadResult read = platform::read_file(std::string(patch_path), 16u << 20);
        if (read.ok())
            if (const std::optional<std::string> name = daw::preset_name_line(read.bytes))
                if (const NovaPreset* p = daw::nova_preset_named(*name)) return p;
    }
    PatchChoiceSV file = patch_path;
    if (const std::size_t slash = file.find_last_of('/'); slash != PatchChoiceSV::npos) file.remove_prefix(slash + 1);
    // The directory is already gone, so a dot in a folder name is not taken for an extension, and
    // a leading dot is kept. "songs.v/Zori_Warm_Sub.x" ends as "Warm Sub".
    if (const std::size_t dot = file.find_last_of('.'); dot != PatchChoiceSV::npos && dot > 0) file = file.substr(0, dot);
    std::string stem(file);
    std::replace(stem.begin(), stem.end(), '_', ' ');
    // This must follow the replacement, which turns a "Zori_" prefix into the "Zori " tested here.
    if (stem.starts_with("Zori ")) stem.erase(0, 5);
    return daw::nova_preset_named(stem);
}

PatchChoiceSV pick_sub_preset(PatchChoiceSV genre, std::uint64_t seed) {
    const bool house = house_family(genre);
    const PatchChoiceSV first = house ? "Warm Sub" : "Clean Sub";
    const PatchChoiceSV second = house ? "Clean Sub" : "Warm Sub";
    const float u = seeded_unit(seed, 0x96AF9CCB49675251ull);
    // Draws below 0.5 give the first name. From 0.5 up the product truncates to 1, or to 2 for a
    // draw of 1.0, and both mean the second, so house genres lean on the same draw with the names
    // swapped.
    return std::trunc(u * 2.0f) == 0.0f ? first : second;
}

// The preset's own switch word is served first and the partner word second. Presets that are not
// basses, sub basses and those without a switch word get no partners.
std::vector<std::string> switch_partner_presets(const NovaPreset& preset, std::uint64_t seed) {
    std::vector<std::string> out;
    if (preset.switch_word.empty() || preset.role != "bass" || preset.family == "sub") return out;
    const PatchChoiceSV w = preset.switch_word;
    PatchChoiceSV partner;
    if (patch_choice_one_of(w, {"fm", "growl", "talk", "wobble"}))
        partner = "riddim";
    else if (w == "riddim" || w == "colour")
        partner = "growl";
    else if (w == "neuro")
        partner = "reese";
    else if (w == "reese")
        partner = "neuro";
    // An empty list adds nothing, which also keeps the modulo valid. Seed 3 with five presets
    // picks 21 % 5 = 1.
    const auto take = [&](PatchChoiceSV word) {
        const std::vector<const NovaPreset*> list = daw::bass_presets_with_switch(word, preset);
        if (!list.empty()) out.push_back(list[(seed * 7) % list.size()]->name);
    };
    take(w);
    if (!partner.empty()) take(partner);
    return out;
}

bool supersaw_in_nova_genre(const NovaPreset& preset, PatchChoiceSV genre) {
    return preset.family == "supersaw" && is_nova_genre(genre);
}

}  // namespace tovu::zori
