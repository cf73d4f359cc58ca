/*
 * Turns a track's MIDI clips into one time-ordered list of sung syllables, hands that list to the
 * expression planner, and writes the planned velocities and parameter lanes back into the same
 * track. Each event travels with the clip and note position it came from, because the plan follows
 * the sorted order and not the stored one. Those positions hold only while the clips and their
 * notes keep their order, so nothing may be inserted or removed between collecting and writing
 * back.
 */
#include "arrange/expression_pass.h"

#include <algorithm>
#include <compare>
#include <numeric>

#include "assist/word_match.h"
#include "feel/arrange_steps.h"
#include "lyrics/lyric_fit.h"

namespace tovu::arrange {

std::vector<std::string> fit_clip_lyrics(const std::vector<daw::Note>& notes, std::string_view lyric_text,
                                         std::string_view fit_settings) {
    const lyrics::LyricFitOptions options = lyrics::parse_fit_mode(fit_settings).value_or(lyrics::LyricFitOptions{});
    std::vector<lyrics::LyricNote> fitted;
    fitted.reserve(notes.size());
    for (const daw::Note& n : notes) fitted.push_back({n.start, n.len, n.key});
    return lyrics::fit_lyrics_to_notes(fitted, lyric_text, options).lyrics;
}

std::vector<std::string> note_lyric_texts(const std::vector<daw::Note>& notes) {
    std::vector<std::string> out;
    out.reserve(notes.size());
    for (const daw::Note& n : notes)
        out.push_back(!n.lyric.empty() && !n.lyric.starts_with("~") ? " " + n.lyric : "~");
    return out;
}

namespace {

std::string_view strip_hyphens(std::string_view s) {
    while (!s.empty() && s.front() == '-') s.remove_prefix(1);
    while (!s.empty() && s.back() == '-') s.remove_suffix(1);
    return s;
}

}  // namespace

std::pair<std::vector<LyricEvent>, std::vector<EventOrigin>> collect_lyric_events(const daw::Track& track,
                                                                                  const LyricFitter& fit) {
    std::vector<LyricEvent> events;
    std::vector<EventOrigin> origins;
    for (std::size_t ci = 0; ci < track.clips.size(); ++ci) {
        const daw::Clip& clip = track.clips[ci];
        if (clip.is_audio()) continue;
        std::vector<std::string> texts;
        // A clip whose lyric text is blank sings its notes' own lyrics even when a fitter is
        // given. The fitter sees every note, including those past the clip end, so that texts[j]
        // belongs to clip.notes[j].
        if (fit && !assist::trim(clip.lyric_text).empty()) {
            texts = fit(clip.notes, clip.lyric_text, clip.lyric_lang);
        } else {
            texts = note_lyric_texts(clip.notes);
        }
        for (std::size_t j = 0; j < clip.notes.size(); ++j) {
            const daw::Note& n = clip.notes[j];
            // Notes starting at or after the clip end are left out only here, after the fitting,
            // so such a note has already used up its syllable.
            if (!(n.start < clip.len)) continue;
            std::string_view raw = j < texts.size() ? std::string_view(texts[j]) : std::string_view();
            LyricEvent e;
            // The line and word marks have to be read before the trim, which would swallow them. A
            // raw text of newline, space, "-lo-" gives line_start, a word mark and the text "lo".
            e.line_start = raw.starts_with('\n');
            while (raw.starts_with('\n')) raw.remove_prefix(1);
            const bool word_mark = raw.starts_with(' ');
            std::string text(strip_hyphens(assist::trim(raw)));
            // A note's own "~" wins over a syllable the fitter gave it: the text is dropped and
            // the note cannot start a word. A note without a text, because the fitter returned
            // fewer, is held as well.
            e.held = text.empty() || text == "~" || n.lyric.starts_with("~");
            e.text = e.held ? std::string() : std::move(text);
            e.word_start = word_mark && !e.held;
            e.start = clip.start + n.start;
            e.len = n.len;
            e.vel = n.vel;
            e.key = n.key;
            events.push_back(std::move(e));
            origins.push_back({ci, j});
        }
    }
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted rather than events, so events and origins can be reordered alike. Notes
    // with equal starts stay in clip order, then note order, and strong_order keeps the comparison
    // consistent even for a NaN start.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::strong_order(events[a].start, events[b].start) < 0;
    });
    std::vector<LyricEvent> se;
    std::vector<EventOrigin> so;
    se.reserve(order.size());
    so.reserve(order.size());
    for (std::size_t i : order) {
        se.push_back(std::move(events[i]));
        so.push_back(origins[i]);
    }
    return {std::move(se), std::move(so)};
}

std::vector<std::string> express_sung_track(daw::Track& track, const std::vector<VoiceSection>& sections,
                                            double tempo_bpm, float amount, std::uint64_t seed,
                                            const LyricFitter& fit, const StressLookup& stress) {
    auto [events, origins] = collect_lyric_events(track, fit);
    if (events.empty()) return {};
    ExpressionPlan plan = plan_vocal_expression(events, sections, tempo_bpm, amount, seed, stress);
    for (std::size_t i = 0; i < origins.size() && i < plan.velocities.size(); ++i) {
        const EventOrigin& o = origins[i];
        if (o.clip >= track.clips.size()) continue;
        daw::Clip& c = track.clips[o.clip];
        if (c.is_audio() || o.note >= c.notes.size()) continue;
        c.notes[o.note].vel = plan.velocities[i];
    }
    std::vector<std::string> names;
    if (track.instrument)
        for (const daw::ParamView& p : track.instrument->params()) names.emplace_back(p.name);
    for (ExpressionLane& lane : plan.lanes) {
        // A lane needs a parameter of exactly its name. A track without an instrument has no names
        // to match, so it gets new velocities but no lanes.
        if (lane.points.empty() || std::find(names.begin(), names.end(), lane.name) == names.end()) continue;
        // Dropping comes before the push, so a second run replaces the lane of that name instead
        // of stacking another one on it.
        feel::drop_named_lanes(track.auto_lanes, lane.name);
        track.auto_lanes.push_back({lane.name, std::move(lane.points)});
    }
    return plan.report;
}

}  // namespace tovu::arrange
