/*
 * Finds parts whose structure can be tightened, words each finding as a message, and applies the
 * chosen ones. A lead track yields one riff candidate covering its phrases, while other pitched
 * tracks yield page candidates clip by clip. Pages are rewritten in place, but a riff removes
 * clips and appends new ones, so indices on its track change. As a track gives either a riff or
 * pages, candidates from one search do not upset each other, provided the project is unchanged in
 * between.
 */
#include "arrange/clip_structure.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "arrange/fix_passes.h"
#include "arrange/section_tags.h"
#include "daw/theory/clip_analysis.h"
#include "music/part_role.h"
#include "platform/number_cast.h"
#include "seqhelp/phrase_note_steps.h"

namespace tovu::arrange {

namespace {

// Times stay relative to the clip, unlike those of daw::clip_theory_notes, which the riff code
// compares with song positions.
std::vector<music::TheoryNote> relative_notes(const daw::Clip& c) {
    std::vector<music::TheoryNote> out;
    out.reserve(c.notes.size());
    for (const daw::Note& n : c.notes) out.push_back({n.start, n.len, static_cast<double>(n.vel), n.key});
    return out;
}

// Rounds to the nearest bar of 4 beats: 13 beats count as 3 bars and 14 as 4.
std::uint32_t rounded_bars(double beats) {
    return platform::saturate_u32(std::round(beats / 4.0));
}

std::string percent(double x) { return std::to_string(platform::round_i64(x * 100.0)); }

// A theory note supplies only start, length, weight and key, with the weight used as velocity;
// pan, cutoff and resonance get the same fixed values on every rebuilt note.
daw::Note note_of(const music::TheoryNote& t) {
    daw::Note n;
    n.start = t.start;
    n.len = t.length;
    n.vel = static_cast<float>(t.weight);
    n.key = t.key;
    n.pan = 0;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    return n;
}

}  // namespace

// Bit 1 asks for pages and bit 2 for riffs; without either, the search ends at once.
std::vector<StructureCandidate> find_structure_candidates(const daw::Project& p, std::uint64_t mask) {
    std::vector<StructureCandidate> out;
    if ((mask & 3) == 0) return out;
    const SongSections sec = song_sections(p);
    const double song_length = static_cast<double>(sec.bars) * 4.0;
    // Drop and chorus spans, turned from bars into beats for the phrase planner.
    std::vector<std::pair<double, double>> hooks;
    for (const music::SectionSpan& s : sec.sections)
        if (s.name == "drop" || s.name == "chorus")
            hooks.emplace_back(static_cast<double>(s.start) * 4.0, static_cast<double>(s.end) * 4.0);

    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti) {
        const daw::Track& t = p.tracks[ti];
        if (t.is_audio || t.instrument_kind == "drums") continue;
        std::vector<music::TheoryNote> all;
        for (const daw::Clip& c : t.clips)
            if (!c.is_audio())
                for (const music::TheoryNote& n : daw::clip_theory_notes(c)) all.push_back(n);
        if (all.empty()) continue;
        const std::string_view role = music::guess_part_role(all, false);
        if (role == "lead") {
            // A lead track never falls through to the page search, even when riffs were not asked
            // for.
            if (!(mask & 2)) continue;
            std::vector<std::size_t> order;
            for (std::size_t ci = 0; ci < t.clips.size(); ++ci)
                if (!t.clips[ci].is_audio()) order.push_back(ci);
            // The clip list need not be in time order, and the grouping below compares each clip
            // only with the latest phrase.
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return t.clips[a].start < t.clips[b].start; });
            std::vector<LeadPhrase> phrases;
            for (std::size_t ci : order) {
                const daw::Clip& c = t.clips[ci];
                // A pause of up to one bar stays inside the phrase. Clips at 0 to 8 and 11 to 16
                // form one phrase from 0 to 16; the next clip joins if it starts by 20.
                if (!phrases.empty() && c.start <= phrases.back().end + 4.0) {
                    phrases.back().end = std::max(phrases.back().end, c.start + c.len);
                    phrases.back().clips.push_back(ci);
                } else {
                    phrases.push_back({c.start, c.start + c.len, {ci}});
                }
            }
            std::vector<assist::PhraseCandidate> cands;
            for (const LeadPhrase& ph : phrases) {
                double w = 0;
                // Each phrase is weighed by length times weight over the notes that start in it,
                // so long, loud notes count for more.
                for (std::size_t ci : ph.clips)
                    for (const music::TheoryNote& n : daw::clip_theory_notes(t.clips[ci]))
                        if (n.start >= ph.start && n.start < ph.end) w += n.length * n.weight;
                cands.push_back({ph.start, ph.end, w});
            }
            auto statements = assist::plan_phrase_placements(cands, song_length, hooks);
            if (statements.empty()) continue;
            StructureCandidate c;
            c.kind = StructureCandidate::Riff;
            c.label = t.name;
            c.track = ti;
            // The statements point at phrases by index, so the phrases must keep this order from
            // planning to applying.
            c.phrases = std::move(phrases);
            c.statements = std::move(statements);
            out.push_back(std::move(c));
            continue;
        }
        if (!(mask & 1)) continue;
        for (std::size_t ci = 0; ci < t.clips.size(); ++ci) {
            const daw::Clip& clip = t.clips[ci];
            if (clip.is_audio()) continue;
            StructureCandidate c;
            c.label = clip_label(t, clip);
            c.track = ti;
            c.clip = ci;
            c.bars = rounded_bars(clip.len);
            if (clip.loop_len >= 0.25) {
                // Reported with a reason rather than dropped, so the message can explain why
                // nothing happens.
                c.reason = "already a looping clip";
                out.push_back(std::move(c));
                continue;
            }
            // Clips of up to three bars are passed over without a message.
            if (c.bars <= 3) continue;
            const auto page = assist::detect_structure(relative_notes(clip),
                                                       std::min<std::uint32_t>(c.bars, assist::kMaxStructureBars));
            if (!page) continue;
            c.page = *page;
            // The page must fit at least twice: with a 4-bar page, 8 bars qualify and 6 do not,
            // however high the score.
            if (page->score >= 0.45 && c.bars >= 2 * page->period) {
                c.kind = StructureCandidate::Page;
            } else {
                c.reason = "no clear repeating page (" + percent(page->score) + "% alike)";
            }
            out.push_back(std::move(c));
        }
    }
    return out;
}

std::string structure_message(const StructureCandidate& c) {
    switch (c.kind) {
        case StructureCandidate::Page:
            return std::to_string(c.bars) + " bars become a " + std::to_string(c.page.period) +
                   "-bar page repeated, turning every 4th and 8th time (" + percent(c.page.score) + "% alike now)";
        case StructureCandidate::Skip: return c.reason;
        case StructureCandidate::Riff: {
            std::string s = "the riff gets " + std::to_string(c.statements.size()) + " statement(s): ";
            for (std::size_t i = 0; i < c.statements.size(); ++i) {
                const auto& st = c.statements[i];
                if (i) s += "; ";
                // Positions are in beats from 0 and bars are shown from 1, so a start of 16 reads
                // as bar 5.
                s += std::to_string(st.bars) + " bars at bar " +
                     std::to_string(platform::saturate_i64(std::floor(st.start / 4.0)) + 1) +
                     (st.source ? "" : " (a repeat of the first)");
            }
            return s;
        }
    }
    return {};
}

namespace {

// Copies the notes of every phrase first, then builds the new clips, and only then touches the
// clip list, since the phrases refer to clips by their old indices.
std::uint64_t apply_riff(daw::Project& p, const StructureCandidate& c) {
    if (c.track >= p.tracks.size()) return 0;
    daw::Track& t = p.tracks[c.track];
    const std::string base = t.clips.empty() ? "Riff" : t.clips.front().name;
    std::vector<std::vector<music::TheoryNote>> material;
    // Holds each phrase as its own statement rebuilt it, so a later repeat echoes that version; a
    // repeat that comes first uses the phrase's original notes.
    std::vector<std::optional<std::vector<music::TheoryNote>>> rebuilt(c.phrases.size());
    for (const LeadPhrase& ph : c.phrases) {
        std::vector<music::TheoryNote> notes;
        for (std::size_t ci : ph.clips)
            if (ci < t.clips.size())
                for (music::TheoryNote n : daw::clip_theory_notes(t.clips[ci]))
                    if (n.start >= ph.start - 1e-6 && n.start < ph.end) {
                        // Stored relative to the phrase's start, which is what the new clips and
                        // the fill step work with.
                        n.start -= ph.start;
                        notes.push_back(n);
                    }
        material.push_back(std::move(notes));
    }
    std::set<std::size_t> remove;
    std::vector<daw::Clip> fresh;
    for (const assist::PhrasePlacement& st : c.statements) {
        const double len = static_cast<double>(st.bars) * 4.0;
        std::vector<music::TheoryNote> notes;
        if (st.source && *st.source < c.phrases.size()) {
            const std::size_t ph = *st.source;
            const std::uint32_t B = rounded_bars(c.phrases[ph].end - c.phrases[ph].start);
            // An equal length keeps the notes as they are, a shorter one cuts them off and a
            // longer one is filled by looping.
            if (st.bars == B) {
                notes = material[ph];
            } else if (st.bars < B) {
                for (music::TheoryNote n : material[ph])
                    if (n.start < len - 1e-6) {
                        // Shortens notes that would ring past the end: in 16 beats, a note at 15
                        // of length 3 becomes 1 long.
                        n.length = std::min(n.length, len - n.start);
                        notes.push_back(n);
                    }
            } else {
                auto page = assist::detect_structure(material[ph], B);
                // Without a convincing page, the whole phrase serves as the page, limited to 1 to
                // 8 bars, so a 12-bar phrase uses 8.
                if (!page || page->score < 0.3) page = assist::StructureGuess{std::clamp<std::uint32_t>(B, 1, 8), 0, 0};
                notes = assist::loop_fill_notes(material[ph], len, page->period, page->start,
                                                static_cast<std::uint32_t>(c.track));
            }
            rebuilt[ph] = notes;
            // Only phrases that get a statement of their own lose their old clips; the set keeps
            // an index from being removed twice.
            for (std::size_t ci : c.phrases[ph].clips) remove.insert(ci);
            daw::Clip clip = daw::clip_new(base, c.phrases[ph].start, len);
            for (const auto& n : notes) clip.notes.push_back(note_of(n));
            fresh.push_back(std::move(clip));
        } else if (st.repeat_of && *st.repeat_of < c.phrases.size()) {
            const std::size_t ph = *st.repeat_of;
            for (const music::TheoryNote& n : rebuilt[ph] ? *rebuilt[ph] : material[ph])
                if (n.start < len - 1e-6) notes.push_back(n);
            // The ending turns: every third note in the last bar that sits off
            // the beat is left out.
            std::vector<music::TheoryNote> kept = notes;
            std::uint64_t visited = 0;
            seqhelp::phrase_ending_thinned(kept, len, visited);
            // Lifts the last remaining note by an octave. Above key 115 it stays put, since 115 +
            // 12 is 127, the highest MIDI key.
            if (!kept.empty() && kept.back().key <= 115) kept.back().key = static_cast<std::uint8_t>(kept.back().key + 12);
            daw::Clip clip = daw::clip_new(base, st.start, len);
            for (const auto& n : kept) clip.notes.push_back(note_of(n));
            fresh.push_back(std::move(clip));
        } else {
            continue;
        }
    }
    // Erases from the highest index down, so the lower ones still to come remain valid.
    for (auto it = remove.rbegin(); it != remove.rend(); ++it)
        if (*it < t.clips.size()) t.clips.erase(t.clips.begin() + static_cast<std::ptrdiff_t>(*it));
    const std::uint64_t made = fresh.size();
    // New clips go to the end of the list, whatever their start time.
    for (daw::Clip& clip : fresh) t.clips.push_back(std::move(clip));
    return made;
}

}  // namespace

// Counts rewritten page clips and newly made riff clips together; candidates that are neither are
// ignored.
std::uint64_t apply_structure_candidates(daw::Project& p, const std::vector<StructureCandidate>& candidates) {
    std::uint64_t made = 0;
    for (const StructureCandidate& c : candidates) {
        if (c.kind == StructureCandidate::Page) {
            if (c.track >= p.tracks.size() || c.clip >= p.tracks[c.track].clips.size()) continue;
            daw::Clip& clip = p.tracks[c.track].clips[c.clip];
            if (clip.is_audio()) continue;
            // The new notes are worked out before the clip is cleared, because they are read from
            // that same clip. The last argument differs by clip and track: clip 2 on track 1 gives
            // 33.
            const auto notes = assist::loop_fill_notes(relative_notes(clip), static_cast<double>(c.bars) * 4.0,
                                                       c.page.period, c.page.start,
                                                       static_cast<std::uint32_t>(c.clip + 31 * c.track));
            clip.notes.clear();
            for (const auto& n : notes) clip.notes.push_back(note_of(n));
            ++made;
        } else if (c.kind == StructureCandidate::Riff) {
            made += apply_riff(p, c);
        }
    }
    return made;
}

}  // namespace tovu::arrange
