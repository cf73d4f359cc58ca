/*
 * Carries an articulation from the selected parameters to written lanes. artic_begin reads the
 * project once and fills the session with jobs, sections, seed and request reading; artic_prompt
 * and artic_apply then work on one job index at a time, and artic_info turns the session's
 * counters into a sentence. Tracks are remembered by index and looked up again at each call, so a
 * track may have gone in between. Ownership is also read afresh for each reply, which decides
 * which lanes may be rewritten.
 */
#include "aitools/artic_session.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "aitools/owned_lanes.h"
#include "aitools/track_material.h"
#include "assist/artic_prompt.h"
#include "assist/artic_reply.h"
#include "assist/pattern_resolver.h"
#include "assist/phrase_map.h"
#include "assist/phrase_render.h"
#include "assist/section_moves.h"
#include "platform/number_cast.h"
#include "text/ascii_case.h"
#include "text/ascii_trim.h"

namespace tovu::aitools {

namespace {

std::string plural(std::uint64_t n) { return n == 1 ? "" : "s"; }

// NaN becomes 0, while an infinity stays one and is left to the saturating cast.
std::uint64_t abs_u64(double v) { return platform::saturate_u64(std::isfinite(v) || std::isinf(v) ? std::fabs(v) : 0); }

// The first row per position; a pattern, rate and range that two earlier
// positions already took is not given a third time.
std::vector<const assist::ArticReplyRow*> pick_reply_specs(const std::vector<assist::ArticReplyRow>& rows,
                                                           std::size_t positions) {
    using Key = std::tuple<std::string, std::optional<double>, std::optional<std::int64_t>, std::optional<std::int64_t>>;
    // The entries point into rows, so rows must outlive the result; a null entry means the
    // position got no usable row.
    std::vector<const assist::ArticReplyRow*> out(positions, nullptr);
    std::vector<Key> used;
    for (std::size_t p = 0; p < positions; ++p) {
        // Rows are matched by their index field, not by their place in the reply, so they may come
        // in any order and an index past the last position is ignored.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.index == p; });
        if (it == rows.end()) continue;
        // Bounds are compared as whole numbers after scaling by 20, so 0.5 becomes 10 and tiny
        // differences need not make a new key.
        auto scaled = [](const std::optional<float>& v) -> std::optional<std::int64_t> {
            if (!v) return std::nullopt;
            return platform::saturate_i64(static_cast<double>(*v) * 20.0);
        };
        Key key{text::ascii_lower(it->pattern), it->rate, scaled(it->lo), scaled(it->hi)};
        // The third position with the same key stays null, and resolve_artic_pattern then has to
        // do without a row.
        if (std::count(used.begin(), used.end(), key) >= 2) continue;
        used.push_back(key);
        out[p] = &*it;
    }
    return out;
}

// Gathers note starts from the other tracks; passing the track count as own leaves no track out.
std::vector<double> reference_onsets(const daw::Project& p, std::size_t own) {
    std::vector<double> onsets;
    for (std::size_t i = 0; i < p.tracks.size(); ++i)
        if (i != own && p.tracks[i].instrument_kind == "drums")
            for (const auto& n : track_note_spans(p.tracks[i])) onsets.push_back(n.start);
    // Drums alone serve when they give 8 or more starts; with 7 or fewer the pitched tracks are
    // added to them.
    if (onsets.size() <= 7)
        for (std::size_t i = 0; i < p.tracks.size(); ++i)
            if (i != own && p.tracks[i].instrument_kind != "drums")
                for (const auto& n : track_note_spans(p.tracks[i])) onsets.push_back(n.start);
    // The starts were appended track by track, so they are not yet in time order.
    std::sort(onsets.begin(), onsets.end());
    return onsets;
}

}  // namespace

ArticBegun artic_begin(daw::Project& p, const ArticBeginArgs& a) {
    ArticBegun out;
    ArticSession& s = out.session;
    s.song_mode = a.scope == "song";
    // Read before the selection, which needs it to tell owned lanes from hand-drawn ones.
    const assist::OwnedSet owned = artic_owned_tags(p);
    FoundSections found = find_song_sections(p);
    for (const auto& [key, value] : p.meta)
        if (key == "ai.genre") {
            s.genre = value;
            break;
        }
    const bool has_drop = std::any_of(found.sections.begin(), found.sections.end(), [](const auto& x) { return x.kind == 5; });
    s.genre_profile = assist::genre_profile_of(s.genre, has_drop);
    // The sign is dropped, so seeds -5 and 5 both give 16.
    s.seed = abs_u64(a.seed) + 11;
    ArticSelection sel = select_artic_params(p, a.scope, a.track, a.has_track, a.count, s.seed, owned);
    // The selection has cleared lanes at this point, so the tags are saved again with no newly
    // written lanes.
    if (sel.cleared) save_artic_owned_tags(p, {});
    // NaN is tested first because std::clamp would hand it through; usable values end up in 0..64.
    s.phrase_bars = std::isnan(a.phrase_bars) ? 0 : std::clamp(a.phrase_bars, 0.0, 64.0);
    s.request = a.request;
    s.amount = static_cast<float>(std::isnan(a.amount) ? 0 : std::clamp(a.amount, 0.0, 1.0));
    // The amount found in these words, if above 0, later takes the place of s.amount for section
    // moves.
    s.reading = assist::read_request_words(s.request);
    s.jobs = std::move(sel.jobs);
    s.track_order = std::move(sel.track_order);
    s.sections = std::move(found.sections);
    s.section_source = std::move(found.source);
    s.kept_lanes = sel.kept_lanes;
    out.changed = sel.cleared;
    return out;
}

std::string artic_prompt(const daw::Project& p, const ArticSession& s, std::uint64_t job) {
    if (job >= s.jobs.size() || s.jobs[job].empty()) return {};
    // All parameters of a job lie on one track, so the first one speaks for the job.
    const std::uint64_t ti = s.jobs[job].front().track;
    if (ti >= p.tracks.size()) return {};
    const daw::Track& t = p.tracks[ti];
    std::string title = t.name;
    if (t.instrument) title += " (" + std::string(t.instrument->name()) + ")";
    const auto [start, end] = artic_span_of_track(p, ti);
    const auto in_span = assist::clip_sections_to_span(s.sections, start, end);
    std::string context;
    // A single section has nothing to contrast with, so context is sent only from two sections up.
    if (in_span.size() >= 2) context = assist::artic_song_context(in_span, s.genre, s.jobs[job].front().role);
    std::vector<assist::ArticParamRow> rows;
    for (const ArticParam& a : s.jobs[job]) rows.push_back({a.label, a.param_class, a.value});
    // The span goes into the request as a quarter of its beats: 64 beats become 16.
    const std::string request =
        assist::artic_request_text(title, p.tempo_bpm, (end - start) * 0.25, s.request, context, rows);
    return assist::artic_job_prompt(request);
}

std::optional<std::uint64_t> artic_apply(daw::Project& p, ArticSession& s, std::uint64_t job, std::string_view reply) {
    if (job >= s.jobs.size()) return std::nullopt;
    const ArticJob& params = s.jobs[job];
    const std::uint64_t T = params.empty() ? 0 : params.front().track;
    const std::vector<assist::ArticReplyRow> rows = assist::read_artic_reply(reply);
    // Read at every call, not kept from artic_begin, because earlier replies and edits may have
    // changed the lanes since.
    const assist::OwnedSet owned = artic_owned_tags(p);
    const auto [start, end] = artic_span_of_track(p, T);
    // The track may have been removed since the session began; the job is then still worked
    // through, but no lane is written or removed.
    const bool exists = T < p.tracks.size();
    const std::vector<assist::NoteSpan> notes = exists ? track_note_spans(p.tracks[T]) : std::vector<assist::NoteSpan>{};
    const std::vector<double> onsets = reference_onsets(p, exists ? T : p.tracks.size());
    // Overwritten by each job, so artic_info shows the phrases of the job applied last.
    s.phrase_text = assist::phrase_map_description(assist::articulation_points(start, end, notes, s.phrase_bars));
    const auto in_span = assist::clip_sections_to_span(s.sections, start, end);
    // Song mode always plans by section; other scopes do so only when the span meets more than
    // one.
    const bool plan_sections = s.song_mode || in_span.size() > 1;
    const auto specs = pick_reply_specs(rows, params.size());
    const bool has_reply_text = !text::ascii_trim(reply).empty();
    const float amount = s.reading.amount > 0 ? s.reading.amount : s.amount;

    WrittenLanes written;
    std::uint64_t count = 0;
    for (std::size_t pos = 0; pos < params.size(); ++pos) {
        const ArticParam& prm = params[pos];
        // Gives each position of each job its own start state, repeatable for the same session. A
        // job holds at most 10 parameters, so the position term is at most 405030, below 1 << 20,
        // and does not overlap the job bits.
        std::uint64_t st = s.seed ^ ((pos + 1) * 40503ULL) ^ (job << 20);
        st = (st * 0x9E3779B97F4A7C15ULL) & ~1ULL;
        st ^= 0xD1B54A32D192ED03ULL;
        assist::XorShift64 state{st};
        const assist::ArticPattern pattern = assist::resolve_artic_pattern(
            prm.param_class, prm.value, s.amount, s.reading, specs[pos], state, !notes.empty());
        // Track 2, position 3 and seed 16 give 262 + 3 + 16 = 281; the sum is then cut to 32 bits.
        const auto render_seed = static_cast<std::uint32_t>(T * 131 + pos + (s.seed & 0xFFFFFFFFULL));
        assist::ArticContext ctx;
        ctx.notes = notes;
        ctx.reference_onsets = onsets;
        ctx.start = start;
        ctx.end = end;
        ctx.bars = s.phrase_bars;
        ctx.seed = render_seed;
        ctx.fills = s.reading.fills;
        std::vector<assist::AutoPoint> points;
        if (plan_sections) {
            assist::LaneInputs lane;
            lane.reading = &s.reading;
            // Only a blank reply in song mode, with no pattern in the request either, leaves the
            // lane without a pattern. A reply that has text but no row for this position still
            // passes on the resolved one.
            const bool no_pattern = s.song_mode && specs[pos] == nullptr && !has_reply_text && s.reading.patterns.empty();
            if (!no_pattern) lane.pattern = pattern;
            lane.value = prm.value;
            lane.amount = amount;
            lane.genre = s.genre_profile;
            lane.param_class = prm.param_class;
            lane.role = prm.role;
            lane.group = prm.group;
            lane.has_notes = !notes.empty();
            lane.primary = prm.primary;
            lane.seed = render_seed;
            std::vector<assist::PlannedSection> plan;
            // Each move is chosen with the whole section list and its own index, so it can depend
            // on the neighbours.
            for (std::size_t i = 0; i < in_span.size(); ++i)
                plan.push_back({in_span[i], assist::choose_section_move(lane, in_span, i)});
            points = assist::render_section_plan(plan, prm.value, ctx);
        } else {
            points = assist::render_articulation(pattern, ctx);
        }
        // Fewer than two points make no shape; offer_artic_param draws the same line when it looks
        // for drawn lanes.
        if (points.size() >= 2) {
            if (!exists) continue;
            std::vector<daw::AutoPoint> lane_points;
            lane_points.reserve(points.size());
            // Undoes the pan mapping of track_artic_params: 0.25 goes back to -0.5, and other
            // lanes keep their values.
            for (const auto& pt : points)
                lane_points.push_back({pt.beat, prm.lane_id == "pan" ? 2 * pt.value - 1 : pt.value});
            // Only a lane the assistant owns (or one without a drawn shape)
            // is rewritten; a lane drawn since the session began is kept.
            auto& lanes = p.tracks[T].auto_lanes;
            // Set as a side effect of the search, to tell "no such lane" from "lanes found, none
            // of them ours to rewrite". The first case adds a lane, the second keeps what is there
            // and counts it.
            bool named = false;
            auto it = std::find_if(lanes.begin(), lanes.end(), [&](const daw::AutoLane& l) {
                if (l.param != prm.lane_id) return false;
                named = true;
                return l.points.size() <= 1 || owned.contains(lane_tag(l));
            });
            if (it != lanes.end()) it->points = std::move(lane_points);
            else if (!named) lanes.push_back({prm.lane_id, std::move(lane_points)});
            else {
                ++s.kept_lanes;
                continue;
            }
            written.emplace_back(T, prm.lane_id);
            ++count;
        } else if (s.song_mode && exists) {
            // In song mode a parameter without a shape loses its owned lane, so an earlier run's
            // motion does not linger.
            remove_owned_lanes_named(p.tracks[T].auto_lanes, prm.lane_id, owned);
        }
    }
    s.lanes_written += count;
    // A track can have several jobs but must count once in the report.
    if (count > 0 && std::find(s.touched_tracks.begin(), s.touched_tracks.end(), T) == s.touched_tracks.end())
        s.touched_tracks.push_back(T);
    // Runs even when nothing was written, because the branch above may have removed lanes.
    save_artic_owned_tags(p, written);
    return count;
}

std::string artic_info(const ArticSession& s) {
    std::string kept;
    // Song mode counts the tracks that really received lanes; the other wording below counts the
    // tracks that were selected.
    if (s.song_mode) {
        std::string out = "Re-automated " + std::to_string(s.touched_tracks.size()) + " track" +
                          plural(s.touched_tracks.size()) + ", " + std::to_string(s.lanes_written) + " lane" +
                          plural(s.lanes_written);
        const std::string summary = assist::section_kind_summary(s.sections);
        if (!summary.empty()) out += ": " + summary;
        out += " (sections from " + s.section_source;
        const std::string_view genre = text::ascii_trim(s.genre);
        if (!genre.empty()) out += ", " + std::string(genre);
        out += ")";
        if (s.kept_lanes > 0)
            out += "; " + std::to_string(s.kept_lanes) + " hand-drawn lane" + plural(s.kept_lanes) + " kept";
        return out;
    }
    // The set makes each track count once, however often its index occurs in the order.
    std::set<std::uint64_t> distinct(s.track_order.begin(), s.track_order.end());
    std::string out = std::to_string(s.lanes_written) + " automation lane" + plural(s.lanes_written) + " on " +
                      std::to_string(distinct.size()) + " track" + plural(distinct.size());
    if (s.kept_lanes > 0) out += " (" + std::to_string(s.kept_lanes) + " you drew yourself left alone)";
    if (!s.phrase_text.empty()) out += ", " + s.phrase_text;
    return out;
}

}  // namespace tovu::aitools
