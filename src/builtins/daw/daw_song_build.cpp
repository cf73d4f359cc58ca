/*
 * Turns a song request into tracks, clips, automation and a status summary. song_build generates
 * the song, sets tempo and key, writes one track per part, and then runs a fixed series of passes
 * that add sweeps, cues, effects, articulation and layers. The passes share a BuildRun, which
 * holds section times in beats and the indices of the tracks made so far; later passes read it to
 * skip tracks that a sound recipe has claimed. Project changes go either through dispatched
 * commands or straight to the model under the state lock, and the lock is not held across a
 * dispatch because command handlers take it themselves.
 */
#include "builtins/daw/daw_song_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "aitools/import_catalogue.h"
#include "aitools/owned_lanes.h"
#include "aitools/part_palette.h"
#include "assist/emotion_arc.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_song_family.h"
#include "builtins/daw/daw_song_level.h"
#include "builtins/daw/daw_song_parts.h"
#include "builtins/daw/daw_song_redesign.h"
#include "text/ascii_case.h"
#include "builtins/daw/daw_state.h"
#include "daw/fxctx/fx_context.h"
#include "daw/import/flp_automation.h"
#include "daw/inst/preset_catalogue.h"
#include "daw/project/fx_specs.h"
#include "daw/project/low_bass.h"
#include "daw/project/model.h"
#include "music/genre_tables.h"
#include "music/keys.h"
#include "song/generate_song.h"
#include "song/song_bound.h"
#include "song/part_sounds.h"
#include "song/part_writer.h"
#include "song/plan_text.h"
#include "song/section_writer.h"
#include "song/song_flow.h"
#include "song/song_grid.h"
#include "song/song_layers.h"
#include "song/song_length.h"
#include "song/song_list_steps.h"
#include "song/song_lyrics.h"
#include "song/song_movements.h"
#include "song/song_steps.h"
#include "builtins/daw/nova_layers.h"
#include "daw/project/polyphony.h"
#include "recipes/performance_apply.h"
#include "recipes/part_mix_plan.h"
#include "recipes/performance_plan.h"
#include "recipes/recipe_apply.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_select.h"
#include "songan/reference_reading.h"

namespace tovu::runtime {

namespace {

using music::TheoryNote;


// Raises the first character after a space and leaves the others as they are: "sub bass" becomes
// "Sub Bass".
std::string title_case_words(std::string_view name) {
    std::string out(name);
    bool start = true;
    for (char& c : out) {
        if (c == ' ') start = true;
        else if (start) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            start = false;
        }
    }
    return out;
}

std::string fixed0(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The sound of a part: its instrument kind, an optional patch file, and a
// word on candidates passed over for playing out of tune.
struct PartSound {
    std::string kind;
    std::string patch;
    std::string tuning_note;
};
std::vector<PartSound> sounds_for_parts(const music::GenrePreset& preset, const std::vector<std::string>& parts,
                                        std::uint64_t seed, float rate, const song::SoundPickContext& ctx) {
    // song_build reads this list by part number, so it needs one entry per part in the order of
    // parts. A pick without a path becomes an empty patch text.
    std::vector<PartSound> out;
    for (song::InTuneSound& pick : song::pick_in_tune_sounds(preset, parts, seed % 3, seed, rate, ctx))
        out.push_back({std::move(pick.sound.kind), pick.sound.path.value_or(""), std::move(pick.note)});
    return out;
}

// Parts that no Zori patch plays take the sound catalogue's palette entry
// for their genre and part word ("drums" a kit for the genre and tempo).
song::SoundPickContext catalogue_pick_context() {
    // The callback holds a shared pointer because it is called after this function has returned,
    // and copies of the context then share one catalogue.
    auto catalogue = std::make_shared<const aitools::ImportCatalogue>(aitools::workstation_import_catalogue());
    song::SoundPickContext ctx;
    ctx.catalogue = [catalogue](std::string_view genre, std::string_view part, std::uint64_t index, double tempo) {
        aitools::PaletteEntry entry = aitools::pick_palette_entry(*catalogue, genre, part, index, tempo);
        return song::CatalogueSound{std::move(entry.first), std::move(entry.second)};
    };
    return ctx;
}

// The patch's name as the bass raiser reads it.
std::string patch_display_name(const std::string& patch) {
    // Drops the folder and the extension and turns underscores into spaces, so a file stem
    // "Deep_Sub" reads "Deep Sub".
    if (patch.empty()) return "";
    std::string stem = std::filesystem::path(patch).stem().string();
    std::replace(stem.begin(), stem.end(), '_', ' ');
    return stem;
}

// Removes earlier lanes of the same parameter first, so a later pass replaces the curve of an
// earlier one instead of leaving two lanes for one parameter. The new lane goes to the end, and
// references into the lane list do not survive the call.
void replace_lane(daw::Track& t, const std::string& param, std::vector<daw::AutoPoint> points) {
    std::erase_if(t.auto_lanes, [&](const daw::AutoLane& l) { return l.param == param; });
    t.auto_lanes.push_back(daw::AutoLane{param, std::move(points)});
}

using Created = BuiltTrack;

// The starts and ends run parallel to song.sections, in beats. created, with_recipe, with_design
// and layers hold track indices, so no pass may remove or reorder tracks while the run is in use.
// added counts the tracks made for sweeps, cues, layers and the voice as well as the parts.
struct BuildRun {
    music::GeneratedSong song;
    std::vector<double> starts, ends;
    std::vector<Created> created;
    std::size_t added = 0;
    std::vector<std::string> design, expression, recipes;
    std::vector<std::size_t> with_recipe, with_design, layers;
    std::size_t sweeps = 0;
};

bool has_recipe(const BuildRun& run, std::size_t track) {
    return std::find(run.with_recipe.begin(), run.with_recipe.end(), track) != run.with_recipe.end();
}

// Sections with these names get the opening filter ramp and the riser swell; the match is on the
// whole name and on case.
bool is_build_word(std::string_view n) { return n == "rise" || n == "build" || n == "buildup"; }

// Filter rides over the sections, the riser's swell and the club pump.
void track_automation(DawState& st, BuildRun& run) {
    const music::GeneratedSong& song = run.song;
    const music::GenrePreset& preset = music::find_genre_preset(song.genre);
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    for (const Created& c : run.created) {
        if (c.track >= tracks.size()) continue;
        daw::Track& t = tracks[c.track];
        const music::PartRole role = c.part == "voice" ? music::PartRole{music::kRoleLead} : music::role_of_instrument_name(c.part);
        // Brings the track level into the 0 to 1 range of the volume lanes written below, with 1.5
        // as full scale: a level of 0.75 gives a base of 0.5.
        const float base = std::clamp(t.level / 1.5f, 0.0f, 1.0f);
        if (role != music::kRoleDrums && t.instrument) {
            std::vector<std::string> names;
            for (const auto& p : t.instrument->params()) names.emplace_back(p.name);
            const auto resolved = daw::flp::resolve_param_aliases("filter cutoff", names);
            // An alias that lands on volume or pan is no filter, and a lane written for it would
            // move the track's level or position instead.
            if (resolved && *resolved != "vol" && *resolved != "pan") {
                const auto current = t.instrument->get_param(*resolved);
                // The open position is the instrument's current value but at least 0.55, so a
                // patch that starts nearly closed still has room to move; 0.7 stands in when the
                // value cannot be read.
                const double open = current ? (*current > 0.55f ? *current : 0.55) : 0.7;
                std::vector<daw::AutoPoint> pts;
                for (std::size_t i = 0; i < song.sections.size(); ++i) {
                    const double start = run.starts[i], end = run.ends[i];
                    const std::string& name = song.sections[i].name;
                    // A section that matches no case below stays at the open position from start
                    // to end.
                    double from = open, to = open;
                    std::vector<daw::AutoPoint> ramp;
                    if (is_build_word(name)) {
                        from = 0.3 * open;
                        // The gap is the silence left before the next section, so the ramp has to
                        // be complete when the gap begins, not at the section's end.
                        const double gap = song::gap_before_next_section(song, i);
                        const double span = (end - start) - gap;
                        // With open at 0.8, a 32 beat build from beat 0 and a gap of 2, the span
                        // is 30: the lane goes from 0.24 at beat 0 to 0.36 at 15, 0.55 at 24 and
                        // 0.8 at 29.99, then drops to 0.4 at beat 30.
                        ramp.push_back({start + 0.5 * span, static_cast<float>(from + 0.22 * (to - from))});
                        ramp.push_back({start + 0.8 * span, static_cast<float>(from + 0.55 * (to - from))});
                        ramp.push_back({start + span - 0.01, static_cast<float>(to)});
                        if (gap > 0) ramp.push_back({start + span, static_cast<float>(0.5 * to)});
                    } else if (name == "outro") {
                        to = 0.3 * open;
                    } else if (name == "intro" || name == "break") {
                        from = to = 0.55 * open;
                    } else if (auto m = song::movement_of_section(song, i); m && m->groove == "pads") {
                        from = to = 0.6 * open;
                    }
                    pts.push_back({start, static_cast<float>(from)});
                    pts.insert(pts.end(), ramp.begin(), ramp.end());
                    // The closing point sits just before the end so that it does not share a beat
                    // with the next section's first point, which often has another value.
                    pts.push_back({end - 0.01, static_cast<float>(to)});
                }
                replace_lane(t, *resolved, std::move(pts));
            }
        }
        if (c.part == "riser") {
            std::vector<daw::AutoPoint> pts{{0, base}};
            for (std::size_t i = 0; i < song.sections.size(); ++i) {
                if (!is_build_word(song.sections[i].name)) continue;
                const double start = run.starts[i], end = run.ends[i];
                const double span = (end - start) - song::gap_before_next_section(song, i);
                // The swell rises from a fifth of the base to half of it at 60 percent of the
                // span, reaches the base where the gap begins, and is silent just before the next
                // section.
                pts.push_back({start, 0.2f * base});
                pts.push_back({start + 0.6 * span, 0.5f * base});
                pts.push_back({start + span - 0.01, base});
                pts.push_back({end - 0.01, 0});
                // The tail after the build fades over 7 beats, which fits in the 8 beats of a two
                // bar section. A shorter section gets no tail, as the fade would run into the one
                // after it.
                if (i + 1 < song.sections.size() && song.sections[i + 1].bars >= 2) {
                    pts.push_back({end, base});
                    pts.push_back({end + 7, 0.1f * base});
                }
            }
            // A song without build sections leaves just the starting point, and then the track
            // keeps its volume lane as it was.
            if (pts.size() >= 2) replace_lane(t, "vol", std::move(pts));
            std::vector<std::pair<double, double>> spans;
            for (const auto& [s, l] : song::riser_windows(song)) spans.emplace_back(s, l);
            daw::apply_width_plan(t, spans, st.sample_rate());
        } else if ((role == music::kRoleChords || role == music::kRolePad) && preset.form == 0) {
            std::vector<daw::AutoPoint> pts{{0, base}};
            for (std::size_t i = 0; i < song.sections.size(); ++i) {
                if (song.sections[i].name != "drop") continue;
                // On each beat of a drop the level dips to 0.35 of the base and is back 0.45 beats
                // later, so a 16 beat drop gets 16 dips. The margin in the loop test keeps
                // rounding from adding one more dip at the section's end.
                for (double b = run.starts[i]; b < run.ends[i] - 0.01; b += 1) {
                    pts.push_back({b, 0.35f * base});
                    pts.push_back({b + 0.45, base});
                }
                pts.push_back({run.ends[i], base});
            }
            if (pts.size() >= 2) replace_lane(t, "vol", std::move(pts));
        }
    }
}

double add_named_track(DawState& st, BuildRun& run, const std::string& kind, const std::string& patch,
                       const std::string& name) {
    // A negative result means no track was made, and callers test for it before using the index.
    // The track is counted as soon as it exists, before it is named.
    const double t = dispatch_number(st, "daw_track_add", {DawValue::str(kind), DawValue::str(patch)});
    if (t < 0) return t;
    ++run.added;
    daw_dispatch(st, "daw_track_set_name", {DawValue::num(t), DawValue::str(name)});
    return t;
}

double add_clip(DawState& st, double track, double start, double length, const std::vector<TheoryNote>& notes,
                const std::string& name) {
    // The clip must exist before notes and a name can be set on it by index. Note times count from
    // the clip's start: a sweep at beat 16 has its note at 0.
    const double c = dispatch_number(st, "daw_clip_add_midi", {DawValue::num(track), DawValue::num(start), DawValue::num(length)});
    if (c < 0) return c;
    daw_dispatch(st, "daw_clip_set_notes", {DawValue::num(track), DawValue::num(c), song_note_list(notes)});
    daw_dispatch(st, "daw_clip_set_name", {DawValue::num(track), DawValue::num(c), DawValue::str(name)});
    return c;
}

void noise_sweeps(DawState& st, BuildRun& run) {
    const auto windows = song::riser_windows(run.song);
    if (windows.empty()) return;
    // The instrument kind and the track name are what riser_end_beats looks for, and it reads the
    // clip ends as drop positions. Changing either, or placing the clips differently, changes the
    // drops it finds.
    const double t = add_named_track(st, run, "cinema", "", "Noise Sweep");
    if (t < 0) return;
    for (const auto& [start, length] : windows)
        if (add_clip(st, t, start, length, {TheoryNote{0, length, 0.9, 72}}, "sweep") >= 0) ++run.sweeps;
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    // The track was added before this lock was taken, so its index is tested again before use.
    if (static_cast<std::size_t>(t) >= tracks.size()) return;
    daw::Track& tr = tracks[static_cast<std::size_t>(t)];
    if (tr.instrument) {
        tr.instrument->load_preset("White Noise Riser");
        daw::apply_preset_level(daw::preset_catalogue(), *tr.instrument, "cinema", "White Noise Riser");
        // Set after the preset is loaded so that the short release is the value that stays, and
        // the noise stops close to the clip's end.
        tr.instrument->set_param("release", 0.05f);
    }
    const float base = std::clamp(tr.level / 1.5f, 0.0f, 1.0f);
    std::vector<daw::AutoPoint> pts{{0, 0}};
    for (const auto& [start, length] : windows) {
        // For a window at beat 16 with length 8, the points fall on 16, 20.8, 23.98 and 24: the
        // level climbs from 0.6 of the base to the full base and is cut to zero on the drop.
        pts.push_back({start, 0.6f * base});
        pts.push_back({start + 0.6 * length, 0.8f * base});
        pts.push_back({start + length - 0.02, base});
        pts.push_back({start + length, 0});
    }
    replace_lane(tr, "vol", std::move(pts));
}

void cinematic_cues(DawState& st, BuildRun& run) {
    const auto cues = song::plan_fx_cues(run.song);
    static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
        {"impact", "Impact"}, {"downlifter", "Downlifter"}, {"ambience", "Ambience"}, {"braam", "Braam"}};
    // Makes one track per kind of cue, and none for a kind the song has no cues for. A track that
    // cannot be added is skipped and the remaining kinds still get theirs.
    for (const auto& [word, display] : kKinds) {
        std::vector<const song::FxCue*> mine;
        for (const song::FxCue& c : cues)
            if (c.cue == word) mine.push_back(&c);
        if (mine.empty()) continue;
        const double t = add_named_track(st, run, "cinema", "", std::string(display));
        if (t < 0) continue;
        // The cue's pitch is limited to the MIDI key range before the cast, because a value
        // outside 0 to 127 would wrap or be no valid key.
        for (const song::FxCue* c : mine)
            add_clip(st, t, c->start, c->length,
                     {TheoryNote{0, c->length, c->level, static_cast<std::uint8_t>(std::clamp(c->pitch, 0, 127))}},
                     std::string(word));
        // The lock lives inside the loop body, so it is released before the next kind dispatches
        // its own track and clip commands.
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        if (static_cast<std::size_t>(t) >= tracks.size()) continue;
        daw::Track& tr = tracks[static_cast<std::size_t>(t)];
        const std::string_view preset = song::cinema_fx_name(word, run.song.genre);
        if (tr.instrument) {
            tr.instrument->load_preset(preset);
            daw::apply_preset_level(daw::preset_catalogue(), *tr.instrument, "cinema", preset);
        }
        tr.level *= word == "ambience" ? 0.55f : 0.8f;
    }
}

// Sound recipes chosen for the parts, and the master recipes of the genre.
void sound_recipes(DawState& st, BuildRun& run, const std::string& request) {
    const recipes::RecipeLibrary library = recipes::cached_recipes();
    if (!library || library->recipes.empty()) return;
    const std::string words = text::ascii_lower(request);
    auto g = st.lock();
    daw::Project& p = st.engine().project;
    for (const Created& c : run.created) {
        if (c.track >= p.tracks.size() || c.part == "voice" ||
            music::role_of_instrument_name(c.part) == music::kRoleDrums)
            continue;
        // The track index is mixed into the seed, so two parts with the same word can get
        // different recipes, while the same song on the same track numbers repeats its choice.
        const recipes::Recipe* r = recipes::pick_recipe(library->recipes, c.part, run.song.genre, words, 0.5,
                                                        c.track * 7919 + run.song.seed, {});
        if (!r) continue;
        // Lists the indices of the track's clips, 0 up to the count less one, so the recipe covers
        // the whole part.
        std::vector<std::size_t> clips(p.tracks[c.track].clips.size());
        for (std::size_t k = 0; k < clips.size(); ++k) clips[k] = k;
        recipes::apply_recipe_to_track(p, c.track, *r, clips, run.song.genre, c.part, c.track + run.song.seed,
                                       st.sample_rate());
        // track_automation may have written a volume pump on this track. A recipe with its own
        // sidechain takes over that movement, so the volume lanes go and the level is not ducked
        // twice.
        if (r->mix.sidechain && c.track < p.tracks.size())
            std::erase_if(p.tracks[c.track].auto_lanes, [](const daw::AutoLane& l) { return l.param == "vol"; });
        // From here on the track counts as finished: design, articulation, performance and layers
        // skip it, and it gets a voice mode instead.
        run.with_recipe.push_back(c.track);
        run.recipes.push_back(title_case_words(c.part) + ": " + r->name);
    }
}

// Effects, mix settings and effect automation for the parts without a
// recipe, planned from the genre, the part and the song's design amount.
void sound_design(DawState& st, BuildRun& run, const std::string& request) {
    const music::GeneratedSong& song = run.song;
    // Written as a negated comparison so that a design amount that is not a number also ends the
    // pass, just as 0.04 or less does.
    if (!(song.design > 0.04)) return;
    std::vector<recipes::SectionSpan> sections;
    for (std::size_t i = 0; i < song.sections.size(); ++i)
        sections.push_back({song.sections[i].name, run.starts[i], run.ends[i]});
    const std::string words = text::ascii_lower(request);
    const float rate = st.sample_rate();
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    for (const Created& c : run.created) {
        if (c.track >= tracks.size() || has_recipe(run, c.track)) continue;
        daw::Track& t = tracks[c.track];
        const music::PartRole role =
            c.part == "voice" ? music::PartRole{music::kRoleLead} : music::role_of_instrument_name(c.part);
        // The planner is told which effects the track already has, so it can take them into
        // account.
        std::vector<std::string> existing;
        for (const daw::FxSlot& f : t.effects) existing.push_back(f.name);
        const recipes::PartMixPlan plan = recipes::genre_mix_plan(song.genre, words, c.part, role, t.instrument_kind,
                                                                  song.design, song.tonic, sections, existing);
        bool templates = false;
        std::vector<daw::FxSpec> specs;
        for (const recipes::MixStep& step : plan.steps) {
            daw::FxSpec spec{step.effect, step.params, {}};
            for (const recipes::MixLane& lane : step.lanes) spec.automation.push_back({lane.param, lane.points});
            // Becomes true once one step carries automation. It decides whether the track is
            // listed in with_design and whether its drops get a skin.
            templates = templates || !spec.automation.empty();
            specs.push_back(std::move(spec));
        }
        // A plan without effect steps ends here, so its instrument edits and bypass list are not
        // applied either.
        if (specs.empty()) continue;
        daw::fx_chain_from_specs(t, specs, rate);
        if (t.instrument && !plan.instrument_edits.empty()) daw::apply_param_edits(*t.instrument, plan.instrument_edits);
        // Runs after the chain is in place and matches by name. The slots stay on the track,
        // switched off, so they can be turned on again.
        for (daw::FxSlot& f : t.effects)
            if (std::find(plan.bypass.begin(), plan.bypass.end(), f.name) != plan.bypass.end()) f.bypass = true;
        run.design.push_back(recipes::describe_part_mix_plan(title_case_words(c.part), plan));
        if (!templates) continue;
        // Tracks listed here keep their designed lanes: song_build leaves them out when it marks
        // lanes that articulation may rewrite.
        run.with_design.push_back(c.track);
        // The strength grows with the design amount, from just over 0.5 for a light design to 0.9
        // at full: a design of 0.5 gives 0.7.
        if (plan.skin)
            skin_drops(st.engine().project, c.track, sections, *plan.skin, static_cast<float>(0.5 + 0.4 * song.design),
                       c.track + song.seed);
    }
}

// How each part without a recipe is played: glides, vibrato, detune.
void performance(DawState& st, BuildRun& run) {
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    for (const Created& c : run.created) {
        if (c.track >= tracks.size() || has_recipe(run, c.track)) continue;
        const music::PartRole role = c.part == "voice" ? music::PartRole{music::kRoleLead} : music::role_of_instrument_name(c.part);
        const recipes::PartPerformance plan =
            recipes::apply_performance_glide(run.song.genre, c.part, role, run.song.tempo);
        // An empty text means there is nothing to report, so the summary does not name the part.
        const std::string said = recipes::apply_part_performance(tracks[c.track], plan);
        if (!said.empty()) run.expression.push_back(title_case_words(c.part) + ": " + said);
    }
}

// Voice modes for the recipe tracks, Zori layers for the others.
void voice_modes_and_layers(DawState& st, BuildRun& run) {
    std::vector<daw::SectionSpan> spans;
    for (std::size_t i = 0; i < run.song.sections.size(); ++i)
        spans.push_back({run.song.sections[i].name, run.starts[i], run.ends[i]});
    const std::vector<Created> created = run.created;
    // The Zori parts' tune checks are measured side by side first, with
    // the seed each part's layers are then made with.
    const auto zori_seed = [&](const Created& c) { return run.song.seed + 31 * c.track; };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> zori_parts;
    for (const Created& c : created)
        if (!has_recipe(run, c.track)) zori_parts.emplace_back(c.track, zori_seed(c));
    // Called without the lock and before the loop, so the measurements are ready when nova_layers
    // asks for them part by part.
    measure_nova_checks_ahead(st, zori_parts);
    for (const Created& c : created) {
        if (has_recipe(run, c.track)) {
            auto g = st.lock();
            auto& tracks = st.engine().project.tracks;
            // The index is tested under the lock taken for this one track; the lock ends with the
            // loop body and is not held while nova_layers adds tracks.
            if (c.track >= tracks.size()) continue;
            const std::string line = daw::fit_voice_mode(tracks[c.track]);
            if (!line.empty()) run.expression.push_back(line);
            continue;
        }
        const bool bass = music::role_of_instrument_name(c.part) == music::kRoleBass;
        auto [added, line] = nova_layers(st, c.track, spans, zori_seed(c), bass);
        run.added += added.size();
        // The new tracks are remembered so that drop_silent_clips and the lane marking at the end
        // of song_build cover them too.
        for (std::uint64_t l : added) run.layers.push_back(static_cast<std::size_t>(l));
        if (!line.empty()) run.expression.push_back(line);
    }
    // The measured checks serve just the layers made above, so they are dropped once the last part
    // is done and not earlier.
    forget_nova_checks(st);
}

void articulation(DawState& st, BuildRun& run, const std::string& request) {
    for (const Created& c : run.created) {
        if (has_recipe(run, c.track)) continue;
        const music::PartRole role = music::role_of_instrument_name(c.part);
        // Other roles keep their lines as written; just leads and basses are articulated.
        if (role != music::kRoleLead && role != music::kRoleBass) continue;
        const std::string words = articulation_request(c.part, request);
        // Begin returns the number of steps, apply runs them in order from 0, and end closes the
        // job. A failed begin gives -1, so the loop does not run, but end is still sent.
        const double n = dispatch_number(st, "daw_artic_begin",
                                         {DawValue::str("song"), DawValue::num(static_cast<double>(c.track)), DawValue::num(2),
                                          DawValue::num(static_cast<double>(run.song.seed)), DawValue::num(0.55), DawValue::str(words)});
        for (double step = 0; step < n; ++step) daw_dispatch(st, "daw_artic_apply", {DawValue::num(step), DawValue::str("")});
        daw_dispatch(st, "daw_artic_end", {});
        if (role == music::kRoleBass) {
            auto g = st.lock();
            auto& tracks = st.engine().project.tracks;
            if (c.track < tracks.size()) {
                // Articulation may have added pan movement. For a bass it is removed and the track
                // is centred, which keeps the low end in the middle.
                song::drop_pan_lanes(tracks[c.track].auto_lanes);
                tracks[c.track].pan = 0;
            }
        }
    }
}

// The passes above thin notes out (the lead makes way for the voice, the
// articulation rewrites lines); a MIDI clip they left without a note plays
// nothing, and would still show on the track and bounce a silent stem.
void drop_silent_clips(DawState& st, const BuildRun& run, double vocal) {
    // Removing clips shifts the clip indices behind them, so this must stay after the passes that
    // address clips by index. Sweep and cue tracks are not in the list; a vocal of -1 means there
    // is no sung track.
    std::vector<std::size_t> tracks;
    for (const Created& c : run.created) tracks.push_back(c.track);
    tracks.insert(tracks.end(), run.layers.begin(), run.layers.end());
    if (vocal >= 0) tracks.push_back(static_cast<std::size_t>(vocal));
    auto g = st.lock();
    auto& all = st.engine().project.tracks;
    for (std::size_t t : tracks)
        if (t < all.size())
            std::erase_if(all[t].clips, [](const daw::Clip& c) { return !c.is_audio() && c.notes.empty(); });
}

}  // namespace

// A part named "wobble bass" with the request "dark" gives "dark wobble on the drops". Other parts
// get the request unchanged.
std::string articulation_request(std::string_view part, std::string_view request) {
    std::string words(request);
    if (part.find("wobble") != std::string_view::npos || part.find("growl") != std::string_view::npos)
        words += " wobble on the drops";
    return words;
}

// Folds an error and a reply that is not a number into -1, so callers need one test for a negative
// value. It suits commands that answer an index or a count, where a negative number is no valid
// result.
double dispatch_number(DawState& st, std::string_view name, const DawArgs& args) {
    const DawReply r = daw_dispatch(st, name, args);
    if (r.error || r.value.kind != DawValue::Number) return -1.0;
    return r.value.number;
}

music::GeneratedSong song_of_request(DawState&, const DawArgs& a) {
    song::SongRequest rq;
    // The argument positions are a contract with the caller: 0 is the plan text and 1 to 8 fill
    // this request. song_build reads the same list further, with the theme at 9, the feel at 10,
    // the vocal amount at 11 and the recipe switch at 12.
    rq.prompt = arg_str(a, 1);
    rq.lyrics = arg_str(a, 2);
    // A reference counts once the reference command has read that path.
    if (const std::string ref = arg_str(a, 3); !ref.empty())
        if (auto reading = songan::reference_table_get(ref)) rq.reference = songan::song_source_of_reference(*reading);
    rq.length_factor = 1.0;
    // A seed of 0 becomes 1, so both give the same song.
    rq.seed = std::max<std::uint64_t>(arg_usize(a, 4), 1);
    if (const std::string guide = arg_str(a, 5); !guide.empty())
        rq.guide = songan::reference_cache_get(guide);
    rq.guide_strength = arg_f64(a, 6);
    rq.length = song::parse_song_length(arg_str(a, 7));
    rq.story = arg_str(a, 8);
    // The plan text is applied last, on top of the generated song, so what it sets wins over what
    // the generator chose.
    return song::apply_plan_text(song::generate_song(rq), arg_str(a, 0));
}

DawReply song_build(DawState& st, const DawArgs& a) {
    BuildRun run;
    run.song = song_of_request(st, a);
    // The theme must replace the hook before the parts are written below, because they are written
    // from the song.
    if (auto theme = theme_from_text(st, arg_str(a, 9))) run.song.hook_melody = std::move(*theme);
    music::GeneratedSong& song = run.song;
    const std::string lyrics = arg_str(a, 2);
    const std::string request = arg_str(a, 1);
    // A call with fewer than 12 arguments gets 0.7; an explicit amount is limited to 0 to 1, so 0
    // remains a valid choice.
    const float vocal_amount = a.size() < 12 ? 0.7f : static_cast<float>(std::clamp(arg_f64(a, 11), 0.0, 1.0));
    const music::GenrePreset& preset = music::find_genre_preset(song.genre);

    dispatch_number(st, "daw_set_bpm", {DawValue::num(song.tempo)});
    // The old tempo points are cleared before the new ones go in; clearing afterwards would wipe
    // the map just written.
    daw_dispatch(st, "daw_tempo_clear", {});
    const auto tempo_points = song::tempo_map_from_movements(song);
    for (const auto& [beat, bpm] : tempo_points) daw_dispatch(st, "daw_tempo_add", {DawValue::num(beat), DawValue::num(bpm)});
    dispatch_number(st, "daw_key_set", {DawValue::num(song.tonic), DawValue::num(song.mode == 1 ? 1 : 0)});

    // Counts four beats to the bar: sections of 4 and 8 bars start at 0 and 16 and end at 16 and
    // 48. The final value is the song's length in beats, which the level pass turns into seconds:
    // 48 beats at 120 bpm are 24 seconds, plus one for the tail.
    double at = 0;
    for (const music::SongSection& s : song.sections) {
        run.starts.push_back(at);
        at += 4.0 * s.bars;
        run.ends.push_back(at);
    }
    const song::LayerPlan layers = song::plan_section_layers(song);
    std::vector<std::string> tuning, raised;
    song::SoundPickContext pick_context = catalogue_pick_context();
    if (!(a.size() >= 13 && arg_f64(a, 12) > 0.5)) {
        // The Zori parts' layers tune-check a variant of their sound made
        // with the track's seed; for a part's first candidate it is
        // measured beside the picks (kept by its values, so a part that
        // takes another sound or another track is measured at the layers).
        std::size_t first_track = 0;
        {
            auto g = st.lock();
            first_track = st.engine().project.tracks.size();
        }
        auto start = nova_check_starter(st, song.genre);
        // Uses the seed rule of voice_modes_and_layers. With seed 5, two tracks in the project and
        // part 1, the track will be 3 and the seed 5 + 31 * 3 = 98.
        pick_context.first_pick = [start, first_track, seed = song.seed](std::size_t part, const song::SoundChoice& c) {
            if (c.kind == "nova" && c.path) start(*c.path, seed + 31 * (first_track + part));
        };
    }
    const std::vector<PartSound> sounds =
        sounds_for_parts(preset, song.instruments, song.seed, st.sample_rate(), pick_context);

    for (std::size_t p = 0; p < song.instruments.size(); ++p) {
        const std::string& part = song.instruments[p];
        const PartSound& sound = sounds[p];
        if (!sound.tuning_note.empty()) tuning.push_back(sound.tuning_note);
        const double t = add_named_track(st, run, sound.kind, sound.patch, title_case_words(part));
        // A part whose track could not be added is left out of created, so no later pass sees it.
        // The parts after it then take lower track indices than first_track + part.
        if (t < 0) continue;
        run.created.push_back({static_cast<std::size_t>(t), part});
        for (std::size_t s = 0; s < song.sections.size(); ++s) {
            // A part or section beyond the layer plan counts as not playing, so a short plan gives
            // fewer clips and no read past its end.
            if (p >= layers.playing.size() || s >= layers.playing[p].size() || !layers.playing[p][s]) continue;
            const std::vector<TheoryNote> notes = song::write_song_parts(song, p, s, 0);
            if (notes.empty()) continue;
            const double c = add_clip(st, t, run.starts[s], 4.0 * song.sections[s].bars, notes, song.sections[s].name);
            if (c < 0) continue;
            // Gestures come after add_clip because they need the clip's index, and they get the
            // same notes that were put in the clip.
            apply_part_gestures(st, song, p, s, static_cast<std::size_t>(t), static_cast<std::size_t>(c), notes);
        }
        // Done after the part's clips exist, so the check sees the notes it may have to raise.
        // Raised parts are named in the summary.
        if (music::role_of_instrument_name(part) == music::kRoleBass) {
            auto g = st.lock();
            auto& tracks = st.engine().project.tracks;
            if (static_cast<std::size_t>(t) < tracks.size() && daw::track_raise_low_part(tracks[static_cast<std::size_t>(t)], patch_display_name(sound.patch)))
                raised.push_back(title_case_words(part));
        }
    }

    // Lyrics and the emotion plan.
    const std::vector<std::string> blocks = song::place_lyrics_on_sections(lyrics, song.sections);
    std::vector<assist::ArcSection> arc_sections;
    std::vector<std::string> section_names;
    for (const music::SongSection& s : song.sections) {
        arc_sections.push_back({s.name, s.energy, s.bars});
        section_names.push_back(s.name);
    }
    assist::EmotionArc arc =
        assist::plan_emotion_arc(arc_sections, song.arc, song.genre, blocks, song.harmony.contrast, song.seed);
    // The feel text adjusts the finished arc in place, so it has to come before build_vocal, which
    // sings by that arc.
    if (const std::string feel = song_trimmed(arg_str(a, 10)); !feel.empty()) assist::apply_emotion_feel(arc, arc_sections, feel);

    // Stays -1 when the song has no voice or the voice is "none", and that value is passed on in
    // the reply.
    double vocal = -1;
    if (!song.voice.empty() && song.voice != "none")
        vocal = build_vocal(st, song, run.starts, run.ends, lyrics, blocks, arc, vocal_amount, run.created);
    if (vocal >= 0) ++run.added;

    // Arrangement tags and the genre the assistant reads back.
    const std::vector<std::string> tags = song::ruler_section_texts(song.sections, run.starts);
    daw_dispatch(st, "daw_arr_tags_set", {DawValue::str(song_join(tags, ";"))});
    {
        auto g = st.lock();
        auto& meta = st.engine().project.meta;
        // The old entry goes first, so a project that is built on twice holds one genre, the
        // latest.
        std::erase_if(meta, [](const auto& kv) { return kv.first == "ai.genre"; });
        meta.emplace_back("ai.genre", song.genre);
    }

    // The order matters. Automation comes before the recipes, which may remove its volume lane,
    // and the recipes come before the passes that skip recipe tracks. Clips are cleaned up last,
    // when no pass will change notes any more.
    track_automation(st, run);
    noise_sweeps(st, run);
    cinematic_cues(st, run);
    if (a.size() >= 13 && arg_f64(a, 12) > 0.5) sound_recipes(st, run, request);
    sound_design(st, run, request);
    articulation(st, run, request);
    performance(st, run);
    voice_modes_and_layers(st, run);
    drop_silent_clips(st, run, vocal);
    {
        // The lanes written here are the articulation's to rewrite later.
        std::vector<std::size_t> owned;
        // Parts with a recipe or with designed automation are left out, so their lanes are not
        // handed over for rewriting.
        for (const Created& c : run.created)
            if (!has_recipe(run, c.track) &&
                std::find(run.with_design.begin(), run.with_design.end(), c.track) == run.with_design.end())
                owned.push_back(c.track);
        owned.insert(owned.end(), run.layers.begin(), run.layers.end());
        auto g = st.lock();
        aitools::mark_generated_lanes_owned(st.engine().project, owned);
    }
    // Called after the lock block above has closed, and before the level pass, which works on the
    // finished tracks.
    st.edited();
    // The parts were written and designed one by one; the assistant now
    // hears them together and sets the levels (the whole song: the job
    // reads its seconds at the song's first tempo).
    if (song_level_pass_wanted()) song_level_pass(st, at * 60.0 / std::max(song.tempo, 20.0) + 1.0);

    std::uint64_t total_bars = 0;
    for (const music::SongSection& s : song.sections) total_bars += s.bars;
    // The track count includes sweeps, cues, layers and the voice, so it can be larger than the
    // number of parts.
    std::string summary = song.genre + " at " + fixed0(song.tempo) + " bpm in " +
                          music::format_key_name(music::MusicKey{song.mode, song.tonic}) + ": " +
                          std::to_string(total_bars) + " bars, " + std::to_string(run.added) + " tracks";
    if (vocal >= 0) summary += ", sung by " + song.voice;
    if (const std::string* cut = song::render_cut_note(song)) summary += " (" + *cut + ")";
    if (!tuning.empty()) summary += ". Tune check: " + song_join(tuning, "; ");
    if (!raised.empty()) summary += ". Bass up an octave: " + song_join(raised, ", ");
    const auto movements = song::plan_movements(song);
    // A song in one movement has no change to report, so the line needs at least two.
    if (movements.size() >= 2) {
        std::vector<std::string> labels;
        for (const music::Movement& m : movements) labels.push_back(m.role + " " + fixed0(m.tempo) + " bpm");
        summary += ". Movements: " + song_join(labels, " > ") + " (" + std::to_string(tempo_points.size()) + " tempo changes)";
    }
    summary += ". Feel: " + assist::describe_emotion_arc(arc, section_names);
    if (!run.design.empty()) summary += ". Sound design: " + song_join(run.design, "; ");
    if (run.sweeps > 0) summary += ". " + std::to_string(run.sweeps) + " noise sweep(s) into the drops";
    if (!run.expression.empty()) summary += ". Expression: " + song_join(run.expression, "; ");
    if (!run.recipes.empty()) summary += ". Sound recipes: " + song_join(run.recipes, "; ");
    st.status = "AI song: " + summary;
    // Measures how far the reference's high share lies from 0.16: 0.16 gives 0, 0.26 gives 0.5,
    // and 0.36 or more gives 1. Without a reference that has been read it stays 0.
    double tilt = 0;
    if (const std::string ref = arg_str(a, 3); !ref.empty())
        if (auto reading = songan::reference_table_get(ref)) tilt = std::clamp((reading->high_share - 0.16) * 5, -1.0, 1.0);
    // The caller reads these by position: tracks added, vocal track or -1, the genre's loudness,
    // the tilt and the summary.
    return DawValue::items({DawValue::num(static_cast<double>(run.added)), DawValue::num(vocal), DawValue::num(preset.loudness), DawValue::num(tilt), DawValue::str(summary)});
}

// Writes seven numbers per note in one flat list, with the key before the weight, unlike the order
// in TheoryNote: the note {0, 4, 0.9, 72} becomes 0, 4, 72, 0.9, 0, 0.5, 0.5. The reserve above
// the loop counts on the same seven.
DawValue song_note_list(const std::vector<TheoryNote>& notes) {
    std::vector<DawValue> out;
    out.reserve(notes.size() * 7);
    for (const TheoryNote& n : notes)
        for (double v : {n.start, n.length, static_cast<double>(n.key), n.weight, 0.0, 0.5, 0.5}) out.push_back(DawValue::num(v));
    return DawValue::items(std::move(out));
}

// A text of nothing but white space comes back empty, which is how song_build tells that no feel
// was given.
std::string song_trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// The separator goes before each entry but the first, so one entry stands alone and an empty list
// gives an empty text.
std::string song_join(const std::vector<std::string>& v, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? std::string(sep) : "") + v[i];
    return out;
}

}  // namespace tovu::runtime
