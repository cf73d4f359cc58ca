/*
 * Each MIDI clip goes through four passes: sort, drop doubles, cut overlaps, cap lengths. The
 * order matters, because the middle two passes search neighbours and stop early on the strength of
 * the sorted starts. One set of counts is carried through all passes and clips of a track and can
 * then be turned into a report line. Lengths and starts are in beats.
 */
#include "imp/part_cleanup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "feel/part_class.h"

namespace tovu::imp {

namespace {

constexpr double kEps = 1e-6;

// Among notes with the same start and key the loudest comes first, which makes it the one
// drop_doubles keeps.
void sort_start_key_loud(std::vector<daw::Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const daw::Note& a, const daw::Note& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.key != b.key) return a.key < b.key;
        return a.vel > b.vel;
    });
}

// Kept notes are moved out of the input, so the caller must replace that list with the result.
// Closeness is measured from kept notes only: with one key at 1.0, 1.01 and 1.02, the second is
// dropped and the third stays, being more than 1/64 from the first.
std::vector<daw::Note> drop_doubles(std::vector<daw::Note>& notes, CleanCounts& c) {
    std::vector<daw::Note> kept;
    kept.reserve(notes.size());
    for (daw::Note& n : notes) {
        bool dbl = false;
        for (std::size_t i = kept.size(); i-- > 0;) {
            // Kept starts ascend, so once one is too far back, all the earlier ones are too.
            if (!(n.start - kept[i].start < kMinNoteBeats)) break;
            if (kept[i].key == n.key) {
                dbl = true;
                break;
            }
        }
        if (!dbl) {
            kept.push_back(std::move(n));
            continue;
        }
        ++c.doubles;
        for (std::size_t i = kept.size(); i-- > 0;)
            if (kept[i].key == n.key) {
                // The survivor keeps its own start and velocity but takes the longer length, so a
                // short double in front does not cut the sound.
                kept[i].len = std::max(kept[i].len, n.len);
                break;
            }
    }
    return kept;
}

void cut_overlaps(std::vector<daw::Note>& notes, CleanCounts& c) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        daw::Note& a = notes[i];
        for (std::size_t j = i + 1; j < notes.size(); ++j) {
            const daw::Note& b = notes[j];
            // Notes of other keys are skipped, so chords and held voices may overlap freely.
            if (b.key != a.key || !(b.start > a.start + kEps)) continue;
            if (a.start + a.len > b.start + kEps) {
                a.len = std::max(b.start - a.start, kMinNoteBeats);
                ++c.overlaps;
            }
            // Only the next note of the same key matters, as later ones start no earlier. A note
            // at 0 lasting 3 with a repeat at 2 becomes 2 long.
            break;
        }
    }
}

// The median, taking the upper middle for an even count: 1, 2, 3, 4 gives 3. A few stuck notes
// therefore hardly shift it.
double typical_length(const std::vector<daw::Note>& notes) {
    if (notes.empty()) return 0.0;
    std::vector<double> lens;
    lens.reserve(notes.size());
    for (const daw::Note& n : notes) lens.push_back(n.len);
    std::sort(lens.begin(), lens.end());
    return lens[lens.size() / 2];
}

void cap_lengths(std::vector<daw::Note>& notes, double clip_len, bool drums, CleanCounts& c) {
    // Measured once, before any length is changed, so the limits are the same for the whole clip.
    // A typical length of 0.25 makes notes over 8 beats too long, a typical length of 2 those over
    // 12.
    const double typical = typical_length(notes);
    const double typical_floor = std::max(typical, 0.25);
    const double cap = drums ? 0.5 : 2.0 * std::max(typical, 1.0);
    // The starts in sorted order, read before any length changes.
    std::vector<double> starts;
    starts.reserve(notes.size());
    for (const daw::Note& n : notes) starts.push_back(n.start);
    for (daw::Note& n : notes) {
        const double s = n.start;
        if (n.len < kMinNoteBeats) {
            n.len = kMinNoteBeats;
            ++c.short_notes;
        } else if (n.len > 32.0 || (n.len > 6.0 * typical_floor && n.len > 8.0) || (drums && n.len > 4.0)) {
            // Without a later start the note falls back to a typical length. Otherwise it ends at
            // the next start of any key, with 0.05 beat skipping notes of the same chord, and the
            // cap applies last. With a typical length of 0.5, a melodic note held 40 beats with
            // the next start 3 beats on gets 2, the cap.
            double end = s + std::min(typical_floor, 4.0);
            for (double t : starts)
                if (t > s + 0.05) {
                    end = t;
                    break;
                }
            n.len = std::min(cap, std::max(end - s, kMinNoteBeats));
            ++c.long_notes;
        }
        // Tested after the length fixes, so one note can be counted twice. A clip length of 0
        // turns the test off, and notes starting at or after the clip's end are left alone.
        if (clip_len > 0.0 && s < clip_len && s + n.len > clip_len + kEps) {
            n.len = std::max(clip_len - s, kMinNoteBeats);
            ++c.clip_ends;
        }
    }
}

}  // namespace

CleanCounts& CleanCounts::operator+=(const CleanCounts& o) {
    doubles += o.doubles;
    overlaps += o.overlaps;
    long_notes += o.long_notes;
    clip_ends += o.clip_ends;
    short_notes += o.short_notes;
    return *this;
}

bool is_drum_part(const daw::Track& track) {
    return track.instrument_kind == "drums" || feel::part_class_of_name(track) == feel::PartClass::Drums;
}

CleanCounts clean_imported_track(daw::Track& track) {
    CleanCounts c;
    const bool drums = is_drum_part(track);
    for (daw::Clip& clip : track.clips) {
        if (clip.is_audio() || clip.notes.empty()) continue;
        sort_start_key_loud(clip.notes);
        std::vector<daw::Note> kept = drop_doubles(clip.notes, c);
        cut_overlaps(kept, c);
        cap_lengths(kept, clip.len, drums, c);
        clip.notes = std::move(kept);
    }
    return c;
}

std::string clean_up_line(const CleanCounts& c) {
    if (c.empty()) return "clean-up: nothing stuck, doubled or overlapping";
    return "clean-up: " + std::to_string(c.doubles) + " duplicate(s), " + std::to_string(c.overlaps) + " overlap(s), " +
           std::to_string(c.long_notes) + " stuck note(s), " + std::to_string(c.clip_ends) + " past their clip, " +
           std::to_string(c.short_notes) + " sliver(s)";
}

}  // namespace tovu::imp
