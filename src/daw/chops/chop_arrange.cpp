/*
 * Arranges slices of a vocal as notes for one song section. The run first settles level, style,
 * hook word, answer words and a pool of clear chops, then lays a pattern chosen by the section's
 * class, and closes with a riser or a reversed swell. Words, fills and rolls pass through one
 * placing routine, which trims the slice, tunes it and adds the note and its counts to the shared
 * result. Times are in beats from the section start, with four beats to a bar. Random draws come
 * from one seeded generator, so their order is part of the result.
 */
#include "daw/chops/chop_arrange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <limits>

#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_sections.h"
#include "text/text_case.h"

namespace tovu::daw::chops {

// Clearing the lowest bit and then XORing with an odd constant makes the state odd, so it cannot
// be zero. A zero state would stay zero through each step.
ChopRng::ChopRng(std::uint64_t seed, std::uint64_t salt) {
    x_ = ((seed ^ salt) * 0x9E3779B97F4A7C15ULL) & ~1ULL;
    x_ ^= 0xD1B54A32D192ED03ULL;
}

std::uint64_t ChopRng::step() {
    x_ ^= x_ >> 12;
    x_ ^= x_ << 25;
    x_ ^= x_ >> 27;
    return x_;
}

// The top 53 bits, scaled by 2^-53, give a value from 0 up to but not including 1.
double ChopRng::next() { return static_cast<double>((step() * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53; }

std::uint64_t ChopRng::pick(std::uint64_t n) {
    // The state moves on before `n` is tested, so a pick from nothing uses up one draw like any
    // other.
    const std::uint64_t x = step() * 0x2545F4914F6CDD1DULL;
    return n == 0 ? 0 : x % n;
}

// A blank style gets the neutral profile and an unknown one the fallback at the end. Words match
// anywhere in the lowercased text and the first matching row wins: "Electro House" takes the row
// with "electro", not the later one with "house".
ChopStyleProfile chop_style_profile(std::string_view style) {
    const std::string s = text::utf8_to_lower(style);
    if (text::utf8_trim(s).empty()) return {1.0, 1.0, 0.0};
    struct Row {
        std::array<std::string_view, 12> words;
        ChopStyleProfile profile;
    };
    static const Row kRows[] = {
        {{"trap", "drill", "phonk", "hip hop", "hip-hop", "rap"}, {0.85, 1.0, 1.0 / 6.0}},
        {{"dubstep", "riddim", "drum and bass", "dnb", "jungle", "future bass", "hyperpop", "breakbeat", "breakcore",
          "edm", "electro", "big room"},
         {1.0, 1.2, 0.125}},
        {{"house", "techno", "trance", "garage", "dance"}, {1.0, 0.85, 0.25}},
        {{"lofi", "lo-fi", "ballad", "folk", "jazz", "ambient", "cinematic", "orchestral", "rock", "acoustic"},
         {0.55, 0.4, 0.25}},
    };
    // Rows with fewer than twelve words are padded with empty views. These have to be skipped,
    // because searching for an empty text succeeds in any string.
    for (const Row& r : kRows)
        for (std::string_view w : r.words)
            if (!w.empty() && s.find(w) != std::string::npos) return r.profile;
    return {0.8, 0.7, 0.0};
}

// The lyric carries the slice as "@start:end:cents". Key 60 means no shift, so the key itself
// moves the sound by (key - 60) * 100 cents and the cents supply the rest. An unvoiced slice
// ignores `key` and `transpose` and stays at 60 with 0 cents.
ChopNote make_chop_note(const ChopSlice& slice, double start, double length, std::int32_t key, float velocity,
                        const ChopTuning& tuning, std::int32_t transpose) {
    ChopNote out;
    double cents = 0;
    std::int64_t note_key = 60;
    if (slice.voiced) {
        const double pitch = slice.pitch;
        const double rounded = std::round(pitch);
        const double keep = tuning.mode != 0 ? 1.0 - tuning.fine : 1.0;
        const std::int64_t k = std::clamp<std::int64_t>(key, 0, 127);
        // `keep` is the share of the singer's deviation from the nearest semitone that survives.
        // With pitch 62.3, key 64 and keep 1, cents is (0.3 + 64 - 62.3 - 4) * 100 = -200 and the
        // shift is 400 - 200 = 200. With keep 0 they are -230 and 170, which lands exactly on 64.
        // A key outside 0..127 is made up for here, as `k` is clamped and `key` is not.
        cents = ((pitch - rounded) * keep + static_cast<double>(key) - pitch - static_cast<double>(k - 60)) * 100.0;
        if (!std::isfinite(cents)) cents = 0;
        // The transposition moves the note's key but not `shift`, so a deliberate rise is not
        // counted as retuning.
        note_key = std::clamp<std::int64_t>(k + transpose, 0, 127);
        out.shift = static_cast<float>(static_cast<double>(k - 60) * 100.0 + cents);
        out.voiced = true;
    }
    Note& n = out.note;
    n.start = start;
    n.len = std::max(0.03, length);
    n.vel = std::clamp(velocity, 0.05f, 1.0f);
    n.key = static_cast<std::uint8_t>(note_key);
    n.lyric = "@" + std::to_string(slice.start_frame) + ":" + std::to_string(slice.end_frame) + ":" +
              std::to_string(static_cast<long long>(std::llround(std::clamp(cents, -1e15, 1e15))));
    return out;
}

// Lays out repeats that get faster and end exactly at `length`. Slow runs are dropped from the
// front until the rest fits, then the first run left is stretched. For length 7.5 and min_step
// 0.25, the 4, 2 and 1 beat runs go, leaving 0.5 x 4 and 0.25 x 8; the first grows to 11 repeats,
// so the runs start at 0 and 5.5. A NaN length or one below 0.125 gives no runs.
std::vector<RollRun> roll_segments(double length, double min_step) {
    std::vector<RollRun> segs;
    if (!(length >= 0.125)) return segs;
    constexpr std::pair<double, std::uint64_t> kSteps[] = {{4, 2}, {2, 2}, {1, 4}, {0.5, 4}, {0.25, 8}, {0.125, 16}};
    for (const auto& [step, count] : kSteps)
        if (step >= min_step) segs.push_back({0, step, count});
    const auto total = [&segs] {
        double t = 0;
        for (const RollRun& r : segs) t += r.step * static_cast<double>(r.count);
        return t;
    };
    while (segs.size() > 1 && total() > length) segs.erase(segs.begin());
    if (segs.empty()) return segs;
    double others = 0;
    for (std::size_t i = 1; i < segs.size(); ++i) others += segs[i].step * static_cast<double>(segs[i].count);
    // The small addition keeps a quotient that rounding left just under a whole number from losing
    // a repeat.
    const double fit = std::floor((length - others) / segs[0].step + 1e-9);
    // This happens just when a single run is left and even one repeat is too long, since several
    // runs already fit together.
    if (fit < 1) {
        segs.erase(segs.begin());
        if (segs.empty()) return segs;
    } else {
        segs[0].count = static_cast<std::uint64_t>(fit);
    }
    // Time that no repeat fills goes in front: a length of 1.1 with 0.25 steps gives four repeats
    // starting at 0.1.
    double at = std::max(0.0, length - total());
    for (RollRun& r : segs) {
        r.start = at;
        at += r.step * static_cast<double>(r.count);
    }
    return segs;
}

namespace {

// A strict order even for NaN, which a plain < does not give and the sort functions need.
bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

// Holds one arrangement in progress and is meant for a single run(), as the result and the
// counters are not reset. It keeps references to the request and its chop set, so both must
// outlive it, and the set pointer must not be null.
class Arranger {
public:
    explicit Arranger(const ChopSectionRequest& r)
        : req_(r), set_(*r.set), tuning_(r.settings.tuning), rng_(r.seed), root_(r.key_root % 12),
          minor_(r.key_mode == 1 ? 1 : 0) {}

    ChopArrangement run();

private:
    std::vector<std::uint8_t> classes_at(double beat) const {
        return scale_pitch_classes(tuning_, minor_, root_, req_.chords, beat);
    }
    double tolerance() const { return static_cast<double>(tuning_.max_shift) + 0.001; }
    // A sample rate of 0 counts as 1 so that the divisions by it stay defined.
    double rate() const { return set_.sample_rate == 0 ? 1.0 : static_cast<double>(set_.sample_rate); }
    // Frames to seconds to beats: 22050 frames at 44100 Hz last 0.5 s, which is one beat at 120
    // BPM.
    double chop_beats(std::size_t c) const {
        const Chop& ch = set_.chops[c];
        return (static_cast<double>(ch.end_frame) - static_cast<double>(ch.start_frame)) / rate() * set_.tempo / 60.0;
    }
    std::int32_t chop_pitch_at(std::size_t c, double beat) const {
        const Chop& ch = set_.chops[c];
        if (!ch.voiced) return 60;
        return snap_pitch_to_scale(tuning_, ch.pitch, classes_at(beat));
    }
    // A shift under 3 cents either way counts as in tune. Harmony doubles are not counted.
    void count_note(const ChopNote& n) {
        if (!n.voiced) ++out_.unvoiced;
        else if (std::abs(n.shift) >= 3.0f) {
            ++out_.retuned;
            out_.shifts.push_back(n.shift);
        } else {
            ++out_.in_tune;
        }
    }
    bool place_chop_note(std::size_t c, double pos, double len, float vel, std::int32_t key, std::int32_t transpose,
                         bool fixed, double max_len, bool doubles);
    double place_chop_word(std::size_t w, double pos, float vel, bool keep_pitch, bool doubles, double span_limit);
    void fill_chop_bar(double s, double bar_len, std::size_t hits, const std::vector<std::pair<double, double>>& occupied,
                       const std::vector<int>& kicks, const std::vector<int>& snares, double base_vel);
    std::vector<int> bar_drum_steps(std::initializer_list<std::uint8_t> keys, double w) const;
    void choose_words();
    void peak_pattern();
    void riser();
    void reverse_swell();

    const ChopSectionRequest& req_;
    const ChopSet& set_;
    const ChopTuning tuning_;
    ChopRng rng_;
    const std::uint8_t root_;
    const std::uint8_t minor_;
    ChopArrangement out_;

    std::uint8_t class_ = 3;
    double level_ = 0, density_ = 0, busyness_ = 0, grid_ = 0.25, pattern_ = 0, riser_len_ = 0;
    std::size_t hook_phrase_ = 0, hook_word_ = 0;
    std::vector<std::size_t> answers_;
    std::vector<std::size_t> pool_;
    // Runs on from bar to bar, so successive fills keep rotating through the pool instead of
    // restarting at its first chop.
    std::size_t pool_counter_ = 0;
    bool doubles_on_ = false, octave_doubles_ = false;
    ChopStyleProfile profile_;
};

// Adds one note and reports whether it was placed. `fixed` caps the audio at `max_len` beats,
// which rolls and stutters use so that each repeat stays short. `doubles` allows a harmony note,
// but one is added just for a voiced chop when the section has doubles on.
bool Arranger::place_chop_note(std::size_t c, double pos, double len, float vel, std::int32_t key,
                               std::int32_t transpose, bool fixed, double max_len, bool doubles) {
    if (c >= set_.chops.size()) return false;
    // Written so that a NaN place (a syllable without a beat) is refused too.
    if (!(pos >= -1e-6 && pos < req_.length - 1e-6)) return false;
    len = std::max(0.03, std::min(len, req_.length - pos));
    const Chop& ch = set_.chops[c];
    double chop_secs = (static_cast<double>(ch.end_frame) - static_cast<double>(ch.start_frame)) / rate();
    const double spb = 60.0 / set_.tempo;
    if (fixed) chop_secs = std::min(chop_secs, max_len * spb);
    // A note much shorter than its chop cuts the audio to the note; otherwise the chop rings to
    // its end. At 120 BPM a 0.5 s chop with a 0.5 beat note plays 0.25 s, while a 0.9 beat note
    // (0.45 s, above the 0.4 s mark) plays all 0.5 s.
    double play = len * spb < 0.8 * chop_secs ? len * spb : chop_secs;
    play = std::max(play, 0.02);
    const double end_d = static_cast<double>(ch.start_frame) + play * rate();
    // Bounded before the cast, since converting a double outside the 32-bit range is undefined.
    // The next two lines keep the end inside the chop and at least one frame past its start.
    std::uint32_t end = end_d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::max(0.0, end_d));
    end = std::min(end, ch.end_frame);
    if (end < ch.start_frame + 1u) end = ch.start_frame + 1u;
    const ChopSlice slice{ch.voiced, ch.pitch, ch.start_frame, end, ch.loudness};
    const ChopNote n = make_chop_note(slice, pos, len, key, vel, tuning_, transpose);
    count_note(n);
    out_.notes.push_back(n.note);
    if (doubles && doubles_on_ && ch.voiced) {
        const std::vector<std::uint8_t> set = classes_at(pos);
        const std::int32_t k = n.note.key;
        const auto in = [&set](std::int32_t key) {
            return std::find(set.begin(), set.end(), static_cast<std::uint8_t>(((key % 12) + 12) % 12)) != set.end();
        };
        // The harmony aims at an octave, or else at the first of 3, 4 and 5 semitones up that lies
        // in the current scale, with 4 as the fallback. Over C major, key 64 goes to 67, because
        // pitch class 7 is in the set.
        std::int32_t target = k + 4;
        if (octave_doubles_) target = k + 12;
        else if (in(k + 3)) target = k + 3;
        else if (in(k + 4)) target = k + 4;
        else if (in(k + 5)) target = k + 5;
        // The snap may find no key, and then the note stays without a double.
        if (auto found = snap_pitch_to_chord(tuning_, ch.pitch, k, target, set)) {
            const ChopNote d = make_chop_note(slice, pos, len, *found, vel * 0.8f, tuning_, 0);
            out_.doubles.push_back(d.note);
        }
    }
    return true;
}

// Places the chops of one word with the spacing they were sung in, and returns the beats covered
// so that the caller can keep fills off them. An unknown or empty word returns 0. Chops that begin
// more than `span_limit` beats into the word are left out.
double Arranger::place_chop_word(std::size_t w, double pos, float vel, bool keep_pitch, bool doubles,
                                 double span_limit) {
    if (w >= set_.words.size()) return 0;
    const auto [first, end] = set_.words[w];
    if (first >= end) return 0;
    double span = 0;
    for (std::size_t c = first; c < end; ++c) {
        const Chop& ch = set_.chops[c];
        const double offset = ch.start_beat - set_.chops[first].start_beat;
        if (offset > span_limit) break;
        double len = chop_beats(c);
        // Each syllable ends where the next begins, so the chops of a word do not overlap, apart
        // from the 0.1 beat minimum below.
        if (c + 1 < end) len = std::min(len, set_.chops[c + 1].start_beat - ch.start_beat);
        len = std::max(len, 0.1);
        std::int32_t key = 60;
        if (keep_pitch && ch.voiced && tuning_.mode != 0) {
            key = ch.key;
            if (std::abs(key - ch.pitch) > tolerance()) {
                ++out_.rekeyed;
                // Moves the key by whole octaves toward the sung pitch: key 72 for pitch 59.6 is
                // off by 12.4, so one octave comes off and 60 remains. If that is still beyond the
                // tolerance, the scale decides.
                key -= 12 * static_cast<std::int32_t>(std::round((key - static_cast<double>(ch.pitch)) / 12.0));
                if (std::abs(key - ch.pitch) > tolerance())
                    key = snap_pitch_to_scale(tuning_, ch.pitch, classes_at(pos + offset));
            }
        } else if (keep_pitch && ch.voiced) {
            key = static_cast<std::int32_t>(std::lround(ch.pitch));
        } else if (keep_pitch) {
            key = 60;
        } else {
            key = chop_pitch_at(c, pos + offset);
        }
        place_chop_note(c, pos + offset, len, vel, key, 0, false, 0, doubles);
        span = std::max(span, offset + len);
    }
    return span;
}

// Turns the hits in the bar starting at beat `w` into sixteenth steps: with w = 8 a hit at 9.5 is
// step 6. A late hit at 11.95 rounds to 16 and is held at 15.
std::vector<int> Arranger::bar_drum_steps(std::initializer_list<std::uint8_t> keys, double w) const {
    std::vector<int> steps;
    for (const Note& n : req_.drums) {
        if (std::find(keys.begin(), keys.end(), n.key) == keys.end()) continue;
        if (!(n.start >= w - 1e-6 && n.start < w + 4 - 1e-6)) continue;
        steps.push_back(static_cast<int>(std::clamp(std::round((n.start - w) * 4), 0.0, 15.0)));
    }
    return steps;
}

// Fills free sixteenths of a bar with up to `hits` chops from the pool. Steps under a word or on a
// kick are out. The others are weighted by position: the off-beat eighth scores highest with 1.0,
// the beat itself 0.25, and a snare adds 0.7.
void Arranger::fill_chop_bar(double s, double bar_len, std::size_t hits,
                             const std::vector<std::pair<double, double>>& occupied, const std::vector<int>& kicks,
                             const std::vector<int>& snares, double base_vel) {
    if (hits == 0 || pool_.empty()) return;
    static constexpr double kWeights[] = {0.25, 0.55, 1.0, 0.55};
    const auto has = [](const std::vector<int>& v, int j) { return std::find(v.begin(), v.end(), j) != v.end(); };
    std::vector<std::pair<int, double>> cands;
    for (int j = 0; j < 16; ++j) {
        const double b = s + j * 0.25;
        if (b >= s + bar_len - 1e-6) continue;
        bool taken = false;
        for (const auto& [a, e] : occupied) taken = taken || (b >= a - 1e-6 && b < e - 1e-6);
        if (taken || has(kicks, j)) continue;
        double weight = kWeights[j % 4] + (has(snares, j) ? 0.7 : 0.0);
        // Drawn just for steps still in play, so a change to the drums or the occupied spans also
        // shifts the random numbers used later.
        weight += 0.35 * rng_.next();
        cands.emplace_back(j, weight);
    }
    // Strongest first to choose the steps, then back into time order, because the gaps and the
    // pool rotation below depend on neighbours in time.
    std::stable_sort(cands.begin(), cands.end(), [](const auto& a, const auto& b) { return total_less(b.second, a.second); });
    if (cands.size() > hits) cands.resize(hits);
    std::sort(cands.begin(), cands.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t base_counter = pool_counter_;
    for (std::size_t k = 0; k < cands.size(); ++k) {
        const int step = cands[k].first;
        const double b = s + step * 0.25;
        const double gap = k + 1 < cands.size() ? (cands[k + 1].first - step) * 0.25 : s + bar_len - b;
        // Three quarters of the gap, counting at most half a beat: a gap of 0.25 gives 0.1875 and
        // a gap of 1 gives 0.375.
        const double len = std::max(0.15, std::min(gap, 0.5) * 0.75);
        const std::size_t chop = pool_[(base_counter + k) % pool_.size()];
        pool_counter_ = base_counter + k + 1;
        const double vel = std::min(1.0, base_vel + (has(snares, step) ? 0.2 : 0.0) + (step % 4 == 2 ? 0.1 : 0.0));
        if (place_chop_note(chop, b, len, static_cast<float>(vel), chop_pitch_at(chop, b), 0, false, 0, true))
            out_.fill_hits.push_back(b);
    }
}

// Ranks the other words of the hook phrase and keeps up to two as answers. The second has to be
// usable beside the hook word. With no other word the hook answers itself, so answers_ is never
// empty, which the code that indexes it relies on.
void Arranger::choose_words() {
    const ChopPhrase& ph = set_.phrases[hook_phrase_];
    const std::size_t w0 = set_.chops[ph.first].word, w1 = set_.chops[ph.end - 1].word;
    std::vector<std::pair<std::size_t, double>> words;
    for (std::size_t w = w0; w <= w1 && w < set_.words.size(); ++w) {
        if (w == hook_word_) continue;
        words.emplace_back(w, chop_word_score(set_, w));
    }
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return total_less(b.second, a.second); });
    if (words.empty()) {
        answers_ = {hook_word_};
        return;
    }
    answers_ = {words[0].first};
    for (std::size_t i = 1; i < words.size() && answers_.size() < 2; ++i) {
        const std::size_t w = words[i].first;
        if (chop_word_usable(set_, hook_word_, w)) answers_.push_back(w);
    }
}

// Repeats a four-bar cycle: hook word and answer, a bar of fills, the hook with a stutter, then
// fills with a roll at the end. Answers and stutter places alternate over eight bars. The hit
// count grows with level and density: both at 1 give 9, both at 0 give the minimum of 2.
void Arranger::peak_pattern() {
    long hits = std::lround((0.55 * level_ + 0.45) * (density_ * 7 + 2));
    hits = std::clamp(hits, 2L, 11L);
    const long third = hits * 2 / 3;
    // Bars that already carry words or a roll get about two thirds of the hits, 6 instead of 9,
    // but at least 2.
    const std::size_t reduced = static_cast<std::size_t>(third < 3 ? 2 : third);
    const int t = busyness_ >= 0.6 ? 4 : 3;
    const bool rolls = busyness_ >= 0.25 && level_ >= 0.4;
    const double base_vel = 0.15 * level_ + 0.55;
    const double half_grid = std::max(0.0625, grid_ / 2);
    const ChopPhrase& ph = set_.phrases[hook_phrase_];
    for (std::size_t i = 0;; ++i) {
        const double s = 4.0 * static_cast<double>(i);
        const double bar_len = std::min(4.0, pattern_ - s);
        // Also ends the loop when pattern_ is used up; a leftover shorter than half a beat is not
        // played.
        if (!(bar_len >= 0.5)) break;
        const std::vector<int> kicks = bar_drum_steps({35, 36}, s);
        const std::vector<int> snares = bar_drum_steps({38, 40}, s);
        std::vector<std::pair<double, double>> occupied;
        if (i % 4 == 0) {
            const bool opening = i == 0 && req_.settings.accent_opening;
            // The opening accent is reported just if a note was really added, as the placing
            // routine can refuse one.
            const std::size_t before = out_.notes.size();
            const double span = place_chop_word(hook_word_, s, opening ? 1.0f : 0.85f, opening, !opening, 2);
            if (opening && out_.notes.size() > before) out_.opening_accent = true;
            occupied.emplace_back(s, s + std::max(span, 0.5));
            std::optional<std::pair<std::size_t, double>> answer;
            if (i % 8 == 0) answer = std::make_pair(answers_[0], 2.0);
            else if (i % 8 == 4) answer = std::make_pair(answers_.size() > 1 ? answers_[1] : answers_[0], 2.5);
            // The answer needs at least a beat of room: one at beat 2 is skipped in a final bar
            // shorter than 3 beats.
            if (answer && answer->second + 1 <= bar_len) {
                const double at = s + answer->second;
                const double used = place_chop_word(answer->first, at, 0.8f, false, true, 1.75);
                occupied.emplace_back(at, at + std::max(used, 0.5));
            }
        } else if (i % 4 == 2) {
            place_chop_word(hook_word_, s, 0.8f, false, true, 1.0);
            occupied.emplace_back(s, s + 1);
            // The beat on which the hook returns. The stutter leads up to it in sixteenths: with t
            // = 3 and g = 2 the hits fall at 1.25, 1.5 and 1.75, at velocities 0.55, 0.65 and
            // 0.75.
            const double g = i % 8 == 2 ? 2.0 : 3.0;
            if (!(busyness_ < 0.15 || bar_len < g + 0.5)) {
                const std::size_t first = set_.words[hook_word_].first;
                const std::size_t chop = clear_chop_in(set_, first, set_.words[hook_word_].second, first);
                for (int r = 0; r < t; ++r) {
                    const double b = s + g - (t - r) * 0.25;
                    place_chop_note(chop, b, 0.22, static_cast<float>(r * 0.3 / t + 0.55), chop_pitch_at(chop, b), 0,
                                    true, 0.23, false);
                }
                ++out_.stutters;
                const double used = place_chop_word(hook_word_, s + g, 0.95f, false, true, g == 2.0 ? 1.5 : 1.0);
                occupied.emplace_back(s + g - t * 0.25, s + g + std::max(used, 0.5));
            }
        }
        // The lead-in goes on the last bar played: the one after it would be
        // too short to start.
        const bool last_bar = !(std::min(4.0, pattern_ - (s + 4.0)) >= 0.5);
        const bool lead_in = last_bar && req_.lead_in;
        if ((i % 4 == 3 || lead_in) && rolls && bar_len >= 4) {
            const double step = lead_in ? half_grid : grid_;
            const double offset = lead_in ? 2.0 : 3.0;
            // An ordinary roll fills the last beat and a lead-in the last two at half the step:
            // grid 0.25 gives 4 repeats or 16. Rounding is needed because a grid of 1/6 is not
            // exact in binary.
            const auto count = static_cast<long>(std::lround((4 - offset) / step));
            std::size_t from = ph.first;
            const std::size_t last_word = set_.chops[ph.end - 1].word;
            if (last_word < set_.words.size())
                from = std::max(ph.first, std::min(set_.words[last_word].first, ph.end >= 3 ? ph.end - 3 : 0));
            const std::size_t chop = clear_chop_in(set_, from, ph.end, ph.end - 1);
            for (long r = 0; r < count; ++r) {
                const double b = s + offset + static_cast<double>(r) * step;
                place_chop_note(chop, b, step * 0.9, static_cast<float>(r * 0.45 / count + 0.5), chop_pitch_at(chop, b),
                                0, true, step * 0.92, false);
            }
            ++out_.stutters;
            occupied.emplace_back(s + offset, s + 4);
        }
        // Comes last in the bar because it needs every occupied span. The second bar of each cycle
        // has no hook word, so it gets the full hit count.
        fill_chop_bar(s, bar_len, i % 4 == 1 ? static_cast<std::size_t>(hits) : reduced, occupied, kicks, snares,
                      base_vel);
    }
}

// Builds the final riser_len_ beats from ever faster repeats of the end of a phrase, with louder
// hits, an optional pitch rise and a sweep curve. Longer risers leave a short silence before the
// next section: 0.5 beat from 8 beats up, 0.25 from 4.
void Arranger::riser() {
    const double R = riser_len_;
    const double P = pattern_;
    const double gap = R >= 8 ? 0.5 : (R >= 4 ? 0.25 : 0.0);
    out_.riser_gap = gap;
    const double roll = R - gap;
    std::size_t phrase = req_.riser_phrase.value_or(hook_phrase_);
    phrase = std::min(phrase, set_.phrases.size() - 1);
    const ChopPhrase& ph = set_.phrases[phrase];
    std::vector<RollRun> segs = roll_segments(roll, level_ >= 0.5 && R >= 8 ? 0.125 : 0.25);
    // This mode keeps just the runs of half a beat and faster and moves them to the end. For 15.5
    // beats these are 6 beats of repeats, starting at 9.5.
    if (req_.settings.riser_mode == 2) {
        std::vector<RollRun> fast;
        for (const RollRun& r : roll_segments(roll, 0.125))
            if (r.step <= 0.5 + 1e-9) fast.push_back(r);
        if (!fast.empty()) {
            double total = 0;
            for (const RollRun& r : fast) total += r.step * static_cast<double>(r.count);
            double at = std::max(0.0, roll - total);
            for (RollRun& r : fast) {
                r.start = at;
                at += r.step * static_cast<double>(r.count);
            }
            segs = std::move(fast);
        }
    }
    const double lead = segs.empty() ? roll : segs[0].start;
    // Time before the first run is bridged with the hook word and sparse fills, so a riser with a
    // late roll does not start in silence.
    if (lead >= 1) {
        place_chop_word(hook_word_, P, 0.7f, false, false, 2);
        const std::vector<int> kicks = bar_drum_steps({35, 36}, 0);
        const std::vector<int> snares = bar_drum_steps({38, 40}, 0);
        bool first = true;
        for (double b = P; b < P + lead - 0.5; b += 4) {
            std::vector<std::pair<double, double>> occupied;
            if (first) occupied.emplace_back(P, P + 1);
            first = false;
            fill_chop_bar(b, std::min(4.0, P + lead - b), 3, occupied, kicks, snares, 0.5);
        }
    }
    // The pitch rise runs over the last two fast segments.
    const std::size_t tail = segs.size() > 2 ? segs.size() - 2 : 0;
    std::uint64_t rise_total = 0;
    for (std::size_t n = tail; n < segs.size(); ++n)
        if (segs[n].step <= 0.25 + 1e-9) rise_total += segs[n].count;
    // Keeps the division below defined when no run is fast enough to rise.
    rise_total = std::max<std::uint64_t>(rise_total, 1);
    std::uint64_t risen = 0;
    for (std::size_t n = 0; n < segs.size(); ++n) {
        const double d = segs[n].step;
        struct Cand {
            std::size_t chop;
            double offset, len;
            bool fixed;
        };
        std::vector<Cand> cands;
        // Each repeat replays the last `d` beats of the phrase, so chops starting in that window
        // keep their distance from its start.
        for (std::size_t c = ph.first; c < ph.end; ++c)
            if (set_.chops[c].start_beat >= ph.end_beat - d - 1e-6)
                cands.push_back({c, set_.chops[c].start_beat - (ph.end_beat - d), chop_beats(c), false});
        // If no chop starts in the window, the best-scored one of the last word is repeated, cut
        // to the step. On equal scores the later chop wins.
        if (cands.empty()) {
            std::size_t c = ph.end - 1;
            const std::size_t w = set_.chops[c].word;
            if (w < set_.words.size()) {
                std::size_t best = set_.words[w].first;
                for (std::size_t k = set_.words[w].first; k < set_.words[w].second; ++k)
                    if (set_.chops[k].score >= set_.chops[best].score) best = k;
                c = best;
            }
            cands.push_back({c, 0, d, true});
        }
        for (std::size_t k = 0; k < cands.size(); ++k) {
            const double next = k + 1 < cands.size() ? cands[k + 1].offset : d;
            // A chop stops where the next one in the same repeat starts.
            cands[k].len = std::max(0.03, std::min(cands[k].len, next - cands[k].offset));
        }
        const bool rises = d <= 0.25 + 1e-9;
        for (std::uint64_t r = 0; r < segs[n].count; ++r) {
            const double base = P + segs[n].start + static_cast<double>(r) * d;
            const double progress = std::clamp((base - P) / R, 0.0, 1.0);
            // Spreads twelve semitones over the fast repeats. With 8 + 16 = 24 of them, the
            // thirteenth is up 6 and the last, 23 * 12 / 24 = 11.5, rounds to 12.
            const auto rise = static_cast<std::int32_t>(
                std::lround(static_cast<double>(risen) * 12.0 / static_cast<double>(rise_total)));
            for (std::size_t k = 0; k < cands.size(); ++k) {
                const Cand& cd = cands[k];
                const Chop& ch = set_.chops[cd.chop];
                const double vel = std::min(1.0, progress * 0.45 + 0.5 + (k == 0 ? 0.05 : 0.0));
                const bool transpose = rises && n >= tail && req_.settings.riser_rise && ch.voiced;
                const double at = base + cd.offset;
                const std::int32_t key = ch.voiced ? snap_pitch_to_scale(tuning_, ch.pitch, classes_at(at)) : 60;
                place_chop_note(cd.chop, at, cd.len * 0.95, static_cast<float>(vel), key, transpose ? rise : 0,
                                cd.fixed, cd.len * 0.95, false);
            }
            // Counted per repeat, not per chop, so all chops of one repeat rise together.
            if (rises) ++risen;
        }
        out_.rolls.push_back({P + segs[n].start, d, segs[n].count});
        if (d <= 0.5 + 1e-9) ++out_.stutters;
    }
    const double s0 = segs.empty() ? 0.0 : segs[0].start;
    // The curve starts at 0, reaches 0.15 at the first run, climbs toward 0.85 by the start times
    // of the later runs, then hits 0.9 just before the end and falls back to 0 there.
    out_.sweep.emplace_back(P, 0.0f);
    out_.sweep.emplace_back(P + s0, 0.15f);
    for (std::size_t k = 1; k < segs.size(); ++k) {
        const double f = std::clamp((segs[k].start - s0) / std::max(1e-9, roll - s0), 0.0, 1.0);
        out_.sweep.emplace_back(P + segs[k].start, static_cast<float>(0.15 + 0.7 * f));
    }
    out_.sweep.emplace_back(req_.length - 0.02, 0.9f);
    out_.sweep.emplace_back(req_.length, 0.0f);
}

// Ends the section with the longest reversed chop, timed to stop exactly at the section's end. It
// lasts at most two beats.
void Arranger::reverse_swell() {
    if (!(req_.settings.reverse_swell && req_.lead_in && req_.length >= 2 && !set_.reversed.empty())) return;
    const ReversedChop* best = &set_.reversed[0];
    for (const ReversedChop& r : set_.reversed)
        if (r.end_frame - r.start_frame >= best->end_frame - best->start_frame) best = &r;
    const double frames = static_cast<double>(best->end_frame) - static_cast<double>(best->start_frame);
    const double duration = frames / rate() * set_.tempo / 60.0;
    const double length = std::min({duration, 2.0, req_.length});
    // Cuts from the front so that the end of the reversed sound is kept: a 3 beat chop at 120 BPM
    // and 44100 Hz skips one beat, 22050 frames.
    double start = static_cast<double>(best->start_frame) + (duration - length) * 60.0 / set_.tempo * rate();
    start = std::clamp(start, 0.0, 4294967295.0);
    auto start_frame = static_cast<std::uint32_t>(start);
    if (best->end_frame > 0) start_frame = std::min(start_frame, best->end_frame - 1);
    const double pos = req_.length - length;
    const std::int32_t key = best->voiced ? snap_pitch_to_scale(tuning_, best->pitch, classes_at(pos)) : 60;
    const ChopSlice slice{best->voiced, best->pitch, start_frame, best->end_frame, best->loudness};
    const ChopNote n = make_chop_note(slice, pos, length, key, 0.9f, tuning_, 0);
    count_note(n);
    out_.notes.push_back(n.note);
    ++out_.reverse_swells;
}

ChopArrangement Arranger::run() {
    // The negated tests also turn away NaN. Everything after this line may count on at least one
    // chop, phrase and word.
    if (set_.chops.empty() || set_.phrases.empty() || set_.words.empty() || !(req_.length >= 1) ||
        !(set_.tempo > 0))
        return out_;
    class_ = section_energy_of_name(req_.section_name);
    level_ = std::clamp(req_.level, 0.0, 1.0);
    // clamp passes NaN through, so it is set to 0 here. The two bounds below need no such test:
    // max with 0.0 as its first argument returns 0.0 for NaN.
    if (std::isnan(req_.level)) level_ = 0;
    profile_ = chop_style_profile(req_.settings.style);
    density_ = std::min(1.0, std::max(0.0, profile_.density * req_.settings.density_scale));
    busyness_ = std::min(1.0, std::max(0.0, profile_.busyness * req_.settings.busyness_scale));
    hook_phrase_ = std::min(set_.hook_phrase.value_or(0), set_.phrases.size() - 1);
    hook_word_ = std::min(set_.hook_word.value_or(0), set_.words.size() - 1);
    choose_words();
    riser_len_ = 0;
    // An explicit riser length wins. Otherwise a class 1 section with risers on becomes a riser
    // from start to end, which leaves no pattern.
    if (req_.riser_length > 0) riser_len_ = std::min(req_.riser_length, req_.length);
    else if (class_ == 1 && req_.settings.riser_mode != 0) riser_len_ = req_.length;
    // This draw is made just for loud sections with doubles allowed, the next one in every run.
    // The chance runs from 0.7 at level 0.6 to 0.9 at level 1.
    if (level_ >= 0.6 && req_.settings.doubles) doubles_on_ = rng_.next() < 0.5 * level_ + 0.4;
    octave_doubles_ = rng_.next() < 0.4;
    const ChopPhrase& ph = set_.phrases[hook_phrase_];
    // First asks for well-scored, clear chops, then lowers the score bar and keeps the clarity
    // one. If fewer than two pass even so, the whole phrase is used.
    for (double min_score : {0.6, -1.0}) {
        pool_.clear();
        for (std::size_t c = ph.first; c < ph.end; ++c)
            if (set_.chops[c].score >= min_score && chop_clarity_of(set_, c) >= 0.35f) pool_.push_back(c);
        if (pool_.size() >= 2) break;
    }
    if (pool_.size() < 2) {
        pool_.clear();
        for (std::size_t c = ph.first; c < ph.end; ++c) pool_.push_back(c);
    }
    pattern_ = std::max(0.0, req_.length - riser_len_);
    const double bars = std::ceil(pattern_ / 4.0);
    if (profile_.grid > 0) grid_ = profile_.grid;
    else grid_ = level_ >= 0.65 && busyness_ >= 0.7 ? 0.125 : 0.25;

    if (pattern_ >= 0.5 && !req_.pattern_off) {
        if (class_ == 2) {
            for (std::size_t b = 0; static_cast<double>(b) < bars; b += 2)
                place_chop_word(b % 4 == 0 ? hook_word_ : answers_[0], 4.0 * static_cast<double>(b), 0.65f, false,
                                false, 3);
        } else if (class_ == 1 || class_ == 3) {
            const std::size_t every = density_ < 0.3 ? 4 : 2;
            std::size_t n = 0;
            for (std::size_t b = 0; static_cast<double>(b) < bars; b += every, ++n) {
                // Even turns play the hook; odd turns walk through the answers, so turns 1 and 3
                // use the first and second answer when there are two.
                const std::size_t w = n % 2 == 0 ? hook_word_ : answers_[((n - 1) / 2) % answers_.size()];
                place_chop_word(w, 4.0 * static_cast<double>(b) + 2, 0.5f, false, false, 1.5);
            }
            if (level_ >= 0.5 && density_ >= 0.7) {
                const std::vector<int> kicks = bar_drum_steps({35, 36}, 0);
                const std::vector<int> snares = bar_drum_steps({38, 40}, 0);
                for (std::size_t b = 1; static_cast<double>(b) < bars; b += 2) {
                    const double s = 4.0 * static_cast<double>(b);
                    fill_chop_bar(s, std::min(4.0, pattern_ - s), 3, {}, kicks, snares, 0.45);
                }
            }
        } else {
            peak_pattern();
        }
    }
    const bool riser_made = req_.settings.riser_mode != 0 && riser_len_ >= 1 && !req_.pattern_off;
    // The two endings exclude each other, so a reversed swell is tried just when no riser was
    // made.
    if (riser_made) riser();
    else reverse_swell();
    const auto by_start = [](const Note& a, const Note& b) { return total_less(a.start, b.start); };
    // Words, rolls and fills were added out of time order. The stable sort keeps notes with the
    // same start in the order they were placed.
    std::stable_sort(out_.notes.begin(), out_.notes.end(), by_start);
    std::stable_sort(out_.doubles.begin(), out_.doubles.end(), by_start);
    return out_;
}

}  // namespace

// Without a chop set the result is empty. Overlong sections are cut on a copy, which leaves the
// caller's request unchanged and limits the bar loops.
ChopArrangement arrange_vocal_chops(const ChopSectionRequest& request) {
    if (!request.set) return {};
    if (request.length > kMaxChopSectionBeats || request.riser_length > kMaxChopSectionBeats) {
        ChopSectionRequest bounded = request;
        bounded.length = std::min(request.length, kMaxChopSectionBeats);
        bounded.riser_length = std::min(request.riser_length, kMaxChopSectionBeats);
        return Arranger(bounded).run();
    }
    return Arranger(request).run();
}

}  // namespace tovu::daw::chops
