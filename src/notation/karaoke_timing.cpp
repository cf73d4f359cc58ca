/*
 * Builds the karaoke timeline from a project's notes. Clips are unrolled into timed lyric items in
 * beats, items that start together on a track are merged, and their text is split into syllables
 * timed in seconds. The syllables of the chosen tracks are then sorted together and cut into
 * display lines, while the sung notes go into a separate list. karaoke_line_windows works
 * afterwards on the finished lines and decides when each is on screen.
 */
#include "notation/karaoke_timing.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "notation/lyric_tracks.h"
#include "lyrics/lyric_fit.h"
#include "text/text_case.h"
#include "notation/svg_format.h"
#include "platform/number_cast.h"
#include "text/ascii_trim.h"

namespace tovu::daw::notation {

namespace {

bool karaoke_timing_blank(std::string_view s) { return text::ascii_trim(s).empty(); }

// The longest display line, counted as the line weight is (characters
// plus one per syllable): three times the weight after which a line ends
// at its next word.
constexpr std::size_t kMostLineWeight = 120;

// With one NaN argument the other is returned, where std::max would give a result that depends on
// argument order.
double max_ignoring_nan(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
double min_ignoring_nan(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

}  // namespace

std::vector<TimedSyllable> clip_lyric_timeline(const Clip& clip) {
    std::vector<TimedSyllable> out;
    if (clip.is_audio()) return out;
    // A clip's own lyric text is fitted onto its notes; otherwise each note
    // sings its own lyric, and one that names a sample sings nothing.
    std::vector<std::string> fitted;
    if (!text::utf8_trim(clip.lyric_text).empty()) {
        std::vector<lyrics::LyricNote> notes;
        for (const Note& n : clip.notes) notes.push_back({n.start, n.len, n.key});
        lyrics::LyricFitOptions options = lyrics::parse_fit_mode(clip.lyric_lang).value_or(lyrics::LyricFitOptions{});
        fitted = lyrics::fit_lyrics_to_notes(notes, clip.lyric_text, options).lyrics;
        // One entry per note, so fitted[k] below is in range even if the fit returned fewer
        // lyrics.
        fitted.resize(clip.notes.size());
    }
    double g = clip.loop_len, len = clip.len;
    // Loops shorter than a quarter beat are played once, and the pass count is capped at 512,
    // which bounds the output for a long clip.
    bool loops = g >= 0.25 && g < len;
    std::uint64_t passes = loops ? std::min<std::uint64_t>(platform::saturate_u64(std::ceil(len / g)), 512) : 1;
    for (std::uint64_t j = 0; j < passes; ++j) {
        // The last pass may be partial. With len 10 and loop_len 4 there are three passes at
        // offsets 0, 4 and 8 with windows 4, 4 and 2, so a note at beat 3 sounds twice.
        double window = loops ? std::min(g, len - double(j) * g) : len;
        double offset = clip.start + (loops ? double(j) * g : 0.0);
        for (std::size_t k = 0; k < clip.notes.size(); ++k) {
            const Note& n = clip.notes[k];
            if (!(n.start < window)) continue;
            // Cut at the end of the pass, but at least 0.05 beats long so that a syllable has some
            // duration.
            double length = std::max(std::min(n.len, window - n.start), 0.05);
            std::string sung = fitted.empty() ? (sample_reference_lyric(n.lyric) ? std::string() : n.lyric) : fitted[k];
            out.push_back({std::move(sung), offset + n.start, offset + n.start + length, n.key});
        }
    }
    return out;
}

std::string daw_replace_char_with_str(std::string_view text, char ch, std::string_view replacement) {
    std::string out;
    for (char c : text) {
        if (c == ch) out.append(replacement);
        else out += c;
    }
    return out;
}

// On failure out keeps its old value.
bool parse_unsigned_decimal(std::string_view text, std::uint64_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        std::uint64_t d = std::uint64_t(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently afterwards.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// Order and duplicates are kept, and empty pieces fail the parse: "1,,2" gives 1 and 2.
std::vector<std::size_t> daw_collect_split_values(std::string_view text, char separator) {
    std::vector<std::size_t> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(separator, at);
        if (end == std::string_view::npos) end = text.size();
        std::uint64_t v = 0;
        if (parse_unsigned_decimal(text::ascii_trim(text.substr(at, end - at)), v)) out.push_back(std::size_t(v));
        at = end + 1;
    }
    return out;
}

std::string join_line_text(const KaraokeLine& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i > 0 && line[i].word_start) out += ' ';
        out += line[i].text;
    }
    return out;
}

KaraokeTimeline karaoke_line_timing(const Project& project, const std::vector<std::size_t>& chosen) {
    std::vector<std::size_t> tracks = chosen;
    if (tracks.empty()) {
        for (const auto& [index, count] : tracks_with_lyrics(project)) tracks.push_back(index);
    }
    // Beats at or before the song's start map to 0 seconds.
    auto seconds = [&](double beat) { return beat <= 0.0 ? 0.0 : tempo_map_seconds(project, 0.0, beat); };
    std::vector<KaraokeSyllable> syllables;
    KaraokeTimeline tl;
    for (std::size_t t : tracks) {
        if (t >= project.tracks.size()) continue;
        std::vector<TimedSyllable> items;
        for (const Clip& c : project.tracks[t].clips) {
            std::vector<TimedSyllable> more = clip_lyric_timeline(c);
            items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        // strong_order ranks NaN as well, which keeps the comparison valid for sorting. On equal
        // starts the lower key comes first, so a merged chord keeps its lowest key.
        std::stable_sort(items.begin(), items.end(), [](const TimedSyllable& a, const TimedSyllable& b) {
            auto o = std::strong_order(a.start_beat, b.start_beat);
            return o != 0 ? o < 0 : a.key < b.key;
        });
        std::vector<TimedSyllable> kept;
        for (TimedSyllable& it : items) {
            // Notes of a chord become one item: the first text that is not blank wins and the
            // latest end is kept. A silent C and an E with "la" on the same beat give "la" on C.
            if (!kept.empty() && std::fabs(it.start_beat - kept.back().start_beat) < 1e-6) {
                TimedSyllable& k = kept.back();
                if (karaoke_timing_blank(k.text) && !karaoke_timing_blank(it.text)) k.text = it.text;
                k.end_beat = std::max(k.end_beat, it.end_beat);
                continue;
            }
            kept.push_back(std::move(it));
        }
        double last_end = std::numeric_limits<double>::lowest();
        // Reset per track, so a held note cannot lengthen a syllable of another track.
        bool produced = false;
        // An index and not a pointer, because syllables may reallocate as it grows.
        std::size_t last_pushed = 0;
        for (const TimedSyllable& it : kept) {
            double start = seconds(it.start_beat), end = seconds(it.end_beat);
            std::string_view text = it.text;
            bool held = !text.empty() && text.front() == '~';
            while (!text.empty() && text.front() == '~') text.remove_prefix(1);
            KaraokeNote note{start, end, it.key, t};
            // A leading '~' holds the previous syllable if the note begins less than 0.6 s after
            // that one ended. With "la" at 1.0 to 1.5 and "~" at 1.8 to 2.4, "la" now ends at 2.4.
            // Text after the '~' is still sung as its own syllable below.
            if (held && produced && start - last_end < 0.6) {
                KaraokeSyllable& prev = syllables[last_pushed];
                prev.end = std::max(prev.end, end);
                last_end = std::max(last_end, end);
                if (karaoke_timing_blank(text)) {
                    tl.notes.push_back(note);
                    continue;
                }
            }
            // A note without words still counts for the pitch display. It leaves last_end alone,
            // so a later hold is measured from the last sung note.
            if (karaoke_timing_blank(text)) {
                tl.notes.push_back(note);
                continue;
            }
            std::vector<std::string_view> pieces;
            std::size_t at = 0;
            while (at <= text.size()) {
                std::size_t dash = text.find('-', at);
                if (dash == std::string_view::npos) dash = text.size();
                std::string_view piece = text.substr(at, dash - at);
                // Blank pieces are dropped before the time is shared out, so a trailing dash takes
                // no part of the note.
                if (!karaoke_timing_blank(piece)) pieces.push_back(piece);
                at = dash + 1;
            }
            const double P = double(pieces.size());
            for (std::size_t w = 0; w < pieces.size(); ++w) {
                std::string_view piece = pieces[w];
                KaraokeSyllable s;
                s.line_break = piece.find('\n') != std::string_view::npos;
                std::string joined = daw_replace_char_with_str(piece, '\n', "");
                // Must be read before the trim, because a leading space is what marks a new word.
                // The very first syllable counts as a word start without one.
                s.word_start = (!joined.empty() && joined.front() == ' ') || (w == 0 && syllables.empty());
                s.text = std::string(text::ascii_trim(joined));
                // The pieces share the note equally: "hel-lo" on 2.0 to 3.0 gives "hel" until 2.5
                // and "lo" from there. The beat positions are divided the same way.
                s.start = start + (end - start) * double(w) / P;
                s.end = start + (end - start) * double(w + 1) / P;
                s.start_beat = it.start_beat + (it.end_beat - it.start_beat) * double(w) / P;
                s.end_beat = it.start_beat + (it.end_beat - it.start_beat) * double(w + 1) / P;
                s.track = t;
                s.key = it.key;
                syllables.push_back(std::move(s));
                last_pushed = syllables.size() - 1;
            }
            if (!pieces.empty()) produced = true;
            tl.notes.push_back(note);
            last_end = end;
        }
    }
    // Interleaves the tracks by time. Being stable, it keeps the pieces of one note in order, and
    // on equal starts the track listed first stays first.
    std::stable_sort(syllables.begin(), syllables.end(),
                     [](const KaraokeSyllable& a, const KaraokeSyllable& b) { return std::strong_order(a.start, b.start) < 0; });
    std::stable_sort(tl.notes.begin(), tl.notes.end(),
                     [](const KaraokeNote& a, const KaraokeNote& b) { return std::strong_order(a.start, b.start) < 0; });
    KaraokeLine line;
    std::size_t weight = 0;
    for (KaraokeSyllable& s : syllables) {
        if (!line.empty()) {
            double gap = s.start - line.back().end;
            // A line that would outgrow any screen (sung without a rest, a
            // line feed or a space) is cut where it is: the coloured
            // subtitles repeat a line once per syllable, so an uncut line
            // of n syllables would cost n squared.
            bool cut = gap > 1.3 || s.line_break || (weight > 40 && s.word_start) || weight + char_count(s.text) + 1 > kMostLineWeight;
            if (cut) {
                tl.lines.push_back(std::move(line));
                // A moved-from vector has no guaranteed content, so it is emptied before reuse.
                line.clear();
                weight = 0;
            }
        }
        weight += char_count(s.text) + 1;
        line.push_back(std::move(s));
    }
    if (!line.empty()) tl.lines.push_back(std::move(line));
    tl.title = project.name;
    tl.bpm = project.tempo_bpm;
    // The duration follows the project's end, which may lie after the last lyric.
    double end_beat = project_end_beat(project);
    tl.duration = end_beat <= 0.0 ? 0.0 : seconds(end_beat);
    return tl;
}

// The list passed on holds one index, so it never takes the empty-list meaning of every track. An
// index past the end gives no marks.
std::vector<LyricMark> track_lyric_syllables(const Project& project, std::size_t track) {
    std::vector<LyricMark> out;
    for (const KaraokeLine& line : karaoke_line_timing(project, {track}).lines) {
        for (const KaraokeSyllable& s : line) out.push_back({s.text, s.start_beat, s.end_beat, s.word_start});
    }
    return out;
}

// Line i reuses the slot of line i - n. The first pass picks show times in ascending order,
// reading the untrimmed hide time of that earlier line, so the trimming has to wait for a second
// pass.
std::vector<std::pair<double, double>> karaoke_line_windows(const std::vector<KaraokeLine>& lines, std::size_t n,
                                                            double lead, double tail) {
    std::vector<std::pair<double, double>> w(lines.size());
    auto s = [&](std::size_t i) { return lines[i].empty() ? 0.0 : lines[i].front().start; };
    auto e = [&](std::size_t i) { return lines[i].empty() ? 0.0 : lines[i].back().end; };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double show = max_ignoring_nan(s(i) - lead, 0.0);
        if (i > 0) {
            if (n >= 2 && i >= n) {
                show = min_ignoring_nan(max_ignoring_nan(show, w[i - n].second + 0.15), max_ignoring_nan(s(i) - 0.4, 0.0));
            } else if (n == 1) {
                show = min_ignoring_nan(max_ignoring_nan(show, w[i - 1].second + 0.05), max_ignoring_nan(s(i) - 0.2, 0.0));
            }
        }
        w[i] = {show, e(i) + tail};
    }
    for (std::size_t i = 0; i + n < lines.size(); ++i) {
        w[i].second = min_ignoring_nan(w[i].second, max_ignoring_nan(s(i + n) - lead, e(i) + 0.1));
    }
    // One slot shows one line: a line sung right after the previous one
    // (less than 0.3 s later) takes the slot when it is shown, so the two
    // never appear together.
    if (n == 1) {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            // The outer max keeps a window from ending before it begins; it may end up with no
            // length.
            w[i].second = max_ignoring_nan(min_ignoring_nan(w[i].second, w[i + 1].first), w[i].first);
        }
    }
    return w;
}

}  // namespace tovu::daw::notation
