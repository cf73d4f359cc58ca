/*
 * Cuts a vocal into a ChopSet by three routes: onsets found in the audio, slices already measured
 * by the caller, or sung notes laid over the audio. The two audio routes mix the stereo down to
 * mono, take an envelope in chunks of one hop, choose frame boundaries, then measure loudness and
 * pitch between them. They collect pitch estimates in step with the chops, because chop_clarities
 * pairs the two by index and needs the whole list for its median loudness. The three routes end by
 * handing the set to finish_chop_set.
 */
#include "daw/chops/chop_slicing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "daw/analysis/audio_onsets.h"
#include "daw/chops/chop_finish.h"
#include "daw/sampler/buffer_kernels.h"
#include "seqhelp/analysis_steps.h"
#include "seqhelp/vocal_steps.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::chops {

namespace {

// Largest value, from 0, passing over NaN.
float largest(std::span<const float> v) {
    float m = 0;
    for (float x : v)
        if (x > m) m = x;
    return m;
}

// Smallest of v[lo, hi), passing over NaN; +inf when there is none.
float smallest_in(std::span<const float> v, std::size_t lo, std::size_t hi) {
    float m = std::numeric_limits<float>::infinity();
    for (std::size_t i = lo; i < hi && i < v.size(); ++i)
        if (v[i] < m) m = v[i];
    return m;
}

double sum_in(std::span<const float> v, std::size_t lo, std::size_t hi) {
    double s = 0;
    for (std::size_t i = lo; i < hi && i < v.size(); ++i) s += v[i];
    return s;
}

// Round half away from zero; NaN gives 0.
std::int64_t round_frames(double x) {
    // Positive infinity becomes the int32 maximum and negative infinity 0. Finite values are
    // limited first so that llround's result fits in 64 bits.
    if (!std::isfinite(x)) return x > 0 ? std::numeric_limits<std::int32_t>::max() : 0;
    return static_cast<std::int64_t>(std::llround(std::clamp(x, -9.0e15, 9.0e15)));
}

std::uint32_t to_frame(std::int64_t x) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(x, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Counts decoded characters rather than bytes, so an accented letter weighs as much as a plain one
// when a syllable's time is shared out. The loop relies on utf8_decode moving i forward.
std::size_t chop_slicing_char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        text::utf8_decode(s, i);
        ++n;
    }
    return n;
}

// Letters and apostrophes of a sung syllable, lower case.
std::string letters_of(std::string_view s) {
    std::string kept;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t from = i;
        const char32_t c = text::utf8_decode(s, i);
        const bool ascii_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool letter = ascii_letter || (c >= 170 && text::is_unicode_alphabetic(c));
        // Copies the original bytes instead of encoding the character again; the curly apostrophe
        // is kept as written.
        if (letter || c == '\'' || c == U'\u2019') kept.append(s.substr(from, i - from));
    }
    return text::utf8_to_lower(kept);
}

std::string_view trim_ws(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// Strips line breaks but not spaces, since a leading space is what marks a new word; trim_ws would
// lose it.
std::string_view after_line_breaks(std::string_view s) {
    while (!s.empty() && (s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    return s;
}

// A syllable, or one hyphen-separated part of it, with its share of the note's time in beats and
// in seconds.
struct Piece {
    std::string text;
    double start_beat = 0, len_beats = 0;
    double start_s = 0, end_s = 0;
    std::uint8_t key = 60;
    bool starts_word = false;
};

// Sorts the caller's vector in place, then turns the notes into pieces. Later steps depend on the
// order: a "~" extends the piece before it, and cutting looks ahead to the next piece's start.
std::vector<Piece> syllable_pieces(std::vector<ChopSyllable>& syllables) {
    std::stable_sort(syllables.begin(), syllables.end(), [](const ChopSyllable& a, const ChopSyllable& b) {
        return std::strong_order(a.start_beat, b.start_beat) < 0;
    });
    // When no lyric has a leading space the text carries no word marks, so each syllable is taken
    // as a word of its own.
    bool any_space = false;
    for (const ChopSyllable& s : syllables) {
        const std::string_view t = after_line_breaks(s.text);
        if (!t.empty() && t.front() == ' ') any_space = true;
    }
    std::vector<Piece> pieces;
    for (const ChopSyllable& s : syllables) {
        const std::string_view t = trim_ws(s.text);
        if (t == "~") {
            if (pieces.empty()) continue;
            Piece& prev = pieces.back();
            // A melisma within 0.3 beats of the previous piece's end lengthens that piece: one at
            // beat 4 of length 1, followed by "~" at beat 5 of length 0.5, becomes 1.5 long. After
            // a wider gap, or with nothing before it, the "~" is dropped.
            if (s.start_beat - (prev.start_beat + prev.len_beats) <= 0.3) {
                prev.len_beats = s.start_beat + s.len_beats - prev.start_beat;
                prev.end_s = std::max(prev.end_s, s.end_s);
            }
            continue;
        }
        const std::string_view lead = after_line_breaks(s.text);
        const bool word_start = !any_space || (!lead.empty() && lead.front() == ' ');
        std::vector<std::string_view> parts;
        for (std::size_t from = 0;;) {
            const std::size_t dash = t.find('-', from);
            parts.push_back(t.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from));
            if (dash == std::string_view::npos) break;
            from = dash + 1;
        }
        double total = 0;
        // Parts share the note by character count: "a-long" on a one-beat note at beat 8 weighs 1
        // and 4, giving 8 to 8.2 and 8.2 to 9. An empty part counts as one character, which also
        // keeps the total above zero for an empty lyric.
        for (std::string_view p : parts) total += static_cast<double>(std::max<std::size_t>(1, chop_slicing_char_count(p)));
        double before = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const double share = static_cast<double>(std::max<std::size_t>(1, chop_slicing_char_count(parts[k]))) / total;
            Piece p;
            p.text = std::string(parts[k]);
            p.start_beat = s.start_beat + before * s.len_beats;
            p.len_beats = share * s.len_beats;
            p.start_s = s.start_s + before * (s.end_s - s.start_s);
            p.end_s = s.start_s + (before + share) * (s.end_s - s.start_s);
            p.key = s.key;
            // Later parts of a hyphenated syllable stay in its word, and the very first piece
            // opens a word even without a leading space.
            p.starts_word = k == 0 && (word_start || pieces.empty());
            pieces.push_back(std::move(p));
            before += share;
        }
    }
    return pieces;
}

}  // namespace

std::uint8_t chop_key_of_pitch(bool voiced, float pitch) {
    // The finite check has to come before lround, whose result for NaN or infinity is unspecified.
    // Voiced pitches round to the nearest key within 24..108, so 61.5 gives 62.
    if (!voiced || !std::isfinite(pitch)) return 60;
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(pitch), 24, 108));
}

// Moves boundary b to the start of the nearest quiet chunk between b - back and b + ahead, where
// quiet means within 2% of peak above the window's minimum. With hop 100, b 1050, back 200 and
// ahead 100, chunks 8 to 11 are searched; levels 0.5, 0.1, 0.11, 0.4 and peak 1 put the threshold
// at 0.12, and chunk 10 beats chunk 9 by distance, giving 1000. On a tie the earlier chunk wins.
std::int64_t snap_to_quiet_chunk(std::span<const float> env, std::size_t hop, std::int64_t b, std::int64_t back,
                                 std::int64_t ahead, float peak) {
    const std::size_t n = env.size();
    if (n == 0 || hop == 0) return b;
    const auto h = static_cast<std::int64_t>(hop);
    const auto last = static_cast<std::int64_t>(n - 1);
    const std::int64_t lo = std::min(last, std::max<std::int64_t>(b - back, 0) / h);
    const std::int64_t hi = std::min(last, std::max(std::max<std::int64_t>(b + ahead, 0) / h, lo));
    const float threshold = smallest_in(env, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi) + 1) +
                            0.02f * peak;
    std::optional<std::int64_t> best;
    std::int64_t best_distance = 0;
    for (std::int64_t k = lo; k <= hi; ++k) {
        // Written as a negation so that NaN levels are skipped; if nothing qualifies, b is
        // returned unchanged.
        if (!(env[static_cast<std::size_t>(k)] <= threshold)) continue;
        const std::int64_t d = std::abs(k * h - b);
        if (!best || d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    return best ? *best * h : b;
}

std::vector<float> chop_clarities(const ChopSet& set, std::span<const float> mono,
                                  std::span<const std::optional<ChopPitch>> estimates) {
    std::vector<float> loud;
    for (const Chop& c : set.chops) loud.push_back(c.loudness);
    std::sort(loud.begin(), loud.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
    // For an even count this is the upper of the two middle values.
    const float median = loud.empty() ? 0.0f : loud[loud.size() / 2];
    std::vector<float> out;
    // Chops beyond the estimates get no entry, which chop_clarity_of reads as 1.
    const std::size_t count = std::min(set.chops.size(), estimates.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<float> hint;
        if (estimates[i]) hint = static_cast<float>(estimates[i]->confidence);
        out.push_back(seqhelp::chop_score(mono, set.sample_rate, set.chops[i], hint, median));
    }
    return out;
}

ChopSet build_vocal_chops(std::span<const float> stereo, std::uint32_t rate, double tempo, double offset_beats,
                          const BeatSpans& chorus) {
    ChopSet set;
    set.tempo = tempo;
    set.sample_rate = rate;
    const std::vector<float> mono = mono_mixdown(stereo, 2);
    const std::size_t hop = onset_hop(rate);
    const std::vector<float> env = chunk_rms(mono, hop);
    const std::vector<AudioOnset> onsets = find_audio_onsets(stereo, rate);
    const std::size_t frames = mono.size();
    // Margin above the quietest chunk that still counts as quiet: 2% of the loudest chunk, kept
    // positive for silent audio.
    const float floor = 0.02f * std::max(1e-9f, largest(env));
    const auto min_gap = static_cast<std::size_t>(0.08 * rate);
    const auto max_len = static_cast<std::size_t>(0.6 * rate);
    // At tempo 120 and 48000 Hz this is 2 / 48000, so frame 24000 lies one beat in. The floor of 1
    // on the rate avoids dividing by zero.
    const double beats_per_frame = tempo / 60.0 / std::max<double>(rate, 1);
    std::vector<std::optional<ChopPitch>> estimates;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const std::size_t w = onsets[i].frame;
        const std::size_t next = i + 1 < onsets.size() ? onsets[i + 1].frame : frames;
        // A chop ends at the latest 0.6 s after its onset, at the next onset, or at the end of the
        // audio, whichever comes first.
        const std::size_t limit = std::min({w + max_len, next, frames});
        const std::size_t search = w + min_gap;
        // Leaves out an onset with no room for the 0.08 s minimum plus one hop before its limit.
        if (search + hop >= limit) continue;
        const std::size_t lo = search / hop;
        const std::size_t hi = std::min(limit / hop, env.size());
        std::size_t end_chunk = hi;
        if (lo + 1 < hi) {
            const float threshold = smallest_in(env, lo, hi) + floor;
            // Walks back from the limit to the last quiet chunk, so the chop keeps as much of its
            // tail as it can. Levels 0.3, 0.05, 0.06, 0.2 in chunks 10 to 13 with floor 0.02 give
            // threshold 0.07, and chunk 12 makes end_chunk 13. Testing q before decrementing it
            // keeps the unsigned index from wrapping when lo is 0.
            for (std::size_t q = hi; q-- > lo;)
                if (env[q] <= threshold) {
                    end_chunk = q + 1;
                    break;
                }
        }
        const std::size_t end = std::min(frames, end_chunk * hop);
        if (end <= w + 4 * hop) continue;
        const double loud = sum_in(env, w / hop, std::min(end / hop, env.size())) /
                            static_cast<double>(std::max<std::size_t>(1, (end - w) / hop));
        std::optional<ChopPitch> est = detect_sample_pitch(mono, w, end, rate);
        Chop c;
        // There are no lyrics on this route, so each chop is its own word.
        c.word = set.chops.size();
        c.start_beat = static_cast<double>(w) * beats_per_frame + offset_beats;
        c.len_beats = static_cast<double>(end - w) * beats_per_frame;
        c.voiced = est ? 1 : 0;
        c.pitch = est ? est->pitch : 0.0f;
        c.start_frame = static_cast<std::uint32_t>(w);
        c.end_frame = static_cast<std::uint32_t>(end);
        c.loudness = static_cast<float>(loud);
        c.key = chop_key_of_pitch(est.has_value(), c.pitch);
        set.chops.push_back(std::move(c));
        estimates.push_back(est);
    }
    // Has to wait until the loop is done, as the median covers the loudness of all chops.
    set.clarity = chop_clarities(set, mono, estimates);
    finish_chop_set(set, chorus);
    return set;
}

// Reads no audio: pitch and loudness are copied from the slices, and clarity comes from the
// voicing value alone. Beats count from frame 0 with no offset, and no chorus ranges are passed
// on.
ChopSet build_chops_from_slices(std::span<const ChopSlice> slices, std::uint32_t rate, double tempo) {
    ChopSet set;
    set.tempo = tempo;
    set.sample_rate = rate;
    const double f = tempo / 60.0 / std::max<double>(rate, 1);
    for (const ChopSlice& s : slices) {
        Chop c;
        c.word = set.chops.size();
        c.start_beat = s.start_frame * f;
        // Converts to double before subtracting, because the unsigned frames would wrap if the end
        // lay before the start.
        c.len_beats = (static_cast<double>(s.end_frame) - static_cast<double>(s.start_frame)) * f;
        c.voiced = s.voiced != 0 ? 1 : 0;
        c.pitch = s.pitch;
        c.start_frame = s.start_frame;
        c.end_frame = s.end_frame;
        c.loudness = s.loudness;
        c.key = chop_key_of_pitch(s.voiced != 0, s.pitch);
        set.chops.push_back(std::move(c));
        set.clarity.push_back(seqhelp::chop_gain_of_voicing(s.voiced));
    }
    finish_chop_set(set, {});
    return set;
}

// Takes the syllables by value because syllable_pieces reorders them. Pieces are cut in start
// order, and previous_end carries the end of the last kept chop forward so that cuts do not
// overlap.
ChopSet build_syllable_chops(std::span<const float> stereo, std::uint32_t rate, std::vector<ChopSyllable> syllables,
                             double tempo, const SyllableCutOptions& options, const BeatSpans& chorus) {
    ChopSet set;
    set.tempo = tempo;
    set.sample_rate = rate;
    const std::vector<Piece> pieces = syllable_pieces(syllables);
    const std::vector<float> mono = mono_mixdown(stereo, 2);
    const std::size_t hop = onset_hop(rate);
    const std::vector<float> env = chunk_rms(mono, hop);
    const float peak = largest(env);
    const bool snap = peak > 0 && options.snap;
    const auto frames = static_cast<std::int64_t>(mono.size());
    const auto window = [rate](double ms) { return static_cast<std::int64_t>(ms * rate / 1000.0); };
    // Search windows for snapping: a start may move 15 ms back or 5 ms ahead, an end 12 ms back or
    // 10 ms ahead. At 48000 Hz that is 720, 240, 576 and 480 frames.
    const std::int64_t ahead_end = window(10), back_start = window(15), ahead_start = window(5), back_end = window(12);
    const std::int64_t lead_in = std::isfinite(options.lead_in_ms) ? window(std::max(0.0, options.lead_in_ms)) : 0;
    const auto min_len = static_cast<std::int64_t>(3 * hop);
    const auto h = static_cast<std::int64_t>(hop);
    std::int64_t previous_end = 0;
    std::size_t word = 0;
    std::vector<std::optional<ChopPitch>> estimates;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const Piece* next = i + 1 < pieces.size() ? &pieces[i + 1] : nullptr;
        double end_s = p.end_s;
        // Ends a piece where the next begins, but no sooner than 20 ms after its own start. A
        // piece from 1.0 to 1.5 s ends at 1.3 if the next starts there, and at 1.02 if both start
        // together.
        if (next) end_s = std::min(end_s, std::max(next->start_s, p.start_s + 0.02));
        std::int64_t start = round_frames(p.start_s * rate);
        std::int64_t end = round_frames(end_s * rate);
        if (start >= frames || end <= 0) continue;
        start = std::max<std::int64_t>(start, 0);
        end = std::min(end, frames);
        if (snap) {
            start = snap_to_quiet_chunk(env, hop, start, back_start, ahead_start, peak);
            std::int64_t ahead = ahead_end;
            // Narrows the forward search so that snapping does not carry the end past the next
            // syllable's start.
            if (next) ahead = std::max<std::int64_t>(0, std::min(ahead_end, round_frames(next->start_s * rate) - end));
            end = snap_to_quiet_chunk(env, hop, end, back_end, ahead, peak);
        }
        // The lead-in is applied after snapping, which would otherwise pull the start to another
        // quiet point. Limiting to previous_end comes last, so the lead-in cannot reach into the
        // chop before.
        start = std::max({start - lead_in, previous_end, std::int64_t{0}});
        // Stretches a short cut to three hops where the audio allows; the next piece then starts
        // no earlier than this new end.
        if (end < start + min_len) end = std::min(frames, start + min_len);
        if (start >= end) continue;
        double loud = 0;
        if (!env.empty()) {
            const std::size_t lo = std::min<std::size_t>(env.size() - 1, static_cast<std::size_t>(start / h));
            const std::size_t hi = end < h ? 1 : std::min<std::size_t>(static_cast<std::size_t>(end / h), env.size());
            loud = sum_in(env, lo, hi) / static_cast<double>(std::max<std::int64_t>(1, (end - start) / h));
        }
        std::optional<ChopPitch> est =
            detect_sample_pitch(mono, static_cast<std::size_t>(start), static_cast<std::size_t>(end), rate);
        // Counting starts once a chop has been kept, so the first one is in word 0.
        if (p.starts_word && !set.chops.empty()) ++word;
        Chop c;
        c.text = letters_of(p.text);
        c.word = word;
        // Beats come from the written note, not the cut frames, so snapping and lead-in leave the
        // song timing alone.
        c.start_beat = p.start_beat;
        c.len_beats = p.len_beats;
        c.voiced = est ? 1 : 0;
        c.pitch = est ? est->pitch : 0.0f;
        c.start_frame = to_frame(start);
        c.end_frame = to_frame(end);
        c.loudness = static_cast<float>(loud);
        // Uses the note's own key, where the other two routes derive it from the pitch.
        c.key = p.key;
        set.chops.push_back(std::move(c));
        estimates.push_back(est);
        previous_end = end;
    }
    set.clarity = chop_clarities(set, mono, estimates);
    finish_chop_set(set, chorus);
    return set;
}

}  // namespace tovu::daw::chops
