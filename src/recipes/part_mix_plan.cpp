/*
 * Plans the effects that suit one part of a song, without touching the track itself. A part's role
 * picks a branch that adds effects with fixed settings and automation lanes, scaled by the amount;
 * shared compressor, reverb and delay steps follow. Lanes are built from the song's sections, so
 * an effect can open up in the drops and pull back elsewhere. A last pass strips creative effects
 * from all but risers, so a step added earlier may be missing from the result.
 */
#include "recipes/part_mix_plan.h"

#include "daw/fxctx/fx_amount.h"
#include "recipes/recipe_select.h"
#include "recipes/recipe_sound.h"
#include "recipes/section_kinds.h"
#include "text/text_case.h"

#include <algorithm>
#include <cmath>

namespace tovu::recipes {

namespace {

using Params = std::vector<std::pair<std::string, float>>;

// A start and an end value for each kind of section; a pair that differs makes a ramp.
struct KindValues {
    double low0, low1, mid0, mid1, build0, build1, drop0, drop1, out0, out1;
};

// The build climbs from the low level to the drop level, and the outro falls from the middle level
// to 70% of the low one.
KindValues section_lane(double L, double M, double D) { return {L, L, M, M, L, D, D, D, M, 0.7 * L}; }
// Silent except for a build rising from 0 to B and a drop held at D.
KindValues build_drop_lane(double B, double D) { return {0, 0, 0, 0, 0, B, D, D, 0, 0}; }

// Writes two points per section, one at its start and one just before its end. A section from 0 to
// 16 gets points at 0 and 15.99, so the value jumps to the next section's at 16 instead of gliding
// there.
MixLane lane_over(std::string param, const KindValues& v, const std::vector<SectionSpan>& sections) {
    MixLane lane{std::move(param), {}};
    for (const SectionSpan& s : sections) {
        // Section names of other kinds use the middle values.
        double a = v.mid0, b = v.mid1;
        switch (recipe_section_of_word(s.name)) {
            case SectionKind::Low: a = v.low0, b = v.low1; break;
            case SectionKind::Build: a = v.build0, b = v.build1; break;
            case SectionKind::Drop: a = v.drop0, b = v.drop1; break;
            case SectionKind::Out: a = v.out0, b = v.out1; break;
            default: break;
        }
        lane.points.push_back({s.start, static_cast<float>(std::clamp(a, 0.0, 1.0))});
        // In a very short section the end point is held 0.005 after the start, so the two stay in
        // order.
        lane.points.push_back({std::max(s.end - 0.01, s.start + 0.005), static_cast<float>(std::clamp(b, 0.0, 1.0))});
    }
    return lane;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

template <class... Names>
bool one_of(std::string_view w, Names... names) {
    return ((w == names) || ...);
}

}  // namespace

PartMixPlan plan_part_mix(std::string_view genre, std::string_view style_text, std::string_view part_name,
                          music::PartRole role, std::string_view instrument_kind, double amount, int key,
                          const std::vector<SectionSpan>& sections, const std::vector<std::string>& existing,
                          double tempo) {
    PartMixPlan plan;
    // clamp would let NaN through, so it is turned into 0, which gives an empty plan below.
    const double a = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    if (a < 0.05 || part_name == "voice" || sections.empty() || instrument_kind == "voice") return plan;

    const daw::GenreProfile space = daw::genre_profile(genre);
    const std::string& g = space.name;
    const std::uint8_t mix_role = mix_role_of_name(part_name, role);
    const daw::FxAmountPreset preset = daw::fx_amount_preset({space.amount, space.dub}, mix_role);
    const std::string name = text::utf8_to_lower(part_name);
    const bool riser = contains(name, "riser");
    // Risers and sub basses get none of the compressor, reverb and delay steps further down.
    const bool skip_space = riser || (role == music::kRoleBass && contains(name, "sub"));
    const bool heavy = g == "drum and bass" || g == "dubstep";

    // A step on an effect the track already has keeps the user's settings.
    auto add = [&](std::string effect, Params params, std::vector<MixLane> lanes) {
        // The lanes are still added in that case.
        if (std::find(existing.begin(), existing.end(), effect) != existing.end()) params.clear();
        plan.steps.push_back({std::move(effect), std::move(params), std::move(lanes)});
    };
    auto f = [](double v) { return static_cast<float>(v); };

    if (role == music::kRoleLead) {
        // At full amount V is 0.5, so the depth runs at 0.3 in low sections, 0.425 in the middle
        // and 0.5 in drops.
        const double V = 0.2 + 0.3 * a;
        add("OTT", {{"depth", f(V)}, {"upward", 0.55f}, {"out", 0.47f}},
            {lane_over("depth", section_lane(0.6 * V, 0.85 * V, V), sections)});
        if (heavy || g == "hyperpop" || g == "hardstyle") {
            const double Z = 0.1 + 0.2 * a;
            // The fixed mix is 0, so the drive is heard just where the lane lifts it, in builds
            // and drops.
            add("Drive", {{"amount", f(0.3 + 0.2 * a)}, {"mix", 0.0f}}, {lane_over("mix", build_drop_lane(Z, Z), sections)});
        }
        // The lane is written as if the preset width were 0.6, then scaled to the real one. At 0.6
        // the build narrows from 0.6 to 0.35 and the drop opens to 0.72; lane_over caps wider
        // results at 1.
        const double w0 = preset.width / 0.6;
        add("Imager", {{"width", std::min(preset.width, 1.0f)}, {"mono below", 0.5f}},
            {lane_over("width", {0.55 * w0, 0.55 * w0, 0.6 * w0, 0.6 * w0, 0.6 * w0, 0.35 * w0, 0.72 * w0, 0.72 * w0,
                                 0.6 * w0, 0.6 * w0},
                       sections)});
    } else if ((role == music::kRoleChords || role == music::kRolePad) && riser) {
        // Both lanes move only in a build: the rate climbs from 0.15 to 0.7 and the mix from 0.2
        // to as much as 0.6.
        add("Flanger",
            {{"delay", 0.25f}, {"depth", 0.7f}, {"rate", 0.15f}, {"feedback", 0.85f}, {"stereo", 0.6f}, {"mix", 0.25f}},
            {lane_over("rate", {0.15, 0.15, 0.15, 0.15, 0.15, 0.7, 0.15, 0.15, 0.15, 0.15}, sections),
             lane_over("mix", {0.2, 0.2, 0.2, 0.2, 0.2, 0.2 + 0.4 * a, 0.2, 0.2, 0.2, 0.2}, sections)});
        add("Imager", {{"width", 0.6f}, {"mono below", 0.5f}}, {});
    } else if (role == music::kRoleChords || role == music::kRolePad) {
        // Compares whole names, so "dub" does not take in "dubstep"; each genre needs its own
        // entry.
        if (one_of(g, "dub", "lofi", "house", "trance", "ambient", "dubstep", "synthwave", "deep house", "witch house",
                   "drum and bass"))
            add("Phaser",
                {{"stages", 0.5f}, {"rate", 0.12f}, {"depth", 0.6f}, {"center", 0.45f}, {"feedback", 0.6f},
                 {"stereo", 0.6f}, {"mix", 0.2f}},
                {lane_over("mix", section_lane(0.2 + 0.25 * a, 0.15 + 0.15 * a, 0.1 + 0.1 * a), sections)});
        const double w = std::min(preset.width + 0.1 * a, 0.9);
        // Drops are 0.1 wider than the rest, up to 0.9: a preset width of 0.7 at amount 0.5 gives
        // 0.75 and 0.85. Builds close to 0.35 so the drop opens up by contrast.
        const double wd = std::min(w + 0.1, 0.9);
        add("Imager", {{"width", f(w)}, {"mono below", 0.5f}},
            {lane_over("width", {w, w, w, w, w, 0.35, wd, wd, w, w}, sections)});
    } else if (role == music::kRoleBass && contains(name, "sub")) {
        // A sub is made fully mono. This branch must come before the general bass one, which would
        // otherwise take it.
        add("Imager", {{"width", 0.0f}, {"mono below", 0.6f}}, {});
    } else if (role == music::kRoleBass) {
        // Default drive, raised for the heavier genres. Dubstep at full amount has S = 0.6, which
        // gives 0.33 in low sections, 0.51 in the middle and 0.69 in drops.
        double S = 0.15 + 0.2 * a, mode = 0.0;
        if (g == "dubstep") {
            S = 0.35 + 0.25 * a;
            // style_text is searched as given, unlike the part name, so the word counts only in
            // lower case.
            mode = contains(style_text, "riddim") ? 0.667 : 0.333;
        } else if (g == "hardstyle") {
            S = 0.35 + 0.25 * a;
            mode = 0.667;
        } else if (g == "drum and bass") {
            S = 0.3 + 0.25 * a;
        }
        add("Split Drive",
            {{"split", 0.3f}, {"drive", f(S)}, {"mode", f(mode)}, {"tone", 0.68f}, {"mix", 1.0f}, {"mono low", 1.0f}},
            {lane_over("drive", section_lane(0.55 * S, 0.85 * S, std::min(1.15 * S, 0.85)), sections)});
        const double T = 0.3 + 0.45 * a;
        add("OTT", {{"depth", f(T)}, {"time", 0.3f}, {"upward", 0.6f}, {"downward", 0.8f}, {"out", 0.45f}},
            {lane_over("depth", section_lane(0.6 * T, 0.85 * T, T), sections)});
        if (heavy && a > 0.4 && (contains(name, "growl") || contains(name, "wobble") || contains(name, "reese"))) {
            const double C = 0.15 + 0.2 * a;
            // The second modulo brings negative keys into 0 to 11: -1 becomes 11.
            const int k = ((key % 12) + 12) % 12;
            // Key 9 gives (9 + 24) / 96, about 0.344. The fixed mix is 0, so the comb sounds just
            // in builds and drops.
            add("Comb",
                {{"note", f((k + 24) / 96.0)}, {"fine", 0.5f}, {"feedback", 0.88f}, {"damp", 0.3f}, {"rate", 0.25f},
                 {"sweep", 0.1f}, {"stereo", 0.2f}, {"mix", 0.0f}},
                {lane_over("mix", build_drop_lane(0.6 * C, C), sections)});
        }
        add("Imager", {{"width", 0.45f}, {"mono below", 0.5f}},
            {lane_over("width", {0.4, 0.4, 0.45, 0.45, 0.45, 0.25, 0.55, 0.55, 0.45, 0.45}, sections)});
        // Depends on the instrument and not the part name, and starts at a lower amount than the
        // comb above.
        if (instrument_kind == "growl" && heavy && a > 0.35)
            plan.skin = g == "drum and bass" ? "neuro" : (contains(style_text, "riddim") ? "riddim" : "brostep");
    } else if (role == music::kRoleArp) {
        add("Transient",
            {{"attack", f(std::min(preset.transient_attack + 0.1 * a, 0.95))},
             {"sustain", preset.transient_sustain},
             {"speed", 0.6f}},
            {});
        add("Imager", {{"width", f(std::min(preset.width + 0.1 * a, 0.95))}, {"mono below", 0.5f}}, {});
    } else if (role == music::kRoleDrums && genre_sidechain_amount(g) >= 0.4) {
        // Drum parts of genres with a weaker sidechain get no step of their own, but can still get
        // the shared ones below.
        add("Transient",
            {{"attack", f(std::min(preset.transient_attack + 0.05 * a, 0.95))},
             {"sustain", preset.transient_sustain},
             {"speed", 0.55f}},
            {});
        add("Imager", {{"width", preset.width}, {"mono below", 0.5f}}, {});
    }

    if (!skip_space) {
        if (mix_role == 0 || mix_role == 1) {
            Params p{{"attack", preset.comp_attack}, {"release", preset.comp_release}};
            // Attack and release are sent even to a compressor the track already has; the other
            // three values go only to a new one.
            if (std::find(existing.begin(), existing.end(), "Compressor") == existing.end()) {
                p.push_back({"threshold", 0.72f});
                p.push_back({"ratio", 0.12f});
                p.push_back({"makeup", 0.55f});
            }
            plan.steps.push_back({"Compressor", std::move(p), {}});
        }
        const double R = preset.reverb_mix;
        // A mix under 0.03 is not worth a step; the delay follows the same rule.
        if (R >= 0.03) {
            std::vector<MixLane> lanes;
            // Wetter in low sections and drier in drops: R = 0.2 gives 0.25 and 0.17. Mix role 0
            // keeps a constant mix.
            if (mix_role != 0) lanes.push_back(lane_over("mix", section_lane(1.25 * R, R, 0.85 * R), sections));
            plan.steps.push_back({"Reverb", {{"mix", f(R)}, {"size", preset.reverb_size}, {"damp", preset.reverb_damp}},
                                  std::move(lanes)});
        }
        const double E = preset.delay_mix;
        if (E >= 0.03) {
            // Turns beats into seconds, then maps 0.02 to 1.52 s onto 0 to 1: 0.75 beats at 120
            // bpm is 0.375 s, about 0.237. NaN is replaced before max, which would return it
            // unchanged, and the floor of 30 rules out a division by zero.
            const double time = std::clamp(
                (double(preset.delay_beats) * 60.0 / std::max(std::isnan(tempo) ? 120.0 : tempo, 30.0) - 0.02) / 1.5,
                0.0, 1.0);
            plan.steps.push_back({"Delay",
                                  {{"time", f(time)}, {"feedback", preset.delay_feedback}, {"mix", f(E)}},
                                  {lane_over("mix", section_lane(1.25 * E, E, 0.85 * E), sections)}});
        }
    }
    plan.instrument_edits = daw::fx_moves_for_track(space.amount, space.dub, mix_role, instrument_kind, riser);
    if (role == music::kRoleBass) plan.bypass = {"Chorus", "Freq Shift", "Flanger"};
    if (!riser)
        std::erase_if(plan.steps, [](const MixStep& s) { return daw::is_creative_effect(s.effect); });
    return plan;
}

PartMixPlan plan_part_mix_for_genre(std::string_view genre, std::string_view style_text, std::string_view part_name,
                                    music::PartRole role, std::string_view instrument_kind, double amount, int key,
                                    const std::vector<SectionSpan>& sections,
                                    const std::vector<std::string>& existing_effects) {
    const SongGenre* row = find_song_genre(genre);
    // An unknown genre is planned at 120 bpm.
    return plan_part_mix(genre, style_text, part_name, role, instrument_kind, amount, key, sections, existing_effects,
                         row ? row->tempo : 120.0);
}

// Gives text such as "Bass: OTT, Imager (neuro skin in the drops)"; a plan without steps or skin
// leaves just the name and colon.
std::string describe_part_mix_plan(std::string_view name, const PartMixPlan& plan) {
    std::string out = std::string(name) + ": ";
    for (std::size_t i = 0; i < plan.steps.size(); ++i) out += (i ? ", " : "") + plan.steps[i].effect;
    if (plan.skin) out += " (" + *plan.skin + " skin in the drops)";
    return out;
}

}  // namespace tovu::recipes
