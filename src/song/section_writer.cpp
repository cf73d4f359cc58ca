/*
 * Writes the raw notes of one part in one section, then shapes them by role. The sketch derives a
 * compose spec from the genre, the section's chords and energy and the voice flag, and lets the
 * compose writer fill it; risers get their own notes instead. The second pass starts from that
 * sketch: chords and pads are decorated, and leads are rebuilt from the song's hook or, without
 * one, tied to a motif from another section. The motif is taken from a sketch and not from a
 * finished part, which keeps the two passes from calling each other in a circle.
 */
#include "song/section_writer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assist/song_feel.h"
#include "compose/part_spec.h"
#include "compose/part_writers.h"
#include "music/genre_tables.h"
#include "music/key_detect.h"
#include "seqhelp/note_generators.h"
#include "seqhelp/phrase_transforms.h"
#include "song/melody_decoration.h"
#include "song/motif_variations.h"
#include "song/part_recipes.h"
#include "song/song_form.h"
#include "song/note_order.h"
#include "song/song_grid.h"
#include "song/song_harmony.h"
#include "song/song_layers.h"
#include "song/song_movements.h"

namespace tovu::song {

using music::TheoryNote;

namespace {

// Feeds the part seed, so it has to give the same number on each run and platform, which std::hash
// does not promise. Overflow wraps, and "ab" gives 97 * 31 + 98 = 3105.
std::uint64_t name_hash(std::string_view name) {
    std::uint64_t h = 0;
    for (unsigned char c : name) h = h * 31 + c;
    return h;
}



bool in_key(std::uint8_t mode, std::uint8_t tonic, int key) { return key_fits(mode, tonic, key); }

bool section_writer_chord_tone(const compose::ChordSlot& c, int key) {
    if (c.quality >= music::kChordQualityCount) return false;
    const music::ChordQualityRow& row = music::chord_quality(c.quality);
    // The second modulo keeps the distance from the root at 0 to 11 when the key lies below it:
    // root 9 and key 4 give -5, then 7, a fifth.
    const int r = ((key - c.root) % 12 + 12) % 12;
    for (std::size_t i = 0; i < row.tone_count; ++i)
        if (row.tones[i] == r) return true;
    return false;
}

// The chord sounding at beat t, or null in a gap or past the last chord. The tolerance gives a
// note that rounding put a hair before a chord change to the new chord. The result points into
// `slots`, which must outlive it.
const compose::ChordSlot* slot_at(const std::vector<compose::ChordSlot>& slots, double t) {
    for (const compose::ChordSlot& c : slots)
        if (c.start - 1e-6 <= t && t < c.start + c.length - 1e-6) return &c;
    return nullptr;
}

// Distances 1..6, the key below before the key above.
std::optional<int> nearest_chord_tone(const compose::ChordSlot& c, int key) {
    // The key itself is not tried, so callers first check that it is not a chord tone already. No
    // result means that no chord tone lies within a tritone inside the MIDI range.
    for (int d = 1; d <= 6; ++d)
        for (int k : {key - d, key + d})
            if (k >= 0 && k <= 127 && section_writer_chord_tone(c, k)) return k;
    return std::nullopt;
}

// True when the key is a semitone or a tritone away from one of the chord's tones, in whatever
// octave. Over C major an F clashes with the E, while a D passes. A chord tone can clash with its
// own chord, as C does with the B of a major seventh, so test for chord tones first.
bool near_chord_tone_clash(const compose::ChordSlot& c, int key) {
    const music::ChordQualityRow& row = music::chord_quality(c.quality);
    for (std::size_t i = 0; i < row.tone_count; ++i) {
        const int tone = (c.root + row.tones[i]) % 12;
        const int d = ((key - tone) % 12 + 12) % 12;
        if (d == 1 || d == 6 || d == 11) return true;
    }
    return false;
}

// Brings a key above `top` down by whole octaves into the twelve keys ending at `top`, keeping its
// pitch class: with top 84, 86 becomes 74 and 96 becomes 84. Callers keep `top` at 11 or more so
// that the result cannot be negative.
int fold_above(int key, int top) { return key > top ? ((key - top - 1) % 12) + top - 11 : key; }

// The generator is started afresh from the spec's seed on each call, so no random state carries
// over and the order in which callers ask for the chords does not matter.
std::vector<compose::ChordSlot> spec_chords(const music::ComposeSpec& spec) {
    music::ComposeRng rng = compose::compose_rng_of_seed(spec.seed);
    return compose::compose_progressions(spec, rng);
}

std::size_t occurrences_before(const music::GeneratedSong& song, std::size_t index) {
    std::size_t n = 0;
    for (std::size_t j = 0; j < index && j < song.sections.size(); ++j)
        if (song.sections[j].name == song.sections[index].name) ++n;
    return n;
}

std::size_t occurrences(const music::GeneratedSong& song, const std::string& name) {
    return static_cast<std::size_t>(std::count_if(song.sections.begin(), song.sections.end(),
                                                  [&](const music::SongSection& s) { return s.name == name; }));
}

bool is_build_word(std::string_view n) {
    return n == "pre" || n == "rise" || n == "build" || n == "buildup" || n == "prechorus" || n == "pre-chorus";
}
bool is_break_word(std::string_view n) {
    return n == "break" || n == "bridge" || n == "breakdown" || n == "development";
}

// Build sections get a climbing line that speeds up, a chorus gets a falling line only when the
// section before builds into it, and other sections hold one note throughout. A chorus without a
// build before it stays empty.
std::vector<TheoryNote> riser_notes(const music::GeneratedSong& song, std::size_t index, bool found) {
    const music::SongSection& sec = song.sections[index];
    std::uint8_t mode = song.mode, tonic = song.tonic;
    if (found) std::tie(mode, tonic) = section_key(song, index);
    const int base = tonic + 48;
    double L = sec.bars * 4.0;
    std::vector<TheoryNote> out;
    if (is_build_word(sec.name)) {
        double t1 = 0.45, t2 = 0.72, t3 = 0.9;
        if (found) {
            const auto feels = assist::emotion_arc_of_song(song);
            if (index < feels.size()) {
                // Higher articulation delays the speeding up: the first change of step moves from
                // 38 % of the section at 0 to 50 % at 1.
                const double f = std::clamp(static_cast<double>(feels[index].articulation), 0.0, 1.0);
                t1 = 0.38 + 0.12 * f;
                t2 = 0.66 + 0.1 * f;
                t3 = 0.86 + 0.06 * f;
            }
            // The line has to end before the silence that is cut ahead of the next section, so its
            // climb is measured over the shortened length.
            L -= gap_before_next_section(song, index);
        }
        // The step depends on how far along the note is. With L = 16 and f = 0.5, notes come every
        // 2 beats until beat 8, every beat until 12, every half beat until 14.5 and then every
        // quarter beat. Each overlaps the next by 5 % of its step, and the last is cut at L.
        for (double p = 0; p < L - 1e-6;) {
            const double r = p / L;
            const double step = r < t1 ? 2 : r < t2 ? 1 : r < t3 ? 0.5 : 0.25;
            out.push_back(TheoryNote{p, std::min(step * 1.05, L - p), 0.3 + 0.6 * r,
                                     clamp_key(scale_note_near(mode, tonic, base, static_cast<int>(std::round(14 * r))))});
            p += step;
        }
    } else if (music::is_chorus_name(sec.name)) {
        if (found && index > 0 && section_builds_to_chorus(song, index - 1))
            seqhelp::descending_scale_line({mode, tonic}, static_cast<std::uint8_t>(base), 0, 8, out);
    } else {
        out.push_back(TheoryNote{0, L, 0.7, clamp_key(base)});
    }
    return out;
}

// Notes of the bar replace what was there; earlier notes stop at the bar.
void replace_bar(std::vector<TheoryNote>& notes, std::uint32_t bar, const std::vector<TheoryNote>& fresh, double L) {
    // Bars count from 0, so bar 2 covers beats 8 to 12.
    notes = splice_lead_run(notes, bar, fresh, L);
    sort_notes_by_start(notes);
}

// Decorates the notes in place over the spec's own chords. A groove amount of 0.05 or less does
// nothing. Energy scales the amount from 0.6 upwards and reaches the full amount at two thirds.
// The decorator gets a seed that differs from the spec's, and what it puts more than 5 keys above
// the range is folded down by octaves.
void ornament(PartSketch& s, const music::SongSection& sec, double u) {
    if (!(u > 0.05) || s.notes.empty()) return;
    std::vector<DecorationChord> chords;
    for (const compose::ChordSlot& c : spec_chords(s.spec)) chords.push_back({c.start, c.length, c.root, c.quality});
    const double amount = std::min(sec.energy * 0.6 + 0.6, 1.0) * u;
    s.notes = decorate_melody(s.notes, s.spec.key.mode, s.spec.key.tonic, chords, amount, s.spec.seed ^ 0xDEC0ULL);
    int top = std::min(s.spec.range_high + 5, 255);
    if (top < 12) top = 11;
    for (TheoryNote& n : s.notes) n.key = clamp_key(fold_above(n.key, top));
}

// The highest key a lead may use: a little above its range, with less headroom for a voice. It is
// at least 11, as fold_above needs.
int top_of(const PartSketch& s, bool voice) {
    int top = std::min(s.spec.range_high + (voice ? 2 : 5), 255);
    return top < 12 ? 11 : top;
}

// Replaces the sketched notes completely with a variation of the song's hook, repeated through the
// section; of the sketch only the spec's range and chords are used. If no variation comes back,
// the sketched notes stay.
void hook_lead(const music::GeneratedSong& song, std::size_t part, std::size_t index, PartSketch& s, int top) {
    const music::SongSection& sec = song.sections[index];
    const std::size_t i = occurrences_before(song, index), n = occurrences(song, sec.name);
    double end = 0;
    for (const TheoryNote& h : song.hook_melody) end = std::max(end, h.start + h.length);
    music::MusicKey hk = music::detect_key_in_span(song.hook_melody, 0, end).key;
    // When the hook and the song differ in mode, the hook's tonic is swapped for that of its
    // relative key, so the notes keep their place in the scale: tonic 9 in mode 1 counts as 0, and
    // tonic 0 in the other mode as 9.
    if (hk.mode != song.mode) hk.tonic = static_cast<std::uint8_t>((hk.tonic + (hk.mode == 1 ? 3 : 9)) % 12);
    int shift = ((song.tonic - hk.tonic) % 12 + 12) % 12;
    // Takes the shorter way round, so the hook moves by -5 to 6 semitones: 7 up becomes 5 down.
    if (shift >= 7) shift -= 12;
    std::vector<TheoryNote> hook = song.hook_melody;
    for (TheoryNote& h : hook) h.key = clamp_key(h.key + shift);
    std::size_t m = 0;
    // Picks the variation by the section's place in the song. The last of several choruses has one
    // of its own, and a plain section takes the first variation once and the second on each
    // return.
    if (music::is_chorus_name(sec.name)) m = (i + 1 == n && n >= 2) ? 6 : 2;
    else if (sec.name == "pre" || sec.name == "build" || sec.name == "prechorus") m = 5;
    else if (sec.name == "intro" || sec.name == "outro") m = 4;
    else if (is_break_word(sec.name)) m = 3;
    else m = i == 0 ? 0 : 1;
    const auto vars = develop_motif(hook, song.mode, song.tonic, 7, std::max(song.groove.second, 0.35), part + song.seed);
    if (vars.empty()) return;
    const std::vector<TheoryNote>& v = (m < vars.size() ? vars[m] : vars[0]).notes;
    if (v.empty()) return;
    double vend = 0;
    for (const TheoryNote& x : v) vend = std::max(vend, x.start + x.length);
    // The repeat length is rounded up to whole bars so that each copy starts on a bar line: a
    // variation ending at beat 6.5 repeats every 8 beats.
    const double P = std::max(std::ceil(vend / 4.0), 1.0) * 4.0;
    std::vector<int> keys;
    for (const TheoryNote& x : v) keys.push_back(x.key);
    std::sort(keys.begin(), keys.end());
    const int median = keys[keys.size() / 2];
    // Only whole octaves are used, so the key found above is kept. With a range of 60 to 84 and a
    // median of 58, 14 / 12 rounds to 1 and the hook goes up by 12.
    const int octave = static_cast<int>(std::round(((s.spec.range_low + s.spec.range_high) / 2 - median) / 12.0));
    const double L = sec.bars * 4.0;
    std::vector<TheoryNote> placed;
    for (double o = 0; o < L - 1e-6; o += P)
        for (const TheoryNote& x : v)
            if (x.start + o < L - 1e-6)
                placed.push_back(TheoryNote{x.start + o, std::min(x.length, L - x.start - o), x.weight,
                                            clamp_key(x.key + 12 * octave)});
    const auto slots = spec_chords(s.spec);
    for (TheoryNote& x : placed) {
        // Only notes within 0.02 beats of a half bar are corrected, and only where they clash;
        // milder tensions and passing notes keep the tune recognisable. An F over C major goes to
        // E, the nearer tone below.
        if (!slots.empty() && std::abs(x.start / 2 - std::round(x.start / 2)) <= 0.01)
            if (const compose::ChordSlot* c = slot_at(slots, x.start))
                if (!section_writer_chord_tone(*c, x.key) && near_chord_tone_clash(*c, x.key))
                    if (auto k = nearest_chord_tone(*c, x.key)) x.key = clamp_key(*k);
        // The scale comes after the chord, so a chord tone from outside the song's scale does not
        // survive. Folding comes last because it changes the octave but not the pitch class.
        if (!in_key(song.mode, song.tonic, x.key)) x.key = clamp_key(scale_note_near(song.mode, song.tonic, x.key, 0));
        x.key = clamp_key(fold_above(x.key, top));
    }
    s.notes = std::move(placed);
}

// Ties a lead without a hook to the song's source section, the first one found by the preference
// order below. Choruses and breaks open with its motif transformed, sections of the source's name
// repeat their own first bar, and returning sections are lifted or given a new last bar. The
// changed bars are then fitted to the chords, and phrase ends are settled.
void motif_lead(const music::GeneratedSong& song, std::size_t part, std::size_t index, std::uint32_t variation,
                PartSketch& s, int top) {
    if (s.notes.empty()) return;
    const music::SongSection& sec = song.sections[index];
    const std::uint8_t mode = song.mode, tonic = song.tonic;
    const std::size_t i = occurrences_before(song, index), n = occurrences(song, sec.name);
    const std::uint32_t bars = sec.bars;
    const double L = bars * 4.0;
    const bool chorus = music::is_chorus_name(sec.name);
    std::optional<std::size_t> source;
    for (std::string_view want : {"verse", "theme", "drop", "chorus", "climax"}) {
        for (std::size_t j = 0; j < song.sections.size() && !source; ++j)
            if (song.sections[j].name == want) source = j;
        if (source) break;
    }
    // The beat spans of replaced bars. Their notes were made without regard to the chords at that
    // spot, so the on-beat ones are corrected further down.
    std::vector<std::pair<double, double>> zones;
    std::vector<TheoryNote> motif;
    if (source && song.sections[*source].name != sec.name) {
        for (const TheoryNote& x : sketch_section_part(song, part, *source, variation).notes)
            if (x.start < 4) motif.push_back(x);
        if (!motif.empty()) {
            if (chorus) {
                std::vector<TheoryNote> up;
                seqhelp::phrase_third_above(motif, {mode, tonic}, up);
                replace_bar(s.notes, 0, up, L);
                zones.emplace_back(0, 4);
            } else if (is_break_word(sec.name)) {
                std::vector<TheoryNote> mirrored;
                // The motif is turned upside down around its first note, which works because the
                // sketch comes sorted by start.
                seqhelp::phrase_invert(motif, {mode, tonic}, motif.front().key, mirrored);
                replace_bar(s.notes, 0, mirrored, L);
                zones.emplace_back(0, 4);
            }
        }
    }
    if (source && bars >= 4) {
        if (song.sections[*source].name == sec.name) {
            std::vector<TheoryNote> answer;
            for (TheoryNote x : s.notes)
                if (x.start < 4) {
                    x.start += 8;
                    answer.push_back(x);
                }
            replace_bar(s.notes, 2, answer, L);
            zones.emplace_back(8, 12);
        } else if (!motif.empty() && chorus) {
            const auto feels = assist::emotion_arc_of_song(song);
            // A calm section, with arousal below 0.5, takes the smaller value; one without a
            // feeling on record counts as lively.
            const int k = index >= feels.size() || feels[index].arousal >= 0.5f ? 3 : 1;
            std::vector<TheoryNote> answer;
            seqhelp::phrase_answer(motif, {mode, tonic}, k, answer);
            replace_bar(s.notes, 2, answer, L);
            zones.emplace_back(8, 12);
        }
    }
    int highest = 0;
    for (const TheoryNote& x : s.notes) highest = std::max<int>(highest, x.key);
    bool raised = false;
    // The last of several sections with the same name goes up an octave, but only if its highest
    // note still fits: with a top of 89, a highest note of 76 goes to 88. Otherwise a returning
    // section that is no chorus ends on its opening bar moved up a scale step.
    if (i + 1 == n && n >= 2 && top >= highest + 12) {
        for (TheoryNote& x : s.notes) x.key = clamp_key(x.key + 12);
        highest = std::min(highest + 12, 255);
        raised = true;
    } else if (i > 0 && bars >= 4 && !chorus) {
        std::vector<TheoryNote> turn;
        for (TheoryNote x : s.notes)
            if (x.start < 4) {
                x.key = clamp_key(scale_note_near(mode, tonic, x.key, 1));
                x.start += 4.0 * (bars - 1);
                turn.push_back(x);
            }
        replace_bar(s.notes, bars - 1, turn, L);
        zones.emplace_back(4.0 * (bars - 1), L);
    }
    const auto slots = spec_chords(s.spec);
    if (!zones.empty() || raised) {
        // Notes that were already above `top` set the limit themselves, so they are not folded
        // down here.
        int limit = std::max(top, highest);
        if (limit < 12) limit = 11;
        // Held to 116 so that lifting a key below it by an octave cannot pass 127.
        const int floor_key = std::min<int>(s.spec.range_low, 116);
        for (TheoryNote& x : s.notes) {
            if (!zones.empty() && std::abs(x.start - std::round(x.start)) <= 0.02) {
                for (const auto& [a, b] : zones)
                    if (a - 1e-6 <= x.start && x.start < b - 1e-6) {
                        if (const compose::ChordSlot* c = slot_at(slots, x.start))
                            if (!section_writer_chord_tone(*c, x.key))
                                if (auto k = nearest_chord_tone(*c, x.key)) x.key = clamp_key(*k);
                        break;
                    }
            }
            int k = fold_above(x.key, limit);
            while (k < floor_key) k += 12;
            x.key = clamp_key(k);
        }
    }
    if (bars >= 2 && !s.notes.empty()) {
        // The loop below takes the last match as the bar's last note and the entry after it as the
        // next one, so the notes must be in order.
        sort_notes_by_start(s.notes);
        // Every second bar closes a phrase. Its last note moves to a chord tone at most 4
        // semitones away that is in the key or is the tonic; if there is none, it keeps its pitch.
        for (std::uint32_t b = 1; b < bars; b += 2) {
            const double start = 4.0 * b, e = std::min(start + 4, L);
            std::optional<std::size_t> last;
            for (std::size_t j = 0; j < s.notes.size(); ++j)
                if (s.notes[j].start >= start - 1e-6 && s.notes[j].start < e - 1e-6) last = j;
            if (!last) continue;
            TheoryNote& x = s.notes[*last];
            if (const compose::ChordSlot* c = slot_at(slots, x.start); c && !section_writer_chord_tone(*c, x.key)) {
                bool done = false;
                for (int d = 1; d <= 4 && !done; ++d)
                    for (int k : {x.key - d, x.key + d})
                        if (k >= 0 && k <= 127 && section_writer_chord_tone(*c, k) && (in_key(mode, tonic, k) || k % 12 == tonic)) {
                            x.key = clamp_key(k);
                            done = true;
                            break;
                        }
            }
            const double next = *last + 1 < s.notes.size() ? std::min(s.notes[*last + 1].start, L) : L;
            // The closing note is lengthened, never cut, up to an eighth of a beat before the next
            // note and at most half a beat into the next bar. At beat 6 with a length of 0.5 and
            // the next note at 8, it gets 1.875.
            x.length = std::max({0.05, x.length, std::min(next - 0.125 - x.start, e + 0.5 - x.start)});
        }
    }
}

}  // namespace

// A part number past the list counts as a lead, and so does a part named "voice", without asking
// the instrument table.
music::PartRole song_part_role(const music::GeneratedSong& song, std::size_t part) {
    if (part >= song.instruments.size()) return music::kRoleLead;
    const std::string& name = song.instruments[part];
    return name == "voice" ? music::PartRole{music::kRoleLead} : music::role_of_instrument_name(name);
}

// Builds the spec in layers, later ones overriding earlier ones: the genre's defaults, the
// section's chords, density, the instrument's range, drum settings, the voice flag and the arp
// recipe. A part past the list gives an empty sketch, and a section past the list is treated as
// four bars at medium energy.
PartSketch sketch_section_part(const music::GeneratedSong& song, std::size_t part, std::size_t index,
                               std::uint32_t variation) {
    PartSketch out;
    if (part >= song.instruments.size()) return out;
    const music::GenrePreset& preset = music::find_genre_preset(song.genre);
    const std::string& name = song.instruments[part];
    out.role = song_part_role(song, part);
    const bool found = index < song.sections.size();
    const music::SongSection sec = found ? song.sections[index] : music::SongSection{"", 0.5, 4};
    // The section's index is left out on purpose of repetition: two verses get the same seed for
    // the same part. Only the bass of a repeated chorus, in genres of form 0 with enough variety,
    // gets a seed of its own.
    std::uint64_t seed = name_hash(sec.name) + static_cast<std::uint64_t>(part) * 7919ULL + song.seed * 1000003ULL;
    const std::size_t occurrence = found ? occurrences_before(song, index) : 0;
    if (out.role == music::kRoleBass && name != "riser" && occurrence > 0 && preset.form == 0 &&
        music::is_chorus_name(sec.name) && song.harmony.variety >= 0.15)
        seed ^= static_cast<std::uint64_t>(occurrence) * 0xD50F1A57ULL;
    bool half_time = false;
    if (found)
        if (auto m = movement_of_section(song, index)) half_time = m->groove == "halftime";
    compose::SpecPairs pairs{{"style", std::string(preset.family)},
                             {"kind", std::string(compose::part_role_name(out.role))},
                             {"bars", std::to_string(sec.bars)},
                             {"seed", std::to_string(seed)}};
    music::ComposeSpec spec = compose::parse_compose_spec({&pairs}, song.mode, song.tonic, out.role);
    // The reader clamps what it reads; the seed and bars are set as planned.
    spec.seed = seed;
    spec.bars = sec.bars;
    if (found) {
        const SectionChords grid = chord_spans_of_section(song, index, spec.cpb);
        // Without spans the spec keeps what the reader gave it; otherwise the section's chords
        // replace its harmony, so the parts share one chord plan.
        if (!grid.spans.empty()) {
            spec.prog = section_progression(song, index);
            spec.harmony.clear();
            for (const music::ChordSpan& c : grid.spans) spec.harmony.push_back({c.start, c.length, c.root, c.quality});
        }
    }
    const double e = std::clamp(sec.energy + song.energy_offset, 0.05, 1.0);
    // A density factor of 0.5 is neutral (0.5 * 0.8 + 0.6 = 1). At an energy of 0.5 the second
    // factor is 0.875, so a spec density of 0.6 becomes 0.525.
    spec.density = std::clamp((song.density_factor * 0.8 + 0.6) * (e * 0.65 + 0.55) * spec.density, 0.05, 1.0);
    if (const music::InstrumentInfo* row = music::find_catalogue_instrument(name); row && row->role != music::kRoleDrums) {
        spec.range_low = row->low;
        spec.range_high = row->high;
    }
    if (out.role == music::kRoleDrums) {
        // The drum writer reads its style from the pattern word and its fill
        // intensity from the fills amount.
        spec.pattern = half_time ? "halftime" : std::string(preset.drum_style);
        if (sec.name == "rise" || sec.name == "build" || sec.name == "buildup") spec.fills = 1.0;
        else spec.fills = music::is_chorus_name(sec.name) && preset.form == 0 ? 0.65 : 0.5;
    }
    // The flagged variation carries the singer's range in its bits: 8 to 15 hold the lowest key
    // and 16 to 23 the highest. This comes after the catalogue range and the density because it
    // replaces both.
    if (variation & kVariationVoice) {
        spec.range_low = static_cast<std::uint8_t>((variation >> 8) & 0xFF);
        spec.range_high = static_cast<std::uint8_t>((variation >> 16) & 0xFF);
        spec.density = std::min(sec.energy * 0.3 + 0.35, 0.65);
        spec.motif = 2;
    }
    // Stored already here because the riser returns before the arp settings; the arp branch stores
    // its changed spec again.
    out.spec = spec;
    if (name == "riser") {
        out.notes = found ? riser_notes(song, index, true) : std::vector<TheoryNote>{TheoryNote{0, sec.bars * 4.0, 0.7, clamp_key(song.tonic + 48)}};
        return out;
    }
    if (out.role == music::kRoleArp) {
        if (auto steps = recipe_arp_steps(song.genre, spec.density)) {
            spec.order = steps->shape;
            spec.octaves = static_cast<std::uint32_t>(std::max(steps->octaves, 1));
            // A step that is no whole number of sixteenths, such as a triplet's 1/3 (times 4 is
            // 1.33), drops the rhythm; 0.25 keeps it.
            if (std::abs(steps->step * 4 - std::round(steps->step * 4)) > 1e-6) spec.rhythm.clear();
        }
        if (found) {
            const LayerPlan layers = plan_section_layers(song);
            std::size_t c = 0;
            for (std::size_t p = 0; p < part; ++p)
                if (song_part_role(song, p) == music::kRoleArp && p < layers.playing.size() &&
                    index < layers.playing[p].size() && layers.playing[p][index])
                    ++c;
            // Arps that sound together are spread over octaves: the second playing one goes up by
            // 12, the third and later ones by 24. A third arp of range 60 to 84 plays 84 to 108,
            // where the caps hold it.
            if (c >= 1) {
                const int lift = 12 * static_cast<int>(std::min<std::size_t>(c, 2));
                spec.range_low = static_cast<std::uint8_t>(std::min(spec.range_low + lift, 96));
                spec.range_high = static_cast<std::uint8_t>(std::min(spec.range_high + lift, 108));
            }
        }
        out.spec = spec;
    }
    out.notes = compose::write_part_notes(spec);
    // Quiet sections lose kick, snare and clap (36, 38 and 39 in General MIDI) and keep the rest
    // of the kit; a half-time movement keeps its full pattern.
    if (out.role == music::kRoleDrums && !half_time && sec.energy < 0.45)
        std::erase_if(out.notes, [](const TheoryNote& x) { return x.key == 36 || x.key == 38 || x.key == 39; });
    // Louder sections play harder: an energy of 0.5 scales weights by 0.9 and full energy by 1.05,
    // with the result held to 1.
    const float scale = static_cast<float>(sec.energy * 0.3 + 0.75);
    for (TheoryNote& x : out.notes) x.weight = std::clamp(static_cast<float>(x.weight) * scale, 0.05f, 1.0f);
    sort_notes_by_start(out.notes);
    return out;
}

// Finishes the sketch for the roles that need the song around them; bass, drums, arps and risers
// are returned as sketched.
PartSketch write_section_part(const music::GeneratedSong& song, std::size_t part, std::size_t index,
                              std::uint32_t variation) {
    PartSketch s = sketch_section_part(song, part, index, variation);
    if (part >= song.instruments.size() || song.instruments[part] == "riser") return s;
    const bool found = index < song.sections.size();
    const music::SongSection sec = found ? song.sections[index] : music::SongSection{"", 0.5, 4};
    if (s.role == music::kRoleChords || s.role == music::kRolePad) {
        ornament(s, sec, song.groove.first);
    } else if (s.role == music::kRoleLead) {
        const bool voice = (variation & kVariationVoice) != 0;
        // Both lead writers read the section by its index, so a section past the list skips them
        // and is only decorated.
        if (found) {
            const int top = top_of(s, voice);
            if (!song.hook_melody.empty()) hook_lead(song, part, index, s, top);
            else motif_lead(song, part, index, variation, s, top);
        }
        // A voice line leaves before the decoration, so the singer gets the plain melody.
        if (voice) return s;
        ornament(s, sec, song.groove.second);
    }
    return s;
}

}  // namespace tovu::song
