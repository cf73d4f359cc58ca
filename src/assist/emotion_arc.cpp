/*
 * Plans how each section of a song should feel and puts the plan into words. plan_emotion_arc
 * reads the lyric moods first, because their mean steers the dice that pick a shape, then blends
 * shape targets, level, lyrics and small random shifts into one SectionFeel per section.
 * apply_emotion_feel may then overwrite vocal, valence and arousal, and describe_emotion_arc words
 * the result. feels[i] belongs to sections[i] throughout, and one ArcRandom serves the whole plan,
 * so adding or moving a draw changes the later ones.
 */
#include "assist/emotion_arc.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "assist/emotion_words.h"
#include "assist/reply_text.h"
#include "assist/word_match.h"

namespace tovu::assist {

namespace {

// xorshift64 with a multiplied output; the whole arc repeats for one seed.
class ArcRandom {
public:
    // A state of zero would keep xorshift at zero for good. Clearing the lowest bit and then
    // XORing with an odd constant leaves the state odd, whatever the seed.
    explicit ArcRandom(std::uint64_t seed)
        : s_(((seed ^ 0xE40710ULL) * 0x9E3779B97F4A7C15ULL & ~1ULL) ^ 0xD1B54A32D192ED03ULL) {}
    std::uint64_t step() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1DULL;
    }
    double draw() { return static_cast<double>(step() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t s_;
};

// Relative chances, not summing to 1. The sad_ fields replace their four counterparts when the
// lyrics are sad. weights_of_genre fills the struct by position, so reordering fields silently
// shifts its rows.
struct ShapeWeights {
    double triumph, melancholy, release, bittersweet;
    double sad_triumph, sad_melancholy, sad_release, sad_bittersweet;
    double slow_burn, storm, lullaby;
};

ShapeWeights weights_of_genre(std::string_view g) {
    if (is_one_of(g, {"pop", "house", "hyperpop", "trance", "garage"}))
        return {2.0, 0.5, 3.0, 1.0, 0.8, 1.5, 2.1, 2.6, 1.5, 0.5, 0};
    if (is_one_of(g, {"lofi", "ambient", "witch house"})) return {0.3, 2.0, 0.5, 1.5, 0.12, 6.0, 0.35, 3.9, 2.0, 0.2, 2.0};
    if (is_one_of(g, {"folk", "jazz"})) return {0.8, 1.5, 1.5, 2.0, 0.32, 4.5, 1.05, 5.2, 1.0, 0.2, 1.0};
    if (g == "rock") return {1.5, 0.8, 2.5, 1.0, 0.6, 2.4, 1.75, 2.6, 1.5, 1.5, 0};
    if (is_one_of(g, {"techno", "dubstep", "hardstyle", "drum and bass"}))
        return {1.0, 0.3, 3.0, 0.5, 0.4, 0.9, 2.1, 1.3, 2.0, 2.5, 0};
    if (is_one_of(g, {"cinematic", "orchestral"})) return {2.5, 1.0, 1.5, 1.0, 1.0, 3.0, 1.05, 2.6, 2.5, 1.5, 0.3};
    return {1.0, 1.0, 2.0, 1.0, 0.4, 3.0, 1.4, 2.6, 1.5, 0.8, 0.3};
}

std::string draw_shape(const ShapeWeights& w, double lyric_valence, ArcRandom& rng) {
    double triumph = w.triumph, melancholy = w.melancholy, release = w.release, bittersweet = w.bittersweet;
    if (lyric_valence < -0.1) {
        triumph = w.sad_triumph;
        melancholy = w.sad_melancholy;
        release = w.sad_release;
        bittersweet = w.sad_bittersweet;
    } else if (lyric_valence > 0.1) {
        triumph *= 1.6;
        melancholy *= 0.5;
        release *= 1.3;
    }
    // The order must be that of kArcShapes, since the index found here names the shape; the
    // struct's own field order differs.
    const double in_order[] = {release, w.slow_burn, bittersweet, triumph, melancholy, w.storm, w.lullaby};
    double total = 0;
    for (double x : in_order) total += x;
    // The draw picks a point along the weights laid end to end. For the fallback genre and neutral
    // lyrics they total 7.6; a draw of 0.5 gives 3.8, release takes 2.0 and slow burn 1.5, and the
    // remaining 0.3 falls inside bittersweet's 1.0.
    double left = rng.draw() * total;
    for (std::size_t i = 0; i < std::size(in_order); ++i) {
        // Strictly greater, so a weight of 0, such as lullaby for pop, is never picked, even on a
        // draw of 0.
        if (in_order[i] > left) return std::string(kArcShapes[i]);
        left -= in_order[i];
    }
    return "release";
}

bool is_shape_name(std::string_view s) {
    return std::find(std::begin(kArcShapes), std::end(kArcShapes), s) != std::end(kArcShapes);
}

SectionTargets base_targets(std::string_view c) {
    if (c == "intro") return {0.25f, 0.2f, 0};
    if (c == "pre") return {0.62f, 0.55f, 0.05f};
    if (c == "chorus") return {0.85f, 0.85f, 0.2f};
    if (c == "bridge") return {0.4f, 0.4f, -0.1f};
    if (c == "outro") return {0.3f, 0.3f, 0};
    return {0.45f, 0.35f, 0};
}

float ease_of(float vocal) { return std::clamp(0.65f - 0.45f * vocal, 0.1f, 0.8f); }
float lead_room_of(float vocal) { return std::clamp(0.35f + 0.5f * vocal, 0.2f, 0.9f); }

// A feel value from the reply: a JSON number or a decimal text, finite only.
std::optional<float> feel_number(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    double d = 0;
    if (v->is_number()) d = v->as_double();
    else if (!v->is_string() || !read_decimal(v->as_string(), d)) return std::nullopt;
    // std::clamp hands a NaN back unchanged, so it has to be stopped here before it reaches a
    // feel.
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<float>(d);
}

std::string_view first_word(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t\n\r\f\v");
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_first_of(" \t\n\r\f\v", a);
    return s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a);
}

}  // namespace

// Bends the base targets of canonical name c by the shape, with t running from 0 for the first
// section to 1 for the last. An unknown shape gives the base targets as they are. Range limits are
// applied later, once plan_emotion_arc has added lyrics and variation.
SectionTargets shape_section_targets(std::string_view shape, std::string_view c, float t) {
    SectionTargets b = base_targets(c);
    SectionTargets r = b;
    if (shape == "storm") {
        // e is 1 at t = 0.6 and fades to 0 at 0.2 and at 1. The floor on energy keeps sections
        // apart where e is 0: a closing chorus gets max(0.4, 0.68) = 0.68, an outro 0.4.
        const float e = 1.0f - std::min(std::fabs(t - 0.6f) / 0.4f, 1.0f);
        r.energy = std::max(0.4f + 0.55f * e, 0.8f * b.energy);
        r.vocal = 0.35f + 0.55f * e;
        r.valence = b.valence - 0.2f * e;
    } else if (shape == "release") {
        if (c == "verse") r.vocal = 0.28f;
    } else if (shape == "triumph") {
        r.energy = b.energy * (0.75f + 0.35f * t);
        r.vocal = b.vocal * (0.7f + 0.4f * t);
        r.valence = 0.9f * t - 0.4f;
    } else if (shape == "lullaby") {
        r.energy = b.energy * 0.5f;
        r.vocal = b.vocal * 0.45f;
        r.valence = 0.2f;
    } else if (shape == "slow burn") {
        // The section name plays no part in energy and vocal here: both climb from 0.25 to 0.95
        // over the song.
        r.energy = r.vocal = 0.25f + 0.7f * t;
        r.valence = b.valence + 0.1f * t;
    } else if (shape == "melancholy") {
        r.energy = b.energy * 0.75f;
        r.vocal = std::min(b.vocal * 0.7f, 0.6f);
        r.valence = -0.45f;
    } else if (shape == "bittersweet") {
        r.energy = b.energy * 0.9f;
        r.vocal = b.vocal * 0.9f;
        r.valence = c == "chorus" ? 0.25f : c == "bridge" ? -0.5f : -0.3f;
    }
    return r;
}

// Aliases count too, so "drop" or "hook" is a chorus. The index isn't checked and must be below
// sections.size().
bool is_chorus_section(const std::vector<ArcSection>& sections, std::size_t i) {
    return canonical_section_name(sections[i].name) == "chorus";
}

bool is_pre_section(const std::vector<ArcSection>& sections, std::size_t i) {
    return canonical_section_name(sections[i].name) == "pre";
}

EmotionArc plan_emotion_arc(const std::vector<ArcSection>& sections, std::string_view shape, std::string_view genre,
                            const std::vector<std::string>& lyrics, double variation, std::uint64_t seed) {
    ArcRandom rng(seed);
    EmotionArc arc;
    const std::size_t count = sections.size();
    std::vector<Mood> moods(count);
    float valence_sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        moods[i] = mood_of_text(i < lyrics.size() ? std::string_view(lyrics[i]) : std::string_view());
        valence_sum += moods[i].valence;
    }
    // The mean runs over all sections, sung or not: two choruses at -0.3 among eight otherwise
    // neutral sections give -0.075, which draw_shape still treats as neutral. The max keeps an
    // empty song from dividing by zero.
    const float lyric_valence = valence_sum / static_cast<float>(std::max<std::size_t>(count, 1));

    // Only an exact shape name is taken. This branch uses no draw, so with the same seed a named
    // shape and a diced one get different random shifts below.
    if (is_shape_name(shape)) {
        arc.shape = std::string(shape);
    } else {
        arc.shape = draw_shape(weights_of_genre(genre), lyric_valence, rng);
        arc.notes.push_back("the dice chose a " + arc.shape + " arc");
    }

    // A non-finite variation would turn every feel into NaN: it plays as none.
    const float a = static_cast<float>(std::isfinite(variation) ? variation : 0.0) * 0.1f + 0.06f;
    const std::size_t n = std::max<std::size_t>(count, 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view c = canonical_section_name(sections[i].name);
        // Five sections sit at 0, 0.25, 0.5, 0.75 and 1. A lone section sits at 0, since n - 1
        // would divide by zero.
        const float t = n == 1 ? static_cast<float>(i) : static_cast<float>(i) / static_cast<float>(n - 1);
        const SectionTargets g = shape_section_targets(arc.shape, c, t);
        const float lv = moods[i].valence, le = moods[i].energy;
        const float level = std::isnan(sections[i].level) ? 0.0f : static_cast<float>(sections[i].level);
        // Separate statements fix the order of the draws. Each shifts one value by at most a / 2:
        // variation 1 makes a 0.16 and the shift up to 0.08 either way, and variation 0 still
        // leaves 0.03.
        const float r1 = static_cast<float>(rng.draw());
        const float r2 = static_cast<float>(rng.draw());
        const float r3 = static_cast<float>(rng.draw());
        SectionFeel f;
        f.valence = std::clamp(g.valence + lv + a * (r3 - 0.5f), -1.0f, 1.0f);
        f.arousal = std::clamp(0.3f * le + 0.5f * level + 0.5f * g.energy + a * (r1 - 0.5f), 0.05f, 1.0f);
        f.articulation = c == "pre" ? 0.75f : c == "bridge" ? 0.55f : c == "chorus" ? 0.35f : 0.3f;
        if (arc.shape == "storm") f.articulation = std::min(f.articulation + 0.2f, 1.0f);
        f.vocal = std::clamp(g.vocal + 0.25f * le + a * (r2 - 0.5f), 0.1f, 1.0f);
        f.ease = ease_of(f.vocal);
        f.lead_room = lead_room_of(f.vocal);
        arc.feels.push_back(f);
    }

    // Songs of four or more sections get at most one surprise, about one time in three. It edits
    // finished feels, so it must follow the loop that fills them.
    if (n > 3 && rng.draw() < 0.34) {
        const std::uint64_t k = rng.step() % 3;
        std::optional<std::size_t> last_pre, last_chorus, first_bridge;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view c = canonical_section_name(sections[i].name);
            if (c == "pre") last_pre = i;
            if (c == "chorus") last_chorus = i;
            if (c == "bridge" && !first_bridge) first_bridge = i;
        }
        // A pick whose section is missing falls through to the bridge: k = 0 in a song without a
        // pre quiets the first bridge, and without a bridge nothing changes.
        if (k == 0 && last_pre) {
            SectionFeel& f = arc.feels[*last_pre];
            f.vocal *= 0.55f;
            f.arousal *= 0.7f;
            // Set outright, because the vocal formula lowers lead room as the vocal drops and
            // reaches 0.85 at most.
            f.lead_room = 0.9f;
            arc.notes.push_back("surprise: a hushed " + sections[*last_pre].name + " before the last chorus");
        } else if (k == 1 && last_chorus) {
            SectionFeel& f = arc.feels[*last_chorus];
            f.vocal = std::min(f.vocal + 0.12f, 1.0f);
            f.arousal = std::min(f.arousal + 0.1f, 1.0f);
            arc.notes.push_back("surprise: the last " + sections[*last_chorus].name + " a notch harder");
        } else if (first_bridge) {
            SectionFeel& f = arc.feels[*first_bridge];
            f.arousal *= 0.55f;
            f.vocal *= 0.6f;
            f.lead_room = 0.95f;
            arc.notes.push_back("surprise: the " + sections[*first_bridge].name + " drops to almost nothing");
        }
    }
    return arc;
}

void apply_emotion_feel(EmotionArc& arc, const std::vector<ArcSection>& sections, std::string_view reply) {
    const std::string_view text = reply;
    // Cutting from the first opening bracket to the last closing one lets a reply carry prose
    // around its JSON.
    const std::size_t open = text.find_first_of("[{");
    const std::size_t close = text.find_last_of("]}");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
    const auto parsed = read_reply_json(text.substr(open, close - open + 1));
    if (!parsed) return;

    const json::Value* list = nullptr;
    // An object's "feel" wins, and "sections" is tried only when that key is absent. The pointer
    // refers into parsed, which must stay alive for the loops below.
    if (parsed->is_array()) {
        list = &*parsed;
    } else if (parsed->is_object()) {
        list = parsed->find("feel");
        if (list == nullptr) list = parsed->find("sections");
    }
    const std::size_t reach = std::min(arc.feels.size(), sections.size());
    if (list != nullptr && list->is_array()) {
        // Each field is set outright, so the last readable value an entry
        // gives a canonical section decides; one pass over the entries finds
        // it and one pass over the sections applies it, whatever the sizes.
        static constexpr std::string_view kCanon[] = {"intro", "verse", "pre", "chorus", "bridge", "outro"};
        // canonical_section_name returns one of these six names, so the index stays below 6. A new
        // canonical name needs a place in kCanon and in the arrays, or the index runs past them.
        const auto canon_index = [](std::string_view c) {
            return static_cast<std::size_t>(std::find(std::begin(kCanon), std::end(kCanon), c) - std::begin(kCanon));
        };
        std::optional<float> vocal[6], valence[6], arousal[6];
        for (const json::Value& entry : list->items()) {
            if (!entry.is_object()) continue;
            const json::Value* sec = entry.find("section");
            if (sec == nullptr || !sec->is_string()) continue;
            // Only the first word counts, so "Chorus 2" speaks for every chorus, and an
            // unrecognised name speaks for the verses.
            const std::size_t c = canon_index(canonical_section_name(first_word(lower(sec->as_string()))));
            if (auto v = feel_number(entry.find("vocal"))) vocal[c] = v;
            if (auto v = feel_number(entry.find("valence"))) valence[c] = v;
            if (auto v = feel_number(entry.find("arousal"))) arousal[c] = v;
        }
        for (std::size_t j = 0; j < reach; ++j) {
            const std::size_t c = canon_index(canonical_section_name(sections[j].name));
            SectionFeel& f = arc.feels[j];
            // Ease and lead room are derived from the vocal, so they are recomputed with it, which
            // also replaces a lead room raised by a surprise. Articulation keeps its planned
            // value.
            if (vocal[c]) {
                f.vocal = std::clamp(*vocal[c], 0.1f, 1.0f);
                f.ease = ease_of(f.vocal);
                f.lead_room = lead_room_of(f.vocal);
            }
            if (valence[c]) f.valence = std::clamp(*valence[c], -1.0f, 1.0f);
            if (arousal[c]) f.arousal = std::clamp(*arousal[c], 0.05f, 1.0f);
        }
    }
    arc.notes.push_back("the model shaped the sections");
}

std::string describe_emotion_arc(const EmotionArc& arc, const std::vector<std::string>& names) {
    std::string out = arc.shape + " arc: ";
    // Holds views into names, which outlives the set. A repeated name is described once, by its
    // first feel, so a later chorus that differs isn't mentioned.
    std::set<std::string_view> seen;
    bool first = true;
    const std::size_t reach = std::min(arc.feels.size(), names.size());
    for (std::size_t j = 0; j < reach; ++j) {
        if (!seen.insert(names[j]).second) continue;
        const SectionFeel& f = arc.feels[j];
        const char* vocal = f.vocal < 0.33f ? "restrained" : f.vocal < 0.6f ? "warm" : f.vocal < 0.8f ? "lifting" : "forceful";
        if (!first) out += ", ";
        first = false;
        out += names[j];
        out += ' ';
        out += vocal;
        if (f.valence < -0.25f) out += " and sad";
        else if (f.valence > 0.3f) out += " and bright";
    }
    if (!arc.notes.empty()) {
        out += " (";
        for (std::size_t i = 0; i < arc.notes.size(); ++i) {
            if (i) out += "; ";
            out += arc.notes[i];
        }
        out += ')';
    }
    return out;
}

}  // namespace tovu::assist
