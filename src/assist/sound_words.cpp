/*
 * Reads plain-language requests about a sound and turns them into changes, labels or a pitch
 * gesture. Each reader first normalises the text with prepare_words and then matches whole words.
 * apply_redesign_words pairs a named target with a direction word near it, parse_redesign_request
 * adds up fixed deltas from descriptive words and genres, and parse_gesture_request returns the
 * first gesture that fits. The readers share no mutable state and can be called in any order.
 */
#include "assist/sound_words.h"

#include <algorithm>
#include <initializer_list>

#include "assist/word_match.h"

namespace tovu::assist {

namespace {

constexpr std::string_view kSeven = ",.!?;:-";
// Leaves out the hyphen, so "lo-fi" stays one word for parse_redesign_request.
constexpr std::string_view kSix = ",.!?;:";

// Indexed by the numbers that target_of_word returns, so the two must change together.
constexpr std::string_view kLabels[13] = {"attack", "decay",  "sustain", "release", "cutoff",
                                          "resonance", "drive", "width", "reverb", "vibrato",
                                          "glide",  "bend",   "detune"};

bool any_word(std::string_view padded, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (contains_word(padded, w)) return true;
    return false;
}

// The returned views point into the caller's text, which must outlive them.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
            ++i;
        std::size_t j = i;
        while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r' || s[j] == '\f' || s[j] == '\v'))
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::optional<RedesignTarget> target_of_word(std::string_view w) {
    if (w == "attack") return 0;
    if (w == "decay") return 1;
    if (w == "sustain") return 2;
    if (w == "release" || w == "tail") return 3;
    if (w == "cutoff" || w == "filter") return 4;
    if (w == "reso" || w == "resonant" || w == "resonance") return 5;
    if (w == "drive" || w == "distortion" || w == "saturation") return 6;
    if (w == "width" || w == "stereo") return 7;
    if (w == "reverb" || w == "delay" || w == "echo") return 8;
    if (w == "vibrato") return 9;
    if (w == "glide" || w == "portamento") return 10;
    if (w == "bend") return 11;
    if (w == "detune" || w == "unison") return 12;
    return std::nullopt;
}

// +1 raise, -1 lower, 0 not a direction word.
int direction_of(std::string_view w) {
    // Slower counts as more and faster as less, which fits times such as attack and release.
    if (is_one_of(w, {"more", "extra", "add", "raise", "open", "increase", "stronger", "longer", "higher", "bigger",
                      "slower", "heavier"}))
        return 1;
    if (is_one_of(w, {"less", "lower", "close", "reduce", "faster", "weaker", "remove", "shorter", "tighter",
                      "quicker", "smaller", "decrease", "snappier"}))
        return -1;
    return 0;
}

// Merges changes to one class, so a class appears once in the result. Only a merged sum is
// clamped: in "much gritty dubstep", 0.396 plus 0.36 stops at 0.45. A first change is stored as
// given, and the largest the tables yield, 0.22 * 1.8 = 0.396, is within the limit.
void add_change(SoundRequest& r, ParamClass c, float v) {
    for (auto& [cls, d] : r.changes) {
        if (cls == c) {
            d = std::clamp(d + v, -0.45f, 0.45f);
            return;
        }
    }
    r.changes.emplace_back(c, v);
}

}  // namespace

std::string_view redesign_target_label(RedesignTarget t) { return kLabels[t < 13 ? t : 0]; }

// Marks become spaces, so "dark,warm" still gives two words. The padding lets contains_word find
// the first and last word as well.
std::string prepare_words(std::string_view request, std::string_view punctuation, bool pad) {
    std::string t = lower(request);
    for (char& c : t)
        if (punctuation.find(c) != std::string_view::npos) c = ' ';
    if (pad) t = " " + t + " ";
    return t;
}

// Searches for the word with a space on each side, so "open" is not found inside "opener". A
// phrase such as "dive bomb" works too, but only with a single space between its words.
bool contains_word(std::string_view padded, std::string_view word) {
    std::string probe;
    probe.reserve(word.size() + 2);
    probe += ' ';
    probe += word;
    probe += ' ';
    return contains(padded, probe);
}

bool mentions_pitch_words(std::string_view request) {
    const std::string t = prepare_words(request, kSeven, true);
    return any_word(t, {"pitch", "pitches", "bend", "bends", "bending", "vibrato", "riser", "risers", "glide",
                        "glides", "gliding", "portamento", "scoop", "slide", "dive", "detune", "detuned"});
}

// Finds each target word, then takes the nearest direction word among the three before it, or
// failing that the one right after. "Less attack and decay" lowers both, as decay finds "less"
// three words back. A target without a direction is skipped, and the first accepted mention of a
// target wins. One amount serves the whole request: "slightly longer release" gives 0.15 * 0.4 =
// 0.06.
std::vector<WordChange> apply_redesign_words(std::string_view request) {
    const std::string t = prepare_words(request, kSeven, false);
    const auto words = split_words(t);
    auto has = [&](std::initializer_list<std::string_view> ws) {
        for (auto w : words)
            if (is_one_of(w, ws)) return true;
        return false;
    };
    float amount = 1.0f;
    // Strong words are tested first, so they win over "bit" or "little" in the same request.
    if (has({"lot", "way", "much", "very"})) amount = 2.0f;
    else if (has({"bit", "touch", "little", "slightly"})) amount = 0.4f;
    const bool pitch_ok = mentions_pitch_words(request);
    std::vector<WordChange> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto target = target_of_word(words[i]);
        if (!target) continue;
        // In "filter resonance" the first word only qualifies the second, so the cutoff is left
        // alone.
        if (*target == 4 && i + 1 < words.size() && (words[i + 1] == "reso" || words[i + 1] == "resonance")) continue;
        int dir = 0;
        for (std::size_t back = 1; back <= 3 && back <= i && dir == 0; ++back) dir = direction_of(words[i - back]);
        if (dir == 0 && i + 1 < words.size()) dir = direction_of(words[i + 1]);
        if (dir == 0) continue;
        // Targets 9 to 12 need a pitch word somewhere in the request. Their own names pass that
        // test except "unison", which needs another such word with it.
        if (*target >= 9 && !pitch_ok) continue;
        if (std::any_of(out.begin(), out.end(), [&](const WordChange& c) { return c.target == *target; })) continue;
        out.push_back({0.15f * static_cast<float>(dir) * amount, *target, kLabels[*target]});
    }
    return out;
}

// A row counts once however many of its words occur, and all matching rows add up. "Much darker"
// gives -0.18 * 1.8 = -0.324, while "dark" with "bright" cancels to 0 but keeps both labels.
SoundRequest parse_redesign_request(std::string_view request) {
    const std::string t = prepare_words(request, kSix, true);
    float amount = 1.0f;
    if (any_word(t, {"much", "lot", "way", "very"})) amount = 1.8f;
    else if (any_word(t, {"bit", "slightly", "little", "touch"})) amount = 0.5f;
    struct Row {
        ParamClass cls;
        float delta;
        std::string_view label;
        std::initializer_list<std::string_view> words;
    };
    // Rows may share words, classes and labels: "wide" triggers both the "wider" row and the first
    // "more space" row.
    static const Row kRows[] = {
        {2, 0.22f, "more drive", {"gritty", "grittier", "grit", "dirty", "dirtier", "distorted", "crunch", "crunchy",
                                  "nasty", "aggressive", "heavier", "heavy", "filthy", "harder", "angrier", "angry"}},
        {2, -0.20f, "less drive", {"clean", "cleaner", "smooth", "smoother", "softer", "soft", "gentle", "gentler",
                                   "sweet", "sweeter"}},
        {0, -0.18f, "darker filter", {"dark", "darker", "warm", "warmer", "muffled", "deeper", "duller", "mellow",
                                      "mellower"}},
        {0, 0.18f, "brighter filter", {"bright", "brighter", "crisp", "crisper", "sharper", "airy", "airier", "shiny",
                                       "open", "opener"}},
        {1, 0.20f, "more resonance", {"resonant", "squelchy", "squelch", "acid", "peaky", "vocal", "talky"}},
        {9, 0.15f, "wider", {"wide", "wider", "huge", "bigger", "big", "spacious", "stereo", "lush", "lusher"}},
        {5, 0.10f, "more space", {"wide", "wider", "huge", "bigger", "spacious", "lush", "lusher"}},
        {5, -0.20f, "drier", {"narrow", "narrower", "mono", "tight", "tighter", "dry", "drier", "focused"}},
        {5, 0.20f, "more space", {"spacey", "spacy", "ambient", "washy", "wet", "wetter", "dreamy", "dreamier",
                                  "ethereal"}},
        {6, 0.20f, "more movement", {"wobbly", "wobble", "wobblier", "movement", "moving", "alive", "evolving",
                                     "animated"}},
        {6, -0.20f, "less movement", {"static", "still", "steady", "stable"}},
        {7, 0.15f, "faster modulation", {"faster", "quicker", "busier"}},
        {7, -0.15f, "slower modulation", {"slower", "lazier", "calmer"}},
        {10, -0.15f, "snappier envelopes", {"punchy", "punchier", "snappy", "snappier", "plucky", "pluckier",
                                            "percussive", "shorter"}},
        {10, 0.15f, "longer envelopes", {"longer", "sustained", "legato", "padlike", "swelling", "slower attack"}},
        {8, 0.18f, "harsher timbre", {"metallic", "metal", "harsh", "harsher", "digital", "glassy", "complex"}},
        {8, -0.18f, "rounder timbre", {"round", "rounder", "simple", "simpler", "pure", "purer", "hollow"}},
    };
    SoundRequest r;
    for (const auto& row : kRows) {
        if (!any_word(t, row.words)) continue;
        add_change(r, row.cls, row.delta * amount);
        // Two rows carry "more space": "wide" with "wet" adds 0.1 and 0.2 but lists the label
        // once.
        if (std::find(r.labels.begin(), r.labels.end(), row.label) == r.labels.end()) r.labels.push_back(row.label);
    }
    struct GenreRow {
        std::initializer_list<std::string_view> words;
        std::initializer_list<std::pair<ParamClass, float>> deltas;
    };
    // Applied on top of the rows above: "ambient" is in both tables and adds 0.20 and then 0.22 to
    // class 5.
    static const GenreRow kGenres[] = {
        {{"dubstep", "riddim", "brostep", "tearout", "neuro", "bass music"}, {{2, 0.20f}, {6, 0.15f}, {8, 0.10f}}},
        {{"lofi", "lo-fi", "tape", "vintage"}, {{0, -0.15f}, {2, 0.06f}, {5, 0.08f}}},
        {{"trance", "uplifting", "euphoric"}, {{5, 0.12f}, {0, 0.10f}, {9, 0.10f}}},
        {{"techno", "industrial", "rave"}, {{2, 0.12f}, {1, 0.10f}, {5, -0.05f}}},
        {{"ambient", "cinematic", "chill"}, {{5, 0.22f}, {10, 0.15f}, {2, -0.15f}, {0, -0.05f}}},
        {{"house", "disco", "funky", "funk"}, {{10, -0.08f}, {0, 0.06f}, {2, 0.04f}}},
        {{"synthwave", "retro", "80s", "outrun"}, {{6, 0.08f}, {5, 0.12f}, {0, -0.05f}}},
    };
    for (const auto& g : kGenres) {
        if (!any_word(t, g.words)) continue;
        for (const auto& [cls, d] : g.deltas) add_change(r, cls, d * amount);
        // A genre goes by the first word of its row, so "riddim" is labelled "dubstep".
        r.labels.push_back(*g.words.begin());
    }
    return r;
}

// The first hit wins. A plain "bend" is tried last, so "bend and slide" is a slide, while "bend
// into" is a scoop at once. Ambiguous words need company: "fall" or "rise" alone gives no gesture.
// The returned view names a string literal, so it stays valid after the request is gone.
std::optional<std::string_view> parse_gesture_request(std::string_view request) {
    const std::string t = prepare_words(request, kSeven, true);
    if (any_word(t, {"scoop", "scoops", "scooped", "scooping"})) return "scoop";
    if (any_word(t, {"bend", "bends"}) && any_word(t, {"into", "up into", "in"})) return "scoop";
    if (any_word(t, {"dive", "dives", "diving", "divebomb", "dive bomb", "nosedive"})) return "dive";
    if (any_word(t, {"slide", "slides", "sliding", "glide", "glides", "gliding", "portamento"})) return "slide";
    if (any_word(t, {"fall", "falls", "fall off", "falloff", "falls off", "drop off"}) &&
        any_word(t, {"pitch", "note", "notes", "end", "ends", "off"}))
        return "fall";
    if (any_word(t, {"riser", "risers", "rise", "rising"}) && any_word(t, {"pitch", "note", "notes"})) return "riser";
    if (contains(t, " pitch riser")) return "riser";
    if (any_word(t, {"bend", "bends", "bending"})) return "scoop";
    return std::nullopt;
}

}  // namespace tovu::assist
