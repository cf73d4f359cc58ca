// Under the engine lock: ruler tags and genre, sound design and recipes,
// the feel plan, expression rules and the transition filter sweeps.
#include <algorithm>
#include <cmath>

#include "assist/emotion_arc.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_medley_steps.h"
#include "builtins/daw/daw_state.h"
#include "daw/fxctx/fx_context.h"
#include "feel/feel_plan.h"
#include "json/number_text.h"
#include "feel/feel_render.h"
#include "medley/part_notes.h"
#include "music/genre_tables.h"
#include "recipes/part_mix_plan.h"
#include "recipes/performance_apply.h"
#include "recipes/performance_plan.h"
#include "recipes/recipe_apply.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_select.h"
#include "recipes/section_kinds.h"
#include "seqhelp/medley_steps.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

// A breakcore medley is looked up as "breakbeat" for recipes, part mixes and performance rules.
// The ai.genre entry, the default design amount and the feel plan read b.genre directly, so the
// two can differ within one run.
std::string recipe_genre(const MedleyBuild& b) { return b.breakcore ? "breakbeat" : b.genre; }

std::vector<recipes::SectionSpan> recipe_spans(const MedleyBuild& b) {
    std::vector<recipes::SectionSpan> out;
    for (const medley::TimelineSection& ts : b.timeline) out.push_back({ts.name, ts.start, ts.end});
    return out;
}

// The genre mix of a part: effects reused by name or added, their values,
// the instrument's edits and the effects to bypass.
void apply_part_mix(daw::Track& t, const recipes::PartMixPlan& plan, float sample_rate, bool edits) {
    // Steps run in plan order, and a later step naming the same effect finds the slot an earlier
    // one added, so an effect isn't stacked twice.
    for (const recipes::MixStep& step : plan.steps) {
        auto it = std::find_if(t.effects.begin(), t.effects.end(),
                               [&](const daw::FxSlot& s) { return s.name == step.effect; });
        if (it == t.effects.end()) {
            std::optional<daw::FxSlot> slot = daw::fx_slot_new(step.effect, sample_rate);
            // When no slot can be made for the name, the step is dropped along with its parameter
            // values.
            if (!slot) continue;
            t.effects.push_back(std::move(*slot));
            // push_back may reallocate the vector and invalidate the iterator, so it is taken
            // again from the end.
            it = t.effects.end() - 1;
        }
        for (const auto& [name, value] : step.params) {
            // std::clamp hands NaN back unchanged, so non-finite values are dropped before the
            // clamp below; a finite 1.4 is stored as 1.0.
            if (!std::isfinite(value)) continue;
            for (std::size_t i = 0; i < it->params.size(); ++i)
                if (it->params[i].name == name) daw::fx_slot_set_param(*it, i, std::clamp(value, 0.0f, 1.0f));
        }
    }
    // The vocal pass sends false here: its tracks get effects and values but no instrument edits,
    // and nothing is bypassed.
    if (!edits) return;
    if (t.instrument) daw::apply_param_edits(*t.instrument, plan.instrument_edits);
    // This runs after the steps, so it also covers slots added above. It can switch bypass on but
    // never off.
    for (daw::FxSlot& s : t.effects)
        if (std::find(plan.bypass.begin(), plan.bypass.end(), s.name) != plan.bypass.end()) s.bypass = true;
}

std::vector<std::string> effect_names(const daw::Track& t) {
    std::vector<std::string> out;
    for (const daw::FxSlot& s : t.effects) out.push_back(s.name);
    return out;
}

// Collects the tracks that both the feel render and the filter sweeps work on. Tracks that were
// not created are left out, and a track reachable through two fields would be listed twice.
std::vector<std::size_t> feel_tracks(const MedleyBuild& b) {
    std::vector<std::size_t> out;
    const auto add = [&](std::optional<std::size_t> t) {
        if (t) out.push_back(*t);
    };
    for (const PartInstance& in : b.instances) add(in.track);
    add(b.chops_track);
    add(b.chops_layer_track);
    add(b.breaks_track);
    add(b.chop_edits_track);
    // Two passes over the same list put every edits track ahead of the first chops or layer track.
    for (const AcapChopTracks& a : b.acap_tracks) add(a.edits);
    for (const AcapChopTracks& a : b.acap_tracks) {
        add(a.chops);
        add(a.layer);
    }
    return out;
}

}  // namespace

// Expects a finished timeline and the breakcore flag from medley_timeline. It must run before
// medley_feel, which reads the recipe_tracks list filled here.
void medley_ruler_and_recipes(MedleyBuild& b) {
    daw::Project& p = b.st.engine().project;
    std::string tags;
    for (const medley::TimelineSection& ts : b.timeline) {
        if (!tags.empty()) tags += ";";
        // Each section becomes start:end:name, with a semicolon between entries and none at the
        // end.
        tags += daw_number_text(ts.start) + ":" + daw_number_text(ts.end) + ":" + ts.name;
    }
    auto it = std::find_if(p.meta.begin(), p.meta.end(), [](const auto& kv) { return kv.first == "sections"; });
    // The project keeps one "sections" entry. It is created if missing, overwritten when tempo_set
    // is true or the old text is blank, and extended otherwise so earlier ruler tags survive.
    if (it == p.meta.end()) p.meta.emplace_back("sections", tags);
    else if (b.tempo_set || text::utf8_trim(it->second).empty()) it->second = tags;
    else {
        while (!it->second.empty() && it->second.back() == ';') it->second.pop_back();
        // Trailing semicolons were stripped first, so "a;;" joined with "b" gives "a;b" and no
        // empty entry in between.
        it->second += ";" + tags;
    }
    if (b.tempo_set) {
        // Erasing every old entry before adding one keeps the key unique. Without tempo_set the
        // project's existing genre stays.
        std::erase_if(p.meta, [](const auto& kv) { return kv.first == "ai.genre"; });
        p.meta.emplace_back("ai.genre", b.genre);
    }

    // The default comes from the genre but is at least 0.3, so a genre amount of 0.1 gives 0.3. A
    // readable "design" option replaces it and may go down to 0; unreadable text keeps the
    // default.
    double design = std::max(recipes::genre_sidechain_amount(b.genre), 0.3);
    if (auto v = medley::medley_option(b.options, "design"))
        if (auto d = json::parse_decimal(*v)) design = *d;
    design = std::clamp(design, 0.0, 1.0);
    const std::string rec = medley::medley_option(b.options, "recipes").value_or("");
    const bool recipes_on = rec == "1" || rec == "on" || rec == "yes" || rec == "true";
    // The clamp turns zero and negative input into exactly 0.0, so the equality test is reliable.
    // Leaving here keeps mix_summary as it was, though the ruler tags are already written.
    if (design == 0.0 && !recipes_on) return;

    const recipes::RecipeLibrary library = recipes::cached_recipes();
    const bool recipe_notes = medley::medley_switch(b.options, "recipenotes", true);
    // Recipes are picked for the loudest section, with a floor of 0.6: energies 0.4 and 0.8 give
    // 0.8, while 0.3 and 0.5 give 0.6.
    double energy = 0.6;
    for (const medley::TimelineSection& ts : b.timeline) energy = std::max(energy, ts.energy);
    const std::string genre = recipe_genre(b);
    const std::string story = text::ascii_lower(b.options.story);
    const auto spans = recipe_spans(b);
    // Ids picked so far go into each later pick, so the order of recipe_targets can influence the
    // result.
    std::vector<std::string> used;
    for (const RecipeTarget& target : recipe_targets(b)) {
        const std::size_t T = target.track;
        const music::PartRole role = music::role_of_instrument_name(target.name);
        // Drums skip recipes and go straight to the genre mix below, as does any target for which
        // no recipe is found.
        if (recipes_on && target.name != "drums" && library) {
            const recipes::Recipe* r =
                recipes::pick_recipe(library->recipes, target.name, genre, story, energy, T * 7919 + b.seed, used);
            if (r) {
                used.push_back(r->id);
                std::vector<std::size_t> clips;
                // With note writing off, or a role outside 1 to 4, the clip list stays empty and
                // the recipe is applied without any clips to rewrite.
                if (recipe_notes && role >= 1 && role <= 4 && T < p.tracks.size()) {
                    const auto& cs = p.tracks[T].clips;
                    for (std::size_t c = 0; c < cs.size(); ++c) {
                        const daw::Clip& clip = cs[c];
                        if (seqhelp::own_midi_clip_from(clip, b.timeline_start)) clips.push_back(c);
                    }
                }
                recipes::apply_recipe_to_track(p, T, *r, clips, genre, target.name, b.seed + T, b.st.sample_rate());
                // medley_feel checks this list so that a track played a recipe's way doesn't get
                // the expression rules on top.
                b.recipe_tracks.push_back(T);
                std::string line = (T < p.tracks.size() ? p.tracks[T].name : std::string()) + ": " + r->name;
                if (!clips.empty()) line += " (" + std::to_string(clips.size()) + " clips written its way)";
                b.recipe_lines.push_back(std::move(line));
                // A recipe replaces the genre mix for this track; the two are not layered.
                continue;
            }
        }
        // With recipes on but design at 0, a target without a recipe is left untouched.
        if (design > 0.0 && T < p.tracks.size()) {
            daw::Track& t = p.tracks[T];
            const auto plan = recipes::plan_part_mix(genre, story, target.name, role, t.instrument_kind, design,
                                                     b.home_tonic, spans, effect_names(t), b.tempo);
            apply_part_mix(t, plan, b.st.sample_rate(), true);
        }
    }
    if (design > 0.0) {
        std::vector<std::size_t> vocal = b.vocal_mix_tracks;
        // Vocals get a weaker mix, 0.6 of the design amount, so 0.5 becomes 0.3. Muted tracks and
        // stale indexes are passed over.
        for (std::size_t T : vocal) {
            if (T >= p.tracks.size() || p.tracks[T].muted) continue;
            daw::Track& t = p.tracks[T];
            const auto plan = recipes::plan_part_mix(genre, story, "vocal", music::kRoleLead, "audio", design * 0.6,
                                                     b.home_tonic, spans, effect_names(t), b.tempo);
            apply_part_mix(t, plan, b.st.sample_rate(), false);
        }
    }
    if (recipes_on && medley::medley_switch(b.options, "master", true) && library) {
        for (const recipes::Recipe& r : library->recipes) {
            // Recipes with instrument "none" go to track 0. The loop doesn't stop at the first
            // match, so several fitting recipes are applied in library order.
            if (r.instrument != "none" || recipes::genre_match_score(r, genre) <= 0.0) continue;
            recipes::apply_recipe_to_track(p, 0, r, {}, genre, "", b.seed, b.st.sample_rate());
            b.recipe_lines.push_back("master: " + r.name);
        }
    }
    // Below 0.35 reads as dry and above 0.65 as wet; the limits themselves count as medium.
    const float space = daw::genre_reverb_amount(genre);
    b.mix_summary = "; sound design: " + genre + " (" + (space < 0.35f ? "dry" : (space > 0.65f ? "wet" : "medium")) +
                    " space)";
    if (!b.recipe_tracks.empty())
        b.mix_summary += ", " + std::to_string(b.recipe_tracks.size()) + " track(s) on sound recipes";
}

// Three stages with separate switches: feel amount, "expr" and transition marks. Turning one off
// doesn't stop the others.
void medley_feel(MedleyBuild& b) {
    daw::Project& p = b.st.engine().project;
    double amount = 0.7;
    if (auto v = medley::medley_option(b.options, "feel"))
        if (auto d = json::parse_decimal(*v)) amount = *d;
    amount = std::clamp(amount, 0.0, 1.0);
    // Worked out before the feel check because the sweeps need the list even when the amount is 0.
    const auto tracks = feel_tracks(b);
    if (amount > 0.0) {
        std::vector<feel::SectionSpan> spans;
        for (const medley::TimelineSection& ts : b.timeline) spans.push_back({ts.name, ts.start, ts.end});
        // The plan is made from all project tracks, while the render below is limited to the
        // medley's own list. The story is repeated so that each section has a text.
        const assist::EmotionArc plan =
            feel::plan_song_feel(p.tracks, spans, b.emotion_arc_name, b.genre,
                                 std::vector<std::string>(b.timeline.size(), b.options.story), b.home_minor, b.seed);
        feel::render_feel_plan(p.tracks, tracks, spans, plan, static_cast<float>(amount));
        std::vector<std::string> names;
        for (const medley::TimelineSection& ts : b.timeline) names.emplace_back(ts.name);
        b.feel_piece = "; feel: " + plan.shape + " (" + assist::describe_emotion_arc(plan, names) + ")";
    }
    if (medley::medley_switch(b.options, "expr", true)) {
        std::size_t count = 0;
        for (const RecipeTarget& target : recipe_targets(b)) {
            if (target.name == "drums") continue;
            if (std::find(b.recipe_tracks.begin(), b.recipe_tracks.end(), target.track) != b.recipe_tracks.end())
                continue;
            const auto block = recipes::apply_performance_glide(recipe_genre(b), target.name,
                                                                music::role_of_instrument_name(target.name), b.tempo);
            // A part counts only if applying the rules returned something, so the summary reports
            // parts that were really changed.
            if (target.track < p.tracks.size() && !recipes::apply_part_performance(p.tracks[target.track], block).empty())
                ++count;
        }
        if (count > 0) b.expression_piece = "; expression rules on " + std::to_string(count) + " part(s)";
    }
    if (!b.transition_marks.empty()) {
        const auto [lane_a, lane_b] = medley::roll_automation(b.transition_marks);
        const auto to_points = [](const std::vector<medley::AutoPoint>& pts) {
            std::vector<daw::AutoPoint> out;
            for (const auto& [beat, value] : pts) out.push_back({beat, value});
            return out;
        };
        for (std::size_t T : tracks) {
            if (T >= p.tracks.size()) continue;
            std::optional<daw::FxSlot> slot = daw::fx_slot_new("Vox Filter", b.st.sample_rate());
            if (!slot) continue;
            // Resting values, matched by name; names the slot lacks are ignored. The lanes added
            // below then move hp and lp.
            static constexpr std::pair<std::string_view, float> kSweep[] = {
                {"hp", 0.0f}, {"lp", 1.0f}, {"res", 0.3f}, {"dyn", 0.0f}, {"mix", 1.0f}};
            std::optional<std::size_t> hp, lp;
            for (std::size_t i = 0; i < slot->params.size(); ++i) {
                for (const auto& [name, value] : kSweep)
                    if (slot->params[i].name == name) daw::fx_slot_set_param(*slot, i, value);
                // Lanes address a parameter by its position, so the indexes are kept while the
                // names are at hand.
                if (slot->params[i].name == "hp") hp = i;
                if (slot->params[i].name == "lp") lp = i;
            }
            daw::Track& t = p.tracks[T];
            // Must be read before push_back, when the effect count equals the new slot's index.
            // With three effects present and hp at position 0, the lane is "fx3.0".
            const std::string prefix = "fx" + std::to_string(t.effects.size()) + ".";
            t.effects.push_back(std::move(*slot));
            if (hp) t.auto_lanes.push_back({prefix + std::to_string(*hp), to_points(lane_a)});
            if (lp) t.auto_lanes.push_back({prefix + std::to_string(*lp), to_points(lane_b)});
        }
    }
}

// Shared by the recipe and expression steps, so both see the same targets in the same order. The
// breaks track is named "drums", which keeps it out of recipes and expression rules while it still
// gets the genre mix.
std::vector<RecipeTarget> recipe_targets(const MedleyBuild& b) {
    std::vector<RecipeTarget> out;
    for (const PartInstance& in : b.instances)
        if (in.track) out.push_back({*in.track, in.sound});
    if (b.breaks_track) out.push_back({*b.breaks_track, "drums"});
    if (b.riser_track) out.push_back({*b.riser_track, "riser"});
    return out;
}

}  // namespace tovu::runtime
