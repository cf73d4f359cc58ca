/*
 * Runs the arrangement commands on the open project: edits of time spans, automation and sound
 * changes asked for in words, layered tracks and whole sentence requests. arrx_builtins finds the
 * name in kEntries and calls its function, which reads the arguments with defaults for missing
 * ones, works on the project under the state's lock and turns the outcome into a DawReply. Edits
 * that went through call st.edited() after the lock is released, and refused ones return without
 * it. The layer and run commands leave part of their work to other commands through daw_dispatch
 * and hold no lock of their own while doing so.
 */
#include "builtins/daw/daw_arrx_family.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "arrange/arrange_requests.h"
#include "arrange/part_moves.h"
#include "arrange/section_edits.h"
#include "arrange/span_edit.h"
#include "arrange/track_reading.h"
#include "arrange/word_layers.h"
#include "assist/param_class.h"
#include "assist/word_edits.h"
#include "builtins/daw/daw_state.h"
#include "platform/number_cast.h"

namespace tovu::runtime {

namespace {

DawValue daw_arrx_family_num(double v) { return DawValue::num(v); }

// Negative and missing values become 0 and fractions are cut, so -3 gives 0 and 2.9 gives 2. As a
// track index, a missing argument therefore means the first track.
std::uint64_t arg_count(const DawArgs& a, std::size_t i) { return platform::saturate_u64(std::max(arg_f64(a, i), 0.0)); }

// A change of the project: the operation ran under the lock, the mark is
// made after it is released.
template <class Fn>
auto edit(DawState& st, Fn fn) {
    // The guard lasts until fn has returned and its result is made, so callers can read that
    // result without the lock.
    auto g = st.lock();
    return fn(st.engine().project);
}

// Turns an optional error into a reply. A refused edit leaves before the project is marked as
// edited; a successful one answers 1.
DawReply fail_or_one(DawState& st, const arrange::EditError& e) {
    if (e) return DawReply::fail(*e);
    st.edited();
    return daw_arrx_family_num(1);
}

DawReply arrx_swap(DawState& st, const DawArgs& a) {
    const auto e = edit(st, [&](daw::Project& p) {
        return arrange::swap_section_spans(p, arg_f64(a, 0), arg_f64(a, 1), arg_f64(a, 2), arg_f64(a, 3));
    });
    return fail_or_one(st, e);
}

DawReply arrx_move(DawState& st, const DawArgs& a) {
    const auto e = edit(st, [&](daw::Project& p) {
        return arrange::move_section_span(p, arg_f64(a, 0), arg_f64(a, 1), arg_f64(a, 2));
    });
    return fail_or_one(st, e);
}

DawReply arrx_remove(DawState& st, const DawArgs& a) {
    const double s = arg_f64(a, 0), e = arg_f64(a, 1);
    // A span that is reversed or shorter than 0.5 is refused before the project is touched: 4 to
    // 4.25 fails, while 4 to 8 goes ahead and answers 4. The negated test would also refuse a NaN.
    if (!(e - s >= 0.5)) return DawReply::fail("nothing to remove");
    edit(st, [&](daw::Project& p) {
        arrange::remove_section_span(p, s, e);
        return 0;
    });
    st.edited();
    return daw_arrx_family_num(e - s);
}

// Shared ending of the edits that give either a number or an error text. T may be a count or a
// double, as both are cast to double for the reply.
template <class T>
DawReply number_or_fail(DawState& st, const std::variant<T, std::string>& r) {
    if (const auto* err = std::get_if<std::string>(&r)) return DawReply::fail(*err);
    st.edited();
    return daw_arrx_family_num(static_cast<double>(std::get<T>(r)));
}

DawReply arrx_repeat(DawState& st, const DawArgs& a) {
    const double t = arg_f64(a, 2);
    // At least one repeat is asked for: a missing count, 0, -2 and 1.5 all give 1, while 3.9 gives
    // 3.
    const std::uint64_t times = t > 1 ? platform::saturate_u64(t) : 1;
    const auto r = edit(st, [&](daw::Project& p) {
        return arrange::repeat_section_span(p, arg_f64(a, 0), arg_f64(a, 1), times);
    });
    return number_or_fail(st, r);
}

DawReply arrx_resize(DawState& st, const DawArgs& a) {
    const auto r = edit(st, [&](daw::Project& p) {
        return arrange::resize_section_span(p, arg_f64(a, 0), arg_f64(a, 1), arg_f64(a, 2));
    });
    return number_or_fail(st, r);
}

DawReply arrx_build(DawState& st, const DawArgs& a) {
    // A missing, zero or negative length falls back to 8 bars.
    const double bars = arg_f64(a, 1) > 0 ? arg_f64(a, 1) : 8.0;
    const auto r = edit(st, [&](daw::Project& p) { return arrange::insert_build(p, arg_f64(a, 0), bars); });
    if (const auto* err = std::get_if<std::string>(&r)) return DawReply::fail(*err);
    st.edited();
    const auto [s, e] = std::get<std::pair<double, double>>(r);
    return DawValue::items({daw_arrx_family_num(s), daw_arrx_family_num(e)});
}

DawReply arrx_breakdown(DawState& st, const DawArgs& a) {
    const auto r = edit(st, [&](daw::Project& p) { return arrange::make_breakdown(p, arg_f64(a, 0), arg_f64(a, 1)); });
    if (const auto* err = std::get_if<std::string>(&r)) return DawReply::fail(*err);
    st.edited();
    std::vector<DawValue> out;
    for (const std::string& n : std::get<std::vector<std::string>>(r)) out.push_back(DawValue::str(n));
    return DawValue::items(std::move(out));
}

DawReply arrx_tempo(DawState& st, const DawArgs& a) {
    edit(st, [&](daw::Project& p) {
        // The start alone is clamped to 0; the other two values go on as given.
        arrange::set_section_tempo(p, std::max(arg_f64(a, 0), 0.0), arg_f64(a, 1), arg_f64(a, 2));
        return 0;
    });
    st.edited();
    return daw_arrx_family_num(1);
}

DawReply arrx_part(DawState& st, const DawArgs& a) {
    // Clamped before the cast because converting a double outside the range of uint8_t is
    // undefined. 300 becomes 255, -1 becomes 0 and 1.9 is cut to 1.
    const auto mode = static_cast<std::uint8_t>(std::clamp(arg_f64(a, 3), 0.0, 255.0));
    const auto r = edit(st, [&](daw::Project& p) {
        return arrange::set_part_presence(p, arg_count(a, 0), arg_f64(a, 1), arg_f64(a, 2), mode);
    });
    return number_or_fail(st, r);
}

DawReply arrx_drumfeel(DawState& st, const DawArgs& a) {
    const std::uint64_t n = edit(st, [&](daw::Project& p) {
        return arrange::set_drum_feel(p, arg_f64(a, 0), arg_f64(a, 1), arg_f64(a, 2) > 0.5);
    });
    st.edited();
    return daw_arrx_family_num(static_cast<double>(n));
}

DawReply arrx_auto(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_count(a, 0);
    const std::string request = arg_str(a, 1);
    // Stays empty when the track does not exist, which is how that case is told from a request
    // that drew nothing: the first fails, the second answers an empty list.
    std::optional<std::vector<std::string>> drawn;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (track < p.tracks.size()) {
            const double s = std::max(arg_f64(a, 2), 0.0);
            double e = arg_f64(a, 3);
            // An end that is missing or not after the start means up to the end of the content:
            // start 16 with no end reads as 16 to 0 and is extended.
            if (!(e > s)) e = arrange::project_content_end(p);
            drawn = arrange::draw_automation_from_words(p.tracks[track], request, s, e);
        }
    }
    if (!drawn) return DawReply::fail("no such track");
    st.edited();
    std::vector<DawValue> out;
    for (const std::string& l : *drawn) out.push_back(DawValue::str(l));
    return DawValue::items(std::move(out));
}

// Changes a track's instrument by the words of a request and answers a sentence about it. The
// outcome is gathered under the lock, and changed carries the news out of the block so that the
// project is marked afterwards.
DawReply arrx_synth(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_count(a, 0);
    const std::string request = arg_str(a, 1);
    std::string answer;
    bool changed = false;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // A track out of range or one without an instrument is answered with a text, not an error,
        // and the project stays unmarked.
        if (track >= p.tracks.size()) return DawValue::str("");
        daw::Track& t = p.tracks[track];
        if (!t.instrument) return DawValue::str("This track has no instrument");
        assist::ParamList params;
        // The edits are worked out against this list of names and values and applied by name
        // further down, so the instrument is not altered while the words are still being matched.
        for (const daw::ParamView& pv : t.instrument->params()) params.emplace_back(std::string(pv.name), pv.value);
        const auto words = assist::apply_redesign_words(request);
        std::vector<assist::ParamEdit> edits = assist::apply_word_changes(params, words, request, 1.0f);
        std::vector<std::string> phrases;
        for (const auto& w : words) phrases.emplace_back(w.label);
        // The second reading of the request is tried only when the first one yields no edit. Its
        // labels replace the earlier phrases, so the answer names the words of the reading that
        // was used.
        if (edits.empty()) {
            const assist::SoundRequest second = assist::parse_redesign_request(request);
            edits = assist::match_params_for_words(params, second.changes, 1.0f);
            phrases.assign(second.labels.begin(), second.labels.end());
        }
        if (edits.empty()) {
            answer = t.name +
                     ": nothing to change (try longer release, shorter decay, more drive, wider, brighter ...). Pitch "
                     "parameters (vibrato, glide, detune, bend) only move when you ask for pitch.";
        } else {
            for (const assist::ParamEdit& e : edits) t.instrument->set_param(e.name, e.value);
            std::string joined;
            // The separator goes in from the second phrase on, giving "a, b" for two.
            for (const std::string& ph : phrases) joined += (joined.empty() ? "" : ", ") + ph;
            answer = t.name + ": " + joined + " (" + std::to_string(edits.size()) + " parameters)";
            changed = true;
        }
    }
    if (changed) st.edited();
    return DawValue::str(answer);
}

// Puts a new part, derived from a track's notes, on a new track. It works in three stages: copy
// the source clips under the lock, duplicate the track through daw_dispatch with the lock
// released, then lock again to add the new clips and rename the track.
DawReply arrx_layer(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_count(a, 0);
    const double clip_arg = arg_f64(a, 1);
    const std::string request = arg_str(a, 2);
    // A copy of what is needed from a clip. References into the project would not do, because
    // adding a track can move the tracks in memory and the lock is released in between.
    struct Source {
        std::string name;
        double start, len;
        std::vector<daw::Note> notes;
    };
    std::vector<Source> sources;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (track < p.tracks.size()) {
            const auto& clips = p.tracks[track].clips;
            for (std::size_t ci = 0; ci < clips.size(); ++ci) {
                // A negative clip argument takes every clip of the track, otherwise just the one
                // with that index: -1 means all and 2 the third. A missing argument reads as 0 and
                // so means the first clip.
                if (clip_arg >= 0 && ci != platform::saturate_u64(clip_arg)) continue;
                const daw::Clip& c = clips[ci];
                // Clips without notes are passed over, so a chosen audio clip ends in the error
                // below, before any track is added.
                if (c.is_audio() || c.notes.empty()) continue;
                sources.push_back({c.name, c.start, c.len, c.notes});
            }
        }
    }
    if (sources.empty()) return DawReply::fail("there are no notes to layer");
    const DawReply dup = daw_dispatch(st, "daw_track_dup", {daw_arrx_family_num(static_cast<double>(track)), daw_arrx_family_num(0)});
    if (dup.error) return dup;
    // The reply has to be a usable track index. The negated test refuses NaN as well as negative
    // numbers.
    if (dup.value.kind != DawValue::Number || !(dup.value.number >= 0)) return DawReply::fail("could not add a track");
    const std::uint64_t fresh = platform::saturate_u64(dup.value.number);
    std::string label = "thirds";
    std::uint64_t total = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        for (const Source& s : sources) {
            auto [notes, l] = arrange::layer_notes_for_words(s.notes, s.len, request);
            // Every clip gets the same request, and the label of the last one is kept for the
            // track name and the answer. The initial label is replaced on the first pass, as
            // sources is not empty here.
            label = std::move(l);
            total += notes.size();
            // The index is checked again because the lock was free after the duplication and the
            // track list may have changed.
            if (fresh < p.tracks.size()) {
                daw::Clip c = daw::clip_new(s.name, s.start, s.len);
                c.notes = std::move(notes);
                p.tracks[fresh].clips.push_back(std::move(c));
            }
        }
        if (fresh < p.tracks.size()) {
            std::string& name = p.tracks[fresh].name;
            // The name is cut at its first " copy" before the label is added, so "Lead copy" with
            // the label "thirds" becomes "Lead thirds".
            if (const auto k = name.find(" copy"); k != std::string::npos) name.resize(k);
            name += " " + label;
        }
    }
    st.edited();
    // arrx_run reads these three values by position, so their order must not change without
    // changing it too.
    return DawValue::items({daw_arrx_family_num(static_cast<double>(fresh)), daw_arrx_family_num(static_cast<double>(total)), DawValue::str(label)});
}

// Keeps negative values, which arg_count would turn into 0; arrx_run needs them to tell that no
// track or clip is selected. A missing argument still reads as 0.
std::int64_t arg_signed(const DawArgs& a, std::size_t i) { return platform::saturate_i64(arg_f64(a, i)); }

DawReply arrx_find(DawState& st, const DawArgs& a) {
    const std::string sentence = arg_str(a, 0);
    std::optional<arrange::NamedSection> s;
    {
        auto g = st.lock();
        s = arrange::find_named_section(st.engine().project, sentence, arg_f64(a, 1), arg_f64(a, 2));
    }
    // No match is an empty list, not an error. Looking up a section changes nothing, so the
    // project is not marked.
    if (!s) return DawValue::items({});
    return DawValue::items({daw_arrx_family_num(s->start), daw_arrx_family_num(s->end), DawValue::str(s->label)});
}

// Carries out a request by its intent. "synth" and "layer" find their track here and go on to the
// commands of those names, which lock and mark for themselves; other intents run in a single step
// under one lock.
DawReply arrx_run(DawState& st, const DawArgs& a) {
    arrange::ArrangementRequest r;
    r.intent = arg_str(a, 0);
    r.sentence = arg_str(a, 1);
    r.part_track = arg_signed(a, 2);
    r.selected_track = arg_signed(a, 3);
    r.selected_clip = arg_signed(a, 4);
    if (r.intent == "synth" || r.intent == "layer") {
        std::optional<std::size_t> track;
        {
            auto g = st.lock();
            // The selected track comes first, and part_track steps in when the selection is
            // negative. The sentence is handed to the search only for a synth request.
            const std::int64_t candidate = r.selected_track >= 0 ? r.selected_track : r.part_track;
            track = arrange::find_named_part(st.engine().project, r.intent == "layer" ? "" : r.sentence, candidate);
        }
        if (!track) return DawValue::str("Select a track first (click its name).");
        const double t = static_cast<double>(*track);
        if (r.intent == "synth") return daw_dispatch(st, "daw_arrx_synth", {daw_arrx_family_num(t), DawValue::str(r.sentence)});
        // The selected clip belongs to the selected track. If the search settled on another track,
        // -1 asks for all its clips: with track 3 and clip 1 selected, finding track 3 layers clip
        // 1, while finding track 2 layers every clip there that has notes.
        const double clip = static_cast<std::int64_t>(*track) == r.selected_track ? static_cast<double>(r.selected_clip) : -1;
        const DawReply layered = daw_dispatch(st, "daw_arrx_layer", {daw_arrx_family_num(t), daw_arrx_family_num(clip), DawValue::str(r.sentence)});
        // An error from the layer command is passed on as ordinary answer text.
        if (layered.error) return DawValue::str(*layered.error);
        if (layered.value.kind != DawValue::List) return DawValue::str("Nothing was layered.");
        const auto& l = layered.value.list;
        // Each value is checked for presence and kind before use. A missing track index becomes
        // -1, which also keeps the redesign below from running.
        const double fresh = !l.empty() && l[0].kind == DawValue::Number ? l[0].number : -1;
        const double notes = l.size() > 1 && l[1].kind == DawValue::Number ? l[1].number : 0;
        const std::string label = l.size() > 2 && l[2].kind == DawValue::Text ? l[2].text : "";
        // A choir layer also gets a new sound on its new track. That reply is dropped on purpose
        // of the cast, so the layer and the answer stand even if the redesign fails.
        if (label == "choir" && fresh >= 0)
            (void)daw_dispatch(st, "daw_song_redesign",
                               {daw_arrx_family_num(fresh), DawValue::str(""), DawValue::str("warm choir pad"), DawValue::str(r.sentence),
                                daw_arrx_family_num(0.6), daw_arrx_family_num(arg_f64(a, 5)), DawValue::str(""), daw_arrx_family_num(0)});
        return DawValue::str("Layered " + label + " on a new track (" + daw_number_text(notes) +
                             " notes), under the same melody.");
    }
    arrange::RequestAnswer answer;
    {
        auto g = st.lock();
        answer = arrange::run_arrangement_request(st.engine().project, r);
    }
    // The request itself reports whether it changed the project, so one that merely answers leaves
    // no mark.
    if (answer.changed) st.edited();
    return DawValue::str(answer.text);
}

DawReply arrx_is_pitch(DawState&, const DawArgs& a) {
    return daw_arrx_family_num(assist::is_pitch_param_name(arg_str(a, 0)) ? 1 : 0);
}

struct DawArrxFamilyEntry {
    std::string_view name;
    DawCommandFn fn;
};

// The lookup compares whole names, and each function must have the DawCommandFn signature.
constexpr DawArrxFamilyEntry kEntries[] = {
    {"daw_arrx_swap", arrx_swap},       {"daw_arrx_move", arrx_move},         {"daw_arrx_remove", arrx_remove},
    {"daw_arrx_repeat", arrx_repeat},   {"daw_arrx_resize", arrx_resize},     {"daw_arrx_build", arrx_build},
    {"daw_arrx_breakdown", arrx_breakdown}, {"daw_arrx_tempo", arrx_tempo},   {"daw_arrx_part", arrx_part},
    {"daw_arrx_drumfeel", arrx_drumfeel}, {"daw_arrx_auto", arrx_auto},       {"daw_arrx_synth", arrx_synth},
    {"daw_arrx_layer", arrx_layer},     {"daw_arrx_is_pitch", arrx_is_pitch}, {"daw_arrx_run", arrx_run},
    {"daw_arrx_find", arrx_find},
};

// Kept by hand beside kEntries: a command added to one table has to be added to the other, or it
// runs without being listed or is listed without running.
constexpr std::string_view kArrxNames[] = {
    "daw_arrx_swap",  "daw_arrx_move",     "daw_arrx_remove", "daw_arrx_repeat", "daw_arrx_resize",
    "daw_arrx_build", "daw_arrx_breakdown", "daw_arrx_tempo",  "daw_arrx_part",   "daw_arrx_drumfeel",
    "daw_arrx_auto",  "daw_arrx_synth",    "daw_arrx_layer",  "daw_arrx_is_pitch", "daw_arrx_run",
    "daw_arrx_find",
};

}  // namespace

std::span<const std::string_view> arrx_command_names() { return kArrxNames; }

DawReply arrx_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // Holds a share of the engine until the command returns, so the engine cannot be destroyed
    // while a function is working on its project.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    for (const DawArrxFamilyEntry& e : kEntries)
        if (e.name == name) return e.fn(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
