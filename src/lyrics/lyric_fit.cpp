/*
 * Spreads the syllables of a lyric over the notes of a melody and returns one lyric string per
 * note, in the order of the input notes. fit_lyrics drives it: notes are gathered into groups,
 * short ornaments are set aside, lines are matched to spans or phrases of the remaining groups,
 * and each line's syllables are dealt out inside its share. Three index spaces meet here: a sung
 * position indexes `sung` (or a `list`), its entry indexes `groups`, and a group's members index
 * the notes. Nothing is kept between calls.
 */
#include "lyrics/lyric_fit.h"

#include "lyrics/fit_steps.h"
#include "lyrics/list_steps.h"
#include "lyrics/lyric_chars.h"
#include "lyrics/lyric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tovu::lyrics {

namespace {

// Marks a table cell no split has reached in align_piece; its negative means "no candidate yet" in
// the melisma search.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The whole field must be one finite number: "", "0.3x" and "inf" give nothing, and the caller
// then keeps its default.
std::optional<double> read_decimal(std::string_view s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Returns at least one field even for empty text, which is why parse_fit_mode may read f[0]
// unchecked. Empty fields are kept, so later ones don't shift.
std::vector<std::string> split_fields(std::string_view s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t c = s.find(':', start);
        out.emplace_back(s.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
        if (c == std::string_view::npos) return out;
        start = c + 1;
    }
}

}  // namespace

std::optional<LyricFitOptions> parse_fit_mode(std::string_view text) {
    const std::vector<std::string> f = split_fields(text);
    if (f[0] != "fit") return std::nullopt;
    // A field that is missing or not recognized leaves its default in place. "fit:even:1:9" gives
    // Even, cycling and an ornament length clamped from 9 to 4; "shape" sets its flag and leaves
    // the mode at Auto.
    LyricFitOptions o;
    if (f.size() > 1) {
        if (f[1] == "even") o.mode = LyricFitMode::Even;
        else if (f[1] == "strict") o.mode = LyricFitMode::Strict;
        else if (f[1] == "shape") o.shape = true;
    }
    if (f.size() > 2 && f[2] == "1") o.cycle = true;
    // A length of 0 is allowed and turns ornaments off in fit_lyrics.
    if (f.size() > 3) if (auto v = read_decimal(f[3])) o.ornament_len = std::clamp(*v, 0.0, 4.0);
    if (f.size() > 4 && f[4] == "top") o.top = true;
    if (f.size() > 5) if (auto v = read_decimal(f[5])) o.phrase_rest = std::clamp(*v, 0.25, 16.0);
    if (f.size() > 6) o.language = lyric_language_code(f[6]);
    return o;
}

std::vector<NoteGroup> group_note_onsets(const std::vector<LyricNote>& notes) {
    std::vector<NoteGroup> groups;
    for (std::size_t i : order_notes_by_onset(notes)) {
        const LyricNote& n = notes[i];
        // The window is measured from the start of the group, not from the note added last, so
        // close notes can't chain into one long group: starts of 0, 0.05 and 0.08 give {0, 0.05}
        // and {0.08}.
        if (!groups.empty() && n.start - groups.back().start < 0.06) {
            NoteGroup& g = groups.back();
            g.members.push_back(i);
            // The group is as long as its longest member, counted from the group's start even when
            // that member begins slightly later.
            g.len = std::fmax(g.len, n.len);
            g.end = g.start + g.len;
            // With equal keys the note visited later becomes the top one.
            if (n.key >= notes[g.top].key) g.top = i;
            continue;
        }
        groups.push_back({{i}, n.start, n.len, n.start + n.len, i});
    }
    return groups;
}

namespace {

using LineSpans = std::vector<std::pair<std::size_t, std::size_t>>;

// A lyric sheet and a melody whose table of lines by sung positions stays
// within this are aligned whole (every song section and clip of common
// size); past it, in pieces of kPieceLines lines, so the table and the
// time grow with the text, not with its square.
constexpr std::size_t kWholeAlignCells = std::size_t{1} << 18;
constexpr std::size_t kPieceLines = 32;

// The first three members refer to the caller's vectors, so this must not outlive the call.
// `counts` goes by line, `breaks` by sung position. `longs_before` has one entry more than there
// are positions, so the long groups in [a, b) are the difference of two entries.
struct AlignInput {
    const std::vector<NoteGroup>& groups;
    const std::vector<std::size_t>& sung;
    const std::vector<std::size_t>& counts;
    std::vector<double> breaks;
    std::vector<std::size_t> longs_before;  // long groups among the first p sung positions
};

// Lines [l0, l1) onto sung positions [p0, p1) (at least one position a
// line), the first line starting at p0 and the last ending at p1. The
// spans are written into `spans`; false when no split exists.
bool align_piece(const AlignInput& in, std::size_t l0, std::size_t l1, std::size_t p0, std::size_t p1,
                 LineSpans& spans, AlignWork* work) {
    const std::size_t L = l1 - l0, P = p1 - p0;
    if (L == 0 || L > P) return false;
    if (work) work->largest_table = std::max(work->largest_table, (L + 1) * (P + 1));
    // cost[k][b] is the lowest cost of laying the first k lines of the piece on its first b
    // positions, and back[k][b] is where line k starts in that solution. Both count from l0 and
    // p0, not from the start of the sheet.
    std::vector<std::vector<double>> cost(L + 1, std::vector<double>(P + 1, kInf));
    std::vector<std::vector<std::size_t>> back(L + 1, std::vector<std::size_t>(P + 1, 0));
    cost[0][0] = 0;
    // Cost of line k (from 1) on positions [a, b), which must not be empty because Q divides. Long
    // groups can take a second syllable, so 4 groups with one long among them hold 5: 6 syllables
    // cost 25, 5 cost 0.1, 4 cost nothing and 3 cost 0.15. Ending on a group of 0.75 beats or more
    // earns 0.5.
    auto line_cost = [&](std::size_t k, std::size_t a, std::size_t b) {
        const double Q = static_cast<double>(b - a);
        const std::size_t longs = in.longs_before[p0 + b] - in.longs_before[p0 + a];
        const double Pc = Q + static_cast<double>(longs);
        const double R = static_cast<double>(in.counts[l0 + k - 1]);
        double c;
        if (R > Pc) c = (R - Pc) * 25;
        else if (R > Q) c = (R - Q) * 0.4 / Q;
        else c = (Q - R) * 0.6 / Q;
        // Starting at a natural break lowers the cost by at most 7.2, less than the 25 that one
        // syllable over capacity adds. The first line of the sheet has a fixed start, so it gets
        // no such bonus.
        if (l0 + k > 1) c -= 1.2 * std::clamp(in.breaks[p0 + a], 0.0, 6.0);
        if (in.groups[in.sung[p0 + b - 1]].len >= 0.75) c -= 0.5;
        return c;
    };
    for (std::size_t k = 1; k <= L; ++k) {
        const std::size_t b_lo = k == L ? P : k, b_hi = k == L ? P : P - L + k;
        // Line k - 1 ends no later than the lines after it allow.
        const std::size_t a_top = k == 1 ? 0 : P - L + k - 1;
        for (std::size_t b = b_lo; b <= b_hi; ++b) {
            // Keeps a below b, so that no line gets an empty span.
            const std::size_t a_end = std::min(b, a_top + 1);
            for (std::size_t a = k - 1; a < a_end; ++a) {
                if (!std::isfinite(cost[k - 1][a])) continue;
                if (work) ++work->line_costs;
                const double total = cost[k - 1][a] + line_cost(k, a, b);
                // Strictly lower, so among equal costs the earliest start stays.
                if (total < cost[k][b]) {
                    cost[k][b] = total;
                    back[k][b] = a;
                }
            }
        }
    }
    if (!std::isfinite(cost[L][P])) return false;
    // Walks back from the last line. The start of each line is the end of the one before, so the
    // spans touch and cover [p0, p1) without gaps.
    std::size_t b = P;
    for (std::size_t k = L; k >= 1; --k) {
        spans[l0 + k - 1] = {p0 + back[k][b], p0 + b};
        b = back[k][b];
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::pair<std::size_t, std::size_t>>> align_lines_to_groups(
    const std::vector<NoteGroup>& groups, const std::vector<std::size_t>& sung,
    const std::vector<std::size_t>& counts, AlignWork* work) {
    const std::size_t L = counts.size(), P = sung.size();
    if (L == 0 || L > P) return std::nullopt;
    AlignInput in{groups, sung, counts, onset_break_scores(groups, sung), std::vector<std::size_t>(P + 1, 0)};
    // 0.9 beats is also the length from which the first pass in assign_line_syllables gives a
    // group a second syllable.
    for (std::size_t p = 0; p < P; ++p) in.longs_before[p + 1] = in.longs_before[p] + (groups[sung[p]].len >= 0.9);
    LineSpans spans(L);
    if (L * P <= kWholeAlignCells) {
        if (!align_piece(in, 0, L, 0, P, spans, work)) return std::nullopt;
        return spans;
    }
    // Each piece of lines takes the positions its share of the syllables
    // reaches, past one position a line.
    std::vector<std::uint64_t> syllables_before(L + 1, 0);
    // The total divides in `boundary`, so the counts may not all be zero; fit_lyrics passes at
    // least 1 for each line.
    for (std::size_t k = 0; k < L; ++k) syllables_before[k + 1] = syllables_before[k] + counts[k];
    const auto boundary = [&](std::size_t l) {
        const std::uint64_t spare = P - L;
        const long double share = static_cast<long double>(spare) * static_cast<long double>(syllables_before[l]) /
                                  static_cast<long double>(syllables_before[L]);
        return std::min<std::size_t>(l + static_cast<std::size_t>(share), l == L ? P : P - (L - l));
    };
    // Neighbouring pieces use the same boundary value, so their spans join up, and align_piece
    // writes them under their line numbers in the whole sheet.
    for (std::size_t l0 = 0; l0 < L; l0 += kPieceLines) {
        const std::size_t l1 = std::min(L, l0 + kPieceLines);
        if (!align_piece(in, l0, l1, boundary(l0), l1 == L ? P : boundary(l1), spans, work)) return std::nullopt;
    }
    return spans;
}

// out[i] belongs to the group list[i]. An entry left empty means that no syllable starts there,
// and fit_lyrics writes it as "".
std::vector<std::optional<std::vector<std::string>>> assign_line_syllables(
    const std::vector<NoteGroup>& groups, const std::vector<std::size_t>& list,
    const std::vector<std::string>& syl, LyricFitMode mode, bool cycle) {
    const std::size_t Gp = list.size(), S = syl.size();
    std::vector<std::optional<std::vector<std::string>>> out(Gp);
    if (Gp == 0 || S == 0) return out;
    auto give = [&](std::size_t g, std::size_t from, std::size_t to) {
        if (to <= from) return;
        out[g] = std::vector<std::string>(syl.begin() + static_cast<std::ptrdiff_t>(from),
                                          syl.begin() + static_cast<std::ptrdiff_t>(to));
    };
    // Cycling comes before the mode, but only when the syllables run short; otherwise the mode
    // decides as usual.
    if (cycle && S < Gp) return syllables_cycled(syl, Gp);
    if (mode == LyricFitMode::Even) {
        if (Gp < S) return syllables_spread_in_groups(syl, Gp);
        // Fewer syllables: each starts on the note its share of the line
        // reaches, the notes between hold.
        for (std::size_t u = 0; u < S; ++u) give(u * Gp / S, u, u + 1);
        return out;
    }
    // Strict ends here whatever the counts are, and so does Auto when they match; below this only
    // Auto with unequal counts is left.
    if (mode != LyricFitMode::Auto || S == Gp) return syllables_one_per_note(syl, Gp);
    const auto len_of = [&](std::size_t i) { return groups[list[i]].len; };
    if (S > Gp) {
        // Each group starts with one syllable, and the extras go one by one to the group with the
        // most length per syllable. The passes first fill groups of 0.9 beats, then 0.5, then any
        // length, and after that raise the cap step by step. Lengths 1, 0.5 and 0.25 with 5
        // syllables end as 2, 2, 1. The last pass has no cap and takes whatever remains.
        std::vector<std::size_t> count(Gp, 1);
        std::size_t extras = S - Gp;
        struct Pass { double min_len; std::size_t max_count; };
        static constexpr Pass kPasses[] = {{0.9, 1}, {0.5, 1}, {0.0, 1}, {0.0, 2}, {0.0, 3},
                                           {0.0, std::numeric_limits<std::size_t>::max()}};
        for (const Pass& pass : kPasses) {
            while (extras > 0) {
                std::optional<std::size_t> best;
                double best_v = 0;
                for (std::size_t i = 0; i < Gp; ++i) {
                    if (!(len_of(i) >= pass.min_len) || count[i] > pass.max_count) continue;
                    const double v = len_of(i) / static_cast<double>(count[i]);
                    // The small margin keeps rounding from deciding between equal groups; the
                    // earlier one wins.
                    if (!best || v > best_v + 1e-9) { best = i; best_v = v; }
                }
                if (!best) break;
                ++count[*best];
                --extras;
            }
        }
        return syllables_by_counts(syl, count);
    }
    // A melisma: fewer syllables than groups.
    std::size_t e = Gp - 1;
    // `e` is the position meant for the last syllable. When the final group is short, a longer one
    // near the end is looked for instead. At least three groups are needed, or Gp - 3 would wrap
    // around.
    if (Gp > 2 && len_of(Gp - 1) < 0.5) {
        std::vector<double> lengths(Gp);
        for (std::size_t i = 0; i < Gp; ++i) lengths[i] = len_of(i);
        std::vector<std::size_t> positions(Gp);
        for (std::size_t i = 0; i < Gp; ++i) positions[i] = i;
        if (const auto p = find_long_note_back(Gp - 3, Gp, positions, lengths)) e = *p;
    }
    // Leaves a position for each of the S - 1 syllables before the last one.
    e = std::max(e, S - 1);
    const std::vector<double> breaks = onset_break_scores(groups, list);
    // c[k] is the position where syllable k starts. c[0] stays 0 and the values strictly rise, so
    // no syllable overwrites another.
    std::vector<std::size_t> c(S, 0);
    for (std::size_t k = 1; k < S; ++k) {
        // From three syllables on, the last one goes to `e` directly and the middle ones are
        // spaced between 0 and `e`. With two, the second is searched for like a middle one, over
        // the whole line.
        if (S >= 3 && k == S - 1) {
            c[k] = std::min(std::max(c[k - 1] + 1, e), Gp - 1);
            continue;
        }
        const double W = S < 3 ? static_cast<double>(Gp) : static_cast<double>(e);
        const double D = S < 3 ? static_cast<double>(S) : static_cast<double>(S - 1);
        // `t` is the evenly spaced target and `h` how far the search may stray from it. With 7
        // groups, 3 syllables and e = 6, syllable 1 has t = 3 and h = 1.5, so positions 2 to 4 are
        // weighed.
        const double t = static_cast<double>(k) * W / D;
        const double h = std::max(0.5 * W / D, 1.0);
        // The furthest start that still leaves one position for each later syllable.
        const long long lim = S < 3 ? static_cast<long long>(Gp - S + k) : static_cast<long long>(e + k + 1) - static_cast<long long>(S);
        // The order of these bounds matters: `lo` moves past the previous syllable, then both
        // bounds are held to `lim`, and last `hi` is raised to `lo`, so at least one position is
        // weighed.
        long long lo = std::max(0LL, static_cast<long long>(std::ceil(t - h)));
        lo = std::max(lo, static_cast<long long>(c[k - 1] + 1));
        lo = std::min(lo, lim);
        long long hi = std::min(static_cast<long long>(std::floor(t + h)), lim);
        hi = std::max(hi, lo);
        std::size_t best = static_cast<std::size_t>(std::max(0LL, lo));
        double best_v = -kInf;
        for (long long pos = std::max(0LL, lo); pos <= hi; ++pos) {
            const auto p = static_cast<std::size_t>(pos);
            if (p >= Gp) break;
            // p is never 0 here: the first syllable keeps the first note.
            const double v = breaks[p] - 0.3 * std::fabs(static_cast<double>(p) - t);
            if (best_v == -kInf || v > best_v + 1e-9) { best = p; best_v = v; }
        }
        c[k] = best;
    }
    for (std::size_t k = 0; k < S; ++k) give(c[k], k, k + 1);
    return out;
}

void assign_group_lyric(bool top, std::vector<std::string>& lyrics, const NoteGroup& group, const std::string& text) {
    assign_chord_lyric(top, lyrics, group.members, group.top, text);
}

LyricFitResult fit_lyrics(const std::vector<LyricNote>& notes, const std::vector<std::vector<std::string>>& lines,
                          const LyricFitOptions& opt) {
    LyricFitResult r;
    r.lyrics.assign(notes.size(), std::string());
    const std::vector<NoteGroup> groups = group_note_onsets(notes);
    std::vector<std::string> flat;
    for (const auto& line : lines) {
        for (const std::string& s : line) {
            flat.push_back(s);
            // An empty syllable keeps its place in the line but isn't counted; it is written as a
            // hold further down.
            r.syllables += !s.empty();
        }
    }
    for (const NoteGroup& g : groups) r.chord_groups += g.members.size() >= 2;
    r.lines = lines.size();
    r.groups = groups.size();
    // Without groups or syllables all lyrics stay "", and `phrases` and `sung_groups` stay 0.
    if (groups.empty() || flat.empty()) return r;

    std::vector<bool> ornament(groups.size(), false);
    // Starts at 1, so the first group is always sung and `sung` is not empty. With the default of
    // 0.3, a group of 0.25 beats right after another one is an ornament, but after a rest of half
    // a beat it is sung.
    for (std::size_t i = 1; i < groups.size(); ++i) {
        ornament[i] = opt.ornament_len > 0 && groups[i].len < opt.ornament_len &&
                      groups[i].start - groups[i - 1].end < 0.5;
    }
    std::vector<std::size_t> sung;
    for (std::size_t i = 0; i < groups.size(); ++i) if (!ornament[i]) sung.push_back(i);
    const std::size_t P = sung.size();
    std::vector<std::vector<std::size_t>> phrases;
    for (std::size_t p = 0; p < P; ++p) {
        // The rest is measured between sung groups, so an ornament in between doesn't split or
        // shorten it.
        if (p == 0 || groups[sung[p]].start - groups[sung[p - 1]].end >= opt.phrase_rest) phrases.emplace_back();
        phrases.back().push_back(sung[p]);
    }
    const std::size_t L = lines.size();
    std::vector<std::size_t> counts;
    for (const auto& line : lines) {
        std::size_t n = 0;
        for (const std::string& s : line) n += !s.empty();
        // A line without syllables still asks for one position.
        counts.push_back(std::max<std::size_t>(n, 1));
    }
    std::vector<std::optional<std::vector<std::string>>> assigned(groups.size());
    auto apply = [&](const std::vector<std::size_t>& list, const std::vector<std::string>& syl) {
        const auto res = assign_line_syllables(groups, list, syl, opt.mode, opt.cycle);
        for (std::size_t i = 0; i < list.size(); ++i) assigned[list[i]] = res[i];
    };
    // Each phrase then takes one whole line in turn: 2 lines on 4 phrases are sung 0, 1, 0, 1,
    // with no alignment.
    const bool cycling = opt.cycle && L < phrases.size() && phrases.size() >= 2 && L >= 2;
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> spans;
    if (!cycling && L >= 2) spans = align_lines_to_groups(groups, sung, counts);
    if (cycling) {
        for (std::size_t j = 0; j < phrases.size(); ++j) apply(phrases[j], lines[j % L]);
    } else if (spans) {
        for (std::size_t k = 0; k < L; ++k) {
            const std::vector<std::size_t> list(sung.begin() + static_cast<std::ptrdiff_t>((*spans)[k].first),
                                                sung.begin() + static_cast<std::ptrdiff_t>((*spans)[k].second));
            apply(list, lines[k]);
        }
    } else {
        // Reached with a single line, or when there are more lines than sung groups: the line
        // breaks are dropped and all syllables are spread as one run.
        apply(sung, flat);
    }
    for (std::size_t g : sung) {
        std::string text;
        // {"la", "li"} becomes "la-li", {"", "la"} becomes "~la" and {""} becomes "~". A group
        // with no entry keeps "".
        if (const auto& a = assigned[g]) {
            std::string joined;
            for (const std::string& s : *a) {
                if (s.empty()) continue;
                if (!joined.empty()) joined += '-';
                joined += s;
            }
            if (joined.empty()) text = "~";
            else text = (a->front().empty() ? "~" : "") + joined;
        }
        assign_group_lyric(opt.top, r.lyrics, groups[g], text);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (ornament[i]) assign_group_lyric(opt.top, r.lyrics, groups[i], "~");
    }
    r.phrases = phrases.size();
    r.sung_groups = P;
    return r;
}

LyricFitResult fit_lyrics_phonemes(const std::vector<LyricNote>& notes, std::string_view lyric_text,
                                   const LyricFitOptions& opt) {
    return fit_lyrics(notes, line_sung_syllables(lyric_text_lines(lyric_text), opt), opt);
}

LyricFitResult fit_lyrics_to_notes(const std::vector<LyricNote>& notes, std::string_view lyric_text,
                                   const LyricFitOptions& opt) {
    return fit_lyrics(notes, line_syllable_tokens(lyric_text_lines(lyric_text), opt), opt);
}

}  // namespace tovu::lyrics
