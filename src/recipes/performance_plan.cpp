/*
 * Decides how a part is played by matching its genre, lower-cased instrument name and role against
 * fixed word lists. Risers and voices leave early; for the rest the role picks glide, slides,
 * detune and vibrato, and the genre sets the drift cap last. Times given in beats are turned into
 * seconds through the tempo. Each musical choice also adds a phrase to the notes, which later
 * become the summary text.
 */
#include "recipes/performance_plan.h"

#include "text/text_case.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tovu::recipes {

namespace {

using namespace std::string_view_literals;

template <std::size_t N>
bool performance_plan_one_of(std::string_view w, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

bool performance_plan_contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string one_decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

// Matches whole genre names; one that is not listed gives 0, which means no vibrato at all for
// leads. String pads need at least 0.7, so "house" at 0.45 leaves them plain.
float genre_vibrato_amount(std::string_view g) {
    static constexpr std::array k10{"lofi"sv, "folk"sv, "jazz"sv, "ballad"sv, "cinematic"sv, "orchestral"sv};
    static constexpr std::array k07{"pop"sv,     "dub"sv,      "rock"sv,     "disco"sv,     "hip hop"sv,
                                    "ambient"sv, "afrobeat"sv, "chiptune"sv, "synthwave"sv, "reggaeton"sv};
    static constexpr std::array k045{"house"sv, "trance"sv, "garage"sv, "deep house"sv, "hyperpop"sv, "future bass"sv};
    if (performance_plan_one_of(g, k10)) return 1.0f;
    if (performance_plan_one_of(g, k07)) return 0.7f;
    if (performance_plan_one_of(g, k045)) return 0.45f;
    return 0.0f;
}

bool is_organic_genre(std::string_view g) {
    static constexpr std::array kOrganic{"dub"sv,    "lofi"sv,    "jazz"sv,     "folk"sv,      "rock"sv,       "disco"sv,
                                         "ballad"sv, "hip hop"sv, "afrobeat"sv, "synthwave"sv, "witch house"sv};
    return performance_plan_one_of(g, kOrganic);
}

// The comparison is case-sensitive, so the name must already be lower-case.
bool is_lead_instrument_name(std::string_view name) {
    return performance_plan_contains(name, "lead") || name == "brass" || name == "woodwind";
}

// Only the instrument name is lower-cased here; the genre is compared as given. The early returns
// keep the defaults, so those plans have no detune range and a drift cap of 0.
PartPerformance plan_part_performance(std::string_view genre, std::string_view instrument_name,
                                      music::PartRole role, double tempo) {
    PartPerformance p;
    const std::string name = text::utf8_to_lower(instrument_name);
    if (performance_plan_contains(name, "riser")) {
        p.riser = true;
        return p;
    }
    if (name == "voice" || name == "choir") {
        p.notes.push_back("the singer's own portamento and vibrato");
        return p;
    }
    // NaN is caught first because std::clamp would pass it through. A tempo of 0 becomes 40, so
    // the division below is always defined.
    const double t = std::isnan(tempo) ? 120.0 : std::clamp(tempo, 40.0, 240.0);
    const double spb = 60.0 / t;
    const bool growly = performance_plan_contains(name, "growl") || performance_plan_contains(name, "wobble") || performance_plan_contains(name, "reese");
    switch (role) {
        case music::kRoleChords:
        case music::kRoleArp: p.detune = std::pair{0.0f, 0.5f}; break;
        case music::kRoleDrums: break;
        case music::kRoleBass:
            p.mono = true;
            // The order of these tests matters: an acid bass is settled before the growl names,
            // and those before the "sub" case. The glide is a fifth of a beat but at most 0.08 s:
            // at 120 BPM 0.1 s is cut to 0.08, at 160 BPM it is 0.075.
            if (performance_plan_contains(name, "acid") || genre == "acid techno") {
                p.glide_s = static_cast<float>(std::min(0.2 * spb, 0.08));
                p.slide_max = 12;
                p.slides = 0.3;
                p.min_held_beats = 0.0;
                p.notes.push_back("303 slides on the tied notes");
            } else if (growly) {
                p.glide_s = static_cast<float>(0.12 * spb);
                p.slides = 0.2;
                p.notes.push_back("the bass slides between held notes");
            } else if ((genre == "trap" || genre == "hip hop" || genre == "future bass") && performance_plan_contains(name, "sub")) {
                p.glide_s = static_cast<float>(0.15 * spb);
                p.slide_max = 12;
                p.slides = 0.15;
                p.min_held_beats = 0.5;
                p.slide_gestures = true;
                p.notes.push_back("808 glides (per-note pitch gestures)");
            }
            // Chosen apart from the glide above, with "sub" tested first: a "reese sub" glides
            // like a growl yet stays within the narrow 0.1 detune.
            if (performance_plan_contains(name, "sub")) p.detune = std::pair{0.0f, 0.1f};
            else if (growly) p.detune = std::pair{0.0f, 1.0f};
            else p.detune = std::pair{0.0f, 0.2f};
            break;
        case music::kRolePad: {
            const float a = genre_vibrato_amount(genre);
            if (name == "strings" && a >= 0.7f) {
                // The shortest note is 1.5 beats or 0.45 s, whichever is longer; the time limit
                // takes over above 200 BPM.
                p.vibrato = VibratoPlan{0.33, std::max(1.5, 0.45 / spb), 5.5f, 0.2f * a};
                p.notes.push_back("string vibrato on held notes");
            }
            p.detune = std::pair{0.2f, 0.5f};
            break;
        }
        default: {  // lead
            p.mono = true;
            static constexpr std::array kGlideGenres{"trance"sv,   "hardstyle"sv,   "synthwave"sv,
                                                     "hyperpop"sv, "future bass"sv, "chiptune"sv};
            if (performance_plan_one_of(genre, kGlideGenres) &&
                (performance_plan_contains(name, "supersaw") || performance_plan_contains(name, "synth lead") || performance_plan_contains(name, "hyper lead"))) {
                p.glide_s = static_cast<float>(0.08 * spb);
                p.slides = 0.15;
                p.slide_max = 5;
                p.slide_gestures = true;
                p.notes.push_back("slides on the held lead notes (per-note pitch gestures)");
            }
            const float a = genre_vibrato_amount(genre);
            if (a > 0.0f && !performance_plan_contains(name, "laser")) {
                float factor = 0.25f;
                // Brass and woodwind pass the lead test but keep the 0.25 factor. A chiptune lead
                // ends up with a depth of 0.7 * 0.35, or 0.245.
                if (is_lead_instrument_name(name) && name != "brass" && name != "woodwind")
                    factor = genre == "chiptune" ? 0.35f : 0.22f;
                float rate = 5.8f;
                if (genre == "lofi" || genre == "folk" || genre == "jazz" || genre == "ballad") rate = 5.2f;
                else if (genre == "cinematic" || genre == "orchestral") rate = 5.5f;
                else if (genre == "chiptune") rate = 6.5f;
                // A note must last one beat and at least 0.45 s, so that the delayed swell has
                // time to be heard: at 160 BPM that is 1.2 beats.
                p.vibrato = VibratoPlan{0.33, std::max(1.0, 0.45 / spb), rate, a * factor};
                p.notes.push_back("delayed vibrato on held notes (" + one_decimal(rate) + " Hz)");
            }
            p.detune = performance_plan_contains(name, "supersaw") ? std::pair{0.2f, 0.5f} : std::pair{0.0f, 0.4f};
            break;
        }
    }
    // A cap of 0 makes the apply step turn drift off entirely outside the organic genres.
    p.drift_cap = is_organic_genre(genre) ? 0.2f : 0.0f;
    return p;
}

}  // namespace tovu::recipes
