/*
 * Carries out worded requests on a track in two ways: by drawing automation over a span of beats,
 * and by building a second layer of notes from existing ones. Words are looked up as plain
 * substrings of the lowercased request, so the order of the tests settles requests that match
 * several. Automation goes through write_lane_span, and a label is reported only when that call
 * accepts the points. Layers first estimate a key from the notes, then move each note by scale
 * steps so that the harmony stays in that key.
 */
#include "arrange/word_layers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "arrange/track_reading.h"
#include "assist/sound_words.h"
#include "assist/word_match.h"

namespace tovu::arrange {

namespace {

bool has(const std::string& t, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (t.find(w) != std::string::npos) return true;
    return false;
}

bool has_param(const daw::Track& t, std::string_view name) {
    if (!t.instrument) return false;
    for (const daw::ParamView& p : t.instrument->params())
        if (p.name == name) return true;
    return false;
}

// Semitones above the tonic, in rising order, which scale_step needs to find the nearest degree
// below a note.
constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};

// Rounds down for negative a too, given a positive b: -1 / 7 gives -1 where plain division gives
// 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Moves by degrees of the scale. In C major two steps up from 71 reach degree 8, which wraps to
// degree 1 an octave higher: 71 + 12 + 2 - 11 = 74. A note outside the scale counts from the
// degree below and keeps its offset, so 61 goes to 65.
int scale_step(int key, const LayerKey& k, int steps) {
    const auto& sc = k.minor ? kMinor : kMajor;
    const int d = key - k.tonic;
    const int r = ((d % 12) + 12) % 12;
    int i = 0;
    for (int j = 0; j < 7; ++j)
        if (sc[static_cast<std::size_t>(j)] <= r) i = j;
    const int q = i + steps;
    const int qm = ((q % 7) + 7) % 7;
    return key + 12 * floor_div(q, 7) + sc[static_cast<std::size_t>(qm)] - sc[static_cast<std::size_t>(i)];
}

std::uint8_t clamp_key(int k) { return static_cast<std::uint8_t>(std::clamp(k, 0, 127)); }

}  // namespace

// The filter, volume, pump and bend parts are checked separately, so one request can draw several
// of them and return several labels.
std::vector<std::string> draw_automation_from_words(daw::Track& tr, std::string_view request, double s, double e) {
    std::vector<std::string> out;
    // Written as a negation so that a NaN bound is turned away as well as a span under half a
    // beat.
    if (!(e - s >= 0.5)) return out;
    const std::string t = assist::lower(request);
    const float level = tr.level;
    // A floor for the target volume, so a swell or pump on a track that reads silent at the start
    // can still be heard. A level of 0.8 gives 0.4.
    const float U = level > 0 ? 0.5f * level : 0.4f;
    const auto p = filter_param_of_instrument(tr.instrument.get());
    const bool riser = has(t, {"sweep up", "riser", "rise", "build", "rising", "filter sweep", "sweep"}) &&
                       !has(t, {"sweep down", "close", "muffle"});
    if (p) {
        // Closing is tested first. A rise comes next, but an explicit "open the filter" overrides
        // it and holds the filter open instead of sweeping.
        if (has(t, {"close the filter", "close filter", "muffle", "sweep down", "filter down", "darken", "low pass down"})) {
            const float v = track_param_at(tr, *p, s);
            if (write_lane_span(tr, *p, request, s, e, {{s, v}, {e - 0.01, 0.15f}}, true)) out.push_back("filter closing");
        } else if (riser && !has(t, {"open the filter", "open up the filter", "filter open"})) {
            // Starts at 0.25 at most, so a filter that is already open still has room to sweep.
            const float v = std::min(track_param_at(tr, *p, s), 0.25f);
            if (write_lane_span(tr, *p, request, s, e, {{s, v}, {e - 0.01, 0.95f}}, true))
                out.push_back("filter sweeping up");
        } else if (has(t, {"open the filter", "open up the filter", "filter open", "open filter", "brighter in the",
                           "opens up"})) {
            if (write_lane_span(tr, *p, request, s, e, {{s, 0.92f}, {e - 0.01, 0.92f}}, true)) out.push_back("filter open");
        }
    }
    if (has(t, {"swell", "crescendo", "fade in", "fade-in", "fades in", "riser"})) {
        const float R = std::max(track_param_at(tr, "vol", s), U);
        if (write_lane_span(tr, "vol", request, s, e, {{s, 0.2f * R}, {e - 0.01, R}}, true)) out.push_back("volume swelling");
    } else if (has(t, {"fade out", "fade-out", "fadeout", "fade away", "decrescendo", "fades out"})) {
        const float v = track_param_at(tr, "vol", s);
        // No restore here: the track stays silent after the span, up to any later point in the
        // lane.
        if (write_lane_span(tr, "vol", request, s, e, {{s, v}, {e, 0.0f}}, false)) out.push_back("fading out");
    }
    if (has(t, {"pump", "sidechain", "side-chain", "duck"})) {
        const float R = std::max(track_param_at(tr, "vol", s), U);
        std::vector<daw::AutoPoint> pts;
        // One dip per beat: down to 28% on the beat, back to full 0.7 beats later, then sloping
        // into the next dip. A span of 0 to 4 gives four dips. A span of exactly half a beat gives
        // no points, which write_lane_span refuses. The fixed limit bounds the work on very long
        // spans.
        for (int k = 0; k < 1000; ++k) {
            const double x = s + k;
            if (!(x < e - 0.5)) break;
            pts.push_back({x, 0.28f * R});
            pts.push_back({x + 0.7, R});
        }
        if (write_lane_span(tr, "vol", request, s, e, pts, true)) out.push_back("pumping");
    }
    if (has(t, {"riser", "bend", "pitch"}) && assist::mentions_pitch_words(request) && has_param(tr, "bend")) {
        // Read at the end of the span, so the ramp leaves from the same value that write_lane_span
        // puts back afterwards.
        const float v = track_param_at(tr, "bend", e);
        const double b0 = std::max(e - 4, s);
        if (write_lane_span(tr, "bend", request, b0, e, {{b0, v}, {e - 0.05, std::min(v + 0.12f, 1.0f)}}, true))
            out.push_back("a short bend lead-in");
    }
    return out;
}

LayerKey layer_key_of(const std::vector<daw::Note>& notes) {
    std::array<double, 12> w{};
    // Very short notes still count as 0.1 beat, so they aren't ignored.
    for (const daw::Note& n : notes) w[n.key % 12] += std::max(n.len, 0.1);
    LayerKey best;
    double top = std::numeric_limits<double>::lowest();
    for (int k = 0; k < 12; ++k) {
        double major = 0.35 * w[static_cast<std::size_t>(k)], minor = major;
        for (int c = 0; c < 12; ++c) {
            const int d = ((c - k) % 12 + 12) % 12;
            const double x = w[static_cast<std::size_t>(c)];
            major += std::find(kMajor.begin(), kMajor.end(), d) != kMajor.end() ? x : -0.8 * x;
            minor += std::find(kMinor.begin(), kMinor.end(), d) != kMinor.end() ? x : -0.8 * x;
        }
        // Strict comparisons let the lower tonic win a tie, and major win over minor on the same
        // tonic.
        if (major > top) {
            top = major;
            best = {k, false};
        }
        if (minor > top && minor > major) {
            top = minor;
            best = {k, true};
        }
    }
    return best;
}

std::pair<std::vector<daw::Note>, std::string> layer_notes_for_words(const std::vector<daw::Note>& notes,
                                                                     double clip_length, std::string_view request) {
    const std::string t = assist::lower(request);
    const bool below = has(t, {"below", "under", "lower", "down", "beneath"});
    const LayerKey key = layer_key_of(notes);
    std::vector<daw::Note> out;
    // Tested before the intervals, so "a choir in fifths" gives chords. This branch doesn't use
    // the words for below.
    if (has(t, {"choir", "pad"})) {
        const double bars = std::ceil(clip_length / 4.0);
        for (double b = 0; b < bars; ++b) {
            const double B = 4 * b;
            std::map<int, double> len_of;
            // The small tolerance puts a note that starts a hair before the bar line in the bar it
            // belongs to.
            for (const daw::Note& n : notes)
                if (n.start >= B - 1e-6 && n.start < B + 4 - 1e-6) len_of[n.key] += n.len;
            if (len_of.empty()) continue;
            int root = len_of.begin()->first;
            for (const auto& [k, l] : len_of)
                if (l > len_of[root]) root = k;
            for (int steps : {0, 2, 4}) {
                daw::Note c;
                // A triad on scale steps, an octave down and never under key 24: root 60 in C
                // major gives 48, 52 and 55.
                c.key = static_cast<std::uint8_t>(std::max(clamp_key(scale_step(root, key, steps)) - 12, 24));
                c.start = B;
                // Chords end a little before the next bar so they don't run into each other. With
                // a clip of 6 beats the second chord lasts 1.95.
                c.len = std::min(clip_length - B, 4.0) - 0.05;
                c.vel = 0.55f;
                c.pan = 0;
                c.cutoff = 0.5f;
                c.reso = 0.5f;
                out.push_back(std::move(c));
            }
        }
        return {std::move(out), "choir"};
    }
    // Counts scale steps, not semitones, so a third is 2, a fifth 4 and a sixth 5. Thirds are used
    // when no interval is named.
    int steps = 2;
    std::string label = "thirds";
    bool octave = false;
    if (has(t, {"sixth"})) {
        steps = 5;
        label = "sixths";
    } else if (has(t, {"fifth", "power"})) {
        steps = 4;
        label = "fifths";
    } else if (has(t, {"octave"})) {
        octave = true;
        label = "octave";
    }
    for (const daw::Note& n : notes) {
        daw::Note c = n;
        // Octaves move by 12 semitones directly, since they don't depend on the key.
        const int k = octave ? n.key + (below ? -12 : 12) : scale_step(n.key, key, below ? -steps : steps);
        // Clamped while still an int; a key outside 0..127 would otherwise wrap when narrowed to a
        // byte.
        c.key = clamp_key(k);
        c.vel = std::clamp(0.8f * n.vel, 0.05f, 1.0f);
        out.push_back(std::move(c));
    }
    return {std::move(out), label};
}

}  // namespace tovu::arrange
