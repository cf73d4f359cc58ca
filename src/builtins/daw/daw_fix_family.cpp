/*
 * Finds and repairs problems in the arrangement: notes, clip positions, section tags, names, and
 * clips to glue, slice or fold. fix_builtins looks the name up in a table and calls its handler,
 * which reads its arguments and works on the project under st.lock(). Most repairs come as a pair
 * in which the scan and the apply call the same finder with the same arguments, so a scan shows
 * what the apply would do while the project stays unchanged. The note repair differs: it runs in
 * passes and leaves its rows in a FixReport for a later command to read. Changes are announced
 * with st.edited() after the lock is released.
 */
#include "builtins/daw/daw_fix_family.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "arrange/clip_glue.h"
#include "arrange/clip_names.h"
#include "arrange/clip_slices.h"
#include "arrange/clip_spans.h"
#include "arrange/clip_structure.h"
#include "arrange/fix_passes.h"
#include "arrange/section_tags.h"
#include "builtins/daw/daw_state.h"
#include "platform/number_cast.h"

namespace tovu::runtime {

namespace {

// Must hold the same names as kDawFixFamilyEntries; a name found only here would end in
// daw_unknown.
constexpr std::string_view kFixNames[] = {
    "daw_fix_scan",      "daw_fix_run",        "daw_fix_report",      "daw_arr_scan",       "daw_arr_fix",
    "daw_arr_sections",  "daw_arr_tags",       "daw_arr_tags_set",    "daw_arr_name",       "daw_arr_glue_scan",
    "daw_arr_glue_apply", "daw_arr_slice_scan", "daw_arr_slice_apply", "daw_arr_struct_scan", "daw_arr_struct_apply",
};

// The rows of the last daw_fix_run; empty until the first run.
struct FixReport {
    // Flat, in the row layout of push_fix_row, and ready to be answered as it is.
    std::vector<DawValue> rows;
};

DawValue daw_fix_family_num(double v) { return DawValue::num(v); }
// A double holds whole numbers exactly up to 2^53, far above the indices and counts passed here.
DawValue unum(std::uint64_t v) { return DawValue::num(static_cast<double>(v)); }

// Number reading: finite numbers and decimal texts, else 0; a missing
// argument takes the default.
double daw_fix_family_arg_number(const DawArgs& a, std::size_t i, double missing) { return has_arg(a, i) ? arg_f64(a, i) : missing; }
// Negative input is raised to 0 before the conversion to an unsigned number, so -3 reads as 0.
std::uint64_t daw_fix_family_arg_count(const DawArgs& a, std::size_t i, std::uint64_t missing) {
    return has_arg(a, i) ? platform::saturate_u64(std::max(arg_f64(a, i), 0.0)) : missing;
}
// Keeps the low eight bits, so 257 reads as 1. A missing argument gives an empty mask of 0.
std::uint8_t arg_mask8(const DawArgs& a, std::size_t i) {
    return static_cast<std::uint8_t>(daw_fix_family_arg_count(a, i, 0) & 0xFF);
}

// One row is track, clip, label, total, then the single counts in their own order. fix_scan and
// fix_run share this layout, so a caller can read both answers the same way.
void push_fix_row(std::vector<DawValue>& out, const arrange::FixableClip& c, const arrange::FixCounts& counts) {
    out.push_back(unum(c.track));
    out.push_back(unum(c.clip));
    out.push_back(DawValue::str(c.label));
    out.push_back(unum(arrange::fix_total(counts)));
    for (std::uint64_t n : counts) out.push_back(unum(n));
}

// Works out the repairs and answers them as rows without writing any notes back. The strength is
// 0.75 when not given and is otherwise held to 0 to 1.
DawReply fix_scan(DawState& st, const DawArgs& a) {
    const std::uint8_t mask = arg_mask8(a, 0);
    const double strength = a.size() < 2 ? 0.75 : std::clamp(arg_f64(a, 1), 0.0, 1.0);
    std::vector<arrange::FixableClip> clips;
    {
        auto g = st.lock();
        clips = arrange::fixable_midi_clips(st.engine().project);
    }
    std::vector<DawValue> out;
    for (const arrange::FixableClip& c : clips) {
        std::optional<arrange::ClipFix> fix;
        {
            // The lock is taken anew for each clip, so other users of the engine can get in
            // between clips. The project may change meanwhile, and a clip for which fix_clip has
            // no answer is skipped.
            auto g = st.lock();
            fix = arrange::fix_clip(st.engine().project, c.track, c.clip, mask, strength, nullptr);
        }
        if (fix) push_fix_row(out, c, fix->counts);
    }
    return DawValue::items(std::move(out));
}

// Repairs clip after clip in repeated passes until pass_verdict ends the run. The answer is a
// converged flag, the number of passes, the sum of repairs, then the repairs of each pass: passes
// of 7, 2 and 0 give 3, 9, 7, 2, 0 after the flag.
DawReply fix_run(DawState& st, const DawArgs& a) {
    const std::uint8_t mask = arg_mask8(a, 0);
    // Held to 1 to 12 passes; a missing argument reads as 0 and so gives one pass.
    const std::uint64_t passes = std::clamp<std::uint64_t>(daw_fix_family_arg_count(a, 1, 0), 1, 12);
    const double strength = a.size() < 3 ? 0.75 : std::clamp(arg_f64(a, 2), 0.0, 1.0);
    std::vector<arrange::FixableClip> clips;
    // Chord contexts are read once, before anything is written, and reused in every pass. Later
    // passes therefore judge a clip by the harmony it started with, not by notes an earlier pass
    // has moved. Entry i belongs to clips[i].
    std::vector<std::optional<arrange::ChordContext>> kept;
    {
        auto g = st.lock();
        clips = arrange::fixable_midi_clips(st.engine().project);
    }
    {
        auto g = st.lock();
        for (const arrange::FixableClip& c : clips)
            kept.push_back(arrange::chord_context_of(st.engine().project, c.track, c.clip));
    }
    // Also parallel to clips and starting at zero; it adds up a clip's repairs over all passes.
    std::vector<arrange::FixCounts> gathered(clips.size());
    std::vector<std::uint64_t> totals;
    bool converged = false;
    while (true) {
        std::uint64_t pass_total = 0;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const arrange::FixableClip& c = clips[i];
            std::optional<arrange::ClipFix> fix;
            {
                auto g = st.lock();
                fix = arrange::fix_clip(st.engine().project, c.track, c.clip, mask, strength,
                                        kept[i] ? &*kept[i] : nullptr);
            }
            if (!fix) continue;
            const std::uint64_t total = arrange::fix_total(fix->counts);
            // A clip without repairs is neither written back nor announced as an edit.
            if (total == 0) continue;
            {
                auto g = st.lock();
                arrange::write_back_fixed_notes(st.engine().project, c.track, c.clip, fix->report.notes,
                                                fix->report.changed);
            }
            // Called for each clip written, and outside the lock block above.
            st.edited();
            pass_total += total;
            for (std::size_t k = 0; k < 5; ++k) gathered[i][k] += fix->counts[k];
        }
        totals.push_back(pass_total);
        // The loop has no other exit, so pass_verdict has to stop answering Go once the pass limit
        // is reached.
        const arrange::PassVerdict v = arrange::pass_verdict(totals, passes);
        if (v == arrange::PassVerdict::Go) continue;
        converged = v == arrange::PassVerdict::Converged;
        break;
    }
    std::vector<DawValue> report;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (arrange::fix_total(gathered[i]) > 0) push_fix_row(report, clips[i], gathered[i]);
    // Replaces the earlier report as a whole, so a run that repairs nothing leaves an empty one.
    // Only clips with at least one repair get a row.
    st.part<FixReport>().rows = std::move(report);
    std::uint64_t sum = 0;
    for (std::uint64_t t : totals) sum += t;
    std::vector<DawValue> out{daw_fix_family_num(converged ? 1 : 0), unum(totals.size()), unum(sum)};
    for (std::uint64_t t : totals) out.push_back(unum(t));
    return DawValue::items(std::move(out));
}

// find_part may answer null, as when no run has stored a report yet; the answer is then an empty
// list.
DawReply fix_report(DawState& st, const DawArgs&) {
    const FixReport* r = st.find_part<FixReport>();
    return DawValue::items(r ? r->rows : std::vector<DawValue>{});
}

// Answers eight values per proposal: track, clip, label, flags, the present start and length, then
// the proposed start and length. The lock is held to the end because the rows are built from
// references into the project.
DawReply arr_scan(DawState& st, const DawArgs& a) {
    const std::uint8_t mask = arg_mask8(a, 0);
    std::vector<DawValue> out;
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    const auto proposals = music::tidy_clip_grid(arrange::arrangement_clip_spans(p), mask);
    for (const music::ClipFix& f : proposals) {
        if (f.track >= p.tracks.size() || f.clip >= p.tracks[f.track].clips.size()) continue;
        const daw::Track& t = p.tracks[f.track];
        const daw::Clip& c = t.clips[f.clip];
        out.insert(out.end(), {unum(f.track), unum(f.clip), DawValue::str(arrange::clip_label(t, c)), unum(f.flags),
                               daw_fix_family_num(c.start), daw_fix_family_num(c.len), daw_fix_family_num(f.start), daw_fix_family_num(f.length)});
    }
    return DawValue::items(std::move(out));
}

// Answers the number of proposals applied: a proposal whose clip vanished
// between the reading and the writing is no repair and is not counted.
DawReply arr_fix(DawState& st, const DawArgs& a) {
    const std::uint8_t mask = arg_mask8(a, 0);
    std::uint64_t applied = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Proposals are worked out afresh under the same lock that covers the writing, so their
        // indices fit the clips being changed. Only start and length are written, so no index
        // shifts during the loop.
        const auto proposals = music::tidy_clip_grid(arrange::arrangement_clip_spans(p), mask);
        for (const music::ClipFix& f : proposals) {
            if (f.track >= p.tracks.size() || f.clip >= p.tracks[f.track].clips.size()) continue;
            daw::Clip& c = p.tracks[f.track].clips[f.clip];
            c.start = f.start;
            c.len = f.length;
            ++applied;
        }
    }
    if (applied > 0) st.edited();
    return unum(applied);
}

// Answers four values per row: start, end, name and score. Positions are multiplied by 4, so a
// section from 8 to 16 answers 32 and 64.
DawReply arr_sections(DawState& st, const DawArgs&) {
    arrange::SongSections s;
    {
        auto g = st.lock();
        s = arrange::song_sections(st.engine().project);
    }
    std::vector<DawValue> out;
    for (const music::SectionSpan& sec : s.sections)
        out.insert(out.end(), {daw_fix_family_num(static_cast<double>(sec.start) * 4.0), daw_fix_family_num(static_cast<double>(sec.end) * 4.0),
                               DawValue::str(sec.name), daw_fix_family_num(sec.score)});
    // Fills follow after all the sections, so the list as a whole is not sorted by start. A fill
    // is one unit long: position 7 answers 28, 32, "fill" and 1.
    for (const auto& f : s.fills)
        out.insert(out.end(), {daw_fix_family_num(static_cast<double>(f.first) * 4.0), daw_fix_family_num(static_cast<double>(f.first + 1) * 4.0),
                               DawValue::str("fill"), daw_fix_family_num(1)});
    return DawValue::items(std::move(out));
}

// Answers three values per tag: start, end and name. The text is copied under the lock and parsed
// after it; unlike in arr_sections, the positions are passed on without the factor 4.
DawReply arr_tags(DawState& st, const DawArgs&) {
    std::string text;
    {
        auto g = st.lock();
        text = arrange::sections_meta(st.engine().project).value_or("");
    }
    std::vector<DawValue> out;
    for (const arrange::SectionTag& t : arrange::parse_section_tags(text))
        out.insert(out.end(), {daw_fix_family_num(t.start), daw_fix_family_num(t.end), DawValue::str(t.name)});
    return DawValue::items(std::move(out));
}

// Stores the text as given, without parsing it; arr_tags does that on reading. Every call counts
// as an edit, even with the same text.
DawReply arr_tags_set(DawState& st, const DawArgs& a) {
    std::string text = arg_str(a, 0);
    {
        auto g = st.lock();
        arrange::set_sections_meta(st.engine().project, std::move(text));
    }
    st.edited();
    return DawValue::none();
}

DawReply arr_name(DawState& st, const DawArgs& a) {
    const std::uint64_t mask = daw_fix_family_arg_count(a, 0, 0);
    std::uint64_t written = 0;
    {
        auto g = st.lock();
        written = arrange::name_arrangement_parts(st.engine().project, mask);
    }
    // A run that named nothing is not announced as an edit.
    if (written > 0) st.edited();
    return unum(written);
}

// The first two options are held at 0 or above and the second is multiplied by 4; the third is a
// switch that is on above 0.5. Arguments of 1, 2 and 1 give 1, 8 and true.
arrange::GlueOptions glue_options(const DawArgs& a) {
    return {std::max(daw_fix_family_arg_number(a, 0, 0), 0.0), std::max(daw_fix_family_arg_number(a, 1, 0), 0.0) * 4.0, daw_fix_family_arg_number(a, 2, 0) > 0.5};
}

// Every track, or the one the fourth argument names.
std::pair<std::size_t, std::size_t> glue_tracks(const DawArgs& a, std::size_t count) {
    // The result is a half-open range. With four tracks, a missing or negative argument gives 0 to
    // 4, an argument of 2 gives 2 to 3, and 9 gives 4 to 4, which visits no track.
    if (!has_arg(a, 3) || arg_f64(a, 3) < 0) return {0, count};
    const std::uint64_t t = daw_fix_family_arg_count(a, 3, 0);
    if (t >= count) return {count, count};
    return {static_cast<std::size_t>(t), static_cast<std::size_t>(t) + 1};
}

// Scan and apply share this one path, so both cover the same tracks with the same options. Apply
// answers the number of clips removed; scan answers four values per affected track: index, name,
// and the MIDI clip count before and after.
DawReply arr_glue(DawState& st, const DawArgs& a, bool apply) {
    const arrange::GlueOptions o = glue_options(a);
    std::vector<DawValue> rows;
    std::uint64_t removed = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const auto [from, to] = glue_tracks(a, p.tracks.size());
        for (std::size_t ti = from; ti < to; ++ti) {
            daw::Track& t = p.tracks[ti];
            auto fresh = arrange::glue_track_clips(t, o);
            if (!fresh) continue;
            if (apply) {
                // Must come before the move, which replaces the old clips. It relies on gluing
                // never giving more clips than before, as the difference is unsigned; 8 clips
                // glued to 3 add 5.
                removed += t.clips.size() - fresh->size();
                t.clips = std::move(*fresh);
            } else {
                rows.insert(rows.end(), {unum(ti), DawValue::str(t.name), unum(arrange::midi_clip_count(t)),
                                         unum(static_cast<std::uint64_t>(std::count_if(
                                             fresh->begin(), fresh->end(),
                                             [](const daw::Clip& c) { return !c.is_audio(); })))});
            }
        }
    }
    if (!apply) return DawValue::items(std::move(rows));
    if (removed > 0) st.edited();
    return unum(removed);
}

DawReply arr_glue_scan(DawState& st, const DawArgs& a) { return arr_glue(st, a, false); }
DawReply arr_glue_apply(DawState& st, const DawArgs& a) { return arr_glue(st, a, true); }

// Answers five values per candidate: track, clip, label, number of patterns and a message. The
// indices need no range check because the candidates come from this same project under the same
// lock.
DawReply arr_slice_scan(DawState& st, const DawArgs& a) {
    const std::uint64_t shortest = daw_fix_family_arg_count(a, 0, 2);
    std::vector<DawValue> out;
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    for (const arrange::SliceCandidate& c : arrange::find_slice_candidates(p, shortest)) {
        const daw::Track& t = p.tracks[c.track];
        const daw::Clip& clip = t.clips[c.clip];
        out.insert(out.end(), {unum(c.track), unum(c.clip), DawValue::str(arrange::clip_label(t, clip)),
                               unum(c.patterns.size()), DawValue::str(arrange::slice_message(clip, c))});
    }
    return DawValue::items(std::move(out));
}

DawReply arr_slice_apply(DawState& st, const DawArgs& a) {
    // The default of 2 is the same as in arr_slice_scan, so both commands called without arguments
    // pick the same candidates.
    const std::uint64_t shortest = daw_fix_family_arg_count(a, 0, 2);
    std::uint64_t made = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Finding and slicing happen under one lock, so the candidates cannot go stale in between.
        made = arrange::slice_clips_into_patterns(p, arrange::find_slice_candidates(p, shortest));
    }
    if (made > 0) st.edited();
    return unum(made);
}

// Answers five values per candidate: track, clip, label, kind and message. A riff has -1 in place
// of a clip index, and a kind that is neither Riff nor Page reads as "skip".
DawReply arr_struct_scan(DawState& st, const DawArgs& a) {
    const std::uint64_t mask = daw_fix_family_arg_count(a, 0, 0);
    std::vector<DawValue> out;
    auto g = st.lock();
    for (const arrange::StructureCandidate& c : arrange::find_structure_candidates(st.engine().project, mask)) {
        const bool riff = c.kind == arrange::StructureCandidate::Riff;
        out.insert(out.end(), {unum(c.track), riff ? daw_fix_family_num(-1) : unum(c.clip), DawValue::str(c.label),
                               DawValue::str(riff                                            ? "riff"
                                             : c.kind == arrange::StructureCandidate::Page ? "pages"
                                                                                           : "skip"),
                               DawValue::str(arrange::structure_message(c))});
    }
    return DawValue::items(std::move(out));
}

// Finds the candidates again under its own lock instead of relying on an earlier scan, whose
// indices may no longer fit.
DawReply arr_struct_apply(DawState& st, const DawArgs& a) {
    const std::uint64_t mask = daw_fix_family_arg_count(a, 0, 0);
    std::uint64_t made = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        made = arrange::apply_structure_candidates(p, arrange::find_structure_candidates(p, mask));
    }
    if (made > 0) st.edited();
    return unum(made);
}

// Handlers share one signature, so a new command needs a function, an entry in the table below and
// its name in kFixNames.
struct DawFixFamilyEntry {
    std::string_view name;
    DawCommandFn fn;
};

constexpr DawFixFamilyEntry kDawFixFamilyEntries[] = {
    {"daw_fix_scan", fix_scan},          {"daw_fix_run", fix_run},
    {"daw_fix_report", fix_report},      {"daw_arr_scan", arr_scan},
    {"daw_arr_fix", arr_fix},            {"daw_arr_sections", arr_sections},
    {"daw_arr_tags", arr_tags},          {"daw_arr_tags_set", arr_tags_set},
    {"daw_arr_name", arr_name},          {"daw_arr_glue_scan", arr_glue_scan},
    {"daw_arr_glue_apply", arr_glue_apply}, {"daw_arr_slice_scan", arr_slice_scan},
    {"daw_arr_slice_apply", arr_slice_apply}, {"daw_arr_struct_scan", arr_struct_scan},
    {"daw_arr_struct_apply", arr_struct_apply},
};

}  // namespace

std::span<const std::string_view> fix_command_names() { return kFixNames; }

DawReply fix_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // Not read again, but it shares ownership of the engine until the handler has returned, so the
    // engine cannot be destroyed while a command is using it.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    for (const DawFixFamilyEntry& e : kDawFixFamilyEntries)
        if (e.name.size() == name.size() && e.name == name) return e.fn(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
