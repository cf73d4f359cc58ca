/*
 * Turns word changes into concrete parameter edits and picks a preset by name. apply_word_changes
 * follows named controls through matches_target, while match_params_for_words goes by parameter
 * class and takes just names that pass is_redesign_target. Both send their results through
 * push_edit, which keeps values in 0..1 and drops tiny moves. Nothing is applied here: the caller
 * gets a list of edits, or a preset name, and the inputs stay as they are.
 */
#include "assist/word_edits.h"

#include <algorithm>
#include <cmath>

#include "assist/param_class.h"
#include "assist/word_match.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::assist {

namespace {

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Skips leading separators and takes the first run of ASCII letters and digits, so "vib-depth"
// gives "vib". The result is a view into `name` and is empty when there is no such run.
std::string_view first_token(std::string_view name) {
    std::size_t a = 0;
    while (a < name.size() && !ascii_alnum(name[a])) ++a;
    std::size_t b = a;
    while (b < name.size() && ascii_alnum(name[b])) ++b;
    return name.substr(a, b - a);
}

// Mixer strips ("m "), crossfader lanes ("x ") and track sends ("t s...")
// are never sound controls.
bool routing_name(std::string_view n) { return n.starts_with("m ") || n.starts_with("x ") || n.starts_with("t s"); }

// Expects a lower-cased name. Most targets need the whole name to match, so "cutoff" is target 4
// but "cutoff env" is not. Vibrato names with "rate" or "delay" are left out, so "vib depth"
// matches target 9 and "vib rate" does not.
bool matches_target(RedesignTarget t, std::string_view n) {
    const std::string_view tok = first_token(n);
    switch (t) {
        case 0: return is_one_of(n, {"amp a", "attack"});
        case 1: return is_one_of(n, {"decay", "amp d"});
        case 2: return is_one_of(n, {"amp s", "sustain"});
        case 3: return is_one_of(n, {"amp r", "release"});
        case 4: return is_one_of(n, {"cut", "cutoff"});
        case 5: return is_one_of(n, {"res", "reso"});
        case 6: return is_one_of(n, {"drv", "fold", "drive", "shaper"});
        case 7: return is_one_of(n, {"wide", "width", "stereo"});
        case 8: return contains(n, "verb") || tok == "rv" || tok == "echo" || n == "dely" || n == "delay";
        case 9: return tok.starts_with("vib") && !contains(n, "rate") && !contains(n, "delay");
        case 10: return tok.starts_with("glid") || (tok.size() >= 5 && tok.starts_with("porta"));
        case 11: return n == "bend";
        case 12: return is_one_of(n, {"det", "detn", "detune"});
        default: return false;
    }
}

// The edit when the value moves by more than 0.004.
void push_edit(std::vector<ParamEdit>& out, const std::string& name, float current, float next) {
    // Clamping comes before the comparison, so a control already at 1.0 that is pushed up gives no
    // edit, while 0.9 plus 0.3 gives an edit to 1.0.
    next = std::clamp(next, 0.0f, 1.0f);
    if (std::fabs(next - current) > 0.004f) out.push_back({name, next});
}

// The keyword is looked for in the role first and then in the preset name. The others are weaker
// hints, tried when the preset name lacks the keyword.
struct RoleRow {
    std::string_view keyword;
    std::initializer_list<std::string_view> others;
};
const RoleRow kRoleRows[] = {
    {"sub", {"808", "deep", "boom"}},
    {"bass", {"reese", "growl", "wob", "sub", "riddim", "808"}},
    {"wobble", {"wob", "wub"}},
    {"growl", {"riddim", "neuro", "throat", "talk"}},
    {"lead", {"screech", "saw", "hook", "anthem", "laser"}},
    {"laser", {"zap", "screech"}},
    {"pad", {"haze", "choir", "drift", "strings"}},
    {"pluck", {"stab", "tick", "pop"}},
    {"arp", {"pluck", "bell"}},
    {"stab", {"chord", "hit"}},
    {"chord", {"stab", "keys"}},
    {"keys", {"piano", "ep", "organ"}},
    {"bell", {"glass", "chime"}},
    {"riser", {"sweep", "noise"}},
};

// Runs of Unicode letters and digits of at least 3 bytes.
std::vector<std::string> request_words(std::string_view lowered) {
    std::vector<std::string> words;
    std::size_t i = 0, start = 0;
    bool in_word = false;
    // Runs one step past the last byte, so that a word at the very end of the text is closed and
    // stored too.
    while (i <= lowered.size()) {
        bool alnum = false;
        std::size_t next = i;
        if (i < lowered.size()) {
            const char32_t c = text::utf8_decode(lowered, next);
            alnum = text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c);
        }
        if (alnum && !in_word) {
            start = i;
            in_word = true;
        } else if (!alnum && in_word) {
            // The length is in bytes: "808" is kept and "up" is dropped, which stops short words
            // from matching inside many preset names.
            if (i - start >= 3) words.emplace_back(lowered.substr(start, i - start));
            in_word = false;
        }
        if (i == lowered.size()) break;
        i = next;
    }
    return words;
}

}  // namespace

bool pitch_change_allowed(std::string_view name, std::string_view request) {
    return is_pitch_param_name(name) ? mentions_pitch_words(request) : true;
}

std::vector<ParamEdit> apply_word_changes(const ParamList& params, const std::vector<WordChange>& changes,
                                          std::string_view request, float scale) {
    std::vector<ParamEdit> out;
    if (changes.empty()) return out;
    // The request's pitch words are looked up once, not per parameter.
    std::optional<bool> pitch_asked;
    for (const auto& [name, value] : params) {
        if (!std::isfinite(value)) continue;
        const std::string n = lower(name);
        if (routing_name(n)) continue;
        if (is_pitch_param_name(name)) {
            if (!pitch_asked) pitch_asked = mentions_pitch_words(request);
            if (!*pitch_asked) continue;
        }
        // The first change that fits wins. Two changes for the same target do not add up, and a
        // parameter gets at most one edit.
        const auto change = std::find_if(changes.begin(), changes.end(),
                                         [&](const WordChange& c) { return matches_target(c.target, n); });
        if (change == changes.end()) continue;
        float step = change->delta * scale;
        // Detune moves by at most 0.05 either way, however strong the words or the scale: a step
        // of 0.3 becomes 0.05.
        if (change->target == 12) step = std::clamp(step, -0.05f, 0.05f);
        // A NaN scale moves nothing.
        if (std::isnan(step)) continue;
        push_edit(out, name, value, value + step);
    }
    return out;
}

bool is_redesign_target(std::string_view name) {
    if (!is_automatable_param_name(name)) return false;
    const std::string n = lower(name);
    if (n == "pan" || n.starts_with("m ") || n.starts_with("x ") || n.starts_with("t s")) return false;
    // Per-layer controls ("l1 pitch", "l2 pos") stay as the layer set them.
    if (n.size() >= 5 && n[0] == 'l' && n[1] >= '0' && n[1] <= '9' && n[2] == ' ' && n[3] == 'p') return false;
    // Pitch parameters are refused whatever the request says, so class-wide changes cannot reach
    // them; only apply_word_changes can, when the request has pitch words.
    if (is_pitch_param_name(name)) return false;
    const ParamClass c = param_class_of_word(n);
    return c != 3 && c != 11;
}

std::vector<ParamEdit> match_params_for_words(const ParamList& params, const SoundRequest::Changes& changes, float amount) {
    std::vector<ParamEdit> out;
    for (const auto& [name, value] : params) {
        if (!std::isfinite(value) || !is_redesign_target(name)) continue;
        const ParamClass c = param_class_of_word(lower(name));
        const auto change = std::find_if(changes.begin(), changes.end(), [&](const auto& ch) { return ch.first == c; });
        if (change == changes.end()) continue;
        const float next = change->second * amount + value;
        // A NaN amount makes every sum NaN, so it gives no edits.
        if (std::isnan(next)) continue;
        push_edit(out, name, value, next);
    }
    return out;
}

std::optional<std::string> choose_preset_for_request(const std::vector<std::string>& presets, std::string_view role,
                                                     std::string_view request, std::uint64_t seed) {
    const std::string r = lower(role);
    const std::vector<std::string> words = request_words(lower(request));
    std::optional<std::size_t> best;
    std::uint64_t best_rank = 0;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string name = lower(presets[i]);
        std::uint64_t score = 0;
        // Every row whose keyword is in the role counts, so "sub bass" collects points from both
        // the "sub" and the "bass" row.
        for (const RoleRow& row : kRoleRows) {
            if (!contains(r, row.keyword)) continue;
            if (contains(name, row.keyword)) score += 40;
            else if (contains_any(name, row.others)) score += 15;
        }
        // With role "bass" and request "growl", the preset "Growl Bass" gets 40 for the role and
        // 20 for the word, 60 in all.
        for (const std::string& w : words)
            if (contains(name, w)) score += 20;
        // Without this, the jitter alone could choose a preset that has nothing to do with the
        // request.
        if (score == 0) continue;
        // The shift leaves 12 bits, 0 to 4095. That is less than the 10000 one point is worth, so
        // the jitter decides just between equal scores. It depends on position and seed alone, so
        // the same input gives the same preset.
        const std::uint64_t jitter = (((i + 1) * 0x9E3779B97F4A7C15ULL) ^ (seed * 0xBF58476D1CE4E5B9ULL)) >> 52;
        const std::uint64_t rank = score * 10000 + jitter;
        if (!best || rank > best_rank) {
            best = i;
            best_rank = rank;
        }
    }
    if (!best) return std::nullopt;
    return presets[*best];
}

}  // namespace tovu::assist
