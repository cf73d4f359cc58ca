/*
 * Reworks note lists so that they suit a preset and the song's sections. For a whole part,
 * shape_nova_part moves each clip into the preset's range first, then shortens or chops by style,
 * and revoices chords last, so that the voicing works on keys already in range. The sub layer and
 * the switch segments are separate steps on their own input. Note starts are relative to their
 * clip, so the clip start is added before a note is compared with a section.
 */
#include "zori/note_shaping.h"

#include <algorithm>
#include <cmath>

#include "recipes/section_kinds.h"
#include "zori/patch_choice.h"
#include "seqhelp/phrase_note_steps.h"

namespace tovu::zori {

namespace {

bool in_drop(std::span<const SectionSpan> sections, double t) {
    for (const SectionSpan& s : sections)
        if (s.start <= t && t < s.end && recipes::recipe_section_of_word(s.name) == recipes::SectionKind::Drop) return true;
    return false;
}

const SectionSpan* first_drop_at(std::span<const SectionSpan> sections, double t) {
    for (const SectionSpan& s : sections)
        if (recipes::recipe_section_of_word(s.name) == recipes::SectionKind::Drop && s.start <= t && t < s.end) return &s;
    return nullptr;
}

// Moves the notes by whole octaves, which keeps their pitch classes. The list must not be empty,
// because the median is read without a check; shape_nova_part skips empty clips for that reason.
void fit_register(std::vector<daw::Note>& notes, int lo, int hi) {
    std::vector<int> keys;
    for (const daw::Note& n : notes) keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    const int center = (lo + hi) / 2;
    const int median = keys[keys.size() / 2];
    // With a range of 36 to 60 the centre is 48. A median of 65 is 17 too high, and -17 / 12
    // rounds to -1, so the notes drop one octave.
    const int shift = 12 * static_cast<int>(std::round(static_cast<float>(center - median) / 12.0f));
    // The cap of 116 keeps the upward loop from passing 127, since a key lifted in steps of 12
    // ends at most 11 above the floor.
    const int floor_key = std::min(lo, 116);
    for (daw::Note& n : notes) {
        int k = n.key + shift;
        while (k < floor_key) k += 12;
        while (k > hi) k -= 12;
        n.key = static_cast<std::uint8_t>(std::clamp(k, 0, 127));
    }
}

void chop_stabs(daw::Clip& clip, std::span<const SectionSpan> sections, double f) {
    std::vector<daw::Note> out;
    for (const daw::Note& n : clip.notes) {
        const bool drop = in_drop(sections, clip.start + n.start);
        // In a drop, a note longer than 2.5 steps is replaced by repeats. A length of 2 with a
        // step of 0.5 gives starts at 0, 0.5, 1 and 1.5, each 0.35 long. The half step taken off
        // the limit prevents a stab in a short remainder.
        if (drop && n.len > 2.5 * f) {
            for (std::uint64_t i = 0; static_cast<double>(i) * f < n.len - 0.5 * f; ++i) {
                // Leaves the third of each four sixteenth steps silent, so a note of length 1
                // sounds at 0, 0.25 and 0.75.
                if (f == 0.25 && i % 4 == 2) continue;
                daw::Note c = n;
                c.start = n.start + static_cast<double>(i) * f;
                c.len = f * 0.7;
                c.bend.clear();
                out.push_back(std::move(c));
            }
            continue;
        }
        daw::Note kept = n;
        if (drop) kept.len = std::min(kept.len, 1.5 * f);
        out.push_back(std::move(kept));
    }
    clip.notes = std::move(out);
}

}  // namespace

double pluck_gate(const NovaSongContext* ctx) {
    if (!ctx) return 0.45;
    if (ctx->genre == "cinematic" || ctx->genre == "ambient") return 4.0;
    // Expresses 0.2 s in quarter-beat steps and rounds to 1 or 2. Tempo 120 gives 1.6, so 2 steps
    // and a gate of 0.45; tempo 100 gives 1.33, so 1 step and 0.225.
    const double steps = std::clamp(std::round(ctx->tempo * 0.2 / 60.0 * 4.0), 1.0, 2.0);
    return steps * 0.25 * 0.9;
}

void shape_nova_part(const daw::NovaPreset& preset, std::vector<daw::Clip>& clips,
                     std::span<const SectionSpan> sections, const NovaSongContext* ctx) {
    const int lo = preset.range_low, hi = preset.range_high;
    for (daw::Clip& clip : clips) {
        if (clip.is_audio() || clip.notes.empty()) continue;
        fit_register(clip.notes, lo, hi);
        if (preset.style == "stab8")
            chop_stabs(clip, sections, 0.5);
        else if (preset.style == "stab16")
            chop_stabs(clip, sections, 0.25);
        else if (preset.style == "pluck") {
            const double g = pluck_gate(ctx);
            for (daw::Note& n : clip.notes) n.len = std::min(n.len, g);
        }
        if (ctx && (preset.role == "pad" || preset.role == "chord") && is_nova_genre(ctx->genre))
            clip.notes = revoice_chords(std::move(clip.notes), lo, hi);
    }
}

// Spreads a chord upwards from its lowest key. Whenever no voicing of at least three keys fits the
// range, the input comes back untouched, with its order and duplicates, so callers need no failure
// case.
std::vector<int> open_voicing(std::vector<int> input, int lo, int hi) {
    std::vector<int> keys = input;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.size() <= 2) return input;
    const int root = keys.front();
    std::vector<int> tones;
    for (int k : keys) {
        // Reduces each key to its distance above the root within one octave, so doublings in other
        // octaves collapse into one tone.
        const int t = ((k - root) % 12 + 12) % 12;
        if (t != 0 && std::find(tones.begin(), tones.end(), t) == tones.end()) tones.push_back(t);
    }
    std::sort(tones.begin(), tones.end());
    std::vector<int> v{root};
    const bool fifth = std::find(tones.begin(), tones.end(), 7) != tones.end();
    if (fifth) v.push_back(root + 7);
    seqhelp::chord_tones_without_fifth(std::span<const int>(tones), root, v);
    // Adds the root two octaves up while the chord is small and its last tone lies more than two
    // semitones below that...
    if (v.size() <= 4 && root + 24 > v.back() + 2) v.push_back(root + 24);
    int s = 0;
    // Octaves needed to reach the range, rounded up: with lo 48 and root 40, (8 + 11) / 12 gives
    // one octave and the root lands on 52.
    if (root < lo) s = (lo - root + 11) / 12 * 12;
    while (root + s - 12 >= lo) {
        const int third = v[std::min<std::size_t>(2, v.size() - 1)];
        // Goes down an octave only while the third voice is too high and the root would stay in
        // range.
        if (third + s > hi)
            s -= 12;
        else
            break;
    }
    for (int& k : v) k += s;
    while (v.size() > 3 && v.back() > hi) v.pop_back();
    if (v.size() < 3) return input;
    for (int k : v)
        if (k < lo || k > hi) return input;
    return v;
}

std::vector<daw::Note> revoice_chords(std::vector<daw::Note> notes, int lo, int hi) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const daw::Note& a, const daw::Note& b) { return a.start < b.start; });
    std::vector<daw::Note> out;
    std::size_t i = 0;
    while (i < notes.size()) {
        // A chord is the run of notes that start within 0.03 of its first note, not of their
        // neighbour, so a slow strum cannot chain into one long group.
        std::size_t j = i + 1;
        while (j < notes.size() && notes[j].start - notes[i].start < 0.03) ++j;
        if (j - i <= 2) {
            for (std::size_t k = i; k < j; ++k) out.push_back(notes[k]);
            i = j;
            continue;
        }
        std::vector<int> keys;
        std::size_t tmpl = i;
        for (std::size_t k = i; k < j; ++k) {
            keys.push_back(notes[k].key);
            // The longest note serves as template, the later one on a tie. It sets the common
            // length and is copied for voices beyond the original count.
            if (notes[k].len >= notes[tmpl].len) tmpl = k;
        }
        const std::vector<int> voiced = open_voicing(keys, lo, hi);
        for (std::size_t k = 0; k < voiced.size(); ++k) {
            // Existing notes keep their other fields in list order; surplus ones vanish if the
            // voicing is smaller than the group.
            daw::Note n = i + k < j ? notes[i + k] : notes[tmpl];
            n.start = notes[i].start;
            n.len = notes[tmpl].len;
            n.key = static_cast<std::uint8_t>(std::clamp(voiced[k], 0, 127));
            out.push_back(std::move(n));
        }
        i = j;
    }
    return out;
}

std::vector<SubNote> sub_layer_notes(std::span<const music::TheoryNote> input, int lo, int hi) {
    std::vector<music::TheoryNote> sorted(input.begin(), input.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const music::TheoryNote& a, const music::TheoryNote& b) { return a.start < b.start; });
    std::vector<music::TheoryNote> kept;
    for (const music::TheoryNote& n : sorted)
        if (kept.empty() || std::abs(n.start - kept.back().start) > 0.001) kept.push_back(n);
    std::vector<SubNote> out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        double len = kept[i].length;
        // Cutting each note at the next start keeps the line to one voice.
        if (i + 1 < kept.size()) len = std::min(len, kept[i + 1].start - kept[i].start);
        int k = kept[i].key;
        while (k < lo) k += 12;
        while (k > hi && k - 12 >= lo) k -= 12;
        const auto key = static_cast<std::uint8_t>(std::clamp(k, 0, 127));
        const float vel = static_cast<float>(kept[i].weight);
        // Joins a repeated key across gaps of up to 0.26. A note from 0 to 0.5 followed by the
        // same key at 0.75 becomes one note. As this comes before the length test, even a very
        // short repeat extends its predecessor.
        if (!out.empty() && out.back().key == key && kept[i].start <= out.back().start + out.back().len + 0.26) {
            SubNote& prev = out.back();
            prev.len = kept[i].start + len - prev.start;
            prev.vel = std::max(prev.vel, vel);
            continue;
        }
        if (len > 0.05) out.push_back({kept[i].start, len, key, vel});
    }
    return out;
}

// Takes notes out of the clips and hands them to partners in alternating bars of a drop. Segments
// keep the clip's start and length, so the moved notes need no new start times.
std::vector<std::vector<SwitchSegment>> switch_segments(std::vector<daw::Clip>& clips,
                                                        std::span<const SectionSpan> sections, std::size_t partners) {
    std::vector<std::vector<SwitchSegment>> out(partners);
    if (partners == 0) return out;
    // 0 means the note stays; p means partner p - 1. The values never exceed the partner count, so
    // the index into moved is valid.
    const std::vector<std::size_t> pattern =
        partners == 1 ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{0, 1, 0, 2};
    for (daw::Clip& clip : clips) {
        if (clip.is_audio()) continue;
        std::vector<std::vector<daw::Note>> moved(partners);
        std::vector<daw::Note> stay;
        for (daw::Note& n : clip.notes) {
            const double t = clip.start + n.start;
            std::size_t p = 0;
            if (const SectionSpan* s = first_drop_at(sections, t)) {
                // Bars are four beats long and count from the start of the drop. A note at 69 in a
                // drop from 64 is in bar 1 and goes to the first partner; with two partners, bar 3
                // goes to the second. The section test ensures that the difference is not
                // negative.
                const auto bar = static_cast<std::uint64_t>(std::floor((t - s->start) / 4.0));
                p = pattern[bar % pattern.size()];
            }
            if (p != 0)
                moved[p - 1].push_back(std::move(n));
            else
                stay.push_back(std::move(n));
        }
        clip.notes = std::move(stay);
        for (std::size_t p = 0; p < partners; ++p)
            if (!moved[p].empty()) out[p].push_back({clip.start, clip.len, std::move(moved[p])});
    }
    return out;
}

}  // namespace tovu::zori
