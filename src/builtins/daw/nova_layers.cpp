/*
 * Turns one plain synthesizer track into a layered part: it varies the sound, shapes the notes,
 * trades drop bars with partner tracks, adds sub, top or pluck layers, and finally sets low cuts
 * and ducking. nova_layers drives these steps in a fixed order, since later ones read what earlier
 * ones left in the project. The engine lock is taken for short stretches and released around track
 * creation and tuning checks, so tracks are looked up again by index each time. Tuning checks can
 * be started beforehand on other threads and are found again by sample rate and exact parameter
 * values.
 */
#include "builtins/daw/nova_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <tuple>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "daw/inst/nova.h"
#include "daw/inst/nova_layout.h"
#include "daw/inst/nova_steps.h"
#include "daw/patch/preset_lookup.h"
#include "daw/project/polyphony.h"
#include "daw/vocal/tuning_check.h"
#include "music/key_detect.h"
#include "music/keys.h"
#include "seqhelp/note_rewrites.h"
#include "text/text_case.h"
#include "zori/layer_mix.h"
#include "zori/patch_choice.h"
#include "zori/section_automation.h"

namespace tovu::runtime {

namespace {

using daw::NovaPreset;
using daw::SectionSpan;
using zori::NovaSongContext;
using zori::NovaVariant;

// A track that takes part in the final low cut and ducking pass. kind is its part in the stack: 0
// for a main or partner track without bass layers, 1 for the same with them, 2 for a new sub, 3
// for the top layer and 4 for the pluck double.
struct Involved {
    const NovaPreset* preset;
    std::uint64_t track;
    std::uint8_t kind;
};

struct ClipSpan {
    double start, len;
};

bool is_drop(const SectionSpan& s) { return daw::is_drop_section(s.name); }

bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The pointer leads into p.meta, so it may be used only while the project stays locked and its
// meta unchanged. A missing key gives null, which callers tell apart from an empty value.
const std::string* nova_layers_meta_value(const daw::Project& p, std::string_view key) {
    for (const auto& [k, v] : p.meta)
        if (k == key) return &v;
    return nullptr;
}

// Copies only positions and lengths, so they can still be used after the lock is released and the
// track's clips have changed.
std::vector<ClipSpan> clip_spans(const daw::Track& t) {
    std::vector<ClipSpan> out;
    for (const daw::Clip& c : t.clips) out.push_back({c.start, c.len});
    return out;
}

std::string nova_layers_fixed0(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string joined(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Collects what the variant choices depend on. The genre comes from the project, else from the
// preset's first genre, else "edm"; a blank entry counts as missing. The same project, preset and
// seed must lead to the same context, because checks started ahead are found again only by equal
// values.
NovaSongContext song_context(const daw::Project& p, const NovaPreset& preset, std::uint64_t seed) {
    NovaSongContext ctx;
    const std::string* genre = nova_layers_meta_value(p, "ai.genre");
    if (genre && !blank(*genre))
        ctx.genre = *genre;
    else if (!preset.genres.empty())
        ctx.genre = preset.genres.front();
    else
        ctx.genre = "edm";
    ctx.tempo = zori::context_tempo(p.tempo_bpm);
    ctx.seed = seed;
    ctx.pump = zori::genre_pump(ctx.genre);
    const std::string* key_text = nova_layers_meta_value(p, "song_key");
    std::optional<music::MusicKey> key = key_text ? music::parse_key_name(*key_text) : std::nullopt;
    if (key) {
        ctx.tonic = static_cast<std::uint8_t>(key->tonic % 12);
    } else {
        // Without a readable song key, the tonic is detected from how long each pitch class sounds
        // over the tracks that are not drums. Octaves fold together: keys 36 and 48 both add to
        // class 0. Each note counts for at least 0.1, so very short notes still have a say.
        music::PitchProfile profile{};
        for (const daw::Track& t : p.tracks) {
            if (t.instrument_kind == "drums") continue;
            for (const music::TheoryNote& n : track_theory_notes(t))
                profile[n.key % 12] += std::max(n.length, 0.1);
        }
        ctx.tonic = static_cast<std::uint8_t>(music::detect_key_from_profile(profile).key.tonic % 12);
    }
    return ctx;
}

// The Ducker or EQ settings by parameter name on one slot.
void set_slot_param(daw::FxSlot& slot, std::string_view name, float value) {
    for (std::size_t i = 0; i < slot.params.size(); ++i)
        if (slot.params[i].name == name) {
            daw::fx_slot_set_param(slot, i, value);
            return;
        }
}

void append_clip(daw::Track& t, std::string name, double start, double len, std::vector<daw::Note> notes) {
    daw::Clip c;
    c.name = std::move(name);
    c.start = start;
    c.len = len;
    c.notes = std::move(notes);
    t.clips.push_back(std::move(c));
}

struct LayerResult {
    std::vector<Involved> entries;
    std::vector<std::string> notes;
};

bool prefix_layer(std::string_view name, std::string_view prefix) { return name.size() >= 9 && name.starts_with(prefix); }

// Drop bars meant for a partner that could not be added go back to the clip
// they came from, so the bass still plays them.
void return_switch_notes(daw::Track& t, std::vector<zori::SwitchSegment>& segments) {
    for (zori::SwitchSegment& s : segments) {
        // A clip is recognised by exactly equal start and length. If none matches, the notes
        // return in a new clip of their own, so they are not lost.
        const auto clip = std::find_if(t.clips.begin(), t.clips.end(), [&](const daw::Clip& c) {
            return !c.is_audio() && c.start == s.start && c.len == s.len;
        });
        if (clip == t.clips.end()) {
            append_clip(t, "switch", s.start, s.len, std::move(s.notes));
            continue;
        }
        for (daw::Note& n : s.notes) clip->notes.push_back(std::move(n));
        // The returned notes were appended at the end, so the clip is put back in order of start.
        // The stable sort keeps notes that start together in their previous order.
        std::stable_sort(clip->notes.begin(), clip->notes.end(),
                         [](const daw::Note& a, const daw::Note& b) { return a.start < b.start; });
    }
    segments.clear();
}

// Finds or makes a sub track, silences the sub inside the bass and its partners, then adds a top
// layer for the drops if the preset and genre want one. Without a sub track it stops early and
// leaves the instruments' own sub on. Only tracks created here go into entries, so a sub that was
// already there is not cut or ducked again.
LayerResult add_bass_layers(DawState& st, std::uint64_t main, const NovaPreset& preset,
                            const std::vector<std::uint64_t>& partners, const std::vector<music::TheoryNote>& summary,
                            const std::vector<ClipSpan>& spans, std::span<const SectionSpan> sections,
                            const NovaSongContext& ctx) {
    LayerResult out;
    const float rate = st.sample_rate();
    std::optional<std::uint64_t> sub;
    std::string sub_name;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        for (std::size_t i = 0; i < p.tracks.size(); ++i) {
            const daw::Track& t = p.tracks[i];
            // The bass and its switch partners cannot serve as their own sub, even if their name
            // or preset would match.
            if (i == main || std::find(partners.begin(), partners.end(), i) != partners.end()) continue;
            if (t.instrument_kind == "drums" || t.instrument_kind == "audio" || t.instrument_kind == "voice") continue;
            const NovaPreset* tp = t.instrument_kind == "nova" ? zori::find_nova_preset(t.patch) : nullptr;
            if (track_name_has_word(t.name, "sub") || (tp && tp->family == "sub")) {
                sub = i;
                sub_name = t.name;
                break;
            }
        }
    }
    bool fill = false;
    if (sub) {
        // An existing sub track gets notes only if its name starts with "Sub Layer", the name
        // given to new ones below. Another track that merely has the word "sub" in its name is
        // taken as the sub but keeps its part as it is.
        fill = prefix_layer(sub_name, "Sub Layer");
    } else {
        const std::string name(zori::pick_sub_preset(ctx.genre, ctx.seed));
        sub = add_nova_track(st, name, "Sub Layer · " + name);
        if (!sub) return out;
        if (const NovaPreset* sp = daw::nova_preset_named(name)) out.entries.push_back({sp, *sub, 2});
        fill = true;
    }
    if (fill) {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (*sub < p.tracks.size()) {
            daw::Track& t = p.tracks[*sub];
            const NovaPreset* sp = zori::find_nova_preset(t.patch);
            // Without a known preset for the track, the sub notes are placed between keys 24 and
            // 36.
            const int lo = sp ? sp->range_low : 24, hi = sp ? sp->range_high : 36;
            const std::vector<zori::SubNote> candidates = zori::sub_layer_notes(summary, lo, hi);
            const std::vector<music::TheoryNote> own = track_theory_notes(t);
            // The track may already hold a sub line, for instance from another bass. Candidates
            // that this line covers are left out, so the two do not pile up.
            const std::vector<zori::SubNote> kept = drop_covered_notes(candidates, own);
            std::vector<music::TheoryNote> sub_notes;
            for (const zori::SubNote& n : kept) sub_notes.push_back({n.start, n.len, n.vel, n.key});
            for (const ClipSpan& span : spans) {
                std::vector<daw::Note> notes = daw::notes_in_window(sub_notes, span.start, span.len, span.start, span.len);
                if (!notes.empty()) append_clip(t, "sub", span.start, span.len, std::move(notes));
            }
        }
    }
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // The sub now has a track of its own, so the oscillator for it is turned off in the main
        // track and in each partner.
        std::vector<std::uint64_t> off = partners;
        off.insert(off.begin(), main);
        for (std::uint64_t i : off)
            if (i < p.tracks.size() && p.tracks[i].instrument) p.tracks[i].instrument->set_param("sub on", 0.0f);
        const std::string shown = *sub < p.tracks.size() ? p.tracks[*sub].name : std::string();
        out.notes.push_back("the sub on " + shown + ", its own sub off and cut below " +
                            nova_layers_fixed0(zori::layer_cut_hz(preset.name)) + " Hz");
    }
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        const bool has_top = std::any_of(p.tracks.begin(), p.tracks.end(),
                                         [](const daw::Track& t) { return prefix_layer(t.name, "Top Layer"); });
        // One top layer serves the whole project: if a track with that prefix exists, no second
        // one is made. The notes about the sub are still returned.
        if (has_top || !zori::wants_top_layer(preset, ctx.genre)) return out;
    }
    const std::optional<std::uint64_t> top = add_nova_track(st, preset.name, "Top Layer · " + preset.name);
    if (!top) return out;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        daw::OwnedParams pairs;
        float level = 0.0f;
        if (main < p.tracks.size()) {
            if (p.tracks[main].instrument) pairs = p.tracks[main].instrument->params_owned();
            // The top layer sits below the bass: a main level of 0.8 gives 0.44. If the main track
            // is gone, the level stays 0.
            level = p.tracks[main].level * 0.55f;
        }
        if (*top < p.tracks.size()) {
            daw::Track& t = p.tracks[*top];
            if (t.instrument) {
                // The main track's settings go in first and the drive is read back afterwards,
                // because the overrides are worked out from the drive the layer now has.
                t.instrument->set_params(pairs);
                float drive = 0.0f;
                for (const daw::ParamView& v : t.instrument->params())
                    if (v.name == "dist drive") drive = v.value;
                for (const auto& [name, value] : zori::top_layer_overrides(drive, ctx)) t.instrument->set_param(name, value);
            }
            t.level = level;
            for (const ClipSpan& span : spans) {
                // Only notes within drop sections are taken, clip by clip. A span without any gets
                // no empty clip.
                std::vector<daw::Note> notes = daw::drop_notes_in_window(summary, span.start, span.len, sections, span.start);
                if (!notes.empty()) append_clip(t, "top", span.start, span.len, std::move(notes));
            }
        }
    }
    (void)rate;
    // The top layer has no variant of its own, so it gets the macro lanes alone. The added 9 gives
    // it a different seed from the main track's.
    write_nova_automation(st, *top, preset, nullptr, sections, ctx, ctx.seed + 9);
    out.entries.push_back({&preset, *top, 3});
    out.notes.push_back("a top layer in the drops (driven, wide, above 600 Hz)");
    return out;
}

// Adds a quieter pluck that doubles the main part in the drops. It returns nothing if a track
// already has "pluck" in its name, if no preset or drop notes are found, or if the track cannot be
// added.
std::optional<std::tuple<const NovaPreset*, std::uint64_t, std::string>> add_pluck_double(
    DawState& st, std::uint64_t main, float main_level, std::span<const SectionSpan> sections,
    const NovaSongContext& ctx) {
    std::vector<zori::SwitchSegment> segments;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        for (const daw::Track& t : p.tracks)
            if (track_name_has_word(t.name, "pluck")) return std::nullopt;
    }
    std::string name = zori::pick_nova_patch_for_role(ctx.genre, "pluck", 0, ctx.seed, daw::role_poly_class("pluck"))
                           .value_or("Crystal Pluck");
    const NovaPreset* preset = daw::nova_preset_named(name);
    if (!preset) return std::nullopt;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (main >= p.tracks.size()) return std::nullopt;
        for (daw::ClipDropNotes& d : daw::drop_notes_by_clip(p.tracks[main].clips, sections))
            segments.push_back({d.start, d.len, std::move(d.notes)});
    }
    // Checked before the track is created, so a song without drop notes does not end up with an
    // empty pluck track.
    if (segments.empty()) return std::nullopt;
    const std::optional<std::uint64_t> index = add_nova_track(st, name, "Pluck Double · " + name);
    if (!index) return std::nullopt;
    const NovaVariant variant = zori::make_nova_variant(*preset, ctx);
    // If the tuning check refuses the variant, the double keeps its factory sound, and the
    // automation below leaves out the variant's lanes to match.
    const bool accepted = apply_nova_variant(st, st.sample_rate(), *index, *preset, variant);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (*index >= p.tracks.size()) return std::nullopt;
        daw::Track& t = p.tracks[*index];
        t.level = main_level * 0.5f;
        for (zori::SwitchSegment& s : segments)
            append_clip(t, "double", s.start, s.len, soften_double_notes(std::move(s.notes)));
        zori::shape_nova_part(*preset, t.clips, sections, &ctx);
    }
    write_nova_automation(st, *index, *preset, accepted ? &variant : nullptr, sections, ctx, ctx.seed + 13);
    return std::tuple{preset, *index, "doubled by " + name + " in the drops"};
}

}  // namespace

// Compares whole words, so "Sub Bass" contains "sub" but "Subway" does not. Only the name is put
// in lower case, so the word has to be given in lower case.
bool track_name_has_word(std::string_view name, std::string_view word) {
    for (const std::string& w : daw::split_words(text::utf8_to_lower(name)))
        if (w == word) return true;
    return false;
}

// Keeps a candidate if existing notes cover less than a tenth of its length. For a length of 2 the
// limit is 0.2: a total overlap of 0.15 keeps it and 0.5 drops it. Pitch plays no part, and
// overlaps of several notes add up. A candidate of zero length is dropped, because 0 is not less
// than 0.
std::vector<zori::SubNote> drop_covered_notes(std::span<const zori::SubNote> candidates,
                                              std::span<const music::TheoryNote> existing) {
    std::vector<zori::SubNote> out;
    for (const zori::SubNote& c : candidates) {
        double overlap = 0.0;
        for (const music::TheoryNote& e : existing)
            overlap += std::max(0.0, std::min(c.start + c.len, e.start + e.length) - std::max(c.start, e.start));
        if (overlap < 0.1 * c.len) out.push_back(c);
    }
    return out;
}

std::vector<daw::Note> soften_double_notes(std::vector<daw::Note> notes) {
    return seqhelp::layer_notes_softened(std::move(notes));
}

// A sound with less than a quarter of pitched content is accepted without regard to cents.
// Otherwise both limits hold: a median of -20 with a worst of 50 passes, while a worst of 60
// fails.
bool tuning_accepts(float median_cents, float worst_cents, float pitched_ratio) {
    return pitched_ratio < 0.25f || (std::abs(median_cents) <= 30.0f && worst_cents <= 55.0f);
}

// Creates the track through the same commands a caller would use and returns its index, or nothing
// if the preset or the track is not to be had. The callers here release the engine lock before
// this call.
std::optional<std::uint64_t> add_nova_track(DawState& st, std::string_view preset, std::string_view name) {
    const std::optional<std::string> path = daw::find_instrument_preset("nova", preset);
    if (!path) return std::nullopt;
    const DawReply r = daw_dispatch(st, "daw_track_add", {DawValue::str("nova"), DawValue::str(*path)});
    const double index = !r.error && r.value.kind == DawValue::Number ? r.value.number : -1.0;
    // Written as a negation so that a NaN index is refused as well, since each comparison with NaN
    // is false.
    if (!(index >= 0.0)) return std::nullopt;
    (void)daw_dispatch(st, "daw_track_set_name", {DawValue::num(index), DawValue::str(std::string(name))});
    // Converting a double too large for 64 bits is undefined, so huge values become the largest
    // index, which the later bounds checks turn away.
    return index >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(index);
}

namespace {

// A variant's tune check: a fresh Zori set to its values.
daw::vocal::TuningCheck measure_variant(float rate, const std::vector<float>& values) {
    daw::TovuNova scratch(rate);
    const daw::NovaLayout& L = daw::nova_layout();
    daw::OwnedParams pairs;
    for (std::size_t i = 0; i < std::min(values.size(), L.params.size()); ++i)
        pairs.push_back({L.params[i].name, values[i]});
    scratch.set_params(pairs);
    return daw::vocal::check_tuning(scratch, rate);
}

// Tuning checks started before they are needed, kept as a part of DawState. Rate and values
// together form the key, compared exactly, so a changed value means a miss and not a wrong answer.
struct NovaChecksAhead {
    struct Kept {
        float rate;
        std::vector<float> values;
        std::shared_future<daw::vocal::TuningCheck> check;
    };
    // The starter's threads add checks while the build waits for its picks.
    std::mutex mu;
    std::vector<Kept> kept;

    bool has(float rate, const std::vector<float>& values) {
        const std::lock_guard<std::mutex> lock(mu);
        for (const Kept& k : kept)
            if (k.rate == rate && k.values == values) return true;
        return false;
    }
    // A check whose thread cannot be started is measured when it is asked for.
    void start(float rate, std::vector<float> values) {
        // The task takes its own copy of the values, which leaves the original free to be moved
        // into the list. It is started before mu is taken, so other threads are not held up by the
        // start.
        auto check = std::async(std::launch::async | std::launch::deferred,
                                [rate, values] { return measure_variant(rate, values); });
        const std::lock_guard<std::mutex> lock(mu);
        kept.push_back({rate, std::move(values), check.share()});
    }
};

// Uses a check started ahead if there is one for the same rate and values, and otherwise measures
// on the spot. A miss therefore costs time but does not change the result.
daw::vocal::TuningCheck variant_check(DawState& st, float rate, const std::vector<float>& values) {
    if (NovaChecksAhead* ahead = st.find_part<NovaChecksAhead>()) {
        std::shared_future<daw::vocal::TuningCheck> found;
        {
            const std::lock_guard<std::mutex> lock(ahead->mu);
            for (const NovaChecksAhead::Kept& k : ahead->kept)
                if (k.rate == rate && k.values == values) {
                    found = k.check;
                    break;
                }
        }
        // The future was copied under the lock and is waited for outside it. Waiting with mu held
        // would stop other threads from adding their checks.
        if (found.valid()) return found.get();
    }
    return measure_variant(rate, values);
}

}  // namespace

// Starts the checks that nova_layers will ask for and returns how many were new. The seeds must be
// the ones given to nova_layers later, since a different seed can lead to other values and so to a
// check that is not found.
std::size_t measure_nova_checks_ahead(DawState& st,
                                      std::span<const std::pair<std::uint64_t, std::uint64_t>> track_seeds) {
    const float rate = st.sample_rate();
    std::size_t started = 0;
    NovaChecksAhead& ahead = st.part<NovaChecksAhead>();
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    for (const auto& [track, seed] : track_seeds) {
        if (track >= p.tracks.size() || p.tracks[track].instrument_kind != "nova") continue;
        const NovaPreset* preset = zori::find_nova_preset(p.tracks[track].patch);
        // Effect presets are passed over because apply_nova_variant does not check their tuning.
        if (!preset || preset->role == "fx") continue;
        const NovaVariant variant = zori::make_nova_variant(*preset, song_context(p, *preset, seed));
        std::vector<float> values = zori::nova_variant_values(variant, *preset);
        // Started before the tracks were made (nova_check_starter).
        if (ahead.has(rate, values)) continue;
        ahead.start(rate, std::move(values));
        ++started;
    }
    return started;
}

// Returns a function that starts a check for a patch before its track exists. It works on a small
// copy of the project and takes no engine lock. It also keeps a bare pointer to the stored checks,
// so it must not be used after st is gone.
std::function<void(std::string_view, std::uint64_t)> nova_check_starter(DawState& st, std::string genre) {
    const float rate = st.sample_rate();
    NovaChecksAhead* ahead = &st.part<NovaChecksAhead>();
    {
        const std::lock_guard<std::mutex> lock(ahead->mu);
        // Checks kept from an earlier build are dropped before new ones are gathered.
        ahead->kept.clear();
    }
    // What song_context reads of the project: its tempo and key, and the
    // genre the build writes before the layers are made. Without a key the
    // context reads the tracks' notes, which do not exist yet: the values
    // then differ from the layers' and the check is measured again there.
    auto song = std::make_shared<daw::Project>();
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        song->tempo_bpm = p.tempo_bpm;
        for (const auto& kv : p.meta)
            if (kv.first == "song_key") song->meta.push_back(kv);
    }
    // The genre is passed in because the project does not hold it yet. Only the song key was
    // copied above, so this is the single "ai.genre" entry song_context will find.
    song->meta.emplace_back("ai.genre", std::move(genre));
    return [rate, ahead, song](std::string_view patch_path, std::uint64_t seed) {
        const NovaPreset* preset = zori::find_nova_preset(patch_path);
        if (!preset || preset->role == "fx") return;
        const NovaVariant variant = zori::make_nova_variant(*preset, song_context(*song, *preset, seed));
        std::vector<float> values = zori::nova_variant_values(variant, *preset);
        if (ahead->has(rate, values)) return;
        ahead->start(rate, std::move(values));
    };
}

void forget_nova_checks(DawState& st) {
    if (NovaChecksAhead* ahead = st.find_part<NovaChecksAhead>()) {
        // Destroying the last future of an asynchronous task waits for that task to end. The list
        // is therefore swapped out and destroyed after mu is released, so that the wait does not
        // block others.
        std::vector<NovaChecksAhead::Kept> done;
        {
            const std::lock_guard<std::mutex> lock(ahead->mu);
            done.swap(ahead->kept);
        }
    }
}

// Returns false if the tuning check refuses the variant, in which case the track is left
// untouched. Callers then pass a null variant to write_nova_automation. The check comes before the
// engine lock, as it can take long. True means the variant was accepted, even if the track is no
// longer there.
bool apply_nova_variant(DawState& st, float rate, std::uint64_t track, const NovaPreset& preset,
                        const NovaVariant& variant) {
    if (preset.role != "fx") {
        const daw::vocal::TuningCheck check = variant_check(st, rate, zori::nova_variant_values(variant, preset));
        if (!tuning_accepts(check.median_cents, check.worst_cents, check.pitched_ratio)) return false;
    }
    auto g = st.lock();
    daw::Project& p = st.engine().project;
    if (track < p.tracks.size() && p.tracks[track].instrument)
        for (const auto& [name, value] : variant.overrides) p.tracks[track].instrument->set_param(name, value);
    return true;
}

// Writes the macro lanes and, given a variant, its lanes as well. Older lanes for the same
// parameters are replaced, so running it twice does not double them.
void write_nova_automation(DawState& st, std::uint64_t track, const NovaPreset& preset, const NovaVariant* variant,
                           std::span<const SectionSpan> sections, const NovaSongContext& ctx, std::uint64_t seed) {
    auto g = st.lock();
    daw::Project& p = st.engine().project;
    if (track >= p.tracks.size()) return;
    daw::Track& t = p.tracks[track];
    std::vector<daw::AutoLane> lanes = zori::nova_macro_lanes(preset, sections, seed);
    if (variant)
        for (daw::AutoLane& l : zori::nova_variant_lanes(preset, *variant, sections, ctx)) lanes.push_back(std::move(l));
    std::erase_if(t.auto_lanes, [&](const daw::AutoLane& old) {
        return std::any_of(lanes.begin(), lanes.end(), [&](const daw::AutoLane& l) { return l.param == old.param; });
    });
    // The track's remaining nova lanes join the new ones, so that all of them are fitted to the
    // sections together. The other lanes are set aside and stay as they were.
    auto [nova, others] = daw::partition_nova_lanes(std::move(t.auto_lanes));
    t.auto_lanes = std::move(others);
    for (daw::AutoLane& l : nova) lanes.push_back(std::move(l));
    zori::fit_lanes_to_sections(lanes, sections);
    for (daw::AutoLane& l : lanes) t.auto_lanes.push_back(std::move(l));
}

// Returns the indexes of the tracks it added and a line describing the result. Both are empty if
// the track is missing, is not of kind "nova" or has no known preset. bass only allows switch
// partners; the sub and top layers depend on the preset's role, family and genre.
std::pair<std::vector<std::uint64_t>, std::string> nova_layers(DawState& st, std::uint64_t track,
                                                               std::span<const SectionSpan> sections,
                                                               std::uint64_t seed, bool bass) {
    const float rate = st.sample_rate();
    const NovaPreset* preset = nullptr;
    std::string main_name;
    float main_level = 0.8f;
    NovaSongContext ctx;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (track >= p.tracks.size() || p.tracks[track].instrument_kind != "nova") return {};
        preset = zori::find_nova_preset(p.tracks[track].patch);
        if (!preset) return {};
        main_name = p.tracks[track].name;
        main_level = p.tracks[track].level;
        ctx = song_context(p, *preset, seed);
    }
    const NovaVariant variant = zori::make_nova_variant(*preset, ctx);
    const bool accepted = apply_nova_variant(st, rate, track, *preset, variant);
    std::vector<std::string> names;
    // Partners take over bars in drops, so none are picked for a song without a drop section.
    if (bass && std::any_of(sections.begin(), sections.end(), is_drop))
        names = zori::switch_partner_presets(*preset, seed);
    std::vector<std::string> notes;
    std::vector<music::TheoryNote> summary;
    std::vector<std::vector<zori::SwitchSegment>> segments;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (track >= p.tracks.size()) return {};
        daw::Track& t = p.tracks[track];
        zori::shape_nova_part(*preset, t.clips, sections, &ctx);
        if (std::string r = daw::fit_voice_mode(t); !r.empty()) notes.push_back(std::move(r));
        // The order matters here. The part is shaped and its voices fitted first, then summary
        // records all of its notes, and only then are drop bars handed out. The sub and top layers
        // are built from summary and so still cover the traded bars.
        summary = track_theory_notes(t);
        segments = zori::switch_segments(t.clips, sections, names.size());
    }
    write_nova_automation(st, track, *preset, accepted ? &variant : nullptr, sections, ctx, seed);
    std::vector<ClipSpan> spans;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (track < p.tracks.size()) spans = clip_spans(p.tracks[track]);
    }
    std::vector<std::uint64_t> added;
    std::vector<std::pair<std::uint64_t, const NovaPreset*>> partners;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::optional<std::uint64_t> index = add_nova_track(st, names[i], main_name + " · " + names[i]);
        if (!index) {
            auto g = st.lock();
            daw::Project& p = st.engine().project;
            // segments[i] holds the bars meant for names[i]. Without that partner nobody would
            // play them, so they go back to the main track.
            if (track < p.tracks.size()) return_switch_notes(p.tracks[track], segments[i]);
            continue;
        }
        {
            auto g = st.lock();
            daw::Project& p = st.engine().project;
            if (track < p.tracks.size() && *index < p.tracks.size()) {
                // References into p.tracks are taken afresh after the new track exists, because
                // growing the vector can move its elements.
                const daw::Track& from = p.tracks[track];
                const std::vector<daw::FxSnapshotEntry> chain = daw::fx_chain_snapshot(from.effects);
                const std::vector<daw::AutoLane> lanes = from.auto_lanes;
                const float level = from.level;
                daw::Track& to = p.tracks[*index];
                to.level = level;
                for (const daw::FxSnapshotEntry& e : chain) {
                    // The partner gets its own effect slots, filled by position with the main
                    // track's values. An effect that cannot be made is left out, and values that
                    // are not finite leave the slot's default in place.
                    std::optional<daw::FxSlot> slot = daw::fx_slot_new(e.name, rate);
                    if (!slot) continue;
                    for (std::size_t k = 0; k < std::min(e.values.size(), slot->params.size()); ++k)
                        if (std::isfinite(e.values[k])) daw::fx_slot_set_param(*slot, k, e.values[k]);
                    slot->wet = e.wet;
                    slot->bypass = e.bypass;
                    to.effects.push_back(std::move(*slot));
                }
                // The main track's automation is copied first. The later call to
                // write_nova_automation replaces those lanes whose parameters the partner's own
                // sound drives.
                for (const daw::AutoLane& l : lanes) to.auto_lanes.push_back(l);
                for (zori::SwitchSegment& s : segments[i]) {
                    std::vector<daw::Note> copies;
                    for (const daw::Note& n : s.notes) copies.push_back(clone_note(n));
                    append_clip(to, "switch", s.start, s.len, std::move(copies));
                }
            }
        }
        added.push_back(*index);
        if (const NovaPreset* pp = daw::nova_preset_named(names[i])) {
            NovaSongContext c2 = ctx;
            // Each partner varies from a seed of its own: the first uses seed + 1, the second seed
            // + 2.
            c2.seed = seed + 1 + i;
            const NovaVariant v2 = zori::make_nova_variant(*pp, c2);
            const bool ok2 = apply_nova_variant(st, rate, *index, *pp, v2);
            write_nova_automation(st, *index, *pp, ok2 ? &v2 : nullptr, sections, c2, seed + 1 + i);
            partners.emplace_back(*index, pp);
            auto g = st.lock();
            daw::Project& p = st.engine().project;
            if (*index < p.tracks.size())
                if (std::string r = daw::fit_voice_mode(p.tracks[*index]); !r.empty()) notes.push_back(std::move(r));
        }
    }
    std::vector<Involved> involved;
    std::uint8_t main_kind = 0;
    // Bass layers need a bass that is not itself a sub, in a genre that uses them. When they are
    // made, main_kind becomes 1 for the main track and its partners, which the low cut and duck
    // choices below take into account.
    if (preset->role == "bass" && preset->family != "sub" && zori::is_nova_genre(ctx.genre)) {
        std::vector<std::uint64_t> partner_indices;
        for (const auto& [i, pp] : partners) partner_indices.push_back(i);
        LayerResult layers = add_bass_layers(st, track, *preset, partner_indices, summary, spans, sections, ctx);
        for (const Involved& e : layers.entries) {
            added.push_back(e.track);
            involved.push_back(e);
        }
        for (std::string& n : layers.notes) notes.push_back(std::move(n));
        main_kind = 1;
    }
    involved.push_back({preset, track, main_kind});
    for (const auto& [i, pp] : partners) involved.push_back({pp, i, main_kind});
    if (zori::supersaw_in_nova_genre(*preset, ctx.genre))
        if (auto dbl = add_pluck_double(st, track, main_level, sections, ctx)) {
            auto& [pp, index, note] = *dbl;
            added.push_back(index);
            involved.push_back({pp, index, 4});
            notes.push_back(std::move(note));
        }
    std::optional<std::uint64_t> kick;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        // Takes the first drum track with a note on key 35 or 36, the two bass drum keys of
        // General MIDI. Without one, the low cuts are still set but nothing is ducked.
        for (std::size_t i = 0; i < p.tracks.size() && !kick; ++i) {
            const daw::Track& t = p.tracks[i];
            if (t.instrument_kind != "drums") continue;
            for (const daw::Clip& c : t.clips)
                if (!c.is_audio())
                    for (const daw::Note& n : c.notes)
                        if (n.key == 35 || n.key == 36) kick = i;
        }
    }
    std::size_t ducked = 0;
    float max_db = 0.0f;
    for (const Involved& inv : involved) {
        if (const auto cut = zori::nova_low_cut(*inv.preset, inv.kind, ctx.genre)) {
            auto g = st.lock();
            daw::Project& p = st.engine().project;
            if (inv.track < p.tracks.size()) {
                daw::Track& t = p.tracks[inv.track];
                daw::FxSlot* eq = nullptr;
                for (daw::FxSlot& s : t.effects)
                    if (s.name == "Param EQ") {
                        eq = &s;
                        break;
                    }
                // An equalizer already on the track is reused, and a new one is appended only if
                // there is none. The pointer is taken after the append, which could have moved the
                // slots.
                if (!eq)
                    if (std::optional<daw::FxSlot> s = daw::fx_slot_new("Param EQ", rate)) {
                        t.effects.push_back(std::move(*s));
                        eq = &t.effects.back();
                    }
                if (eq) {
                    // A type that is not finite is left as it stands, while the frequency is set
                    // in either case.
                    if (std::isfinite(cut->first)) set_slot_param(*eq, "b1 type", std::clamp(cut->first, 0.0f, 1.0f));
                    set_slot_param(*eq, "b1 freq", zori::eq_frequency_value(cut->second));
                }
            }
        }
        if (!kick) continue;
        const std::optional<zori::Settings> duck = zori::nova_duck_settings(inv.preset->role, inv.kind, ctx);
        if (!duck) continue;
        // The command is sent with the engine lock released. Its reply must be a list whose second
        // item is the number of the ducking slot. With any other reply the track is skipped and
        // not counted as ducked.
        const DawReply r = daw_dispatch(st, "daw_duck_add",
                                        {DawValue::num(static_cast<double>(*kick)),
                                         DawValue::num(static_cast<double>(inv.track)), DawValue::str("35,36"),
                                         DawValue::num(1.0)});
        if (r.error || r.value.kind != DawValue::List || r.value.list.size() < 2 ||
            r.value.list[1].kind != DawValue::Number)
            continue;
        const double slot_number = r.value.list[1].number;
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (inv.track >= p.tracks.size()) continue;
        daw::Track& t = p.tracks[inv.track];
        // The lock was free since the command ran, so the slot number is checked against the
        // effects the track has now.
        if (slot_number >= 0.0 && slot_number < static_cast<double>(t.effects.size())) {
            daw::FxSlot& slot = t.effects[static_cast<std::size_t>(slot_number)];
            for (const auto& [name, value] : *duck) set_slot_param(slot, name, value);
        }
        if (inv.preset->role == "pad" || inv.preset->role == "chord") daw::drop_dense_volume_lanes(t.auto_lanes);
        ++ducked;
        for (const auto& [name, value] : *duck)
            if (name == "depth") {
                // A depth of 1 stands for 30 dB, so 0.4 is reported as 12 dB. The line shows the
                // deepest duck among the tracks, and a NaN depth is ignored.
                if (!std::isnan(value)) max_db = std::max(max_db, 30.0f * value);
                break;
            }
    }
    if (ducked > 0)
        notes.push_back(std::to_string(ducked) + " Zori track(s) duck under the kick (up to " + nova_layers_fixed0(max_db) + " dB)");

    std::string line = main_name + ": Zori ";
    // Names the variant only if it was really applied; otherwise the line gives the factory preset
    // and says that the tuning check turned the variant down.
    line += accepted ? variant.title + " (" + joined(variant.notes, ", ") + ")"
                     : preset->name + " (factory: the variant left the tune)";
    line += " in " + daw::nova_note_name(preset->range_low) + "-" + daw::nova_note_name(preset->range_high);
    line += ", macros " + joined(daw::macro_lines(preset->macros, preset->autos), ", ");
    if (!names.empty()) line += "; drop bars traded with " + joined(names, " and ");
    if (!notes.empty()) line += "; " + joined(notes, "; ");
    return {std::move(added), std::move(line)};
}

}  // namespace tovu::runtime
