/*
 * Turns the sketch of one part in one section into its final notes, edited in place in a single
 * vector through passes whose order matters. Bass is locked to the kick, guide bars are borrowed,
 * chords are voice-led, and drums, bass and lead are tied to the neighbouring sections before
 * timing and weight are humanised and the gap before the next section is cleared. Times are beats
 * from the section's start, four to a bar. Nothing is kept between calls: a pass that needs a
 * neighbour writes that section again with variation 0, and chance comes from seeded hashes, so
 * equal input gives equal notes.
 */
#include "song/part_writer.h"
#include "song/part_note_steps.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "assist/song_feel.h"
#include "music/genre_tables.h"
#include "song/part_recipes.h"
#include "song/section_writer.h"
#include "song/song_flow.h"
#include "song/song_form.h"
#include "song/arranger_steps.h"
#include "song/note_order.h"
#include "song/song_grid.h"
#include "song/song_harmony.h"
#include "song/song_layers.h"
#include "song/song_rng.h"
#include "song/song_steps.h"

namespace tovu::song {

using music::TheoryNote;

namespace {



// An index past the plan counts as silent, so callers may ask about section i + 1 without checking
// that it exists.
bool plays(const LayerPlan& layers, std::size_t part, std::size_t section) {
    return part < layers.playing.size() && section < layers.playing[part].size() && layers.playing[part][section];
}

// Computes the arc of the whole song and picks one entry. The result is empty when the arc has no
// entry for the section, and callers then fall back to an arousal of 0.5 or skip the step.
std::optional<assist::SectionFeel> feel_of(const music::GeneratedSong& song, std::size_t i) {
    const auto feels = assist::emotion_arc_of_song(song);
    if (i < feels.size()) return feels[i];
    return std::nullopt;
}

// The key of pitch class pc in [a, b] nearest to ref, ties to the lower.
std::optional<int> nearest_pc(int pc, int a, int b, double ref) {
    // Going upward with a strict comparison keeps the lower key on a tie: pitch class 0 in 40 to
    // 64 with ref 54 finds 48 and 60, both 6 away, and returns 48. The result is empty when the
    // range holds no such key.
    std::optional<int> best;
    for (int k = std::max(a, 0); k <= std::min(b, 127); ++k)
        if (k % 12 == ((pc % 12) + 12) % 12 && (!best || std::abs(k - ref) < std::abs(*best - ref))) best = k;
    return best;
}

// The notes need not be sorted. Among equal starts the one later in the vector wins. The result is
// an index, so it is only good until notes are removed or reordered.
std::optional<std::size_t> latest_before(const std::vector<TheoryNote>& notes, double t) {
    std::optional<std::size_t> best;
    for (std::size_t j = 0; j < notes.size(); ++j)
        if (notes[j].start < t && (!best || notes[j].start >= notes[*best].start)) best = j;
    return best;
}

// On equal starts the highest key wins, so an opening chord is represented by its top note.
std::optional<std::size_t> first_note_of(const std::vector<TheoryNote>& notes) {
    std::optional<std::size_t> best;
    for (std::size_t j = 0; j < notes.size(); ++j)
        if (!best || notes[j].start < notes[*best].start ||
            (notes[j].start == notes[*best].start && notes[j].key > notes[*best].key))
            best = j;
    return best;
}

// Clears everything from p on and trims what rings across it: with p = 14 a note at 13.5 of length
// 1 becomes 0.5 long. The 0.05 floor keeps a note that starts just before p from shrinking to
// nothing, at the price of a tiny overrun.
void cut_from(std::vector<TheoryNote>& notes, double p) {
    std::erase_if(notes, [&](const TheoryNote& n) { return n.start >= p - 1e-6; });
    for (TheoryNote& n : notes)
        if (n.start + n.length > p) n.length = std::max(p - n.start, 0.05);
}

// Works in three steps: the roll into a chorus, or else a fill before a changed section, then the
// crash and kick that open this section. s is the gap before the next section in beats. The steps
// append out of order, hence the sort at the end.
void drum_rules(const music::GeneratedSong& song, std::size_t i, double L, double s,
                const std::optional<assist::SectionFeel>& feel, std::vector<TheoryNote>& notes) {
    const auto& secs = song.sections;
    const double arousal = feel ? feel->arousal : 0.5;
    const bool builds = section_builds_to_chorus(song, i);
    if (feel && builds) {
        const auto roll = build_roll_notes(secs[i].bars, s, feel->articulation);
        if (!roll.empty()) {
            const double from = roll.front().start - 1e-6;
            // From the roll's first hit on, these three keys give way to the roll so that they
            // don't double it. The other drum keys play on.
            std::erase_if(notes, [&](const TheoryNote& n) {
                return (n.key == 37 || n.key == 38 || n.key == 39) && n.start >= from;
            });
            notes.insert(notes.end(), roll.begin(), roll.end());
        }
    }
    // A fill needs no gap, no build and a next section that differs in name or by at least 0.2 in
    // energy. Testing i + 1 first keeps the reads of secs[i + 1] in range.
    if (s <= 0 && !builds && i + 1 < secs.size() &&
        (secs[i + 1].name != secs[i].name || std::abs(secs[i + 1].energy - secs[i].energy) >= 0.2)) {
        // Fill length in beats. With arousal 0.8 it is 4, but a next section whose energy falls
        // from 0.8 to 0.5 cuts it to 1. The next line holds it to half the section, so a one-bar
        // section gets at most 2.
        double f = arousal < 0.4 ? 1 : secs[i + 1].energy < secs[i].energy - 0.25 ? 1 : arousal < 0.7 ? 2 : 4;
        f = std::min(f, L / 2);
        write_drum_fill(L, f, arousal, notes);
    }
    if (i > 0) {
        const bool built = section_builds_to_chorus(song, i - 1);
        const bool rise = secs[i].energy > secs[i - 1].energy + 0.3;
        const bool new_name = secs[i].name != secs[i - 1].name;
        // A new section name gives a crash with or without a rise, while under an unchanged name
        // it takes a finished build or a rise into a chorus. It is loud after a build or a rise;
        // otherwise its weight follows arousal, 0.845 at 0.5.
        const bool crash = built || (rise && (music::is_chorus_name(secs[i].name) || new_name)) || (!rise && new_name);
        const bool loud = built || (rise && crash);
        if (crash) {
            drop_opening_crash(notes);
            notes.push_back(TheoryNote{0, 2, loud ? 1.0 : 0.72 + 0.25 * arousal, 49});
        }
        const bool has_kick = std::any_of(notes.begin(), notes.end(), [](const TheoryNote& n) { return n.key == 36; });
        // A section without any kick stays that way unless the entry is loud. A kick within the
        // first 0.05 beat already counts as the opening one, so none is doubled.
        if (has_kick || loud) {
            const bool early = std::any_of(notes.begin(), notes.end(),
                                           [](const TheoryNote& n) { return n.key == 36 && n.start < 0.05; });
            if (!early) notes.push_back(TheoryNote{0, 0.5, 1.0, 36});
        }
    }
    sort_notes_by_start_key(notes);
}

// Leads the bass into chord changes: where the draw allows, the last short note before a change is
// moved next to the new root, or a half-beat note is added if that space is free. Sections with
// fewer than two chord spans are only sorted.
void bass_approach_notes(const music::GeneratedSong& song, std::size_t i, double L, const music::ComposeSpec& spec,
                         double arousal, std::vector<TheoryNote>& notes) {
    const SectionChords grid = chord_spans_of_section(song, i, spec.cpb);
    sort_notes_by_start(notes);
    if (grid.spans.size() < 2) return;
    // Hashing the name rather than the index gives sections of the same name the same draws, so a
    // repeated verse tends to get its approaches at the same changes. Arousal can still differ and
    // change the outcome.
    std::uint64_t h = 0;
    for (unsigned char c : song.sections[i].name) h = h * 31 + c;
    for (std::size_t j = 0; j + 1 < grid.spans.size(); ++j) {
        const double c = grid.spans[j + 1].start;
        const int r = grid.spans[j + 1].root;
        // Skips a change at the section's end, which is left to lead_in, and a change that keeps
        // the root.
        if (c >= L - 0.01 || r == grid.spans[j].root) continue;
        // The change's number fills the low bits and 24 bits of the name hash sit from bit 20 up,
        // so the two stay apart before mixing.
        std::uint64_t x = (static_cast<std::uint64_t>(j) | ((h & 0xFFFFFFULL) << 20)) * kGolden ^ song.seed;
        x ^= x >> 33;
        x ^= 0xA99AULL;
        x *= 0xFF51AFD7ED558CCDULL;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ULL;
        x ^= x >> 33;
        // The threshold runs from 0.3 at arousal 0 to 0.7 at arousal 1, so livelier sections
        // approach more changes.
        if (!(0.3 + 0.4 * arousal > unit_of(x))) continue;
        auto approach = [&](int k0) -> std::optional<int> {
            const auto target = nearest_pc(r, spec.range_low - 2, spec.range_high + 2, k0);
            if (!target) return std::nullopt;
            // The approach comes from the side the line is already on: from key 45 to a root at 48
            // the direction is -1, a scale step under the root. When the line already sits on the
            // root it is also -1.
            const int dir = *target < k0 ? 1 : -1;
            return scale_note_near(grid.mode, grid.tonic, *target, dir);
        };
        bool bent = false;
        // Walks back through the time-sorted notes for one in the beat before the change that ends
        // by the change. With c = 8 it must start from 7 up to just under 7.8. Notes on a bar line
        // are spared, since they state the harmony of their bar.
        for (std::size_t k = notes.size(); k-- > 0;) {
            TheoryNote& n = notes[k];
            if (n.start >= c - 1 - 1e-6 && n.start < c - 0.2 && n.start + n.length <= c + 0.06 &&
                std::abs(std::fmod(n.start, 4.0)) > 1e-6) {
                if (auto a = approach(n.key)) n.key = clamp_key(*a);
                // Set even when no approach key was found, so this change doesn't get an added
                // note either.
                bent = true;
                break;
            }
        }
        if (bent) continue;
        const bool occupied = std::any_of(notes.begin(), notes.end(), [&](const TheoryNote& n) {
            return n.start >= c - 0.5 - 1e-6 && n.start < c;
        });
        // A note that starts in the last half beat keeps its place, and calm sections get no extra
        // notes at all.
        if (occupied || arousal < 0.45) continue;
        const auto last = latest_before(notes, c - 0.5);
        if (!last) continue;
        const auto a = approach(notes[*last].key);
        if (!a) continue;
        // Trims whatever still sounds at c - 0.5, so the added note doesn't overlap the one before
        // it.
        for (TheoryNote& n : notes)
            if (n.start < c - 0.5 && n.start + n.length > c - 0.5) n.length = std::max(c - 0.5 - n.start, 0.05);
        notes.push_back(TheoryNote{c - 0.5, 0.45, 0.7, clamp_key(*a)});
        // The backward search for the next change relies on time order, so the appended note has
        // to be sorted in now.
        sort_notes_by_start(notes);
    }
}

// Moves the last note before end to the chord tone nearest the key with which this part opens the
// next section. It returns without a change when the part rests there, when either note is missing
// or when no chord covers the last note.
void link_lead_into_repeat(const music::GeneratedSong& song, std::size_t i, std::size_t part,
                           const music::ComposeSpec& spec, double end, std::vector<TheoryNote>& notes) {
    if (!plays(plan_section_layers(song), part, i + 1)) return;
    const auto next = write_section_part(song, part, i + 1, 0).notes;
    const auto first = first_note_of(next);
    if (!first) return;
    const int d = next[*first].key;
    const auto f = latest_before(notes, end - 1e-6);
    if (!f) return;
    const SectionChords grid = chord_spans_of_section(song, i, spec.cpb);
    const music::ChordSpan* span = nullptr;
    for (const music::ChordSpan& c : grid.spans)
        if (c.start - 1e-6 <= notes[*f].start && notes[*f].start < c.start + c.length - 1e-6) {
            span = &c;
            break;
        }
    // The quality indexes a table, so it is checked before the lookup.
    if (!span || span->quality >= music::kChordQualityCount) return;
    const music::ChordQualityRow& row = music::chord_quality(span->quality);
    std::optional<int> best;
    for (int k = spec.range_low; k <= std::min(spec.range_high + 5, 120); ++k) {
        bool tone = false;
        for (std::size_t t = 0; t < row.tone_count; ++t) tone |= (span->root + row.tones[t]) % 12 == k % 12;
        if (tone && (!best || std::abs(k - d) < std::abs(*best - d))) best = k;
    }
    // Only a strictly closer tone replaces the note: before an opening 67, a 60 over a chord of
    // 60, 64 and 67 becomes 67, while a note that is already as near stays.
    if (best && std::abs(*best - d) < std::abs(static_cast<int>(notes[*f].key) - d)) notes[*f].key = clamp_key(*best);
}

// Writes a pickup of one to three notes into the next section. Section i + 1 must exist, which the
// caller checks. Before a gap, a repeat or a clear drop in energy there is no pickup, and a lead
// only has its last note linked.
void lead_in(const music::GeneratedSong& song, std::size_t i, std::size_t part, const PartSketch& sketch, double L,
             double s, const std::optional<assist::SectionFeel>& feel, std::vector<TheoryNote>& notes) {
    const auto& secs = song.sections;
    const bool lead = sketch.role == music::kRoleLead;
    if (s > 0) {
        if (lead) link_lead_into_repeat(song, i, part, sketch.spec, L - s, notes);
        return;
    }
    if (secs[i + 1].name == secs[i].name || secs[i + 1].energy < secs[i].energy - 0.15) {
        if (lead) link_lead_into_repeat(song, i, part, sketch.spec, L, notes);
        return;
    }
    const SectionChords grid = chord_spans_of_section(song, i + 1, sketch.spec.cpb);
    if (grid.spans.empty()) return;
    const int r = grid.spans.front().root;
    const auto lastn = latest_before(notes, L - 0.5);
    const int last = lastn ? notes[*lastn].key : sketch.spec.range_low;
    std::optional<int> continued;
    // Only a lead that goes on playing aims at its own next opening note. Bass, and a lead that
    // rests next, aim at the root of the next section's first chord.
    if (lead && plays(plan_section_layers(song), part, i + 1)) {
        const auto next = write_section_part(song, part, i + 1, 0).notes;
        if (auto f = first_note_of(next)) continued = next[*f].key;
    }
    std::optional<int> target = continued;
    if (!target) target = nearest_pc(r, sketch.spec.range_low, sketch.spec.range_high, last);
    if (!target) return;
    int n = 1;
    if (continued) {
        n = 2;
        // Two notes by default, one when articulation is under 0.45, and three when it is at least
        // 0.7 and a chorus follows.
        if (feel) n = 2 - (feel->articulation < 0.45f ? 1 : 0) +
                      (feel->articulation >= 0.7f && music::is_chorus_name(secs[i + 1].name) ? 1 : 0);
    }
    const double step = n == 1 ? 0.5 : 0.25;
    // A single note takes half a beat, several take a quarter each: three notes in a 16-beat
    // section start at 15.25, 15.5 and 15.75. Cutting from p first keeps the old line from
    // sounding under them.
    const double p = L - n * step;
    cut_from(notes, p);
    const bool from_above = continued && *continued < last;
    for (int t = 0; t < n; ++t) {
        // The scale distance shrinks to one step, -3, -2, -1 from below or 3, 2, 1 from above, so
        // the target itself is left for the next section's downbeat.
        const int steps = from_above ? n - t : -(n - t);
        notes.push_back(TheoryNote{p + t * step, 0.9 * step, 0.66 + 0.06 * t,
                                   clamp_key(scale_note_near(grid.mode, grid.tonic, *target, steps))});
    }
}

// Replaces the last bar of the song with a held tonic: a single note for lead and bass, crash and
// kick for drums, the full triad for the other roles. L must be at least 4, which the caller
// ensures.
void ending(const music::GeneratedSong& song, std::size_t i, const PartSketch& sketch, double L,
            std::vector<TheoryNote>& notes) {
    const double b = L - 4;
    const auto [mode, tonic] = section_key(song, i);
    // Mode 1 lowers the third by a semitone: tonic 9 gives pitch classes 9, 0 and 4, where mode 0
    // would give 9, 1 and 4.
    const int root = tonic, third = (tonic + 4 - (mode == 1 ? 1 : 0)) % 12, fifth = (tonic + 7) % 12;
    const auto refn = latest_before(notes, b - 1e-6);
    const std::optional<int> ref = refn ? std::optional<int>(notes[*refn].key) : std::nullopt;
    const int low = sketch.spec.range_low, high = sketch.spec.range_high;
    // The last chord before the final bar is the one the closing triad moves from. Its keys are
    // copied here because cut_from below changes the vector and makes indices into it stale.
    std::vector<int> previous;
    if (sketch.role == music::kRoleChords || sketch.role == music::kRoleArp || sketch.role == music::kRolePad) {
        std::vector<TheoryNote> before;
        for (const TheoryNote& n : notes)
            if (n.start < b - 1e-6) before.push_back(n);
        const auto groups = chord_groups(before);
        if (!groups.empty())
            for (std::size_t k : groups.back()) previous.push_back(before[k].key);
        else if (ref)
            previous.push_back(*ref);
    }
    cut_from(notes, b);
    switch (sketch.role) {
        case music::kRoleLead:
            if (auto k = nearest_pc(root, low, std::min(high + 5, 120), ref ? *ref : (low + high) / 2))
                notes.push_back(TheoryNote{b, 3.6, 0.74, clamp_key(*k)});
            break;
        case music::kRoleBass:
            // The range is widened to at least an octave so that a narrow bass register still
            // holds the tonic.
            if (auto k = nearest_pc(root, low, std::max(high, low + 12), ref ? *ref : low + 5))
                notes.push_back(TheoryNote{b, 3.8, 0.85, clamp_key(*k)});
            break;
        case music::kRoleDrums:
            notes.push_back(TheoryNote{b, 4.0, 0.9, 49});
            notes.push_back(TheoryNote{b, 1.0, 0.95, 36});
            break;
        default: {
            double centre = (low + high) / 2.0;
            if (!previous.empty()) {
                centre = 0;
                for (int k : previous) centre += k;
                centre /= static_cast<double>(previous.size());
            }
            const int top = std::min(high + 4, 120);
            const double c = std::trunc(std::clamp(centre, 0.0, 255.0));
            std::vector<std::uint8_t> targets;
            for (int pc : {root, third, fifth}) targets.push_back(clamp_key(nearest_pc(pc, low, top, c).value_or(60)));
            std::vector<std::uint8_t> prev8;
            for (int k : previous) prev8.push_back(clamp_key(k));
            // With no earlier chord to move from, the triad is voiced against itself.
            if (prev8.empty()) prev8 = targets;
            const auto voiced = voice_chord_near(targets, static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(top),
                                                 prev8, centre);
            for (std::size_t t = 0; t < voiced.size(); ++t) {
                // An arp enters a quarter beat apart, and each tone is shortened by its delay so
                // that all end together: the third starts at b + 0.5, lasts 3.3 and stops at b +
                // 3.8 like the first.
                const double g = sketch.role == music::kRoleArp ? 0.25 * static_cast<double>(t) : 0.0;
                notes.push_back(TheoryNote{b + g, 3.8 - g, 0.7, voiced[t]});
            }
        }
    }
}

// Mixes the bits so that neighbouring inputs give unrelated values. The same input gives the same
// value, so no generator state has to be carried from note to note.
double hash_unit(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return unit_of(x);
}

// Shifts starts and weights by small hashed amounts scaled by the song's setting. The timing draw
// depends on the song position and seed but not on the part, so parts that meet on a sixteenth
// move together. The weight draw also takes in part and key, so it differs between them.
void human_feel(const music::GeneratedSong& song, std::size_t part, std::uint64_t start_bar, double L,
                music::PartRole role, std::vector<TheoryNote>& notes) {
    // NaN is turned into 0 first because clamp would pass it through.
    const double a = std::clamp(std::isnan(song.human_feel) ? 0.0 : song.human_feel, 0.0, 1.0);
    if (notes.empty() || !(a > 0)) return;
    const std::string_view family = music::find_genre_preset(song.genre).family;
    const bool swing = family == "dub" || family == "lofi" || family == "jazz";
    sort_notes_by_start_key(notes);
    const double m = std::max(L - 0.05, 0.0);
    const std::uint64_t p = song.seed ^ ((static_cast<std::uint64_t>(part) + 1) * 20973ULL);
    // Starts are overwritten in the loop, so the grid position and the test for notes struck
    // together have to read the untouched copy.
    const std::vector<TheoryNote> before = notes;
    int strum = 0;
    for (std::size_t j = 0; j < notes.size(); ++j) {
        TheoryNote& n = notes[j];
        // Position in sixteenths from the start of the song: bar 2, beat 1.5 gives (8 + 1.5) * 4 =
        // 38, which is 6 within its bar. Notes off that grid get half the shift.
        const double q = (4.0 * static_cast<double>(start_bar) + before[j].start) * 4;
        const double kr = std::max(std::round(q), 0.0);
        const std::uint64_t k = static_cast<std::uint64_t>(kr);
        const bool on_grid = std::abs(q - kr) < 0.03;
        const bool bar_line = k % 16 == 0;
        double jit = (2 * hash_unit(k * kGolden ^ song.seed) - 1) * 0.02 * a;
        if (k % 2 == 1 && swing) jit += 0.025 * a;
        if (role == music::kRoleDrums && swing && (n.key == 38 || n.key == 39)) jit += 0.012 * a;
        // Bar lines get no jitter, so the downbeat stays a fixed point; chords may still be
        // strummed there.
        if (bar_line) jit = 0;
        double offset = on_grid ? jit : jit / 2;
        if (role == music::kRoleChords) {
            // Counts the notes struck together. Each further one comes 0.006 beat later at full
            // feel, and a new start resets the count.
            strum = j > 0 && std::abs(before[j].start - before[j - 1].start) <= 1e-9 ? strum + 1 : 0;
            offset += strum * 0.006 * a;
        }
        n.start = std::clamp(before[j].start + offset, 0.0, m);
        // Accents by position: bar lines gain 0.06, other beats 0.03, odd sixteenths lose 0.06,
        // and the eighths between beats are unchanged.
        const double c = bar_line ? 0.06 : k % 4 == 0 ? 0.03 : k % 2 == 1 ? -0.06 : 0.0;
        const double w = role == music::kRoleDrums && (n.key == 42 || n.key == 46 || n.key == 51) ? 0.12 : 0.07;
        const double r = hash_unit(((k << 8) | n.key) * kGolden ^ p);
        n.weight = std::clamp(n.weight + ((2 * r - 1) * w + c) * a, 0.05, 1.0);
    }
}

// Rebuilds the bass on the kick times of the first drum part and keeps some of the notes between
// kicks. The line is left alone when there are no drums, when they rest here, or when they have
// fewer kicks than the section has bars.
void kick_lock(const music::GeneratedSong& song, std::size_t index, const PartSketch& sketch, double L,
               std::vector<TheoryNote>& notes) {
    std::optional<std::size_t> drums;
    for (std::size_t j = 0; j < song.instruments.size() && !drums; ++j)
        if (music::role_of_instrument_name(song.instruments[j]) == music::kRoleDrums) drums = j;
    if (!drums || !plays(plan_section_layers(song), *drums, index)) return;
    // Reads the drum sketch, so kicks that drum_rules adds or removes later don't affect the bass.
    std::vector<double> kept = kick_times(sketch_section_part(song, *drums, index, 0).notes);
    std::sort(kept.begin(), kept.end());
    dedup_times(kept);
    // A part with no notes has no line to lock to the kick.
    if (kept.size() < song.sections[index].bars || notes.empty()) return;
    // Sorting first makes front() the earliest note, whose key is passed on below.
    sort_notes_by_start(notes);
    std::vector<TheoryNote> fresh = notes_on_times(kept, notes, notes.front().key);
    std::uint64_t x = seeded_state((sketch.spec.seed ^ 0xBA55ULL) * kGolden);
    // The chance for a note between kicks to stay runs from 0.2 at density 0 to 0.6 at density 1.
    // Only such notes use up a draw.
    const double keep = 0.2 + 0.4 * sketch.spec.density;
    for (TheoryNote n : notes) {
        const bool near_kick =
            std::any_of(kept.begin(), kept.end(), [&](double t) { return std::abs(n.start - t) < 0.24; });
        if (near_kick) continue;
        x = xorshift_step(x);
        if (keep > unit_of(x * kStarMultiplier)) {
            n.weight *= 0.8;
            fresh.push_back(n);
        }
    }
    sort_notes_by_start(fresh);
    const double cap = sketch.spec.pattern == "sub" ? 8.0 : 1.5;
    // The last note runs to the section's end, held to the same cap as the
    // others: a kick early in the last bar must not leave a long bass note.
    for (std::size_t j = 0; j < fresh.size(); ++j) {
        // Each note fills 92 percent of the way to the next: kicks at 0 and 4 give 3.68 beats,
        // which the cap cuts to 1.5 unless the pattern is "sub".
        const double len = j + 1 < fresh.size() ? (fresh[j + 1].start - fresh[j].start) * 0.92 : L - fresh[j].start;
        fresh[j].length = std::clamp(len, 0.1, cap);
    }
    notes = std::move(fresh);
}

}  // namespace

// Clears the last f beats of competing hits and writes a fill that grows louder. A section under 2
// beats or a fill under half a beat changes nothing. The notes come back sorted.
void write_drum_fill(double L, double f, double arousal, std::vector<TheoryNote>& notes) {
    if (L < 2 || f < 0.5) return;
    static constexpr std::uint8_t kFill[] = {50, 48, 47, 45, 43, 41};
    const double d0 = std::max(L - f, 0.0);
    std::erase_if(notes, [&](const TheoryNote& n) {
        const bool fill_key = std::find(std::begin(kFill), std::end(kFill), n.key) != std::end(kFill);
        if (n.start >= d0 - 1e-6 &&
            (n.key == 37 || n.key == 38 || n.key == 39 || n.key == 46 || n.key == 49 || fill_key))
            return true;
        // Kicks survive through the first beat of the fill and stop after it, while key 42 drops
        // out only in the section's last beat, however long the fill is.
        if (n.key == 36 && n.start > d0 + 0.99) return true;
        return n.key == 42 && n.start >= L - 1 - 1e-6;
    });
    const double base = 0.8 + 0.25 * arousal;
    std::size_t hit = 0;
    for (double d = d0; d < L - 1e-6; ++hit) {
        // Half-beat steps until two beats remain, then quarter steps: a 4-beat fill has 4 hits
        // followed by 8.
        const double step = L - d <= 2.000001 ? 0.25 : 0.5;
        const float w = std::clamp(static_cast<float>(((d - d0) / f * 0.4 + 0.55) * base), 0.2f, 1.0f);
        std::uint8_t key = 38;
        if (arousal < 0.4) {
            key = hit % 2 == 0 ? 38 : 37;
        } else {
            const double r = (d - d0) / f;
            // The first 35 percent stays on key 38, then the rest is split evenly over the six
            // fill keys going down: halfway through, 0.15 / 0.65 * 6 = 1.38 picks index 1, key 48.
            if (r >= 0.35) key = kFill[static_cast<std::size_t>(std::floor((r - 0.35) / 0.65 * 6)) % 6];
        }
        notes.push_back(TheoryNote{d, step * 0.8, w, key});
        d += step;
    }
    sort_notes_by_start_key(notes);
}

// Revoices each chord close to the one before it, carrying the line across section borders. To
// know the previous chord it writes and voices the preceding section the same way, recursing back
// until the part rests or the song begins. The first chord of such a run has no reference and
// keeps its written keys.
void voice_lead_section(const music::GeneratedSong& song, std::size_t part, std::size_t i, int low, int high,
                        music::PartRole role, std::vector<TheoryNote>& notes) {
    std::vector<std::uint8_t> reference;
    if (i > 0 && plays(plan_section_layers(song), part, i - 1)) {
        PartSketch prev = write_section_part(song, part, i - 1, 0);
        voice_lead_section(song, part, i - 1, prev.spec.range_low, prev.spec.range_high, role, prev.notes);
        double latest = -1;
        for (const TheoryNote& n : prev.notes) latest = std::max(latest, n.start);
        for (const TheoryNote& n : prev.notes)
            if (n.start == latest) reference.push_back(n.key);
    }
    auto groups = chord_groups(notes);
    const int top = high <= 251 ? std::min(high + 4, 120) : high;
    for (auto& g : groups) {
        // Both the group and the new voicing are sorted by key, so the lowest note takes the
        // lowest new tone and the voices don't cross.
        std::stable_sort(g.begin(), g.end(), [&](std::size_t a, std::size_t b) { return notes[a].key < notes[b].key; });
        if (!reference.empty()) {
            std::vector<std::uint8_t> tones;
            for (std::size_t k : g) tones.push_back(notes[k].key);
            double mean = 0;
            for (std::uint8_t k : reference) mean += k;
            mean /= static_cast<double>(reference.size());
            // The 0.3 share of the register's middle stops the chords from drifting: a mean of 70
            // in a range of 48 to 72 gives a centre of 67.
            auto voiced = voice_chord_near(tones, static_cast<std::uint8_t>(std::clamp(low, 0, 127)),
                                           static_cast<std::uint8_t>(std::clamp(top, 0, 127)), reference,
                                           0.7 * mean + 0.3 * (low + high) / 2.0);
            std::sort(voiced.begin(), voiced.end());
            for (std::size_t k = 0; k < g.size() && k < voiced.size(); ++k) notes[g[k]].key = voiced[k];
        }
        // Taken from the keys just written, so the next chord follows the revoiced one.
        reference.clear();
        for (std::size_t k : g) reference.push_back(notes[k].key);
    }
    if (role != music::kRolePad || groups.size() < 2) return;
    // Pads hold tones common to neighbouring chords as one note. Merged notes are only marked here
    // because the groups store indices, which erasing would shift.
    std::vector<bool> removed(notes.size(), false);
    for (std::size_t c = 0; c + 1 < groups.size(); ++c) {
        const double next_start = notes[groups[c + 1].front()].start;
        for (std::size_t held : groups[c]) {
            if (removed[held]) continue;
            for (std::size_t nx : groups[c + 1]) {
                if (removed[nx] || notes[nx].key != notes[held].key) continue;
                // Only a tone that ends within 0.2 beat of the next chord is joined. A note from 0
                // to 4 and its repeat from 4 to 8 become one of length 8 with the larger weight.
                if (std::abs(notes[held].start + notes[held].length - next_start) > 0.2) continue;
                notes[held].length = notes[nx].start + notes[nx].length - notes[held].start;
                notes[held].weight = std::max(notes[held].weight, notes[nx].weight);
                removed[nx] = true;
                // The held note now stands in the next chord for later merges.
                for (std::size_t& m : groups[c + 1])
                    if (m == nx) m = held;
                break;
            }
        }
    }
    std::vector<TheoryNote> kept;
    for (std::size_t k = 0; k < notes.size(); ++k)
        if (!removed[k]) kept.push_back(notes[k]);
    notes = std::move(kept);
}

namespace {

// Bars of the guide song's matching part replace the written bars: every
// bar from guide_strength 0.98 on, else the bars whose hash draw falls under
// the strength. The guide part is moved into the song's key and the part's
// register (drums as they are).
void borrow_guide_bars(const music::GeneratedSong& song, const music::GuideSong& guide, std::size_t part,
                       const PartSketch& sketch, std::uint64_t start_bar, std::uint32_t bars, double L,
                       std::vector<TheoryNote>& notes) {
    // The bar count is also the divisor that picks the guide bar below, so zero has to leave here.
    if (!(song.guide_strength > 0) || guide.bars < 1) return;
    const music::PartRole role = sketch.role;
    // The nth part of a role takes the nth fullest guide part of that role: a second bass gets the
    // guide's second bass by note count. If the guide has too few, the written notes stay.
    std::size_t ordinal = 0;
    for (std::size_t j = 0; j < part; ++j)
        if (song_part_role(song, j) == role) ++ordinal;
    std::vector<const music::GuidePart*> matching = entries_of_class(
        std::span<const music::GuidePart>(guide.parts), role, [](const music::GuidePart& g) { return g.role; });
    std::stable_sort(matching.begin(), matching.end(), [](const music::GuidePart* a, const music::GuidePart* b) {
        return a->notes.size() > b->notes.size();
    });
    if (ordinal >= matching.size()) return;
    const music::GuidePart& source = *matching[ordinal];
    const bool drums = role == music::kRoleDrums;
    int t = 0, o = 0;
    if (!drums) {
        // When the modes differ, the guide's relative key is used: a mode 0 guide on tonic 0
        // counts as 9. A song on tonic 2 then needs 5 semitones up, and shifts of 7 to 11 turn
        // into 5 to 1 down.
        const int r = guide.key.mode == song.mode ? guide.key.tonic
                                                  : (guide.key.mode == 0 ? (guide.key.tonic + 9) % 12 : (guide.key.tonic + 3) % 12);
        const int d = ((song.tonic - r) % 12 + 12) % 12;
        t = d < 7 ? d : d - 12;
        if (!source.notes.empty()) {
            std::vector<int> keys;
            for (const TheoryNote& n : source.notes) keys.push_back(n.key + t);
            std::sort(keys.begin(), keys.end());
            const int middle = (sketch.spec.range_low + sketch.spec.range_high) / 2;
            // Whole octaves bring the median key near the middle of the part's range: median 40
            // and middle 60 give 20 / 12, rounded to 2, so 24 semitones up.
            o = 12 * static_cast<int>(std::round((middle - keys[keys.size() / 2]) / 12.0));
        }
    }
    for (std::uint32_t b = 0; b < bars; ++b) {
        // Bars are counted from the start of the song, so the guide runs on across sections and
        // loops when it is shorter.
        const std::uint64_t g = static_cast<std::uint32_t>(start_bar + b);
        if (song.guide_strength < 0.98) {
            // The draw depends only on the song bar, part and seed, so raising the strength adds
            // borrowed bars without dropping the ones already chosen.
            std::uint64_t h = (g * 0xBF58476D1CE4E5B9ULL) ^ ((part * 0x9E3779B97F4A7C15ULL) ^ song.seed);
            h ^= h >> 30;
            h *= 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 27;
            h *= 0x94D049BB133111EBULL;
            h ^= h >> 31;
            const double u = static_cast<double>(h >> 11) * 0x1.0p-53;
            if (!(song.guide_strength > u)) continue;
        }
        const double s = 4.0 * static_cast<double>(g % guide.bars);
        const double at = 4.0 * b;
        // The written bar goes even when the guide's bar is empty, so rests are borrowed too.
        std::erase_if(notes, [&](const TheoryNote& n) { return n.start >= at && n.start < at + 4.0; });
        for (const TheoryNote& n : source.notes) {
            if (!(n.start >= s && n.start < s + 4.0)) continue;
            TheoryNote copy = n;
            copy.start = at + (n.start - s);
            copy.key = clamp_key(n.key + o + t);
            copy.length = std::max(std::min(n.length, L - copy.start), 0.05);
            notes.push_back(copy);
        }
    }
}

}  // namespace

// Runs the passes for one part in one section. An unknown part gives no notes. An index past the
// last section gets the sketch with human feel only, and a riser skips everything but the final
// gap cut.
std::vector<TheoryNote> write_song_parts(const music::GeneratedSong& song, std::size_t part, std::size_t index,
                                         std::uint32_t variation) {
    if (part >= song.instruments.size()) return {};
    const PartSketch sketch = write_section_part(song, part, index, variation);
    std::vector<TheoryNote> notes = sketch.notes;
    const bool found = index < song.sections.size();
    const double L = found ? song.sections[index].bars * 4.0 : sketch.spec.bars * 4.0;
    std::uint64_t start_bar = 0;
    for (std::size_t j = 0; j < index && j < song.sections.size(); ++j) start_bar += song.sections[j].bars;
    const bool riser = song.instruments[part] == "riser";
    const bool voice = (variation & kVariationVoice) != 0;
    if (!riser) {
        const std::string& pattern = sketch.spec.pattern;
        // These three patterns have a rhythm of their own that the kick would break. The lock
        // replaces the whole line, so it has to come before the guide bars are copied in.
        if (found && sketch.role == music::kRoleBass && pattern != "rolling" && pattern != "offbeat" &&
            pattern != "walking" && !notes.empty())
            kick_lock(song, index, sketch, L, notes);
        if (found && song.guide) borrow_guide_bars(song, *song.guide, part, sketch, start_bar, song.sections[index].bars, L, notes);
        if (found) {
            const auto feel = feel_of(song, index);
            const double s = gap_before_next_section(song, index);
            if (sketch.role == music::kRoleChords || sketch.role == music::kRolePad)
                voice_lead_section(song, part, index, sketch.spec.range_low, sketch.spec.range_high, sketch.role, notes);
            if (sketch.role == music::kRoleDrums) drum_rules(song, index, L, s, feel, notes);
            if (sketch.role == music::kRoleBass && pattern != "walking" && !notes.empty())
                bass_approach_notes(song, index, L, sketch.spec, feel ? feel->arousal : 0.5, notes);
            // Needs a following section, while the ending below needs this to be the last one, so
            // a section gets at most one of the two.
            if ((sketch.role == music::kRoleLead || sketch.role == music::kRoleBass) && !voice && !notes.empty() &&
                index + 1 < song.sections.size())
                lead_in(song, index, part, sketch, L, s, feel, notes);
            if (index + 1 == song.sections.size() && L >= 4 && !notes.empty()) ending(song, index, sketch, L, notes);
        }
        // Comes after the passes that look for notes on exact beats and bar lines, and before the
        // glide lengths, which are measured between the shifted starts.
        human_feel(song, part, start_bar, L, sketch.role, notes);
        if (found && !voice && (sketch.role == music::kRoleLead || sketch.role == music::kRoleBass) && notes.size() >= 2) {
            const PerformanceSettings perf = part_performance(song.genre, song.instruments[part], sketch.role, song.tempo);
            if (perf.glide) {
                sort_notes_by_start_key(notes);
                for (std::size_t j = 0; j + 1 < notes.size(); ++j) {
                    const double g = notes[j + 1].start - notes[j].start;
                    if (g < 0.2) continue;
                    // A note that glides into the next overlaps it by 0.06, while others are cut
                    // 0.02 short of it: half a beat apart gives 0.56 or up to 0.48. Starts closer
                    // than 0.2, such as notes struck together, are left alone.
                    if (!perf.bend_slides && bass_approach(song, part, index, perf.approach, notes, j).approach) {
                        notes[j].length = g + 0.06;
                        continue;
                    }
                    if (notes[j].start + notes[j].length > notes[j + 1].start - 0.01)
                        notes[j].length = std::max(g - 0.02, 0.05);
                }
            }
        }
    }
    // Runs last, and for risers too, so that what the earlier passes wrote or shifted into the gap
    // is removed and held notes are cut at its edge.
    if (found) {
        const double s = gap_before_next_section(song, index);
        if (s > 0) {
            const double e = L - s;
            std::erase_if(notes, [&](const TheoryNote& n) { return n.start >= e - 1e-6; });
            for (TheoryNote& n : notes)
                if (n.start + n.length > e) n.length = std::max(e - n.start, 0.02);
        }
    }
    return notes;
}

}  // namespace tovu::song
