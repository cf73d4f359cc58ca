#include "zori/patch_choice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "daw/inst/nova_math.h"
#include "daw/inst/nova_steps.h"
#include "platform/file_read.h"

namespace tovu::zori {

namespace {

using SV = std::string_view;

bool one_of(SV w, std::initializer_list<SV> words) { return std::find(words.begin(), words.end(), w) != words.end(); }

bool dnb_family(SV g) { return one_of(g, {"breakbeat", "neurofunk", "drum and bass"}); }
bool house_family(SV g) { return one_of(g, {"house", "garage", "deep house", "bass house"}); }

SV trim(SV s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::uint64_t fnv1a(SV text) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

}  // namespace

bool is_nova_genre(SV g) {
    return one_of(g, {"edm", "trap", "house", "riddim", "trance", "garage", "dubstep", "hyperpop", "big room",
                      "breakbeat", "hardstyle", "neurofunk", "deep house", "bass house", "future bass", "colour bass",
                      "drum and bass", "melodic dubstep"});
}

std::uint64_t word_salt(SV text) { return fnv1a(text) * 0x9E3779B97F4A7C15ull; }

float seeded_unit(std::uint64_t seed, std::uint64_t salt) {
    std::uint64_t x = seed ^ salt;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    const std::uint64_t u = (x ^ (x >> 29)) & 0xFFFFu;
    return static_cast<float>(u) / 65535.0f;
}

std::vector<SV> family_words_for_sound(SV g, SV s) {
    if (s == "arp" || s == "pluck") return {"pluck"};
    if (s == "keys") return house_family(g) ? std::vector<SV>{"stab", "keys"} : std::vector<SV>{};
    if (s == "chords") return house_family(g) ? std::vector<SV>{"stab", "keys"} : std::vector<SV>{"chord"};
    if (s == "brass") return {"brass"};
    if (s == "stab chord") return {"stab", "chord"};
    if (s == "sub bass") return {"sub"};
    if (s == "acid bass") return {"mid"};
    if (s == "pluck bass" || s == "rolling bass")
        return house_family(g) ? std::vector<SV>{"mid"} : std::vector<SV>{"mid", "reese"};
    if (s == "growl bass") {
        if (dnb_family(g)) return {"neuro", "reese"};
        if (g == "future bass") return {"colour", "fm"};
        if (g == "riddim") return {"riddim", "growl"};
        return {"growl", "talk", "riddim"};
    }
    if (s == "wobble bass") return {"wobble", "growl", "fm"};
    if (s == "laser lead") return {"screech"};
    if (s == "synth lead") return dnb_family(g) ? std::vector<SV>{"supersaw", "lead"}
                                                : std::vector<SV>{"lead", "pluck lead", "supersaw", "chip"};
    if (s == "supersaw lead") return {"supersaw"};
    if (one_of(s, {"warm pad", "dark pad", "ambient pad"}))
        return (g == "dubstep" || g == "future bass" || dnb_family(g)) ? std::vector<SV>{"pad"} : std::vector<SV>{};
    return {};
}

std::vector<SV> named_presets_for_sound(SV g, SV s) {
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

int voice_fit_score(const NovaPreset& p, VoiceClass cls) {
    const bool poly = daw::nova_voice_mode_name(p) == "poly";
    switch (cls) {
        case VoiceClass::OneNote: return poly ? 1 : 2;
        case VoiceClass::Chordal: return poly ? 2 : 0;
        case VoiceClass::Either: break;
    }
    return 1;
}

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

Pick pick_among(const std::vector<const NovaPreset*>& candidates, SV sound, std::uint64_t variant, std::uint64_t seed,
                VoiceClass cls) {
    int best = 0;
    for (const NovaPreset* p : candidates) best = std::max(best, voice_fit_score(*p, cls));
    const std::vector<const NovaPreset*> kept = keep_best_voice_fit(candidates, cls, best);
    std::uint64_t index = variant;
    if (seed != 0) index += static_cast<std::uint64_t>(std::trunc(seeded_unit(seed, word_salt(sound)) * 997.0f));
    return {kept[index % kept.size()], best};
}

bool any_poly(const std::vector<const NovaPreset*>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const NovaPreset* p) { return daw::nova_voice_mode_name(*p) == "poly"; });
}

}  // namespace

std::optional<std::string> pick_nova_patch_for_role(SV genre, SV sound, std::uint64_t variant, std::uint64_t seed,
                                                    VoiceClass cls) {
    if (is_nova_genre(genre)) {
        (void)daw::nova_factory_preset_list();
        std::optional<std::string> remembered;
        for (SV family : family_words_for_sound(genre, sound)) {
            const std::vector<const NovaPreset*> primary = daw::presets_of_family_for_genre(family, genre);
            const std::vector<const NovaPreset*> wide = daw::presets_of_family(family);
            const bool widen = primary.empty() || (cls == VoiceClass::Chordal && !any_poly(primary) && any_poly(wide));
            const std::vector<const NovaPreset*>& used = widen ? wide : primary;
            if (used.empty()) continue;
            const Pick pick = pick_among(used, sound, variant, seed, cls);
            if (pick.best >= 1) return pick.preset->name;
            if (!remembered) remembered = pick.preset->name;
        }
        return remembered;
    }
    std::vector<const NovaPreset*> candidates;
    for (SV name : named_presets_for_sound(genre, sound))
        if (const NovaPreset* p = daw::nova_preset_named(name)) candidates.push_back(p);
    if (candidates.empty()) return std::nullopt;
    return pick_among(candidates, sound, variant, seed, cls).preset->name;
}

std::optional<std::string> pick_nova_patch_for_sound(SV genre, SV sound, std::uint64_t variant, std::uint64_t seed) {
    return pick_nova_patch_for_role(genre, sound, variant, seed, daw::role_poly_class(sound));
}

std::optional<std::string> pick_nova_patch_unseeded(SV genre, SV sound, std::uint64_t variant) {
    return pick_nova_patch_for_sound(genre, sound, variant, 0);
}

const NovaPreset* find_nova_preset(SV patch_path) {
    if (!patch_path.empty()) {
        const platform::FileReadResult read = platform::read_file(std::string(patch_path), 16u << 20);
        if (read.ok()) {
            SV text = read.bytes;
            while (!text.empty()) {
                const std::size_t nl = text.find('\n');
                const SV line = trim(text.substr(0, nl));
                if (line.starts_with("name")) {
                    const std::size_t a = line.find('"');
                    const std::size_t b = a == SV::npos ? SV::npos : line.find('"', a + 1);
                    if (b != SV::npos) {
                        if (const NovaPreset* p = daw::nova_preset_named(line.substr(a + 1, b - a - 1))) return p;
                        break;
                    }
                }
                if (nl == SV::npos) break;
                text.remove_prefix(nl + 1);
            }
        }
    }
    SV file = patch_path;
    if (const std::size_t slash = file.find_last_of('/'); slash != SV::npos) file.remove_prefix(slash + 1);
    if (const std::size_t dot = file.find_last_of('.'); dot != SV::npos && dot > 0) file = file.substr(0, dot);
    std::string stem(file);
    std::replace(stem.begin(), stem.end(), '_', ' ');
    if (stem.starts_with("Zori ")) stem.erase(0, 5);
    return daw::nova_preset_named(stem);
}

SV pick_sub_preset(SV genre, std::uint64_t seed) {
    const bool house = house_family(genre);
    const SV first = house ? "Warm Sub" : "Clean Sub";
    const SV second = house ? "Clean Sub" : "Warm Sub";
    const float u = seeded_unit(seed, 0x96AF9CCB49675251ull);
    return std::trunc(u * 2.0f) == 0.0f ? first : second;
}

std::vector<std::string> switch_partner_presets(const NovaPreset& preset, std::uint64_t seed) {
    std::vector<std::string> out;
    if (preset.switch_word.empty() || preset.role != "bass" || preset.family == "sub") return out;
    const SV w = preset.switch_word;
    SV partner;
    if (one_of(w, {"fm", "growl", "talk", "wobble"}))
        partner = "riddim";
    else if (w == "riddim" || w == "colour")
        partner = "growl";
    else if (w == "neuro")
        partner = "reese";
    else if (w == "reese")
        partner = "neuro";
    const auto take = [&](SV word) {
        const std::vector<const NovaPreset*> list = daw::bass_presets_with_switch(word, preset);
        if (!list.empty()) out.push_back(list[(seed * 7) % list.size()]->name);
    };
    take(w);
    if (!partner.empty()) take(partner);
    return out;
}

bool supersaw_in_nova_genre(const NovaPreset& preset, SV genre) {
    return preset.family == "supersaw" && is_nova_genre(genre);
}

}  // namespace tovu::zori
