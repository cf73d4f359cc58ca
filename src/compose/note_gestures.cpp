/*
 * Draws pitch-bend curves for gesture words, either on one note by index or on the notes of a time
 * window that suit the word. The window path collects candidate indices ordered by start and key,
 * decides whether they contain chords, lets one chooser per word pick from them, and hands each
 * pick to the single-note path. That path settles the depth, asks for the curve and stores it in
 * the note's bend. The choosers return indices into the caller's vector, so the notes must keep
 * their order until the curves are written.
 */
#include "compose/note_gestures.h"

#include <algorithm>
#include <cmath>

#include "music/compose_steps.h"
#include "seqhelp/chop_gesture_selectors.h"

namespace tovu::compose {

namespace {

// Starts closer together than this many beats count as one chord.
constexpr double kTogether = 0.03;

bool is_gesture_word(std::string_view w) {
    return w == "slide" || w == "fall" || w == "dive" || w == "scoop" || w == "riser";
}

// Candidate indices in the visiting order: start in the IEEE total order,
// then key.
std::vector<std::size_t> candidates(const std::vector<GestureNote>& notes, double from, double to) {
    std::vector<std::size_t> out;
    // One entry per note, even for those outside the window, because the sort looks keys up by
    // note index and not by position in out.
    std::vector<music::StartKey> keys;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        keys.push_back({notes[i].start, notes[i].key});
        const double s = notes[i].start;
        if (seqhelp::gesture_start_in_window(s, from, to)) out.push_back(i);
    }
    music::sort_clip_note_indices_by_start_then_key(out, keys);
    return out;
}

// Picks notes with enough silence after them. The next onset is sought among the candidates, so
// the last one in the window has no gap to meet. With a gap of 0.5, a note at 0 of length 1 is
// passed over when the next starts at 1.25 and kept when it starts at 1.5.
std::vector<std::size_t> choose_fall(const std::vector<GestureNote>& n, const std::vector<std::size_t>& c,
                                     bool chordal, double gap) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < c.size(); ++k) {
        const GestureNote& a = n[c[k]];
        const GestureNote* next = nullptr;
        for (std::size_t j = k + 1; j < c.size(); ++j)
            if (n[c[j]].start > a.start + kTogether) {
                next = &n[c[j]];
                break;
            }
        if (next && next->start - (a.start + a.length) < gap) continue;
        // With chords in the window only notes without a later onset qualify, which leaves the
        // final chord.
        if (a.length >= 0.24 && (!next || !chordal)) out.push_back(c[k]);
    }
    return out;
}

std::vector<std::size_t> choose_scoop(const std::vector<GestureNote>& n, const std::vector<std::size_t>& c,
                                      bool chordal) {
    std::vector<std::size_t> out;
    if (!chordal) {
        for (std::size_t i : c)
            if (seqhelp::gesture_length_is_long(n[i].length)) out.push_back(i);
        return out;
    }
    // Chords are compared by their sorted keys, so a chord repeated directly is taken once. A
    // single note also replaces previous, so the same chord after it counts as a change.
    std::vector<std::uint8_t> previous;
    bool first = true;
    for (std::size_t k = 0; k < c.size();) {
        std::size_t e = k + 1;
        while (e < c.size() && n[c[e]].start - n[c[k]].start < kTogether) ++e;
        std::vector<std::uint8_t> keys;
        for (std::size_t j = k; j < e; ++j) keys.push_back(n[c[j]].key);
        std::sort(keys.begin(), keys.end());
        if (keys.size() >= 2 && (first || keys != previous)) out.insert(out.end(), c.begin() + k, c.begin() + e);
        if (keys.size() >= 2) first = false;
        previous = std::move(keys);
        k = e;
    }
    return out;
}

std::vector<std::size_t> choose_slide(const std::vector<GestureNote>& n, const std::vector<std::size_t>& c,
                                      bool chordal) {
    std::vector<std::size_t> out;
    if (chordal || c.size() < 2) return out;
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
        const GestureNote& a = n[c[k]];
        const GestureNote& b = n[c[k + 1]];
        // Overlapping notes give a negative gap and pass too. Key 60 ending at 1.0 before key 64
        // at 1.1 has a gap of 0.1 and a distance of 4, so it slides.
        const int d = std::abs(int(b.key) - int(a.key));
        if (b.start - (a.start + a.length) < 0.125 && d >= 1 && d <= 12) out.push_back(c[k]);
    }
    return out;
}

std::vector<std::size_t> choose_riser(const std::vector<GestureNote>& n, const std::vector<std::size_t>& c,
                                      double to) {
    std::vector<std::size_t> out;
    if (c.empty()) return out;
    double latest = -INFINITY;
    for (std::size_t i : c) latest = std::max(latest, n[i].start + n[i].length);
    // A note ringing past the window does not push the limit beyond the window's end.
    const double limit = std::min(latest, to);
    for (std::size_t i : c)
        if (seqhelp::gesture_reaches_end(n[i].start, n[i].length, limit)) out.push_back(i);
    return out;
}

}  // namespace

// The result is signed: from key 64 to 60 it is -4. The notes may be in any order; starts within
// 1e-6 count as equal, and at equal distance the one found first stays. The index must be valid.
std::optional<int> slide_interval(const std::vector<GestureNote>& notes, std::size_t i) {
    const GestureNote& n = notes[i];
    const GestureNote* best = nullptr;
    for (std::size_t j = 0; j < notes.size(); ++j) {
        if (j == i) continue;
        const GestureNote& m = notes[j];
        if (!(m.start > n.start + 1e-6 && m.start <= n.start + n.length + 1.0)) continue;
        if (!best) {
            best = &m;
        } else if (std::fabs(m.start - best->start) <= 1e-6) {
            if (std::abs(m.key - n.key) < std::abs(best->key - n.key)) best = &m;
        } else if (m.start < best->start) {
            best = &m;
        }
    }
    if (!best || best->key == n.key) return std::nullopt;
    return best->key - n.key;
}

bool set_note_gesture(std::vector<GestureNote>& notes, std::size_t index, std::string_view word, float depth) {
    if (index >= notes.size()) return false;
    if (word.empty() || word == "none" || word == "clear") {
        notes[index].bend.clear();
        return true;
    }
    if (!is_gesture_word(word)) return false;
    float d = depth > 0 ? depth : (word == "riser" || word == "dive") ? 12.0f : 3.0f;
    if (word == "slide") {
        const std::optional<int> interval = slide_interval(notes, index);
        // A neighbour's interval overrides even a depth passed in, so that the slide lands on that
        // note's key.
        d = interval ? static_cast<float>(*interval) : (depth > 0 ? depth : 2.0f);
    }
    std::optional<Curve> curve = gesture_pitch_curve(word, d, notes[index].length);
    // The old bend is replaced only once a curve exists, so a failure leaves the note as it was.
    if (!curve) return false;
    notes[index].bend = std::move(*curve);
    return true;
}

std::size_t apply_gestures(std::vector<GestureNote>& notes, std::string_view word, double from, double to,
                           float depth) {
    // The clearing words are not gesture words, so they change nothing here.
    if (!is_gesture_word(word)) return 0;
    const std::vector<std::size_t> c = candidates(notes, from, to);
    bool chordal = false;
    // One close pair makes the whole window chordal.
    for (std::size_t k = 1; k < c.size(); ++k)
        if (notes[c[k]].start - notes[c[k - 1]].start < kTogether) chordal = true;
    std::vector<std::size_t> chosen;
    if (word == "fall") chosen = choose_fall(notes, c, chordal, 0.5);
    else if (word == "dive") chosen = choose_fall(notes, c, chordal, 1.0);
    else if (word == "scoop") chosen = choose_scoop(notes, c, chordal);
    else if (word == "slide") chosen = choose_slide(notes, c, chordal);
    else chosen = choose_riser(notes, c, to);
    std::size_t changed = 0;
    for (std::size_t i : chosen)
        if (notes[i].bend.empty() && set_note_gesture(notes, i, word, depth)) ++changed;
    return changed;
}

}  // namespace tovu::compose
