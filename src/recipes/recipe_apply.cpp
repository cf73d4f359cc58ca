/*
 * Puts a recipe on one track of a project and answers with a line that says what was done. The
 * genre and sections are settled first, then the track gets its sound, its duck route, the
 * rewritten clips and last the performance, which so meets the final notes. Rewriting a clip reads
 * the pitched tracks for key and chords, has the notes composed, writes layer 0 back and puts
 * higher layers on tracks found by name or appended. Appending can move the track storage, so
 * tracks are passed by index and fetched again.
 */
#include "recipes/recipe_apply.h"

#include "daw/project/duck_routes.h"
#include "daw/project/project_caps.h"
#include "music/chord_read.h"
#include "music/genre_tables.h"
#include "music/key_detect.h"
#include "music/keys.h"
#include "recipes/performance_apply.h"
#include "recipes/recipe_composer.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_select.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovu::recipes {

namespace {

// The first entry with the key wins. The pointer leads into the project's own meta list and holds
// until that list changes; null means there is no such key.
const std::string* meta_value(const daw::Project& p, std::string_view key) {
    for (const auto& [k, v] : p.meta)
        if (k == key) return &v;
    return nullptr;
}

double energy_of(SectionKind k) {
    switch (k) {
        case SectionKind::Mid: return 0.65;
        case SectionKind::Build: return 0.75;
        case SectionKind::Drop: return 0.95;
        default: return 0.45;
    }
}

void erase_containing(std::vector<std::string>& notes, std::string_view word) {
    std::erase_if(notes, [&](const std::string& n) { return n.find(word) != std::string::npos; });
}

bool tagged(const Recipe& r, std::string_view tag) {
    return std::find(r.tags.begin(), r.tags.end(), tag) != r.tags.end();
}

// Lays a composed lane (beats from the clip start) over the clip's span.
void lay_lane(daw::Track& track, const daw::AutoLane& lane, double S, double L) {
    // Old points survive only outside the span: a clip at beat 8 that lasts 8 keeps old points at
    // 4 and 20 and loses those at 8, 12 and 16, the end beat included.
    std::vector<daw::AutoPoint> pts;
    for (const daw::AutoLane& l : track.auto_lanes) {
        if (l.param != lane.param) continue;
        for (const daw::AutoPoint& pt : l.points)
            if (pt.beat < S - 0.000001 || pt.beat >= S + L + 0.000001) pts.push_back(pt);
        break;
    }
    for (const daw::AutoPoint& pt : lane.points) pts.push_back({pt.beat + S, pt.value});
    if (pts.size() > 1) {
        // Points closer than a millionth of a beat collapse into the first of them. The sort is
        // stable, so at equal beats the order within the composed lane decides which one stays.
        std::stable_sort(pts.begin(), pts.end(),
                         [](const daw::AutoPoint& a, const daw::AutoPoint& b) { return a.beat < b.beat; });
        std::vector<daw::AutoPoint> kept;
        for (const daw::AutoPoint& pt : pts)
            if (kept.empty() || std::fabs(pt.beat - kept.back().beat) > 0.000001) kept.push_back(pt);
        pts = std::move(kept);
    }
    std::erase_if(track.auto_lanes, [&](const daw::AutoLane& l) { return l.param == lane.param; });
    if (!pts.empty()) track.auto_lanes.push_back({lane.param, std::move(pts)});
}

std::string first_genre(const Recipe& r) { return r.genres.empty() ? std::string() : r.genres.front(); }

void rewrite_clip(daw::Project& p, std::size_t ti, const Recipe& r, const RecipeContext& ctx, std::size_t i,
                  std::uint64_t seed, float sample_rate, std::vector<std::string>& lines) {
    RecipeLibrary lib = cached_recipes();
    daw::Track* track = &p.tracks[ti];
    if (i >= track->clips.size() || track->clips[i].is_audio()) {
        lines.push_back("that is not a MIDI clip");
        return;
    }
    const double S = track->clips[i].start, L = track->clips[i].len;
    RecipePartInput in;
    in.source_notes = track->clips[i].notes;
    in.length = L;

    std::vector<music::TheoryNote> context;
    // Gathers what sounds during the clip, its own old notes included, with times counted from the
    // clip start. Drum tracks are left out, since their keys pick sounds and say nothing about
    // harmony.
    for (const daw::Track& t : p.tracks) {
        if (t.instrument_kind == "drums" || t.is_audio) continue;
        for (const daw::Clip& c : t.clips) {
            if (c.is_audio()) continue;
            for (const daw::Note& n : c.notes) {
                const double a = c.start + n.start;
                // Skips notes outside the span and notes that start past the end of their own
                // clip. The tests are negated so that a time that is not a number is skipped too.
                if (!(a < S + L) || !(n.start < c.len) || !(a + n.len > S)) continue;
                // Keeps the part inside the span: for a clip from 8 to 12, a note from 7 to 9
                // becomes start 0, length 1.
                const double len = std::max(std::min(a + n.len, S + L) - std::max(a, S), 0.05);
                context.push_back({std::max(a - S, 0.0), len, double(n.vel), n.key});
            }
        }
    }
    music::MusicKey key{1, 9};
    bool have_key = false;
    if (const std::string* k = meta_value(p, "song_key")) {
        if (auto parsed = music::parse_key_name(*k)) {
            key = *parsed;
            have_key = true;
        }
    }
    // A song_key entry that parses outranks detection. If neither gives a key, the default above
    // stands.
    if (!have_key && !context.empty()) {
        const music::KeyEstimate est = music::detect_key_in_span(context, 0.0, L);
        if (est.score > 0.0 && est.key.present()) key = est.key;
    }
    if (!context.empty())
        for (const music::ChordSpan& cs : music::read_chord_spans(context, L, 2.0, 0))
            in.chords.push_back({cs.start, cs.length, cs.quality, cs.root});

    const SectionSpan* sec = nullptr;
    // Looks just inside the clip, so one that starts at 16 is tested at 16.01 and belongs to the
    // section that begins there, not to the one that ends there.
    const double t = S + 0.01;
    for (const SectionSpan& s : ctx.sections)
        if (s.start - 0.000001 <= t && t < s.end - 0.000001) {
            sec = &s;
            break;
        }
    if (!sec && !ctx.sections.empty()) sec = &ctx.sections.back();
    in.section = sec ? recipe_section_of_word(sec->name) : SectionKind::Mid;
    in.energy = energy_of(in.section);
    // Gives the clips of one call different seeds, while the same clip and seed lead to the same
    // number again: seed 7 and clip 2 give 269.
    in.seed = std::uint64_t(i) * 131u + seed;
    in.start_bar = S > 0 ? static_cast<std::uint64_t>(std::floor(S / 4.0)) : 0;
    in.key_mode = key.mode == 1 ? 1 : 0;
    in.key_tonic = key.tonic % 12;

    ComposedPart part = compose_recipe_part(r, in);
    for (const std::string& m : part.messages) lines.push_back(m);

    // Sorted and without repeats, so layer 0, the target clip, comes first. A layer without notes
    // is not visited and nothing is written for it.
    std::vector<std::uint64_t> layers;
    for (const LayerNote& ln : part.notes) layers.push_back(ln.layer);
    std::sort(layers.begin(), layers.end());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    const std::vector<std::string> set =
        r.composition.switching ? r.composition.switching->set : std::vector<std::string>{};
    // Copied before the loop because push_back below can move the tracks and leave the track
    // pointer dangling.
    const std::string target_name = track->name;
    const std::uint32_t colour = track->color;
    for (std::uint64_t k : layers) {
        std::vector<daw::Note> notes;
        for (const LayerNote& ln : part.notes)
            if (ln.layer == k) notes.push_back(ln.note);
        if (k == 0) {
            track = &p.tracks[ti];
            track->clips[i].notes = std::move(notes);
            for (const daw::AutoLane& lane : part.lanes) lay_lane(*track, lane, S, L);
            continue;
        }
        // A layer number is a place in the switching set, where check_recipe puts the recipe
        // itself at 0. Places past the end and recipes that cannot be found are passed over
        // without a reply line.
        if (k >= set.size()) continue;
        const Recipe* found = find_recipe(lib->recipes, set[k]);
        if (!found) continue;
        // The name ties runs together: applying again finds the layer's track by it and replaces
        // the clip there instead of adding another track.
        const std::string name = target_name + " \u00b7 " + found->name;
        auto it = std::find_if(p.tracks.begin(), p.tracks.end(), [&](const daw::Track& t) { return t.name == name; });
        std::size_t layer_index;
        if (it == p.tracks.end()) {
            if (p.tracks.size() >= daw::kMaxProjectTracks) continue;
            daw::Track nt;
            nt.name = name;
            nt.color = colour;
            apply_recipe_sound(nt, *found, recipe_context(p, *found, ctx.genre, "", sample_rate));
            p.tracks.push_back(std::move(nt));
            layer_index = p.tracks.size() - 1;
            duck_under_kick(p, layer_index, *found);
            lines.push_back(found->name + " on a new track");
        } else {
            layer_index = static_cast<std::size_t>(it - p.tracks.begin());
        }
        daw::Track& lt = p.tracks[layer_index];
        // Makes room for the new clip. With a span from 8 to 16, clips at 0 to 8 and 16 to 24
        // stay, while one from 12 to 20 is removed whole, not trimmed.
        std::erase_if(lt.clips, [&](const daw::Clip& c) {
            return !(c.start + c.len <= S + 0.000001 || c.start >= S + L - 0.000001);
        });
        daw::Clip clip;
        clip.name = r.name;
        clip.start = S;
        clip.len = L;
        clip.notes = std::move(notes);
        lt.clips.push_back(std::move(clip));
        std::stable_sort(lt.clips.begin(), lt.clips.end(),
                         [](const daw::Clip& a, const daw::Clip& b) { return a.start < b.start; });
        const std::string g = !ctx.genre.empty() ? ctx.genre : first_genre(*found);
        apply_part_performance(lt, recipe_performance(*found, g, p.tempo_bpm));
    }
}

}  // namespace

std::string project_genre(const daw::Project& p) {
    const std::string* v = meta_value(p, "ai.genre");
    return v ? *v : std::string();
}

// The genre asked for comes first, then the project's. If the result is empty or scores 0 for this
// recipe, the recipe's own first genre replaces it; a recipe without genres keeps what came in.
RecipeContext recipe_context(const daw::Project& p, const Recipe& r, std::string_view genre, std::string_view role,
                             float sample_rate) {
    RecipeContext ctx;
    ctx.genre = std::string(genre);
    if (ctx.genre.empty()) ctx.genre = project_genre(p);
    if ((ctx.genre.empty() || genre_match_score(r, ctx.genre) == 0.0) && !r.genres.empty()) ctx.genre = r.genres.front();
    ctx.sections = recipe_song_sections(p);
    ctx.role = std::string(role);
    ctx.tempo = p.tempo_bpm;
    ctx.sample_rate = sample_rate;
    return ctx;
}

bool duck_under_kick(daw::Project& p, std::size_t track, const Recipe& r) {
    if (!r.mix.sidechain) return false;
    const auto drums = std::find_if(p.tracks.begin(), p.tracks.end(),
                                    [](const daw::Track& t) { return t.instrument_kind == "drums"; });
    if (drums == p.tracks.end()) return false;
    const std::size_t from = static_cast<std::size_t>(drums - p.tracks.begin());
    // The drum track cannot duck under itself, and a route that would close a loop is refused.
    if (from == track || daw::route_would_cycle(p, from, track)) return false;
    const std::vector<std::uint8_t> keys = daw::parse_trigger_keys(r.mix.sidechain->keys);
    // An existing duck route between the two tracks takes the new trigger keys and keeps its
    // amount, so applying a recipe again does not stack routes.
    for (daw::Route& route : p.routes) {
        if (route.kind == daw::RouteKind::Duck && route.from == from && route.to == track) {
            route.keys = keys;
            return true;
        }
    }
    daw::Route route;
    route.kind = daw::RouteKind::Duck;
    route.from = from;
    route.to = track;
    route.amount = 1.0f;
    route.keys = keys;
    p.routes.push_back(std::move(route));
    return true;
}

// Starts from the general plan for the genre and sound, then lets the recipe's composition
// overrule it. A riser returns early with the rest of the general plan untouched.
PartPerformance recipe_performance(const Recipe& r, std::string_view genre, double tempo) {
    const std::string word = recipe_sound_word(r);
    PartPerformance plan = plan_part_performance(genre, word, music::role_of_instrument_name(word), tempo);
    const PitchUse& pitch = r.composition.pitch;
    if (pitch.riser || tagged(r, "riser")) {
        plan.riser = true;
        return plan;
    }
    const std::string& v = r.composition.voicing;
    // A pad or chord role stays polyphonic even when its voicing is a single note, a fifth or an
    // octave.
    const bool mono = (v == "single" || v == "fifth" || v == "octave") && r.role != "pad" && r.role != "chord";
    plan.mono = mono;
    erase_containing(plan.notes, "slide");
    if (mono && pitch.slides > 0.0f) {
        // Holds the glide between 10 and 200 ms and turns it into seconds: 90 gives 0.09, 2 gives
        // 0.01 and 500 gives 0.2.
        plan.glide_s = std::min(std::max(pitch.glide_ms, 10.0f) / 1000.0f, 0.2f);
        plan.slides = std::clamp(double(pitch.slides), 0.0, 1.0);
        plan.slide_max = pitch.slide_max;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", double(pitch.slides) * 100.0);
        plan.notes.push_back(std::string("slides on ") + buf + "% of the held steps (the recipe)");
    } else {
        plan.glide_s = 0.0f;
        plan.slides = 0.0;
    }
    // Vibrato can only be taken away here; a recipe that wants it keeps whatever the general plan
    // holds.
    if (!pitch.vibrato) {
        plan.vibrato.reset();
        erase_containing(plan.notes, "vibrato");
    }
    plan.detune.reset();
    return plan;
}

std::string apply_recipe_to_track(daw::Project& p, std::size_t ti, const Recipe& r, std::span<const std::size_t> clips,
                                  std::string_view genre, std::string_view role, std::uint64_t seed,
                                  float sample_rate) {
    if (r.instrument == "none") {
        MasterTarget master{&p.master_auto, p.master_level};
        const std::size_t n = recipe_automation_lanes(nullptr, r, recipe_song_sections(p), &master);
        return r.name + ": " + std::to_string(n) + " master lane(s) over the sections";
    }
    if (ti >= p.tracks.size()) return "no such track";
    if (p.tracks[ti].is_audio) return "an audio track cannot take a recipe (it has no instrument)";
    const RecipeContext ctx = recipe_context(p, r, genre, role, sample_rate);
    std::vector<std::string> lines = apply_recipe_sound(p.tracks[ti], r, ctx);
    if (duck_under_kick(p, ti, r)) lines.push_back("ducks under the kick");
    // A call may append tracks, but at the end, so ti still names the same track afterwards.
    for (std::size_t i : clips) rewrite_clip(p, ti, r, ctx, i, seed, sample_rate, lines);
    const std::string perf = apply_part_performance(p.tracks[ti], recipe_performance(r, ctx.genre, p.tempo_bpm));
    if (!perf.empty()) lines.push_back(perf);
    // Folds neighbouring repeats only, such as one message from two clips in a row; equal lines
    // further apart both stay.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

    const daw::Track& t = p.tracks[ti];
    std::string effects;
    for (std::size_t i = 0; i < t.effects.size(); ++i) effects += (i ? " > " : "") + t.effects[i].name;
    if (effects.empty()) effects = "no effects";
    std::string notes;
    for (std::size_t i = 0; i < lines.size(); ++i) notes += (i ? ", " : "; ") + lines[i];
    return t.name + ": " + r.name + " (" + r.instrument + "; " + effects + ")" + notes;
}

}  // namespace tovu::recipes
