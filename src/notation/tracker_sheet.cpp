/*
 * Prints a tracker view as SVG page bodies, one for each printed pattern and each group of columns
 * that fits the page width. parse_tracker_sheet_options turns key=value text into options;
 * tracker_svg derives row height, font and column width from them, picks columns with
 * tracker_column_chosen and fetches the cells of one pattern and group at a time from
 * notes_to_tracker_rows. Time is in beats, and a row lasts 1 / rows_per_beat of one. The page
 * total is known only at the end, so footers are appended in a last pass.
 */
#include "notation/tracker_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "notation/karaoke_timing.h"
#include "notation/svg_format.h"
#include "platform/number_cast.h"
#include "text/xml_text.h"

namespace tovu::daw::notation {

namespace {

// Font names use single quotes because the lists go inside double-quoted attributes.
constexpr const char* kSans = "'Segoe UI',Arial,sans-serif";
// Indexed by key % 12. Names are two characters wide so that the octave digit lines up: key 60
// prints C-5 and key 61 C#5.
constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

std::string_view tracker_sheet_trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// palette fills these by position, so moving a field means changing both of its lists, or colours
// swap without a compile error.
struct Palette {
    std::string bg, text, dim, accent, ins, vol, end, audio, rule;
};

Palette palette(bool dark) {
    if (dark) return {"#0e1118", "#e8edf5", "#70747b", "#7d88ff", "#e0b030", "#58d084", "#ff7b7b", "#c58cf0", "#3a3d44"};
    return {"#fbfaf6", "#1a1f2b", "#96979b", "#4b3fc4", "#9a7400", "#1f8a45", "#c02f33", "#7a3fb0", "#cececd"};
}

const char* mono_stack(int font) {
    switch (font) {
        case 1: return "'TDQDaemon','Consolas','Courier New',monospace";
        case 2: return "'TDQChesilin','Consolas','Courier New',monospace";
        default: return "Consolas,'Cascadia Mono','Courier New',monospace";
    }
}

// Two digits are a minimum, not a limit: 171 prints AB in hexadecimal and 171 in decimal.
std::string tracker_sheet_two_digits(std::uint64_t v, bool hex) {
    char buf[32];
    std::snprintf(buf, sizeof buf, hex ? "%02llX" : "%02llu", static_cast<unsigned long long>(v));
    return buf;
}

void cell_text(std::string& out, double x, double y, double fs, const std::string& fill, const char* family,
               std::string_view text) {
    out += "<text x=\"" + f1(x) + "\" y=\"" + f1(y) + "\" font-size=\"" + f1(fs) + "\" fill=\"" + fill +
           "\" font-family=\"" + family + "\" font-weight=\"600\">" + text::xml_escape(text) + "</text>\n";
}

// The first m characters of a name, or m - 1 and an ellipsis.
std::string shortened(const std::string& name, std::size_t m) {
    // Byte offsets where characters begin, so the cut never splits a UTF-8 sequence. With m = 11,
    // a twelve-character name keeps its first ten and gets the ellipsis. m must be at least 1,
    // since starts[m - 1] is read; the caller passes 4 or more.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    if (starts.size() <= m) return name;
    return name.substr(0, starts[m - 1]) + "\xE2\x80\xA6";
}

}  // namespace

// Pieces are separated by semicolons and may come in any order; a repeated key overrides the
// earlier one, and unknown keys or pieces without '=' are ignored. Keys left out keep the defaults
// of TrackerSheetOptions. A title can hold '=', since only the first one splits, but not ';'.
TrackerSheetOptions parse_tracker_sheet_options(std::string_view text) {
    TrackerSheetOptions o;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(at, end - at);
        at = end + 1;
        std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = tracker_sheet_trim(piece.substr(0, eq)), v = tracker_sheet_trim(piece.substr(eq + 1));
        std::uint64_t n = 0;
        if (key == "title") o.title = v;
        else if (key == "tracks") {
            o.tracks.clear();
            std::size_t p = 0;
            while (p <= v.size()) {
                std::size_t e = v.find(',', p);
                if (e == std::string_view::npos) e = v.size();
                // The first entry that fails to parse ends the list but keeps those before it:
                // 1,x,3 selects track 1 alone.
                if (!parse_unsigned_decimal(tracker_sheet_trim(v.substr(p, e - p)), n)) break;
                o.tracks.push_back(std::size_t(n));
                p = e + 1;
            }
        } else if (key == "rpb") {
            double d = 4.0;
            std::string_view s = v;
            // from_chars accepts no leading plus, so it is removed first.
            if (!s.empty() && s.front() == '+') s.remove_prefix(1);
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            // Text left over after the number, as in 4x, makes the value unreadable. NaN is caught
            // here because clamp would let it through.
            if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || std::isnan(d)) d = 4.0;
            o.rows_per_beat = std::clamp(d, 1.0, 16.0);
        } else if (key == "rows") {
            o.rows = std::clamp<std::uint64_t>(parse_unsigned_decimal(v, n) ? n : 64, 8, 256);
        } else if (key == "from") {
            // Counts from 1; zero is raised because tracker_svg subtracts one from this unsigned
            // value, which would wrap.
            o.from = parse_unsigned_decimal(v, n) ? std::max<std::uint64_t>(n, 1) : 1;
        } else if (key == "to") {
            o.to = parse_unsigned_decimal(v, n) ? n : 0;
        } else if (key == "hex") o.hex = v != "0";
        else if (key == "dark") o.dark = v == "1";
        else if (key == "landscape") o.landscape = v != "0";
        else if (key == "empty") o.empty = v == "1";
        else if (key == "font") o.font = v == "daemon" ? 1 : v == "chesilin" ? 2 : 0;
    }
    return o;
}

bool tracker_column_chosen(std::span<const TrackerChannel> columns, const TrackerSheetOptions& o, std::size_t i) {
    if (i >= columns.size()) return false;
    const TrackerChannel& ch = columns[i];
    // Matches on the track, so one chosen track brings in each of its lanes, not just the first.
    const bool wanted = o.tracks.empty() || std::find(o.tracks.begin(), o.tracks.end(), ch.track) != o.tracks.end();
    return wanted && (o.empty || !ch.events.empty());
}

std::vector<std::string> tracker_svg(const Project& project, const TrackerView& view, const TrackerSheetOptions& o) {
    std::vector<std::string> pages;
    const double W = o.landscape ? 1400.0 : 990.0, H = o.landscape ? 990.0 : 1400.0;
    const double rows = double(o.rows), rpb = o.rows_per_beat;
    // Of the page height, 148 units lie above the grid and 46 below. 64 landscape rows give 796 /
    // 64 = 12.44; in portrait they would get 18.84 and are capped at 15.
    const double rh = std::min((H - 194.0) / rows, 15.0);
    const double fs = std::max(0.8 * rh, 5.5);
    const double nw = 3.6 * fs, cw = 7.9 * fs;
    // With 64 landscape rows fs is 9.95, nw 35.8 and cw 78.6, so 1284.2 / 78.6 gives 16 columns.
    // At least one is needed, or the grouping loop below would not advance.
    const std::size_t cols = std::max<std::size_t>(1, platform::saturate_u64(std::floor((W - 80.0 - nw) / cw)));
    const double x0 = 40.0 + nw;
    const Palette pal = palette(o.dark);
    const char* mono = mono_stack(o.font);

    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < view.channels.size(); ++i)
        if (tracker_column_chosen(view.channels, o, i)) selected.push_back(i);
    if (selected.empty()) return pages;
    // Each group holds indices into view.channels, not into selected; the last may be shorter than
    // cols.
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < selected.size(); i += cols) {
        groups.emplace_back(selected.begin() + std::ptrdiff_t(i),
                            selected.begin() + std::ptrdiff_t(std::min(i + cols, selected.size())));
    }
    const std::uint64_t total_rows = platform::saturate_u64(std::ceil(view.length * rpb));
    // Rounds up to whole patterns: 50 beats at 4 rows each are 200 rows, hence 4 patterns of 64.
    // The minimum of one lets an empty project print a blank pattern when o.empty is set.
    const std::uint64_t patterns = std::max<std::uint64_t>(1, (total_rows + o.rows - 1) / o.rows);
    const std::uint64_t last = o.to == 0 ? patterns : std::min(o.to, patterns);
    const std::string title = o.title.empty() ? project.name : o.title;
    const double span = rows / rpb;
    // from and to count from 1 and include both ends, while p and the printed pattern number count
    // from 0.
    for (std::uint64_t p = o.from - 1; p < last; ++p) {
        const double b = double(p) * span;
        if (!o.empty) {
            bool any = false;
            for (std::size_t c : selected) {
                // An event that only touches the pattern's edge does not count, while a note held
                // over from earlier does. The selected columns are tested together, so a pattern
                // with notes in one group also prints the pages of groups that are silent in it.
                for (const TrackerEvent& e : view.channels[c].events) any = any || (e.end > b && e.start < b + span);
            }
            if (!any) continue;
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::vector<std::size_t>& group = groups[g];
            const double tw = nw + double(group.size()) * cw;
            std::string out = "<rect width=\"" + shortest(W) + "\" height=\"" + shortest(H) + "\" fill=\"" + pal.bg + "\"/>\n";
            out += "<text x=\"40\" y=\"56\" font-size=\"30\" fill=\"" + pal.text + "\" font-family=\"" + mono + "\">" +
                   text::xml_escape(title) + "</text>\n";
            char rpb_text[32];
            auto r = std::to_chars(rpb_text, rpb_text + sizeof rpb_text, rpb);
            // Bars are taken as four beats: pattern 1 at 16 beats a pattern spans beats 16 to 32
            // and prints bars 5-8.
            std::string sub = "PATTERN " + tracker_sheet_two_digits(p, o.hex) + "   rows " + tracker_sheet_two_digits(0, o.hex) + "-" +
                              tracker_sheet_two_digits(o.rows - 1, o.hex) + "   bars " +
                              std::to_string(platform::saturate_u64(std::floor(b / 4.0)) + 1) + "-" +
                              std::to_string(platform::saturate_u64(std::ceil((b + span) / 4.0))) + "   " +
                              shortest(std::round(project.tempo_bpm)) + " BPM   " + std::string(rpb_text, r.ptr) +
                              " rows / beat";
            if (groups.size() > 1) {
                // These numbers count selected columns, not tracks; with 16 to a page the second
                // group starts at 17.
                std::size_t c1 = g * cols + 1, c2 = g * cols + group.size();
                sub += "   channels " + std::to_string(c1) + "-" + std::to_string(c2) + " of " + std::to_string(selected.size());
            }
            out += "<text x=\"42\" y=\"80\" font-size=\"12\" fill=\"" + pal.dim + "\" font-family=\"" + kSans +
                   "\" letter-spacing=\"1.2\">" + text::xml_escape(sub) + "</text>\n";
            out += "<line x1=\"40\" y1=\"92\" x2=\"" + f1(W - 40.0) + "\" y2=\"92\" stroke=\"" + pal.text +
                   "\" stroke-width=\"1.4\"/>\n";
            for (std::size_t j = 0; j < group.size(); ++j) {
                const TrackerChannel& ch = view.channels[group[j]];
                double x = x0 + double(j) * cw;
                std::uint32_t colour = ch.track < project.tracks.size() ? project.tracks[ch.track].color & 0xFFFFFF : 0;
                std::string name = ch.track < project.tracks.size() ? project.tracks[ch.track].name : std::string();
                out += "<rect x=\"" + f1(x + 1.0) + "\" y=\"108.0\" width=\"" + f1(cw - 4.0) + "\" height=\"4\" fill=\"" +
                       hex_colour(colour) + "\"/>\n";
                // Lane 0 carries the track's name and number; further lanes are only labelled as
                // voices, so lane 1 reads "+ voice 2".
                if (ch.lane == 0) {
                    // Estimates 0.62 of the font size per character: 72.6 / 6.17 leaves room for
                    // 11. The minimum of 4 keeps shortened within its precondition.
                    std::size_t m = std::max<std::size_t>(platform::saturate_u64(std::floor((cw - 6.0) / (0.62 * fs))), 4);
                    if (!name.empty()) cell_text(out, x + 3.0, 126.0, 0.95 * fs, pal.text, kSans, shortened(name, m));
                    cell_text(out, x + 3.0, 139.0, 0.8 * fs, pal.dim, kSans, "ins " + tracker_sheet_two_digits(ch.track + 1, o.hex));
                } else {
                    cell_text(out, x + 3.0, 139.0, 0.8 * fs, pal.dim, kSans, "+ voice " + std::to_string(ch.lane + 1));
                }
            }
            // Cells come row by row, one for each column of group, which the index row *
            // group.size() + j below relies on.
            std::vector<TrackerGridCell> cells = notes_to_tracker_rows(view, b, std::size_t(o.rows), rpb, group);
            for (std::uint64_t row = 0; row < o.rows; ++row) {
                double y = 148.0 + double(row) * rh, base = y + 0.5 * rh + 0.34 * fs;
                std::string number_colour = pal.dim;
                // Bars are tested before beats, since a bar row would pass both tests. At 4 rows
                // per beat, rows 0, 16, 32 and 48 start bars and rows 4, 8 and 12 start beats.
                // With a fractional rate, a row less than half a row past the beat still counts.
                if (std::fmod(double(row), 4.0 * rpb) < 0.5) {
                    out += "<rect x=\"40\" y=\"" + f1(y) + "\" width=\"" + f1(tw) + "\" height=\"" + f1(rh) + "\" fill=\"" +
                           pal.accent + "\" fill-opacity=\"0.13\"/>\n";
                    number_colour = pal.accent;
                } else if (std::fmod(double(row), rpb) < 0.5) {
                    out += "<rect x=\"40\" y=\"" + f1(y) + "\" width=\"" + f1(tw) + "\" height=\"" + f1(rh) + "\" fill=\"" +
                           pal.text + "\" fill-opacity=\"0.07\"/>\n";
                    number_colour = pal.text;
                }
                cell_text(out, 43.0, base, fs, number_colour, mono, tracker_sheet_two_digits(row, o.hex));
                for (std::size_t j = 0; j < group.size(); ++j) {
                    const TrackerGridCell& c = cells[std::size_t(row) * group.size() + j];
                    double sx = x0 + double(j) * cw + 3.0;
                    // A negative key means that no note starts here; state then tells a held note
                    // (1) or a note end (2) from an empty cell, drawn as three dots.
                    if (c.key < 0) {
                        if (c.state == 1) cell_text(out, sx + 0.7 * fs, base, fs, pal.dim, mono, "|");
                        else if (c.state == 2) cell_text(out, sx, base, fs, pal.end, mono, "===");
                        else {
                            for (int k = 0; k < 3; ++k) {
                                out += "<rect x=\"" + f1(sx + 1.0 + k * 0.72 * fs) + "\" y=\"" + f1(y + 0.55 * rh) +
                                       "\" width=\"1.6\" height=\"1.6\" fill=\"" + pal.dim + "\" fill-opacity=\"0.55\"/>\n";
                            }
                        }
                    } else if (c.key == 128) {
                        // 128 lies just past the MIDI keys 0 to 127, so it can mark an audio clip
                        // without hiding a note.
                        cell_text(out, sx, base, fs, pal.audio, mono, "Smp");
                    } else {
                        const TrackerChannel& ch = view.channels[group[j]];
                        cell_text(out, sx, base, fs, pal.text, mono,
                                  std::string(kNoteNames[c.key % 12]) + std::to_string(c.key / 12));
                        cell_text(out, sx + 2.2 * fs, base, fs, pal.ins, mono, tracker_sheet_two_digits(ch.track + 1, o.hex));
                        char vol[32];
                        // Velocity 0 to 1 maps to 0 to 64: 0.8 gives 51.2 and prints v51.
                        std::snprintf(vol, sizeof vol, "v%02lld", static_cast<long long>(std::llround(double(c.velocity) * 64.0)));
                        cell_text(out, sx + 4.0 * fs, base, fs, pal.vol, mono, vol);
                    }
                }
            }
            // One line more than there are columns, so both outer edges are drawn; the first
            // divides off the row numbers.
            for (std::size_t k = 0; k <= group.size(); ++k) {
                std::string x = f1(x0 + double(k) * cw - 1.5);
                out += "<line x1=\"" + x + "\" y1=\"148.0\" x2=\"" + x + "\" y2=\"" + f1(148.0 + rows * rh) + "\" stroke=\"" +
                       pal.dim + "\" stroke-width=\"0.8\" stroke-opacity=\"0.5\"/>\n";
            }
            out += "<rect x=\"40\" y=\"148.0\" width=\"" + f1(tw) + "\" height=\"" + f1(rows * rh) +
                   "\" fill=\"none\" stroke=\"" + pal.text + "\" stroke-width=\"1\"/>\n";
            out += "<text x=\"40.0\" y=\"" + f1(148.0 + rows * rh + 16.0) + "\" font-size=\"10\" fill=\"" + pal.dim +
                   "\" font-family=\"" + kSans +
                   "\">NOTE  INSTRUMENT (track, hex)  VOLUME 0-64      |  held      ===  note ends      Smp  audio clip "
                   "starts</text>\n";
            pages.push_back(std::move(out));
        }
    }
    for (std::size_t k = 0; k < pages.size(); ++k) {
        pages[k] += "<line x1=\"40\" y1=\"" + f1(H - 28.0) + "\" x2=\"" + f1(W - 40.0) + "\" y2=\"" + f1(H - 28.0) +
                    "\" stroke=\"" + pal.rule + "\" stroke-width=\"0.8\"/>\n";
        // The footer names the project even when o.title has replaced its name in the heading.
        pages[k] += "<text x=\"40\" y=\"" + f1(H - 12.0) + "\" font-size=\"9\" fill=\"" + pal.dim + "\" font-family=\"" +
                    kSans + "\">" + text::xml_escape(project.name) + " - tracker - page " + std::to_string(k + 1) +
                    " / " + std::to_string(pages.size()) + "</text>\n";
    }
    return pages;
}

}  // namespace tovu::daw::notation
