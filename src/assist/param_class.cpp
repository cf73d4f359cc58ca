/*
 * Sorts parameters by words in their names and then deals them out to a track. param_class_of_word
 * gives the class, a number that indexes kClassText and that motion_group_of and slot_score decide
 * by; the pitch and automation checks build on it. choose_role_slots takes candidates whose class
 * is already set, ranks them with slot_score for each slot of the role and hands out a candidate
 * at most once. Class and slot numbers are plain values shared across these functions, so changing
 * one means changing them all.
 */
#include "assist/param_class.h"

#include <array>

#include "assist/word_match.h"

namespace tovu::assist {

namespace {

constexpr std::array<std::string_view, 12> kClassText{
    "filter / brightness", "resonance", "drive / distortion", "pitch / tuning",
    "effect mix / amount", "space / reverb / delay", "modulation depth", "modulation speed",
    "tone colour / waveform / vowel", "stereo position", "envelope time", "other"};

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool starts_with(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

// Character count of a UTF-8 text.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the first byte of a character is
    // counted.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Expects a single lower-case token. Beginnings catch variants such as "detune", while the short
// words in the list must match whole, so "rat" does not catch "rate".
bool pitch_token(std::string_view t) {
    if (starts_with(t, "vib") || starts_with(t, "det")) return true;
    if (starts_with(t, "glid") || starts_with(t, "bend")) return true;
    for (auto h : {"sweep", "porta", "pitch", "scoop", "slide"})
        if (starts_with(t, h)) return true;
    if (is_one_of(t, {"pit", "oct", "rat", "tune", "fine", "semi", "root", "penv", "pdec", "ctune", "shift",
                      "ratio", "scale", "drift", "coarse", "fshift", "stretch"}))
        return true;
    return ends_with(t, "pit") || ends_with(t, "bpt") || ends_with(t, "det");
}

}  // namespace

// Classes from 12 upward read as "other" instead of reaching past the table.
std::string_view param_class_description(ParamClass c) { return kClassText[c < 12 ? c : 11]; }

bool is_pitch_name_suffix(std::string_view name) {
    const std::string_view n = trim(name);
    if (char_count(n) < 3) return false;
    // The ending alone is not enough, a space must be in the name too: "osc pit" passes, "pit"
    // does not. Case is not changed here, so callers pass lower-case text.
    if (!(ends_with(n, "pit") || ends_with(n, "det") || ends_with(n, "bpt"))) return false;
    return starts_with(n, "x ") || contains(n, " ");
}

ParamClass param_class_of_word(std::string_view name) {
    const std::string s = lower(name);
    const std::string_view n = s;
    // The first matching test decides, so the order is part of the rule. "filter det" is caught
    // here as pitch before "filter" could make it class 0, and "filter drive" becomes 0 because
    // the filter words come before the drive words.
    if (is_pitch_name_suffix(n)) return 3;
    if (n == "pan") return 9;
    if (contains_any(n, {"width", "stereo", "spread"})) return 9;
    if (contains_any(n, {"reso", "emph", " q", "peak"})) return 1;
    if (n == "res" || n == "q" || (char_count(n) > 3 && ends_with(n, " res"))) return 1;
    if (contains_any(n, {"cut", "freq", "bright", "tone", "tilt", "lp", "hp", "filter", "flt", "bandw", "lowpass",
                         "high", "low", "mid"}))
        return 0;
    if (contains_any(n, {"drive", "drv", "fold", "dist", "squash", "warm", "sat", "crush", "grit", "clip", "shaper",
                         "gate", "bite", "asym"}))
        return 2;
    if (contains_any(n, {"pitch", "tune", "det", "coarse", "fine", "semi", "bend", "shift", "oct"})) return 3;
    if (contains_any(n, {"mix", "wet", "dry", "amount", "blend", "send"})) return 4;
    // "attack time" contains "time" but is let through by the exclusion, so that "attack" among
    // the envelope words below gives it class 10.
    if (contains_any(n, {"size", "room", "feedback", "fdbk", "delay", "time", "decay", "damp", "pre", "tail", "rv",
                         "dl", "hall"}) &&
        !contains_any(n, {"vib", "amp", "attack"}))
        return 5;
    if (contains_any(n, {"depth", "dpth", "fmod", "intensity", "mod", "amt"})) return 6;
    if (contains_any(n, {"rate", "speed", "lfo", "tempo", "vib"})) return 7;
    if (contains_any(n, {"attack", "release", "sustain", "amp", "env", "glide", "hold"})) return 10;
    if (contains_any(n, {"vowel", "vow",  "nois",    "comb", "gender", "shape", "wave",  "morph",
                         "table", "formant", "pos", "scan", "talk",   "sample", "xsyn",  "grain",
                         "noise", "sub",  "uni",     "wid",  "harm",   "ring",  "voice", "choir",
                         "open",  "fry",  "nasal",   "breath", "whisp", "spec", "cons"}))
        return 8;
    return 11;
}

bool is_pitch_param_name(std::string_view name) {
    const std::string s = lower(trim(name));
    const std::string_view n = s;
    if (n.empty()) return false;
    if (param_class_of_word(n) == 3) return true;
    // For this prefix the last letter alone decides and the token search below is not reached.
    // Names shorter than four bytes are refused.
    if (starts_with(n, "m ")) {
        if (n.size() < 4) return false;
        const char last = n.back();
        return last == 'd' || last == 'k' || last == 'p' || last == 's';
    }
    // The token search finds pitch words that an earlier class has hidden: "filter pitch" has
    // class 0, yet its token "pitch" makes it a pitch name.
    std::size_t i = 0;
    while (i < n.size()) {
        while (i < n.size() && !is_ascii_alnum(n[i])) ++i;
        std::size_t j = i;
        while (j < n.size() && is_ascii_alnum(n[j])) ++j;
        const std::string_view tok = n.substr(i, j - i);
        if (tok.size() > 2 && pitch_token(tok)) return true;
        i = j;
    }
    return false;
}

bool is_automatable_param_name(std::string_view name) {
    const std::string s = lower(name);
    const std::string_view n = s;
    if (param_class_of_word(n) == 3 || is_pitch_param_name(n)) return false;
    // These words must be the whole name: "level" is refused while "osc level" is not. The longer
    // list below refuses a name that merely contains one of its words.
    if (is_one_of(n, {"vol", "bpm", "uni", "gain", "mute", "penv", "pdec", "level", "tempo", "master", "voices"}))
        return false;
    const std::size_t chars = char_count(n);
    if (chars >= 3 && starts_with(n, "arp")) return false;
    if (contains_any(n, {"gain", "volume", "mute", "bypass", "hold", "snd", "preset", "mode", "part", "sel", "t len",
                         "output", "out "}))
        return false;
    // Refuses "t s" followed by digits or by nothing, such as "t s12". "t size" has other letters
    // after the prefix and passes this test.
    if (chars >= 3 && starts_with(n, "t s")) {
        bool digits = true;
        for (char c : n.substr(3))
            if (c < '0' || c > '9') digits = false;
        if (digits) return false;
    }
    return true;
}

MotionGroup motion_group_of(std::string_view lane_id, std::string_view name, ParamClass c) {
    switch (c) {
        case 1: case 6: case 8: return 4;
        case 4: case 5: return 1;
        case 0: return 0;
        case 2: return 2;
        // Class 9 covers both panning and width. The lane "pan" and names without a width word go
        // to group 5, the others to group 3.
        case 9: {
            if (lane_id == "pan") return 5;
            const std::string n = lower(name);
            return contains_any(n, {"width", "stereo", "spread"}) ? 3 : 5;
        }
        default: return 5;
    }
}

// No value means that the candidate cannot fill the slot at all; among the values, a higher one is
// the better fit.
std::optional<unsigned> slot_score(MotionGroup slot, std::string_view lane_id, std::string_view name,
                                   ParamClass c) {
    const std::string s = lower(name);
    const std::string_view n = s;
    switch (slot) {
        case 0:
            if (c == 0) {
                // The score stays between 6 and 15, so the cast never sees a negative number and
                // class 0 beats the 2 given to classes 6 and 8. "filter cutoff" gets 10 + 3 + 2 =
                // 15, "hp cutoff" gets 10 + 3 - 4 = 9.
                int score = 10;
                if (contains(n, "cut")) score += 3;
                if (contains_any(n, {"filter", "flt", "lp", "bright"})) score += 2;
                if (contains_any(n, {"hp", "high", "low", "mid", "bandw"})) score -= 4;
                return static_cast<unsigned>(score);
            }
            if (c == 6 || c == 8) return 2u;
            return std::nullopt;
        case 1:
            if (c == 4)
                return contains_any(n, {"rv", "rev", "verb", "dl", "del", "echo", "send", "space", "hall", "room"})
                           ? 10u
                           : 5u;
            if (c == 5 && !contains_any(n, {"time", "pre", "damp"})) return 3u;
            return std::nullopt;
        case 2:
            if (c == 2 && !contains_any(n, {"gate", "asym"})) return 5u;
            return std::nullopt;
        case 3:
            if (c == 9 && lane_id != "pan" && contains_any(n, {"width", "stereo", "spread"})) return 5u;
            return std::nullopt;
        case 4:
            if (c == 1) return 3u;
            if (c == 6 || c == 8) return 4u;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::vector<MotionGroup> role_slots(TrackRole role) {
    switch (role) {
        case 0: return {0, 2};
        case 1: return {0, 1, 2};
        case 2: return {0, 1, 3};
        case 3: return {0, 1};
        case 4: return {1};
        case 5: return {0};
        case 6: return {0, 3, 1};
        default: return {0, 1};
    }
}

std::vector<std::pair<std::size_t, MotionGroup>> choose_role_slots(TrackRole role,
                                                                   const std::vector<SlotCandidate>& candidates) {
    std::vector<std::pair<std::size_t, MotionGroup>> out;
    if (candidates.empty()) return out;
    std::vector<bool> chosen(candidates.size(), false);
    // Slots are filled greedily in role order, so a candidate taken by an earlier slot is gone for
    // later ones, even if it would suit them better. A slot without a taker is left out, which can
    // make the result shorter than the role's slot list.
    for (MotionGroup slot : role_slots(role)) {
        std::optional<std::size_t> best;
        unsigned best_score = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (chosen[i]) continue;
            const auto& c = candidates[i];
            const auto s = slot_score(slot, c.lane_id, c.name, c.param_class);
            // The strict comparison keeps the earlier candidate on a tie, so the order of
            // candidates matters.
            if (s && (!best || *s > best_score)) {
                best = i;
                best_score = *s;
            }
        }
        if (best) {
            chosen[*best] = true;
            out.emplace_back(*best, slot);
        }
    }
    return out;
}

}  // namespace tovu::assist
