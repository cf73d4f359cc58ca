/*
 * Builds the harmonic picture of one clip from its own notes and from what the other pitched
 * tracks play meanwhile, moved to the clip's time. The steps depend on their order: key regions
 * are found first, the opening chord may then correct the longest region's key, and only
 * afterwards are notes classified and devices found. The doubled, repeated and clashing lists hold
 * one entry per clip note, at the same index. A separate function flattens the project into one
 * note list per part.
 */
#include "daw/theory/clip_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "music/chord_read.h"
#include "music/devices.h"
#include "music/key_detect.h"
#include "music/key_regions.h"
#include "music/keys.h"
#include "music/note_class.h"
#include "music/part_role.h"

namespace tovu::daw {

using music::TheoryNote;

std::vector<TheoryNote> clip_theory_notes(const Clip& clip) {
    if (clip.is_audio()) return {};
    std::vector<music::ClipNoteView> views;
    views.reserve(clip.notes.size());
    for (const Note& n : clip.notes) views.push_back(music::ClipNoteView{n.start, n.len, n.vel, n.key});
    return music::loop_theory_notes(views, clip.start, clip.len, clip.loop_len);
}

bool is_drum_track(const Track& t) { return t.instrument_kind == "drums"; }

namespace {

// Binary search for the first note starting at or after t, or the list's size if there is none.
// The list must be sorted by start.
std::size_t first_from(const std::vector<TheoryNote>& sorted, double t) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), t,
                                                     [](const TheoryNote& n, double v) { return n.start < v; }) -
                                    sorted.begin());
}

// The share of the profile's weight that falls on the key's scale (the
// raised seventh counts in minor).
double scale_share(const music::PitchProfile& profile, music::MusicKey key) {
    const std::array<bool, 12> mask = music::scale_mask(key.mode, key.tonic);
    double in = 0, all = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        all += profile[i];
        if (mask[i]) in += profile[i];
    }
    // An empty profile scores 0 instead of dividing by zero.
    return all > 0 ? in / all : 0.0;
}

// The key a passage's opening triad names: its root, minor for a minor
// third without a major one, major for a major third; none for chords with
// neither, or a first chord that starts after the first bar.
music::MusicKey opening_chord_key(const std::vector<music::ChordSpan>& chords) {
    // The negated comparison also turns away a start that is not a number.
    if (chords.empty() || !(chords.front().start < 4.0)) return music::kNoKey;
    const music::ChordSpan& c = chords.front();
    const music::ChordQualityRow& q = music::chord_quality(c.quality);
    bool minor_third = false, major_third = false;
    for (std::size_t i = 0; i < q.tone_count; ++i) {
        minor_third = minor_third || q.tones[i] == 3;
        major_third = major_third || q.tones[i] == 4;
    }
    // Major is tested first, so a chord holding both thirds counts as major. Mode 0 is major and 1
    // is minor: root 2 with a tone 3 semitones up gives {1, 2}, D minor.
    if (major_third) return music::MusicKey{0, static_cast<std::uint8_t>(c.root % 12)};
    if (minor_third) return music::MusicKey{1, static_cast<std::uint8_t>(c.root % 12)};
    return music::kNoKey;
}

}  // namespace

std::shared_ptr<const ClipAnalysis> project_chord_analysis(const Project& p, std::uint64_t t, std::uint64_t c) {
    if (t >= p.tracks.size()) return nullptr;
    const Track& track = p.tracks[t];
    if (is_drum_track(track) || c >= track.clips.size() || track.clips[c].is_audio()) return nullptr;
    const Clip& clip = track.clips[c];
    auto a = std::make_shared<ClipAnalysis>();
    // The clip's own notes are copied once, without unrolling the loop, so index i here is also
    // index i in clip.notes.
    for (const Note& n : clip.notes) a->notes.push_back(TheoryNote{n.start, n.len, n.vel, n.key});
    const double K = clip.start;
    // Even a very short clip is heard against four beats: one at 16 with length 1 takes context
    // from 16 to 20.
    const double S = K + std::max(clip.len, 4.0);
    std::vector<music::WeightedTrack> weighted;
    std::vector<TheoryNote> context;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        if (i == t || is_drum_track(p.tracks[i])) continue;
        std::vector<TheoryNote> list;
        for (const Clip& other : p.tracks[i].clips) {
            if (!(other.start < S && other.start + other.len > K)) continue;
            for (const TheoryNote& n : clip_theory_notes(other)) {
                if (!(n.start < S && n.start + n.length > K)) continue;
                // Moves the note to clip time and cuts off what sounded before the clip. With K =
                // 16, a note at 15 of length 2 becomes start 0, length 1. The end is not cut at S,
                // and no length falls below 0.03.
                const double st = std::max(n.start - K, 0.0);
                list.push_back(TheoryNote{st, std::max(n.start + n.length - K - st, 0.03), n.weight, n.key});
            }
        }
        if (list.empty()) continue;
        const double w = music::part_role_weight(list).second;
        for (const TheoryNote& n : list) {
            TheoryNote m = n;
            // The context copy has the part's weight multiplied in, while the list passed to
            // song_key_regions keeps its plain weights with w beside them. The list is moved away
            // after this loop, so the copies must be made first.
            m.weight = std::clamp(n.weight * w, 0.05, 2.5);
            context.push_back(m);
        }
        weighted.push_back(music::WeightedTrack{std::move(list), w});
    }
    // The clip's own part never weighs less than 0.5, whatever its role.
    weighted.push_back(music::WeightedTrack{a->notes, std::max(music::part_role_weight(a->notes).second, 0.5)});
    std::vector<TheoryNote> all = a->notes;
    all.insert(all.end(), context.begin(), context.end());
    const double L = std::min(std::max(clip.len, 4.0), music::kMaxTheoryBeats);
    std::vector<music::KeyRegion> regions = music::song_key_regions(weighted, L, 4.0);
    if (regions.empty()) regions = music::span_harmony_analysis(all, L, 4.0);
    a->regions = music::merge_short_key_regions(std::move(regions), 20.0);
    // Points into a->regions, which must not grow or shrink until the key correction below is
    // done. On equal lengths the later region wins: of 16, 8 and 16 beats, the third is taken.
    music::KeyRegion* best = nullptr;
    for (music::KeyRegion& r : a->regions)
        if (!best || r.end - r.start >= best->end - best->start) best = &r;
    a->key = best ? best->key : music::MusicKey{1, 0};
    a->key_score = music::detect_key_in_span(all, 0.0, L).score;
    a->single_line = music::notes_per_onset(a->notes) < 1.4 ? 1 : 0;
    const std::vector<TheoryNote>* chord_notes = &all;
    // A single line says little about chords, so they are read from the other tracks alone when
    // those supply more than five notes.
    if (a->single_line && context.size() > 5) {
        chord_notes = &context;
        a->chords_from_context = 1;
    }
    // Tested again because the chosen list may be the context, which can itself be a single line.
    const bool line = music::notes_per_onset(*chord_notes) < 1.4;
    a->chords = music::read_chord_spans(*chord_notes, L, line ? 4.0 : 2.0, line ? 1 : 0);
    // Profiles favour the key whose tonic, third and fifth sound most, so a
    // D-minor verse (Dm G C C7/Bb A: more G, B, D and E than F and A) reads
    // as G major. Passages mostly open on their tonic: when the opening
    // triad's key holds more of the notes in its scale than the profile's
    // key, the stretch it opens is in the opening chord's key.
    const music::MusicKey opening = opening_chord_key(a->chords);
    // opening_chord_key gives kNoKey for an empty chord list, so the present() test must stay
    // ahead of front(). The first chord must also start inside the longest region.
    if (best && opening.present() && !(opening == best->key) && best->start <= a->chords.front().start &&
        a->chords.front().start < best->end) {
        music::PitchProfile profile{};
        music::add_notes_to_profile(profile, all, best->start, best->end);
        // The small margin leaves the profile's key in place on a tie.
        if (scale_share(profile, opening) > scale_share(profile, best->key) + 1e-9) {
            best->key = opening;
            a->key = opening;
        }
    }
    a->classes = music::classify_notes(a->notes, a->regions, a->chords);
    a->devices = music::find_musical_devices(a->notes, a->chords, a->regions);
    // The context was gathered track by track, and first_from needs it sorted. chord_notes may
    // point at this vector, so nothing may read through it once the vector has been moved.
    std::stable_sort(context.begin(), context.end(),
                     [](const TheoryNote& x, const TheoryNote& y) { return x.start < y.start; });
    a->context = std::move(context);
    const auto& ctx = a->context;
    std::map<std::pair<int, long long>, int> pairs;
    std::vector<std::pair<int, long long>> keys_of;
    for (const TheoryNote& n : a->notes) {
        // Position in the bar in quarter beats: a start of 5.25 gives 1.25 * 4 = 5.
        const auto pos = static_cast<long long>(std::round(std::fmod(n.start, 4.0) * 4.0));
        keys_of.emplace_back(n.key, pos);
        ++pairs[keys_of.back()];
    }
    for (std::size_t i = 0; i < a->notes.size(); ++i) {
        const TheoryNote& n = a->notes[i];
        std::uint8_t doubled = 0;
        // Looks back at most 8 beats, so a longer-held note that began earlier is not seen. A
        // match has the same pitch class in any octave and still sounds 0.02 after the note's
        // start; one that ends exactly there does not count.
        for (std::size_t j = first_from(ctx, n.start - 8.0); j < ctx.size() && ctx[j].start <= n.start + 0.02; ++j) {
            if (n.start + 0.02 < ctx[j].start + ctx[j].length && ctx[j].key % 12 == n.key % 12) {
                doubled = 1;
                break;
            }
        }
        a->doubled.push_back(doubled);
        // Needs at least three notes of the same key at the same bar position.
        a->repeated.push_back(pairs[keys_of[i]] > 2 ? 1 : 0);
        std::uint8_t clash = 0;
        if (n.length >= 0.5) {
            const double e = n.start + n.length;
            for (std::size_t j = first_from(ctx, n.start - 8.0); j < ctx.size() && ctx[j].start < e; ++j) {
                const TheoryNote& o = ctx[j];
                if (!(o.length >= 0.2)) continue;
                // The two notes must sound together for at least a quarter beat.
                if (!(std::min(e, o.start + o.length) - std::max(n.start, o.start) >= 0.25)) continue;
                const int d = std::abs(static_cast<int>(o.key) - static_cast<int>(n.key));
                // Passes distances of 1, 11 and 13 semitones; 23 and 25 are too wide to count.
                if ((d % 12 == 1 || d % 12 == 11) && d < 15) {
                    clash = 1;
                    break;
                }
            }
        }
        // Notes under half a beat are not tested but still add a 0, which keeps the list aligned
        // with notes.
        a->clashing.push_back(clash);
    }
    a->clip_start = K;
    a->clip_length = clip.len;
    return a;
}

// Drum tracks are kept here and flagged 1. Audio tracks and parts without notes are left out, so a
// place in the result is not a track index.
std::vector<music::PartNotes> project_part_notes(const Project& p) {
    std::vector<music::PartNotes> out;
    for (const Track& t : p.tracks) {
        if (t.is_audio) continue;
        std::vector<TheoryNote> notes;
        for (const Clip& c : t.clips) {
            std::vector<TheoryNote> more = clip_theory_notes(c);
            notes.insert(notes.end(), more.begin(), more.end());
        }
        if (notes.empty()) continue;
        out.push_back(music::PartNotes{t.name, std::move(notes), static_cast<std::uint8_t>(is_drum_track(t) ? 1 : 0)});
    }
    return out;
}

}  // namespace tovu::daw
