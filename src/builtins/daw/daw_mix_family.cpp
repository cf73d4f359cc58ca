/*
 * Runs the mix assistant: a job measures the project, and later commands turn the measurements
 * into a list of suggested moves and carry out the wanted ones. Commands enter through
 * mix_builtins, which finds the handler by name, and the handlers that need memory between calls
 * share one MixState kept in the DawState. The usual order is start, poll until done, plan, apply:
 * starting discards the old analysis and plan, planning without an analysis gives an empty list,
 * and applying uses the plan up. Stored track indices are renumbered by listeners when the track
 * list changes, and track names are compared as a second check. The engine's project is read and
 * changed under st.lock().
 */
#include "builtins/daw/daw_mix_family.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/fxctx/fx_context.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "json/number_text.h"
#include "mix/master_limiter.h"
#include "mix/mix_job.h"
#include "mix/mix_moves.h"
#include "mix/mix_roles.h"
#include "mix/mix_style.h"
#include "mix/plan_apply.h"
#include "mix/space_moves.h"
#include "text/text_case.h"

namespace tovu::runtime {
namespace {

// Has to be kept in step with kTable in mix_builtins: a name listed here but absent there is
// answered as an unknown command.
constexpr std::string_view kMixFamilyNames[] = {
    "daw_mix_start",       "daw_mix_poll",     "daw_mix_cancel",    "daw_mix_tracks",
    "daw_mix_master",      "daw_mix_loud_presets", "daw_mix_loud_set", "daw_mix_loud_info",
    "daw_mix_set_role",    "daw_mix_style",    "daw_mix_system",    "daw_mix_prompt",
    "daw_mix_parse",       "daw_mix_plan",     "daw_mix_apply",     "daw_mix_riser_width",
};

// One stored suggestion and the name its track had when it was planned:
// a suggestion whose track has since been renamed or replaced is skipped.
struct PlanEntry {
    mix::MixMove move;
    std::string track_name;
};

// The assistant's state; it lives as long as the workstation and is not
// saved with the project.
struct MixState {
    // Replaced as a whole and not edited in place; empty until a job has delivered, and again once
    // a new one starts.
    std::shared_ptr<mix::MixAnalysis> analysis;
    std::vector<std::string> analysed_names;  // parallel to analysis->tracks
    std::vector<PlanEntry> plan;
    // Empty as long as no loudness was chosen; daw_mix_loud_info reports that as a flag of its
    // own.
    std::optional<mix::MixLoudnessSetting> loudness;
    // Roles set by command or read from a reply, keyed by track index. They outlive a new
    // analysis, but not a change of project.
    std::map<std::size_t, mix::MixRole> roles;
    std::optional<mix::MixStyle> style;
    std::shared_ptr<mix::MixJob> job;
    std::vector<std::string> job_names;  // track names when the running job started
};

// Drops what refers to tracks by index, since an index means another track in the new project. The
// loudness and style choices belong to no track and stay.
void mix_project_replaced(DawState& st) {
    MixState& m = st.part<MixState>();
    m.analysis.reset();
    m.analysed_names.clear();
    m.plan.clear();
    m.roles.clear();
}

// Carries the stored indices over to the new track numbering. Where remap gives no new index, the
// measurement, role or suggestion of that track is dropped. If it gives nothing for 1 and sends 2
// to 1, the entry for 2 lives on as 1. A change of kind Replaced leaves the numbers as they are.
void mix_tracks_changed(DawState& st, const TrackChange& c) {
    MixState& m = st.part<MixState>();
    if (c.kind == TrackChange::Replaced) return;
    if (m.analysis) {
        // Works on a copy, so whoever else holds the shared analysis does not see it change.
        // Clearing only the tracks keeps the master measurement, the length and the loudness data.
        auto copy = std::make_shared<mix::MixAnalysis>(*m.analysis);
        copy->tracks.clear();
        std::vector<std::string> names;
        for (std::size_t i = 0; i < m.analysis->tracks.size(); ++i)
            if (auto to = c.remap(m.analysis->tracks[i].first)) {
                copy->tracks.emplace_back(*to, m.analysis->tracks[i].second);
                // Added in the same branch as the measurement, so both lists stay parallel when an
                // entry is dropped.
                names.push_back(i < m.analysed_names.size() ? m.analysed_names[i] : std::string());
            }
        m.analysis = std::move(copy);
        m.analysed_names = std::move(names);
    }
    // Built as a new map because a new index can equal an old key that has not been visited yet;
    // renumbering in place could overwrite that role.
    std::map<std::size_t, mix::MixRole> roles;
    for (const auto& [track, role] : m.roles)
        if (auto to = c.remap(track)) roles[*to] = role;
    m.roles = std::move(roles);
    std::vector<PlanEntry> plan;
    for (PlanEntry& e : m.plan) {
        // A negative track marks a move that belongs to no single track, so there is nothing to
        // renumber and it is kept.
        if (e.move.track >= 0) {
            const auto to = c.remap(static_cast<std::size_t>(e.move.track));
            if (!to) continue;
            e.move.track = static_cast<std::int32_t>(*to);
        }
        plan.push_back(std::move(e));
    }
    m.plan = std::move(plan);
}

// Handlers should get their state through here: the first call finds no MixState and registers the
// two listeners before creating it, and later calls find it and skip that. This keeps each
// listener registered once per workstation.
MixState& mix_state(DawState& st) {
    if (!st.find_part<MixState>()) {
        st.on_project_replaced.push_back(&mix_project_replaced);
        st.track_listeners.push_back(&mix_tracks_changed);
    }
    return st.part<MixState>();
}

// A number as it is, or a text that reads as a decimal number; anything
// else, and every value that is not finite, is missing.
std::optional<double> value_arg(const DawArgs& a, std::size_t i) {
    if (i >= a.size()) return std::nullopt;
    const DawValue& v = a[i];
    if (v.kind == DawValue::Number) return std::isfinite(v.number) ? std::optional(v.number) : std::nullopt;
    if (v.kind == DawValue::Text) return json::parse_decimal(text::utf8_trim(v.text));
    return std::nullopt;
}

DawValue mix_num(double v) { return DawValue::num(v); }

const mix::MixStyle kDefaultStyle{};

// The rows of the stored analysis whose tracks still exist under the name
// they were measured with.
std::vector<mix::MixTrackInfo> mix_rows(const MixState& m, const daw::Project& p) {
    if (!m.analysis) return {};
    return mix::mix_snapshot(m.analysis->tracks, m.analysed_names, m.roles, p);
}

// Answers 1 when a job was started and 0 when one is still pending, which is then left to run. The
// job is given a document made from the project, so the lock is needed only while that is taken.
DawReply mix_start(DawState& st, const DawArgs& a) {
    MixState& m = mix_state(st);
    if (m.job && m.job->pending()) return mix_num(0);
    // Comes before the document is made, so that the measured project includes the synced slicers.
    sync_all_slicers(st, st.revision);
    mix::MixRequest rq;
    std::vector<std::string> names;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        rq.document = daw::project_to_doc(p);
        // Read under the same lock as the document, so that name i belongs to track i of what is
        // measured. mix_poll relies on this to match names to results.
        for (const daw::Track& t : p.tracks) names.push_back(t.name);
    }
    if (!st.project_path.empty()) rq.project_folder = daw::project_base_folder(st.project_path);
    rq.audio_cache = st.audio_cache;
    rq.sample_rate = st.sample_rate();
    // Only a finite number above 1 is taken as the limit; otherwise the request keeps its own
    // default.
    if (auto secs = value_arg(a, 0); secs && *secs > 1.0) rq.longest_seconds = *secs;
    m.job = std::make_shared<mix::MixJob>();
    // State and request share the job object: polling and cancelling act on the very job that is
    // running.
    rq.job = m.job;
    m.job_names = std::move(names);
    // The old results go before the start is tried, so they are gone even if it fails. Roles,
    // loudness and style are kept.
    m.analysis.reset();
    m.analysed_names.clear();
    m.plan.clear();
    if (auto err = mix::start_mix_job(std::move(rq))) {
        // Without this, polling would wait on a job that never began.
        m.job.reset();
        return DawReply::fail(*err);
    }
    return mix_num(1);
}

// Answers with three values: progress, whether it is over, and an error text. Running is
// (fraction, 0, ""), success (1, 1, ""), failure (0, 1, message), and no job at all (0, 1, "").
// The outcome is handed over once: the job is then let go, and the next poll reports no job.
DawReply mix_poll(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    if (!m.job) return DawValue::items({mix_num(0), mix_num(1), DawValue::str("")});
    std::optional<mix::MixJob::Outcome> r = m.job->take();
    // The job sets its bar full just before it hands over the analysis: a
    // job still running never reads as complete.
    if (!r) return DawValue::items({mix_num(std::min(m.job->ticker.fraction(), 0.999)), mix_num(0), DawValue::str("")});
    m.job.reset();
    if (r->index() == 0) {
        m.analysis = std::make_shared<mix::MixAnalysis>(*std::get<0>(*r));
        // Takes the names from the start of the job, not the present ones. A track renamed while
        // the job ran therefore fails the later name comparison, and its measurement is not used
        // for it.
        m.analysed_names.clear();
        for (const auto& [index, measure] : m.analysis->tracks)
            m.analysed_names.push_back(index < m.job_names.size() ? m.job_names[index] : std::string());
        return DawValue::items({mix_num(1), mix_num(1), DawValue::str("")});
    }
    return DawValue::items({mix_num(0), mix_num(1), DawValue::str(std::get<1>(*r))});
}

// Only asks the job to stop. The job object stays until a poll collects its outcome, so a start
// right after this may still answer 0. The answer is 1 even with no job.
DawReply mix_cancel(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    if (m.job) m.job->ticker.cancel();
    return mix_num(1);
}

void push_bands(std::vector<DawValue>& out, const daw::MixMeasure& x) {
    numbers_of_f32(out, {x.band_sub, x.band_low, x.band_low_mid, x.band_mid, x.band_presence, x.band_air});
}

// A flat list of 14 values per track: index, role word, six level and tone figures, then the six
// bands from push_bands. Callers read it by position, so a new value changes the stride for them.
// Without an analysis the list is empty.
DawReply mix_tracks(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    std::vector<DawValue> out;
    auto g = st.lock();
    for (const mix::MixTrackInfo& r : mix_rows(m, st.engine().project)) {
        const daw::MixMeasure& x = r.measure;
        out.push_back(mix_num(static_cast<double>(r.track)));
        out.push_back(DawValue::str(std::string(mix::mix_role_word(r.role))));
        numbers_of_f32(out, {x.active_level_db, x.peak_db, x.crest_db, x.centroid_hz, x.side_to_mid_db, x.active_share});
        push_bands(out, x);
    }
    return DawValue::items(std::move(out));
}

// One flat list of 16 values, read by position: seven figures, the length in seconds, the clipped
// frames, six bands and the true peak. It needs no lock, as it reads only the stored analysis and
// not the project.
DawReply mix_master(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    if (!m.analysis) return DawValue::items({});
    const daw::MixMeasure& x = m.analysis->master;
    std::vector<DawValue> out;
    numbers_of_f32(out, {x.loudness_lufs, x.peak_db, x.rms_db, x.crest_db, x.centroid_hz, x.side_to_mid_db, x.correlation});
    out.push_back(mix_num(m.analysis->seconds));
    out.push_back(mix_num(static_cast<double>(x.clipped_frames)));
    push_bands(out, x);
    out.push_back(mix_num(x.true_peak_db));
    return DawValue::items(std::move(out));
}

DawReply mix_loud_presets(DawState&, const DawArgs&) {
    std::vector<DawValue> out;
    for (const mix::LoudnessPreset& p : mix::mix_loudness_presets()) {
        out.push_back(DawValue::str(std::string(p.name)));
        // A preset without a finite target is reported as 0, so callers do not receive an infinity
        // or NaN.
        out.push_back(mix_num(std::isfinite(p.target) ? p.target : 0.0));
        out.push_back(mix_num(p.ceiling));
        out.push_back(DawValue::str(std::string(p.description)));
    }
    return DawValue::items(std::move(out));
}

DawReply mix_loud_set(DawState& st, const DawArgs& a) {
    MixState& m = mix_state(st);
    // A missing or negative argument becomes index 0, and a fraction is cut off, so 2.9 means 2.
    // Converting a double too large for size_t is undefined, so such values are set to the largest
    // index first. The test is >= because that maximum, as a double, rounds up to a value just
    // outside the range.
    const double v = std::max(value_arg(a, 0).value_or(0.0), 0.0);
    const std::size_t index =
        v >= static_cast<double>(std::numeric_limits<std::size_t>::max()) ? std::numeric_limits<std::size_t>::max()
                                                                          : static_cast<std::size_t>(v);
    m.loudness = mix::loudness_preset_setting(index);
    auto g = st.lock();
    // Answers with the target that results for the present project, resolved the same way as in
    // mix_plan.
    return mix_num(mix::resolve_mix_loudness(m.loudness, st.engine().project).target);
}

// Gives the target, ceiling and label now in force, whether they come from a stored choice (1) or
// not (0), and the target of the guessed genre for comparison.
DawReply mix_loud_info(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    const mix::ResolvedLoudness r = mix::resolve_mix_loudness(m.loudness, p);
    const float genre_target = mix::genre_loudness_target(mix::guess_song_genre(p).name);
    return DawValue::items({mix_num(r.target), mix_num(r.ceiling), DawValue::str(r.label), mix_num(m.loudness ? 1 : 0),
                            mix_num(genre_target)});
}

// An unknown or missing role word answers 0 and leaves the stored role untouched. A new role
// affects suggestions only from the next daw_mix_plan on.
DawReply mix_set_role(DawState& st, const DawArgs& a) {
    MixState& m = mix_state(st);
    const mix::MixRole role = mix::mix_role_of_word(a.size() >= 2 ? arg_str(a, 1) : std::string());
    if (role == mix::kNoRole) return mix_num(0);
    m.roles[static_cast<std::size_t>(arg_usize(a, 0))] = role;
    return mix_num(1);
}

DawReply mix_style(DawState& st, const DawArgs& a) {
    MixState& m = mix_state(st);
    m.loudness = mix::typed_loudness_setting(value_arg(a, 0));
    auto part = [&](std::size_t i, double lo, double hi) {
        // A missing value counts as 0 and the rest is held in range: a punch of 1.7 becomes 1, a
        // brightness of -3 becomes -1.
        return static_cast<float>(std::clamp(value_arg(a, i).value_or(0.0), lo, hi));
    };
    mix::MixStyle s;
    // The loudness is kept apart in m.loudness, so the field is marked as not set here; mix_plan
    // fills it with the resolved target before the style is used.
    s.loudness = std::numeric_limits<float>::quiet_NaN();
    s.brightness = part(1, -1, 1);
    s.punch = part(2, 0, 1);
    s.width = part(3, 0, 1);
    m.style = s;
    return mix_num(1);
}

DawReply mix_system(DawState&, const DawArgs&) { return DawValue::str(std::string(mix::mix_system_text())); }

DawReply mix_prompt(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    std::vector<mix::PromptTrack> lines;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        for (const mix::MixTrackInfo& r : mix_rows(m, p)) {
            const std::string& kind = p.tracks[r.track].instrument_kind;
            // A track without an instrument has an empty kind and is described as "audio".
            lines.push_back({r.track, r.name, kind.empty() ? std::string("audio") : kind, r.measure, r.role});
        }
    }
    return DawValue::str(mix::mix_prompt_text(lines));
}

// Takes exactly one argument. An unreadable reply answers 0 and changes nothing; a readable one
// adds its roles over the stored ones and replaces the style only if it contains one. No plan is
// made here, so daw_mix_plan has to follow for the reply to show.
DawReply mix_parse(DawState& st, const DawArgs& a) {
    MixState& m = mix_state(st);
    if (a.size() != 1) return mix_num(0);
    const mix::MixReply reply = mix::read_mix_reply(arg_str(a, 0));
    if (!reply.read) return mix_num(0);
    for (const auto& [track, role] : reply.roles) m.roles[track] = role;
    if (reply.style) m.style = reply.style;
    return mix_num(static_cast<double>(reply.taken));
}

// Six values per suggestion: track, kind, text and three numbers. Missing numbers are filled up
// with 0 so that the stride stays fixed. The position of an entry in this list is the number that
// mix_apply takes for skipping it.
DawValue listing(const std::vector<PlanEntry>& plan) {
    std::vector<DawValue> out;
    for (const PlanEntry& e : plan) {
        out.push_back(mix_num(e.move.track));
        out.push_back(DawValue::str(e.move.kind));
        out.push_back(DawValue::str(e.move.text));
        for (std::size_t i = 0; i < 3; ++i) out.push_back(mix_num(i < e.move.values.size() ? e.move.values[i] : 0.0));
    }
    return DawValue::items(std::move(out));
}

// Builds the suggestions in stages from the analysis, the roles, the style and the project as it
// is now, then stores and lists them. The stages pass their moves along, so their order matters;
// mix_apply later works through the list in the same order.
DawReply mix_plan(DawState& st, const DawArgs&) {
    MixState& m = mix_state(st);
    if (!m.analysis) return DawValue::items({});
    std::vector<PlanEntry> plan;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        const std::vector<mix::MixTrackInfo> rows = mix_rows(m, p);
        mix::MixStyle style = m.style.value_or(kDefaultStyle);
        const mix::ResolvedLoudness loud = mix::resolve_mix_loudness(m.loudness, p);
        // Overrides whatever loudness the style carries, be it the default, the NaN from mix_style
        // or a value from a reply.
        style.loudness = loud.target;
        const daw::MixMeasure& master = m.analysis->master;
        std::vector<mix::MixMove> first = mix::plan_mix_moves(rows, master, p.master_level, style);
        // With loudness data and a master above -69 LUFS, the limiter plan takes the place of the
        // general master moves. They are dropped first, because the limiter is planned from the
        // moves that remain. Otherwise the general master moves stay.
        if (m.analysis->loudness && master.loudness_lufs > -69) {
            mix::drop_master_moves(first);
            if (auto move = mix::plan_master_limiter(p, rows, first, master, *m.analysis->loudness, loud.target,
                                                     loud.ceiling, loud.label))
                first.push_back(std::move(*move));
        }
        const mix::SongGenre genre = mix::guess_song_genre(p);
        mix::complete_compressor_moves(first, rows, genre);
        std::vector<mix::MixMove> all = std::move(first);
        for (mix::MixMove& x : mix::plan_space_moves(p, genre, rows)) all.push_back(std::move(x));
        for (mix::MixMove& x : mix::plan_width_moves(p)) all.push_back(std::move(x));
        for (mix::MixMove& x : all) {
            std::string name;
            // The name has to be read before the move is moved from in the next line. It is what
            // apply_entry compares later; a move without a track keeps an empty name.
            if (x.track >= 0 && static_cast<std::size_t>(x.track) < p.tracks.size()) name = p.tracks[x.track].name;
            plan.push_back({std::move(x), std::move(name)});
        }
    }
    m.plan = std::move(plan);
    return listing(m.plan);
}

// Positions named by a text such as "0, 2": each piece trimmed, digits with
// at most one leading "+"; every other piece is ignored.
std::vector<std::size_t> skip_positions(std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t start = 0;
    // Runs up to and including the end of the text: a piece after a final comma is looked at too,
    // found empty and ignored. With no comma left, start ends up one past the size and the loop
    // stops. "0, 2x, +3" gives 0 and 3.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string_view piece = text::utf8_trim(text.substr(start, comma - start));
        if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
        bool ok = !piece.empty();
        std::size_t v = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            const std::size_t d = static_cast<std::size_t>(c - '0');
            // Tested before multiplying, so v * 10 + d cannot wrap round to a small number and
            // skip the wrong suggestion.
            if (v > (std::numeric_limits<std::size_t>::max() - d) / 10) {
                ok = false;
                break;
            }
            v = v * 10 + d;
        }
        if (ok) out.push_back(v);
        start = comma + 1;
    }
    return out;
}

// Returns whether the move took effect. The name is compared only where the index points at an
// existing track; moves with a negative track go straight to apply_mix_move.
bool apply_entry(daw::Project& p, const PlanEntry& e, float rate) {
    const mix::MixMove& x = e.move;
    // A track renamed since the plan was made is not the track it was made for.
    if (x.track >= 0 && static_cast<std::size_t>(x.track) < p.tracks.size() &&
        p.tracks[static_cast<std::size_t>(x.track)].name != e.track_name)
        return false;
    return mix::apply_mix_move(p, x, rate);
}

DawReply mix_apply(DawState& st, const DawArgs& a) {
    MixState& m = mix_state(st);
    const std::vector<std::size_t> skip = skip_positions(arg_str(a, 0));
    // The plan is used up, skipped entries included, so a second call applies nothing until a new
    // plan is made. The clear is needed because a moved-from vector is not guaranteed to be empty.
    std::vector<PlanEntry> plan = std::move(m.plan);
    m.plan.clear();
    std::size_t applied = 0;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Positions count from 0 in the stored plan, and skipped entries keep their number, so
            // "0, 2" on four suggestions applies 1 and 3.
            if (std::find(skip.begin(), skip.end(), i) != skip.end()) continue;
            if (apply_entry(e.project, plan[i], e.sample_rate)) ++applied;
        }
    }
    // Called after the lock is released, and only if something changed, so an apply without effect
    // does not count as an edit.
    if (applied > 0) st.edited();
    return mix_num(static_cast<double>(applied));
}

// An argument of 0 or more names one track by index, and a missing one means track 0. A negative
// argument treats each track whose name is_riser_name accepts. Answers with the number of tracks
// changed.
DawReply mix_riser_width(DawState& st, const DawArgs& a) {
    const double which = value_arg(a, 0).value_or(0.0);
    std::size_t count = 0;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        // Worked out once before any track is altered, so all tracks are treated with the same
        // spans.
        const auto spans = mix::project_build_spans(p);
        auto run = [&](daw::Track& t) {
            if (daw::apply_width_plan(t, spans, e.sample_rate)) ++count;
        };
        if (which >= 0) {
            // Values too large for size_t become its maximum, which then fails the range check
            // below, so no track is touched.
            const std::size_t i = which >= static_cast<double>(std::numeric_limits<std::size_t>::max())
                                      ? std::numeric_limits<std::size_t>::max()
                                      : static_cast<std::size_t>(which);
            if (i < p.tracks.size()) run(p.tracks[i]);
        } else {
            for (daw::Track& t : p.tracks)
                if (daw::is_riser_name(t.name)) run(t);
        }
    }
    if (count > 0) st.edited();
    return mix_num(static_cast<double>(count));
}

}  // namespace

std::span<const std::string_view> mix_command_names() { return kMixFamilyNames; }

// The table is built on the first call and kept. The handlers share one signature, so a new
// command needs only its function, a row here and its name in kMixFamilyNames.
DawReply mix_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    using Fn = DawReply (*)(DawState&, const DawArgs&);
    static const std::map<std::string_view, Fn> kTable = {
        {"daw_mix_start", mix_start},           {"daw_mix_poll", mix_poll},
        {"daw_mix_cancel", mix_cancel},         {"daw_mix_tracks", mix_tracks},
        {"daw_mix_master", mix_master},         {"daw_mix_loud_presets", mix_loud_presets},
        {"daw_mix_loud_set", mix_loud_set},     {"daw_mix_loud_info", mix_loud_info},
        {"daw_mix_set_role", mix_set_role},     {"daw_mix_style", mix_style},
        {"daw_mix_system", mix_system},         {"daw_mix_prompt", mix_prompt},
        {"daw_mix_parse", mix_parse},           {"daw_mix_plan", mix_plan},
        {"daw_mix_apply", mix_apply},           {"daw_mix_riser_width", mix_riser_width},
    };
    if (auto it = kTable.find(name); it != kTable.end()) return it->second(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
