// The import production pipeline: a raw import (a run of consecutive
// tracks that play as written) becomes a produced song. Each stage runs
// only when its option is on, always in the same order, and adds at most
// one line to the summary. The engine lock is held only while the project
// is read or changed directly, never across other commands, which take it
// themselves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "builtins/daw/daw_imp_family.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/nova_layers.h"
#include "daw/fx/effect_presets.h"
#include "daw/fxctx/fx_context.h"
#include "daw/inst/nova_steps.h"
#include "daw/vocal/vocal_utils.h"
#include "feel/energy_sections.h"
#include "imp/feel_presets.h"
#include "imp/part_cleanup.h"
#include "imp/produce_options.h"
#include "mix/genre_mastering.h"
#include "mix/mix_roles.h"
#include "mix/mix_style.h"
#include "music/genre_tables.h"
#include "music/key_detect.h"
#include "platform/number_cast.h"
#include "recipes/recipe_automation.h"
#include "songan/song_report.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "zori/layer_mix.h"
#include "zori/song_context.h"

namespace tovu::runtime {

namespace {

// Rounds to the nearest whole number for summary text: 119.6 becomes "120". A text longer than 63
// characters is cut by snprintf, not written past the buffer.
std::string no_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Keeps the decimal even when it is zero, so a loudness of -14 reads "-14.0".
std::string one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string produce_join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += sep;
        out += items[i];
    }
    return out;
}

// The first entry with the key wins. An absent key and an empty value both give an empty text, so
// callers can't tell them apart.
std::string produce_meta_value(const daw::Project& p, std::string_view key) {
    for (const auto& [k, v] : p.meta)
        if (k == key) return v;
    return {};
}

// A value of blanks counts as missing, which lets the analysis fill in an entry that exists but
// says nothing.
bool meta_has_value(const daw::Project& p, std::string_view key) {
    return std::any_of(p.meta.begin(), p.meta.end(),
                       [&](const auto& kv) { return kv.first == key && !text::utf8_trim(kv.second).empty(); });
}

// Erases every entry with the key before appending, so exactly one remains and it moves to the end
// of the list. The key must not refer to a string inside p.meta, because the erase runs before the
// key is copied.
void meta_replace(daw::Project& p, const std::string& key, std::string value) {
    std::erase_if(p.meta, [&](const auto& kv) { return kv.first == key; });
    p.meta.emplace_back(key, std::move(value));
}

// Tracks first .. first + count (count 0 or less: to the last track),
// within the project.
std::pair<std::size_t, std::size_t> imported_range(std::size_t tracks, double first, double count) {
    // The range is half open and worked out in 64 bits. With 10 tracks, first 4 and count 3 give
    // {4, 7}, while count 0 gives {4, 10}.
    const std::uint64_t a = platform::saturate_u64(first);
    std::uint64_t b = tracks;
    if (count > 0) {
        const std::uint64_t n = platform::saturate_u64(count);
        // Compares before adding, since a huge count would otherwise wrap round to a small end and
        // select the wrong tracks.
        b = a > UINT64_MAX - n ? UINT64_MAX : a + n;
    }
    b = std::min<std::uint64_t>(b, tracks);
    // An empty range is reported as {0, 0}, whatever the first track was; callers test a >= b.
    if (a >= b) return {0, 0};
    return {static_cast<std::size_t>(a), static_cast<std::size_t>(b)};
}

// Sums note lengths per pitch class over the tracks a to b - 1 and lets the detector judge the
// totals. Drum tracks are left out because their keys choose sounds, not pitches. Each note weighs
// at least 0.1, so a note with key 61 and length 0.05 adds 0.1 to class 1. With no notes the
// detector gets an all-zero profile.
music::KeyEstimate key_of_tracks(const daw::Project& p, std::size_t a, std::size_t b) {
    music::PitchProfile profile{};
    for (std::size_t t = a; t < b; ++t) {
        const daw::Track& track = p.tracks[t];
        if (track.instrument_kind == "drums") continue;
        for (const daw::Clip& c : track.clips) {
            if (c.is_audio()) continue;
            for (const daw::Note& n : c.notes) profile[n.key % 12] += std::max(n.len, 0.1);
        }
    }
    return music::detect_key_from_profile(profile);
}

// The song's structure from its parts, each section in bars.
std::vector<imp::BarSection> detect_song_structure(const daw::Project& p, const music::MusicKey& key) {
    std::vector<songan::ReportPart> parts;
    for (const daw::Track& t : p.tracks) {
        if (t.is_audio) continue;
        songan::ReportPart part;
        part.name = t.name;
        part.sound = t.instrument_kind;
        part.notes = daw::vocal::track_theory_notes(t);
        part.role = t.instrument_kind == "drums" ? music::PartRole{music::kRoleDrums} : music::role_of_instrument_name(t.name);
        if (!part.notes.empty()) parts.push_back(std::move(part));
    }
    const double end = feel::finite_song_length(p.tracks);
    if (parts.empty() || !(end > 0)) return {};
    // Counts four beats to the bar and rounds up, so 33 beats give 9 bars and the last partial bar
    // is covered. The cap at 4096 bounds the work for a note placed very far out.
    const std::uint64_t bars = static_cast<std::uint64_t>(std::min(std::ceil(end / 4.0), 4096.0));
    const music::SongReport report = songan::song_report(parts, bars, key.mode, key.tonic);
    std::vector<imp::BarSection> out;
    // The report gives section lengths only; the running bar turns them into start and end.
    // Lengths 4 and 8 become 0 to 4 and 4 to 12.
    double bar = 0;
    for (const music::SongSection& s : report.sections) {
        out.push_back({s.name, bar, bar + s.bars});
        bar += s.bars;
    }
    return out;
}

// True for an empty list too; the front element is then not touched because the predicate never
// runs.
bool all_same_name(const std::vector<imp::BarSection>& s) {
    return std::all_of(s.begin(), s.end(), [&](const imp::BarSection& x) { return x.name == s.front().name; });
}

// Writes the key and the sections into the project's meta entries where they have no value yet, so
// values already there survive a second run. The caller must hold the engine lock.
std::string analyse_stage(daw::Project& p, const music::KeyEstimate& key, double tempo) {
    const std::string key_text = imp::song_key_text(key.key.mode, key.key.tonic);
    if (!meta_has_value(p, "song_key")) p.meta.emplace_back("song_key", key_text);
    std::string ruler = "the ruler's tags kept";
    if (!meta_has_value(p, "sections")) {
        std::vector<std::string> items;
        const std::vector<imp::BarSection> found = detect_song_structure(p, key.key);
        // A single section is accepted as it is, but two or more that share one name tell nothing
        // about the form, so those fall through to the energy-based sections. An empty result
        // takes the same way: verse, verse is rejected, verse, chorus is kept.
        if (found.size() == 1 || (found.size() >= 2 && !all_same_name(found))) {
            items = imp::section_meta_items(found);
        } else {
            items = feel::daw_format_items(
                feel::detect_energy_sections(p.tracks, std::max(feel::finite_song_length(p.tracks), 0.0)));
        }
        std::string text = produce_join(items, ";");
        if (!text.empty()) {
            meta_replace(p, "sections", std::move(text));
            ruler = "tagged on the ruler";
        }
    }
    // Read back from the meta entry rather than from the result above, so the count and names in
    // the summary are right for kept tags and new ones alike.
    std::vector<feel::SectionSpan> sections;
    for (const recipes::SectionSpan& r : recipes::project_sections_from_meta(p)) sections.push_back({r.name, r.start, r.end});
    return "analysed: " + key_text + ", " + no_decimals(tempo) + " bpm, " + std::to_string(sections.size()) +
           " sections (" + imp::section_names_line(sections) + ") " + ruler;
}

// A track that the humanise stage hands on to the articulation stage: its index in the whole
// project, and the preset's articulation amount times the option amount.
struct Candidate {
    std::size_t track = 0;
    double amount = 0;
};

// Humanises the tracks a to b - 1 in place and collects the candidates for articulation_stage,
// which has to run later because it dispatches commands. The caller must hold the engine lock.
std::string performance_stage(daw::Project& p, std::size_t a, std::size_t b, const imp::ProduceOptions& o,
                              std::vector<Candidate>& candidates) {
    std::uint64_t parts = 0, moved = 0, pulled = 0;
    std::vector<std::string> used;
    for (std::size_t t = a; t < b; ++t) {
        // Presets are chosen by position within the import, so the first imported track is part 0
        // even when it is track 5 of the project.
        const std::string preset = imp::part_preset(o, t - a);
        if (preset == "off") continue;
        daw::Track& track = p.tracks[t];
        const imp::HumaniseResult r = imp::humanise_track(track, preset, o.amount, o.seed, t);
        if (r.applied) {
            ++parts;
            moved += r.moved;
            pulled += r.pulled;
            if (std::find(used.begin(), used.end(), preset) == used.end()) used.push_back(preset);
        }
        // Does not depend on r.applied: a track the humaniser left alone can still be articulated.
        // Drums and tracks without an instrument are excluded. A preset amount of 0.5 with an
        // option amount of 0.6 makes a candidate of 0.3.
        const double artic = imp::humanise_articulation_amount(preset);
        if (artic > 0 && track.instrument_kind != "drums" && track.instrument) candidates.push_back({t, artic * o.amount});
    }
    if (parts == 0) return {};
    return "performance: " + produce_join(used, " / ") + " at " + no_decimals(o.amount * 100.0) + "% on " +
           std::to_string(parts) + " part(s) (" + std::to_string(moved) + " notes moved, " + std::to_string(pulled) +
           " pulled towards the grid)";
}

// A whole count from a command's answer: nothing for errors and other
// shapes, negative answers count 0.
std::optional<std::uint64_t> answer_count(const DawReply& r) {
    if (r.error || r.value.kind != DawValue::Number || std::isnan(r.value.number)) return std::nullopt;
    return platform::saturate_u64(std::trunc(r.value.number));
}

// Drives one begin, apply, end sequence per candidate; the answer to begin is the number of apply
// steps. Must be called without the engine lock, because each dispatched command takes it.
std::string articulation_stage(DawState& st, const std::vector<Candidate>& candidates, std::uint64_t seed) {
    std::uint64_t lanes = 0;
    for (const Candidate& c : candidates) {
        // Adding the track index to the seed gives each track its own variation while a rerun with
        // the same seed repeats it. The amount is held within 0.05 to 1, so a candidate of 0.02 is
        // sent as 0.05.
        const DawReply begin = daw_dispatch(
            st, "daw_artic_begin",
            {DawValue::str("song"), DawValue::num(static_cast<double>(c.track)), DawValue::num(0),
             DawValue::num(static_cast<double>(seed + c.track)), DawValue::num(std::clamp(c.amount, 0.05, 1.0)),
             DawValue::str(""), DawValue::num(0)});
        // A failed begin gives zero steps, so nothing is applied for that track and the loop goes
        // on to the next.
        const std::uint64_t steps = answer_count(begin).value_or(0);
        for (std::uint64_t i = 0; i < steps; ++i)
            lanes += answer_count(daw_dispatch(st, "daw_artic_apply",
                                               {DawValue::num(static_cast<double>(i)), DawValue::str("")}))
                         .value_or(0);
        daw_dispatch(st, "daw_artic_end", {});
    }
    if (lanes == 0) return {};
    return "articulation: " + std::to_string(lanes) + " lane(s) from the Articulator";
}

// Sets each role through the command and counts only those it accepted, grouped by role word in
// the order the words first appear. Must be called without the engine lock.
std::string roles_stage(DawState& st, const std::vector<mix::TrackRoleEntry>& roles) {
    std::vector<std::pair<std::string, std::uint64_t>> counts;
    for (const mix::TrackRoleEntry& e : roles) {
        const std::string word(mix::mix_role_word(e.role));
        const DawReply r = daw_dispatch(st, "daw_mix_set_role",
                                        {DawValue::num(static_cast<double>(e.track)), DawValue::str(word)});
        if (r.error) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == word; });
        if (it == counts.end()) counts.emplace_back(word, 1);
        else ++it->second;
    }
    if (counts.empty()) return {};
    return "roles: " + produce_join(imp::role_count_texts(counts), ", ");
}

// Lets nova_layers work on every role entry in turn and gathers the layers it reports in added.
// What it needs from the project is copied under the lock first, so the lock is free while layers
// are made.
std::string nova_stage(DawState& st, const std::vector<mix::TrackRoleEntry>& roles, std::uint64_t seed,
                       std::vector<std::uint64_t>& added) {
    std::vector<daw::SectionSpan> sections;
    std::vector<std::string> kinds;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        for (const recipes::SectionSpan& r : recipes::project_sections_from_meta(p))
            sections.push_back({r.name, r.start, r.end});
        // Keeps kinds parallel to roles: a track that no longer exists still gets an empty entry,
        // otherwise kinds[i] below would belong to another track.
        for (const mix::TrackRoleEntry& e : roles)
            kinds.push_back(e.track < p.tracks.size() ? p.tracks[e.track].instrument_kind : std::string());
    }
    std::vector<std::string> notes;
    bool bass_taken = false;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const mix::TrackRoleEntry& e = roles[i];
        // Either the role or the label can mark a bass, but just the first such track whose
        // instrument is "nova" is passed on as the bass; bass_taken blocks the later ones.
        const bool candidate = e.role == mix::kRoleBass || e.label.find("bass") != std::string::npos;
        const bool nova_bass = candidate && kinds[i] == "nova";
        const bool bass = nova_bass && !bass_taken;
        if (bass) bass_taken = true;
        // The factor 31 spreads the seeds by track: seed 7 gives 7 for track 0 and 100 for track
        // 3, the same on each run.
        auto [layers, note] = nova_layers(st, e.track, sections, seed + 31 * e.track, bass);
        added.insert(added.end(), layers.begin(), layers.end());
        if (!note.empty()) notes.push_back(std::move(note));
    }
    if (notes.empty()) return {};
    return "Zori: " + produce_join(notes, "; ");
}

// Searches the whole project, so a kick outside the imported range can drive the ducking. The
// first drum track with a note on 35 or 36, the General MIDI bass drum keys, wins; duck_stage
// passes the same two keys to the duck command.
std::optional<std::size_t> find_kick(const daw::Project& p) {
    for (std::size_t t = 0; t < p.tracks.size(); ++t) {
        const daw::Track& track = p.tracks[t];
        if (track.instrument_kind != "drums") continue;
        for (const daw::Clip& c : track.clips) {
            if (c.is_audio()) continue;
            for (const daw::Note& n : c.notes)
                if (n.key == 35 || n.key == 36) return t;
        }
    }
    return std::nullopt;
}

bool has_duck_route_into(const daw::Project& p, std::size_t track) {
    return std::any_of(p.routes.begin(), p.routes.end(),
                       [&](const daw::Route& r) { return r.kind == daw::RouteKind::Duck && r.to == track; });
}

// Ducks the role tracks under the first kick found: picks settings from role and genre, adds the
// route by command, then writes the settings into the effect slot that the command names. The lock
// is taken in short pieces between the commands, so each piece checks the project afresh.
std::string duck_stage(DawState& st, const std::vector<mix::TrackRoleEntry>& roles, const std::string& genre,
                       double tempo, std::uint8_t tonic, std::uint64_t seed) {
    zori::NovaSongContext ctx;
    ctx.genre = genre;
    ctx.pump = zori::genre_pump(genre);
    ctx.tempo = zori::context_tempo(tempo);
    ctx.tonic = tonic;
    ctx.seed = seed;
    std::optional<std::size_t> kick;
    {
        auto g = st.lock();
        kick = find_kick(st.engine().project);
    }
    if (!kick) return "ducking: no kick to duck under";
    std::uint64_t ducked = 0;
    double deepest = 0;
    for (const mix::TrackRoleEntry& e : roles) {
        if (e.track == *kick) continue;
        const auto word = imp::duck_word_of_role(e.role, e.label);
        if (!word) continue;
        const auto settings = zori::nova_duck_settings(*word, 0, ctx);
        if (!settings) continue;
        {
            // A track that something already ducks is left as it is, so a second run does not
            // stack another Ducker route on it.
            auto g = st.lock();
            if (has_duck_route_into(st.engine().project, e.track)) continue;
        }
        const DawReply r = daw_dispatch(st, "daw_duck_add",
                                        {DawValue::num(static_cast<double>(*kick)),
                                         DawValue::num(static_cast<double>(e.track)), DawValue::str("35,36"),
                                         DawValue::num(1)});
        // The settings can't be written without the slot index, the second item of the answer, so
        // any other shape skips the track.
        if (r.error || r.value.kind != DawValue::List || r.value.list.size() < 2 ||
            r.value.list[1].kind != DawValue::Number)
            continue;
        const double slot_number = r.value.list[1].number;
        // Only settings that reached a Ducker count: a slot index the track
        // does not have ducks nothing that this run set.
        bool applied = false;
        std::optional<double> depth;
        {
            auto g = st.lock();
            daw::Project& p = st.engine().project;
            // The lock was released after the command, so track and slot are checked again before
            // indexing. A NaN slot number fails the comparison with 0 and is never cast.
            if (e.track < p.tracks.size() && slot_number >= 0 &&
                slot_number < static_cast<double>(p.tracks[e.track].effects.size())) {
                daw::FxSlot& slot = p.tracks[e.track].effects[static_cast<std::size_t>(slot_number)];
                for (const auto& [name, value] : *settings) {
                    // Parameters are matched by name, so a setting the slot does not have is
                    // passed over and the others still apply.
                    auto it = std::find_if(slot.params.begin(), slot.params.end(),
                                           [&](const daw::OwnedParam& q) { return q.name == name; });
                    if (it == slot.params.end()) continue;
                    daw::fx_slot_set_param(slot, static_cast<std::size_t>(it - slot.params.begin()), value);
                    applied = true;
                    // Converted to decibels for the summary only: a depth of 0.4 is reported as 12
                    // dB.
                    if (name == "depth") depth = value * 30.0;
                }
            }
        }
        if (!applied) continue;
        ++ducked;
        deepest = std::max(deepest, depth.value_or(0.0));
    }
    // Counted from the routes after the loop, so routes that were there before this stage are
    // included.
    std::uint64_t nova_routes = 0;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        for (const daw::Route& r : p.routes)
            if (r.kind == daw::RouteKind::Duck && r.to < p.tracks.size() && p.tracks[r.to].instrument_kind == "nova")
                ++nova_routes;
    }
    if (ducked == 0) {
        // Pad and bass serve as the probe for the genre: when neither has settings, the summary
        // blames the genre; otherwise there was simply nothing left to duck.
        if (!zori::nova_duck_settings("pad", 0, ctx) && !zori::nova_duck_settings("bass", 0, ctx))
            return "ducking: none (" + genre + " does not pump)";
        return "ducking: " + std::to_string(nova_routes) + " Zori track(s), nothing else to duck";
    }
    std::string line = "ducking: " + std::to_string(ducked) + " track(s) under the kick (up to " +
                       no_decimals(deepest) + " dB)";
    if (nova_routes != 0) line += ", " + std::to_string(nova_routes) + " Zori route(s)";
    return line;
}

// Puts the genre's mastering preset at the end of the master chain. The loudness target goes into
// the summary text; the sound comes from the preset's parameters.
std::string master_stage(DawState& st, const std::string& genre, const imp::ProduceOptions& o) {
    const std::string preset(mix::master_preset_for_genre(genre));
    double target = 0;
    std::string note;
    const auto presets = mix::mix_loudness_presets();
    // Choices 1 to 9 pick a loudness preset if the table has that entry and its target is a
    // number. No choice, 0 or anything higher uses the genre's target.
    if (o.loud && *o.loud >= 1 && *o.loud <= 9 && *o.loud < presets.size() && !std::isnan(presets[*o.loud].target)) {
        target = presets[*o.loud].target;
        note = std::string(presets[*o.loud].name);
    } else {
        std::string canon = daw::canonical_genre(genre);
        if (canon.empty()) canon = "unknown";
        target = mix::genre_loudness_target(canon);
        note = "the " + genre + " target";
    }
    const std::string aim = one_decimal(target) + " LUFS (" + note + ")";
    // Held to the end of the method, so no other change can slip in between the search for an
    // existing master and the append.
    auto g = st.lock();
    daw::DawEngine& e = st.engine();
    daw::Project& p = e.project;
    // An active Tovu Master ends the stage with the chain untouched; a bypassed one does not
    // count, and a new slot is added after it.
    for (const daw::FxSlot& s : p.master_effects)
        if (s.name == "Tovu Master" && !s.bypass) return "master: kept the Tovu Master already there, aiming at " + aim;
    std::optional<daw::FxSlot> made = daw::fx_slot_new("Tovu Master", e.sample_rate);
    if (!made) return {};
    for (const daw::EffectPreset& fp : daw::effect_presets("Tovu Master")) {
        if (fp.name != preset) continue;
        for (const daw::ParamDefault& pair : fp.pairs) {
            // The check has to come before the clamp, because std::clamp lets NaN through.
            if (!std::isfinite(pair.value)) continue;
            auto it = std::find_if(made->params.begin(), made->params.end(),
                                   [&](const daw::OwnedParam& q) { return q.name == pair.name; });
            if (it == made->params.end()) continue;
            daw::fx_slot_set_param(*made, static_cast<std::size_t>(it - made->params.begin()),
                                   std::clamp(pair.value, 0.0f, 1.0f));
        }
        break;
    }
    // Limiters already in the chain are bypassed rather than removed, so their settings stay in
    // the project.
    for (daw::FxSlot& s : p.master_effects)
        if (s.name == "Limiter") s.bypass = true;
    p.master_effects.push_back(std::move(*made));
    p.limiter = true;
    return "master: Tovu Master \"" + preset + "\" at the end of the chain, aiming at " + aim;
}

}  // namespace

std::string produce_imported(DawState& st, double first, double count, std::string_view genre_text,
                             std::string_view options) {
    // The steps below share a, b, key, roles and candidates, so their order matters: the key is
    // read from the notes as imported, cleaning comes before humanising, and roles are worked out
    // from the result.
    const imp::ProduceOptions o = imp::read_produce_options(options);
    std::string genre = text::ascii_lower(text::utf8_trim(genre_text));
    std::size_t a = 0, b = 0;
    double tempo = 120;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // The argument comes first, then the genre stored in the project, then "pop". Just the
        // argument is lowercased.
        if (genre.empty()) genre = std::string(text::utf8_trim(produce_meta_value(p, "ai.genre")));
        if (genre.empty()) genre = "pop";
        std::tie(a, b) = imported_range(p.tracks.size(), first, count);
        if (o.records_genre()) meta_replace(p, "ai.genre", genre);
        tempo = p.tempo_bpm;
    }
    if (a >= b) {
        // The genre entry may have been written: the run counts as an edit
        // like every other run.
        st.edited();
        return "Nothing to produce: no imported tracks";
    }
    std::vector<std::string> report;
    auto add = [&](std::string line) {
        if (!line.empty()) report.push_back(std::move(line));
    };
    // Worked out even with the analysis off, because the ducking needs the tonic.
    music::KeyEstimate key;
    std::vector<Candidate> candidates;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // The lock was free since the range was computed, so the end is cut again to the tracks
        // that still exist.
        b = std::min(b, p.tracks.size());
        key = key_of_tracks(p, a, b);
        if (o.analyse) add(analyse_stage(p, key, tempo));
    }
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        b = std::min(b, p.tracks.size());
        if (o.clean) {
            imp::CleanCounts sum;
            for (std::size_t t = a; t < b; ++t) sum += imp::clean_imported_track(p.tracks[t]);
            add(imp::clean_up_line(sum));
        }
        add(performance_stage(p, a, b, o, candidates));
    }
    add(articulation_stage(st, candidates, o.seed));
    std::vector<mix::TrackRoleEntry> roles;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        // Fixed before nova_stage runs, so the layer tracks it adds get no role entry and
        // duck_stage does not visit them.
        std::vector<std::size_t> indices;
        for (std::size_t t = a; t < b && t < p.tracks.size(); ++t) indices.push_back(t);
        // Computed whether or not the roles option is on, since the layer and ducking stages also
        // work from this list; the option decides only whether roles are written to the project.
        roles = mix::track_role_entries(p.tracks, indices);
    }
    if (o.roles) add(roles_stage(st, roles));
    std::vector<std::uint64_t> added;
    if (o.nova) add(nova_stage(st, roles, o.seed, added));
    if (o.duck) add(duck_stage(st, roles, genre, tempo, key.key.tonic, o.seed));
    if (o.master) add(master_stage(st, genre, o));
    if (!added.empty()) add(std::to_string(added.size()) + " layer track(s) added");
    st.edited();
    if (report.empty()) return "Imported as written (no production stage on)";
    return "Produced as " + genre + ": " + produce_join(report, "; ");
}

}  // namespace tovu::runtime
