/*
 * Reshapes one track's sound in a chain of steps, each starting from what the last one left.
 * song_redesign reads its arguments by position, changes the instrument kind, picks a preset,
 * shifts parameters by the request's words, then rebuilds the effects from the genre's mix plan
 * and lays the plan's skin over the drops. The project is read and written in separate blocks
 * under the engine lock, and the dispatched commands run between those blocks, not inside them. So
 * the track index has to be checked again after each gap.
 */
#include "builtins/daw/daw_song_redesign.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "aitools/growl_apply.h"
#include "assist/genre_words.h"
#include "assist/sound_words.h"
#include "assist/word_edits.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "daw/fxctx/fx_context.h"
#include "daw/project/fx_specs.h"
#include "music/genre_tables.h"
#include "recipes/part_mix_plan.h"
#include "recipes/recipe_automation.h"
#include "recipes/section_kinds.h"
#include "song/song_list_steps.h"
#include "song/track_tonic.h"
#include "text/ascii_case.h"

namespace tovu::runtime {

namespace {

std::string redesign_joined(const std::vector<std::string>& v) {
    std::string out;
    // The separator goes before every item but the first: "eq" and "delay" give "eq, delay", and
    // an empty list gives an empty string.
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i];
    return out;
}

// The first source that answers wins: the seventh argument when it is not empty, a genre named in
// the request, the project's "ai.genre" entry, then "house". The caller holds the engine lock, as
// the project's meta is read here.
std::string redesign_genre(const daw::Project& p, const DawArgs& a, std::string_view request) {
    if (a.size() >= 7)
        if (std::string g = arg_str(a, 6); !g.empty()) return g;
    if (auto m = assist::genre_of_text(request)) return std::string(m->name);
    for (const auto& [key, value] : p.meta)
        if (key == "ai.genre") return value;
    return "house";
}

}  // namespace

void skin_drops(daw::Project& p, std::size_t track, const std::vector<recipes::SectionSpan>& sections,
                std::string_view skin, float strength, std::uint64_t first_seed) {
    // Every section moves the seed on, drop or not, so a section's hits do
    // not change when another section is renamed.
    std::uint64_t seed = first_seed;
    for (const recipes::SectionSpan& s : sections) {
        if (recipes::recipe_section_of_word(s.name) == recipes::SectionKind::Drop)
            aitools::apply_growl_skin(p, track, s.start, s.end, skin, strength, 0.4f, seed);
        seed += 977;
    }
}

DawReply song_redesign(DawState& st, const DawArgs& a) {
    const std::uint64_t asked_index = arg_usize(a, 0);
    std::string name, kind;
    {
        auto g = st.lock();
        const auto& tracks = st.engine().project.tracks;
        // The index is compared at 64 bits, before it is narrowed to size_t below. Past the last
        // track the answer is an empty string and nothing has been changed.
        if (asked_index >= tracks.size()) return DawValue::str("");
        name = tracks[asked_index].name;
        kind = tracks[asked_index].is_audio ? "audio" : tracks[asked_index].instrument_kind;
    }
    const auto index = static_cast<std::size_t>(asked_index);
    const std::string request = a.size() >= 4 ? arg_str(a, 3) : std::string();
    std::string word = a.size() >= 3 ? arg_str(a, 2) : std::string();
    if (word.empty()) word = text::ascii_lower(name);
    // An audio track keeps its kind, and asking for the kind the track already has dispatches
    // nothing, so its instrument is not replaced without need.
    if (a.size() >= 2)
        if (const std::string new_kind = arg_str(a, 1); !new_kind.empty() && new_kind != kind && kind != "audio")
            daw_dispatch(st, "daw_track_set_kind",
                         {DawValue::num(static_cast<double>(index)), DawValue::str(new_kind), DawValue::str("")});
    // The sign is dropped and the value capped at 1.8e19, just under 2^64 (about 1.845e19),
    // because converting a larger double to 64 bits is undefined.
    const std::uint64_t seed = a.size() >= 6 ? static_cast<std::uint64_t>(std::min(std::fabs(arg_f64(a, 5)), 1.8e19)) : 0;

    std::vector<std::string> presets;
    {
        // Read after the kind change, so the names are those of the instrument the track has now.
        // They are copied into strings to outlive the lock; a track without an instrument leaves
        // the list empty.
        auto g = st.lock();
        const auto& tracks = st.engine().project.tracks;
        if (index < tracks.size() && tracks[index].instrument)
            for (std::string_view p : tracks[index].instrument->preset_names()) presets.emplace_back(p);
    }
    const std::optional<std::string> preset = assist::choose_preset_for_request(presets, word, request, seed + 1);
    if (preset) daw_dispatch(st, "daw_inst_preset", {DawValue::num(static_cast<double>(index)), DawValue::str(*preset)});

    const assist::SoundRequest words = assist::parse_redesign_request(request);
    const double asked_amount = a.size() >= 5 ? arg_f64(a, 4) : 0.0;
    // Zero, a negative number, NaN or infinity all mean full strength: -2 gives 1, while 0.3 stays
    // 0.3.
    const float amount = asked_amount > 0 && std::isfinite(asked_amount) ? static_cast<float>(asked_amount) : 1.0f;
    const float rate = st.sample_rate();

    std::size_t changed = 0;
    std::vector<std::string> effects;
    std::string skin_note;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::string genre = redesign_genre(p, a, request);
        const std::vector<recipes::SectionSpan> sections = recipes::project_sections_from_meta(p);
        const std::uint8_t tonic = song::track_tonic_estimate(p, index);
        // The lock was let go since the first check, so the track list may have become shorter.
        if (index >= p.tracks.size()) return DawValue::str("");
        daw::Track& t = p.tracks[index];
        if (t.instrument) {
            // The parameters are read after the preset is set, so the words shift the preset's
            // values and not those it replaced.
            assist::ParamList params;
            for (const auto& pv : t.instrument->params()) params.emplace_back(std::string(pv.name), pv.value);
            const std::vector<assist::ParamEdit> edits = assist::match_params_for_words(params, words.changes, amount);
            for (const assist::ParamEdit& e : edits) t.instrument->set_param(e.name, e.value);
            changed = edits.size();
        }
        t.effects.clear();
        song::drop_fx_lanes(t.auto_lanes);
        const double side = arg_f64(a, 7);
        // Without a positive argument the genre's amount counts, but never below 0.35.
        const double sidechain = side > 0 ? side : std::max(recipes::genre_sidechain_amount(genre), 0.35);
        const recipes::PartMixPlan plan =
            recipes::genre_mix_plan(genre, text::ascii_lower(request), word, music::role_of_instrument_name(word),
                                    t.instrument_kind, sidechain, tonic, sections, {});
        std::vector<daw::FxSpec> specs;
        // Each step's lanes travel inside its spec, so an effect and its automation are made
        // together from one list.
        for (const recipes::MixStep& step : plan.steps) {
            daw::FxSpec spec{step.effect, step.params, {}};
            for (const recipes::MixLane& lane : step.lanes) spec.automation.push_back({lane.param, lane.points});
            specs.push_back(std::move(spec));
        }
        daw::fx_chain_from_specs(t, specs, rate);
        if (t.instrument && !plan.instrument_edits.empty()) daw::apply_param_edits(*t.instrument, plan.instrument_edits);
        for (daw::FxSlot& f : t.effects) {
            // Bypass goes by name, so every slot with that name is switched off. A bypassed effect
            // still appears in the reply's list.
            if (std::find(plan.bypass.begin(), plan.bypass.end(), f.name) != plan.bypass.end()) f.bypass = true;
            effects.push_back(f.name);
        }
        if (plan.skin) {
            skin_note = ", " + *plan.skin + " skin in the drops";
            // The strength grows with the sidechain amount: 0.35 gives 0.5 + 0.4 * 0.35 = 0.64.
            skin_drops(p, index, sections, *plan.skin, static_cast<float>(0.5 + 0.4 * sidechain), seed + 1);
        }
    }
    st.edited();

    // The parameter count is told only when the request held known sound words, for example "Bass:
    // kept the patch made dark (3 parameters); effects: none".
    std::string out = name + ": " + (preset ? "preset '" + *preset + "'" : std::string("kept the patch"));
    if (!words.labels.empty()) {
        std::vector<std::string> labels(words.labels.begin(), words.labels.end());
        out += " made " + redesign_joined(labels) + " (" + std::to_string(changed) + " parameters)";
    }
    out += "; effects: " + (effects.empty() ? std::string("none") : redesign_joined(effects)) + skin_note;
    return DawValue::str(out);
}

}  // namespace tovu::runtime
