#include "notation/engrave.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "notation/engrave_staff.h"
#include "notation/svg_format.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::notation {

namespace {

constexpr const char* kUiFont = "'Segoe UI',Arial,sans-serif";

struct Candidate {
    double beats;
    int value;
    bool dotted;
};
constexpr Candidate kCandidates[] = {{4, 0, false},   {3, 1, true},    {2, 1, false},    {1.5, 2, true},
                                     {1, 2, false},   {0.75, 3, true}, {0.5, 3, false},  {0.375, 4, true},
                                     {0.25, 4, false}, {0.125, 5, false}};

bool engrave_ascii_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::u32string engrave_decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out.push_back(text::utf8_decode(s, i));
    return out;
}

std::string engrave_encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) text::utf8_append(out, c);
    return out;
}

struct Frame {
    std::string& out;
    std::string ink;
    std::string staff_line;

    void line(double x1, double y1, double x2, double y2, std::string_view colour, std::string_view width,
              std::string_view tail = "") {
        out += "<line x1=\"" + f1(x1) + "\" y1=\"" + f1(y1) + "\" x2=\"" + f1(x2) + "\" y2=\"" + f1(y2) +
               "\" stroke=\"";
        out.append(colour).append("\" stroke-width=\"").append(width).append("\"").append(tail).append("/>\n");
    }
    void dot(double x, double y, double r) {
        out += "<circle cx=\"" + f1(x) + "\" cy=\"" + f1(y) + "\" r=\"" + f1(r) + "\" fill=\"" + ink + "\"/>\n";
    }
    static std::string pt(double x, double y) { return f1(x) + " " + f1(y); }

    void clef(const PlacedStaff& s) {
        double y = s.y;
        if (s.clef == kClefTreble) {
            out += "<g fill=\"none\" stroke=\"" + ink + "\" stroke-width=\"1.7\" stroke-linecap=\"round\"><path d=\"M" +
                   pt(167.45, y + 12.35) + " C" + pt(162.7, y + 20.9) + " " + pt(174.1, y + 22.8) + " " +
                   pt(176.95, y + 11.4) + "\"/><circle cx=\"" + f1(175.05) + "\" cy=\"" + f1(y - 9.975) + "\" r=\"" +
                   f1(9.5) + "\"/><path d=\"M" + pt(176.95, y + 11.4) + " C" + pt(176.0, y - 34.2) + " " +
                   pt(184.55, y - 47.5) + " " + pt(173.15, y - 49.4) + "\"/></g>\n";
            dot(167.45, y + 12.35, 3.61);
        } else if (s.clef == kClefBass) {
            double f = y - 28.5;
            dot(170.3, f, 5.225);
            out += "<path d=\"M" + pt(170.3, f) + " C" + pt(177.9, f - 8.55) + " " + pt(190.25, f - 2.85) + " " +
                   pt(187.4, f + 9.5) + " C" + pt(184.55, f + 19) + " " + pt(175.05, f + 24.7) + " " +
                   pt(164.6, f + 30.4) + "\" fill=\"none\" stroke=\"" + ink +
                   "\" stroke-width=\"1.8\" stroke-linecap=\"round\"/>\n";
            out += "<circle cx=\"" + f1(195.0) + "\" cy=\"" + f1(f - 4.75) + "\" r=\"" + f1(2.66) + "\" fill=\"" + ink +
                   "\"/><circle cx=\"" + f1(195.0) + "\" cy=\"" + f1(f + 4.75) + "\" r=\"" + f1(2.66) + "\" fill=\"" +
                   ink + "\"/>\n";
        } else {
            double g = y - 28.5;
            out += "<rect x=\"" + f1(170.3) + "\" y=\"" + f1(g) + "\" width=\"" + f1(4.275) + "\" height=\"" + f1(19) +
                   "\" fill=\"" + ink + "\"/><rect x=\"" + f1(178.85) + "\" y=\"" + f1(g) + "\" width=\"" + f1(4.275) +
                   "\" height=\"" + f1(19) + "\" fill=\"" + ink + "\"/>\n";
        }
    }
};

void block_rest(std::string& out, double x, double y, const std::string& colour) {
    out += "<rect x=\"" + f1(x) + "\" y=\"" + f1(y) + "\" width=\"" + f1(15.2) + "\" height=\"" + f1(5.225) +
           "\" fill=\"" + colour + "\"/>\n";
}

void draw_rest(std::string& out, double value, double x, double y, const std::string& colour) {
    double m = y - 19.0;
    if (value == 4) {
        block_rest(out, x - 7.6, y - 28.5, colour);
    } else if (value == 2) {
        block_rest(out, x - 7.6, m - 5.225, colour);
    } else if (value == 1) {
        out += "<path d=\"M" + f1(x - 2.85) + " " + f1(m - 13.3) + " l" + f1(6.65) + " " + f1(6.65) + " l" +
               f1(-7.6) + " " + f1(8.55) + " l" + f1(7.6) + " " + f1(7.6) + " c" + f1(-6.65) + " " + f1(0.95) + " " +
               f1(-5.7) + " " + f1(5.7) + " " + f1(-0.95) + " " + f1(8.55) + "\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"1.8\" stroke-linejoin=\"round\"/>\n";
    } else {
        // One flag for an eighth, two for a sixteenth, three for a
        // thirty-second, down a stem that grows a staff space a flag.
        const int flags = value >= 0.5 ? 1 : value >= 0.25 ? 2 : 3;
        for (int k = 0; k < flags; ++k)
            out += "<circle cx=\"" + f1(x - 3.8 - 1.9 * k) + "\" cy=\"" + f1(m - 5.7 + 9.5 * k) + "\" r=\"" + f1(2.85) +
                   "\" fill=\"" + colour + "\"/>\n";
        const double drop = 13.3 + 9.5 * (flags - 1);
        out += "<path d=\"M" + f1(x + 3.325) + " " + f1(m - 3.8) + " l" + f1(-6.65 * drop / 13.3) + " " + f1(drop) +
               "\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>\n";
    }
}

// Whole, half, quarter, eighth, sixteenth and thirty-second rests over the
// empty stretches of every bar.
void write_rests(std::string& out, const std::vector<StaffNote>& notes, const PlacedStaff& staff,
                 const SystemSpan& span, const std::string& colour) {
    for (std::uint64_t i = 0; i < span.bar_count; ++i) {
        double b0 = span.start_beat + 4.0 * double(i);
        std::vector<std::pair<double, double>> spans;
        for (const StaffNote& n : notes) spans.emplace_back(n.start, n.end);
        for (const BarRest& r : bar_rests(spans, b0)) {
            double x = 216.0 + (r.start - span.start_beat) / 4.0 * span.bar_width + 14.0 + 4.0;
            if (r.beats == 4) x = 216.0 + (double(i) + 0.5) * span.bar_width;
            draw_rest(out, r.beats, x, staff.y, colour);
        }
    }
}

}  // namespace

std::vector<BarRest> bar_rests(const std::vector<std::pair<double, double>>& notes, double bar_start) {
    const double b0 = bar_start, b1 = bar_start + 4.0;
    std::vector<std::pair<double, double>> spans;
    for (const auto& [start, end] : notes)
        if (end > b0 && start < b1) spans.emplace_back(std::max(start, b0), std::min(end, b1));
    std::stable_sort(spans.begin(), spans.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    // Gaps are read on the thirty-second grid the shown values live on: a
    // note played a little short leaves no sliver, and every rest starts
    // where a value can.
    constexpr double kGrid = 0.125;
    auto on_grid = [&](double beat) { return b0 + std::round((beat - b0) / kGrid) * kGrid; };
    std::vector<std::pair<double, double>> gaps;
    double cursor = b0;
    for (const auto& s : spans) {
        if (on_grid(s.first) > on_grid(cursor)) gaps.emplace_back(on_grid(cursor), on_grid(s.first));
        cursor = std::max(cursor, s.second);
    }
    if (b1 > on_grid(cursor)) gaps.emplace_back(on_grid(cursor), b1);
    std::vector<BarRest> out;
    for (const auto& [g0, g1] : gaps) {
        if (std::fabs(g0 - b0) < 0.000001 && std::fabs(g1 - b1) < 0.000001) {
            out.push_back({b0, 4});
            continue;
        }
        // Each rest is the longest value that fits and starts on a beat of
        // its own length (a half on beat 1 or 3), so the beats stay readable.
        double p = g0;
        while (g1 - p > 0.000001) {
            const double at = p - b0;
            double value = kGrid;
            for (double v : {2.0, 1.0, 0.5, 0.25}) {
                if (g1 - p >= v - 0.000001 && std::fabs(at / v - std::round(at / v)) < 0.000001) {
                    value = v;
                    break;
                }
            }
            out.push_back({p, value});
            p += value;
        }
    }
    return out;
}

SheetPalette sheet_palette(bool dark) {
    if (dark) return {0x0e1118, 0xe8edf5, 0x2b3340, 0x161b25};
    return {};
}

SnappedLength snap_length(double beats) {
    const Candidate* best = &kCandidates[0];
    for (const Candidate& c : kCandidates) {
        if (std::fabs(c.beats - beats) < std::fabs(best->beats - beats)) best = &c;
    }
    return {best->beats, best->value, best->dotted};
}

std::vector<std::string> part_name_lines(std::string_view raw) {
    std::string_view name = text::utf8_trim(raw);
    std::size_t p = name.rfind(" (");
    if (!name.empty() && name.back() == ')' && p != std::string_view::npos) {
        std::string_view outer = text::utf8_trim(name.substr(0, p));
        std::string_view inner = text::utf8_trim(name.substr(p + 2, name.size() - 1 - (p + 2)));
        if (engrave_ascii_equal_nocase(outer, inner)) name = outer;
    }
    std::u32string chars = engrave_decode(name);
    std::vector<std::u32string> words;
    for (std::size_t i = 0; i < chars.size();) {
        while (i < chars.size() && text::is_unicode_space(chars[i])) ++i;
        std::size_t j = i;
        while (j < chars.size() && !text::is_unicode_space(chars[j])) ++j;
        if (j > i) words.push_back(chars.substr(i, j - i));
        i = j;
    }
    std::vector<std::u32string> lines;
    for (const std::u32string& w : words) {
        if (!lines.empty() && lines.back().size() + w.size() + 1 <= 17) {
            lines.back() += U' ';
            lines.back() += w;
        } else {
            lines.push_back(w);
        }
    }
    if (lines.size() > 2) lines.resize(2);
    std::vector<std::string> out;
    for (std::u32string& l : lines) {
        if (l.size() >= 19) l = l.substr(0, 17) + U"\u2026";
        out.push_back(engrave_encode(l));
    }
    return out;
}

EngravedSystem render_score_svg(EngraveContext& ctx, const std::vector<Track>& tracks, std::size_t track_index,
                                const std::vector<SheetNote>& notes, bool is_drums,
                                const std::vector<LyricMark>& lyrics, const SystemSpan& span) {
    const Track& track = tracks.at(track_index);
    std::string out;
    std::string ink = hex_colour(ctx.palette.ink);
    Frame fr{out, ink, hex_colour(mix_colour(ctx.palette.ink, ctx.palette.paper, 0.2f))};
    std::string rest_colour = hex_colour(mix_colour(ctx.palette.ink, ctx.palette.paper, 0.15f));
    double end_beat = span.start_beat + 4.0 * double(span.bar_count);
    double end_x = 216.0 + double(span.bar_count) * span.bar_width;

    std::vector<SheetNote> visible;
    for (const SheetNote& n : notes) {
        if (n.start < end_beat && n.end > span.start_beat) visible.push_back(n);
    }
    StaffPlan plan = plan_staff(notes, visible, is_drums);
    double y0 = span.top_y + plan.above + 38.0;
    std::vector<PlacedStaff> staves;
    if (is_drums) staves.push_back({y0, kClefPercussion, 0});
    else if (plan.grand) staves = {{y0, kClefTreble, 30}, {y0 + plan.gap + 38.0, kClefBass, 18}};
    else staves.push_back({y0, plan.clef, plan.clef == kClefTreble ? 30 : 18});
    double y_last = staves.back().y;

    ctx.staff_placements.push_back({ctx.page_index, staves, track_index, span.start_beat, end_beat, 216.0,
                                    span.bar_width, y0 - 38.0, y_last});

    out += "<rect x=\"40\" y=\"" + f1(y0 - 40.0) + "\" width=\"3\" height=\"" + f1(42.0 + y_last - y0) + "\" fill=\"" +
           hex_colour(track.color) + "\"/>\n";
    std::vector<std::string> name_lines = part_name_lines(track.name);
    for (std::size_t i = 0; i < name_lines.size(); ++i) {
        double y = (y0 + y_last) / 2.0 + 4.0 + 14.0 * (double(i) - double(name_lines.size() - 1) / 2.0);
        svg_text(out, 52, y, 11.5, ink, "start", kUiFont, name_lines[i], "font-weight=\"600\"");
    }

    for (const PlacedStaff& s : staves) {
        double y = s.y, top = y - 38.0;
        for (double dy : {0.0, 9.5, 19.0, 28.5, 38.0}) fr.line(164, y - dy, end_x, y - dy, fr.staff_line, "0.9");
        fr.clef(s);
        if (span.show_time_signature) {
            svg_text(out, 210, y - 20, 19, ink, "middle", kUiFont, "4", "font-weight=\"bold\"");
            svg_text(out, 210, y - 1, 19, ink, "middle", kUiFont, "4", "font-weight=\"bold\"");
        }
        for (std::uint64_t i = 0; i <= span.bar_count; ++i) {
            double x = 216.0 + double(i) * span.bar_width;
            bool closing = i == span.bar_count && span.is_last_system;
            fr.line(x, top, x, y, ink, shortest(closing ? 2.6 : 1.0));
        }
        fr.line(164, top, 164, y, ink, "1.6");
    }
    if (plan.grand && staves.size() == 2) {
        double t = staves[0].y - 38.0, b = staves[1].y, m = (t + b) / 2.0;
        fr.line(164, t, 164, b, ink, "1.6");
        auto pt = Frame::pt;
        out += "<path d=\"M" + pt(158, t) + " C" + pt(146, t + 18) + " " + pt(162, m - 12) + " " + pt(148, m) + " C" +
               pt(162, m + 12) + " " + pt(146, b - 18) + " " + pt(158, b) + "\" fill=\"none\" stroke=\"" + ink +
               "\" stroke-width=\"2.2\"/>\n";
        for (std::uint64_t i = 0; i <= span.bar_count; ++i) {
            double x = 216.0 + double(i) * span.bar_width;
            fr.line(x, t, x, staves[0].y, ink, "1");
            fr.line(x, staves[0].y, x, staves[1].y - 38.0, ink, "1", " opacity=\"0.0\"");
        }
    }

    auto per_staff = distribute_notes(notes, span.start_beat, end_beat, staves, plan);
    for (std::size_t k = 0; k < staves.size(); ++k) {
        write_rests(out, per_staff[k], staves[k], span, rest_colour);
        engrave_staff_chords(out, ctx, track_index, per_staff[k], staves[k], span, track.color & 0xFFFFFF);
    }

    if (!lyrics.empty()) {
        double y = y_last + plan.below + 10.0;
        double min_x = std::numeric_limits<double>::lowest();
        for (const LyricMark& l : lyrics) {
            if (!(span.start_beat <= l.start_beat && l.start_beat < end_beat)) continue;
            double x = 216.0 + (l.start_beat - span.start_beat) / 4.0 * span.bar_width + 14.0 - 7.41;
            if (x < min_x) continue;
            std::string shown = l.word_start ? l.text : "-" + l.text;
            svg_text(out, x, y, 12, ink, "start", ctx.lyric_font, shown, "");
            min_x = x + 6.0 + 6.5 * double(char_count(shown));
        }
    }

    double height = plan.above + 38.0 + (plan.grand ? plan.gap + 38.0 : 0.0) + plan.below + (lyrics.empty() ? 0.0 : 20.0);
    return {std::move(out), height};
}

}  // namespace tovu::daw::notation
