/*
 * Builds the printed pages from a project: it settles the bar range, gathers the notes of the
 * chosen tracks and lets the staff or grid style write page bodies through one pager. Headers and
 * footers are added in a second pass, because they print the total page count. The engraving
 * context is shared by the whole run, and its page index must advance with each closed page so
 * that recorded staves and heads can be sorted back to their pages at the end.
 */
#include "notation/sheet_layout.h"

#include <algorithm>
#include <cmath>

#include "notation/sheet_grid.h"
#include "notation/sheet_pages.h"
#include "notation/staff_plan.h"
#include "notation/svg_format.h"
#include "platform/number_cast.h"

namespace tovu::daw::notation {

namespace {

// The lyrics are filled for the staff style only; the grid style is handed the provider itself.
struct SheetPart {
    std::vector<SheetNote> notes;
    std::size_t track = 0;
    bool drums = false;
    std::vector<LyricMark> lyrics;
};

// One staff is 38 units tall, eight steps of 4.75. A grand staff adds the gap and a second staff,
// and the margins come from the plan.
double staff_height(const StaffPlan& plan) {
    return plan.above + 38.0 + (plan.grand ? plan.gap + 38.0 : 0.0) + plan.below;
}

// The range is half open, so a mark exactly on a system boundary counts for the later system only.
bool lyric_in(const std::vector<LyricMark>& marks, double start, double end) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const LyricMark& m) { return start <= m.start_beat && m.start_beat < end; });
}

// The smallest distance between neighbouring onsets of any part, which sets
// how many bars a system can hold.
double smallest_gap(const std::vector<SheetPart>& parts) {
    double gap = 4.0;
    for (const SheetPart& p : parts) {
        std::vector<double> starts;
        for (const SheetNote& n : p.notes) {
            // Relies on notes sorted by start. Onsets less than 0.02 beats after the last kept one
            // count as the same chord.
            if (starts.empty() || !(n.start - starts.back() < 0.02)) starts.push_back(n.start);
        }
        for (std::size_t i = 1; i < starts.size(); ++i) {
            double d = starts[i] - starts[i - 1];
            // Distances of 0.1 beats or less are ignored, so a slightly spread chord does not
            // shrink the bars. Onsets 0, 0.01, 0.5 and 0.55 give 0.5.
            if (d > 0.1 && d <= gap) gap = d;
        }
    }
    // The floor of 0.25 means a 4-beat bar is never planned for more than 16 slots.
    return parts.empty() ? 4.0 : std::max(gap, 0.25);
}

// Holds a reference to the context, which must outlive it. The body is the page still being
// written; finished ones wait in the list.
struct Pager {
    std::vector<std::string> pages;
    std::string body;
    EngraveContext& ctx;
    void close() {
        pages.push_back(std::move(body));
        body.clear();
        // The count of closed pages equals the zero-based index of the page now open.
        ctx.page_index = pages.size();
    }
};

void lay_out_staff_style(const Project& project, const std::vector<SheetPart>& parts, EngraveContext& ctx,
                         double page_w, double page_h, std::uint64_t first, std::uint64_t last, Pager& pager) {
    double gap = smallest_gap(parts);
    double usable = page_w - 256.0;
    // Allows 19 units for each slot of the smallest gap. In landscape 1144 units are usable: a gap
    // of 0.25 makes 16 slots, or 304 units a bar, so 3 bars fit.
    std::uint64_t fit = std::max<std::uint64_t>(platform::saturate_u64(std::floor(usable / ((4.0 / gap) * 19.0))), 1);
    // The requested number is an upper limit, as are the fit and a fixed 6. The final floor of 1
    // keeps the bar loop moving forward.
    std::uint64_t per_system = std::max<std::uint64_t>(std::min({ctx.options.bars, fit, std::uint64_t{6}}), 1);
    double bar_width = usable / double(per_system);
    double y = 206.0;
    bool first_page = true, show_time = true;
    for (std::uint64_t bar = first; bar < last;) {
        // The last system may hold fewer bars, but the bar width stays the same, so it ends short
        // instead of stretching.
        std::uint64_t n = std::min(last - bar, per_system);
        double start = 4.0 * double(bar), end = start + 4.0 * double(n);
        struct Staff {
            const SheetPart* part;
            double height;
        };
        std::vector<Staff> staves;
        for (const SheetPart& p : parts) {
            std::vector<SheetNote> in;
            for (const SheetNote& s : p.notes) {
                // An overlap test, so a note held over from an earlier system still earns its part
                // a staff here.
                if (s.end > start && s.start < end) in.push_back(s);
            }
            if (in.empty()) continue;
            // The part's whole note list fixes the clef, while the notes of this system set the
            // margins. A lyric line takes 20 more units.
            double h = staff_height(plan_staff(p.notes, in, p.drums)) + (lyric_in(p.lyrics, start, end) ? 20.0 : 0.0);
            staves.push_back({&p, h});
        }
        // When no part sounds in these bars, the first part's staff is still drawn, so the bars
        // keep their place in the score.
        if (staves.empty() && !parts.empty()) {
            staves.push_back({&parts[0], staff_height(plan_staff(parts[0].notes, {}, parts[0].drums))});
        }
        double first_h = staves.empty() ? 0.0 : staves[0].height;
        // Breaks before the system if the bar numbers and first staff would pass the bottom
        // margin. The second test holds only once something is on the page; without it a staff too
        // tall for any page would leave a blank one behind.
        if (page_h - 40.0 < y + 16.0 + first_h && y > (first_page ? 207.0 : 71.0)) {
            pager.close();
            first_page = false;
            y = 70.0;
        }
        draw_bar_numbers(pager.body, project, ctx.palette, y, bar, n, bar_width);
        y += 16.0;
        double limit = first_page ? 206.0 : 70.0;
        for (std::size_t k = 0; k < staves.size(); ++k) {
            const Staff& s = staves[k];
            // A system may also break between staves. The bar numbers are then repeated at 70 and
            // the staff starts 16 lower, at 86. The first staff on a page sits 16 below the limit,
            // so the margin of 20 stops it from causing another break.
            if (k > 0 && page_h - 40.0 < y + s.height && y > limit + 20.0) {
                pager.close();
                draw_bar_numbers(pager.body, project, ctx.palette, 70.0, bar, n, bar_width);
                first_page = false;
                limit = 70.0;
                y = 86.0;
            }
            SystemSpan span{start, n, bar_width, y, show_time, bar + n >= last};
            EngravedSystem sys = render_score_svg(ctx, project.tracks, s.part->track, s.part->notes, s.part->drums,
                                                  s.part->lyrics, span);
            pager.body += sys.svg;
            // The engraver can report more height than was planned, so the larger value keeps the
            // next staff from overlapping.
            y += std::max(s.height, sys.height) + 8.0;
        }
        show_time = false;
        bar += n;
        y += 14.0;
    }
}

}  // namespace

const char* sheet_font_stack(int font) {
    switch (font) {
        case 0: return "'Segoe UI',Arial,sans-serif";
        case 2: return "'TDQChesilin','Segoe UI',sans-serif";
        default: return "'TDQDaemon','Segoe UI',sans-serif";
    }
}

// Bars start at x 216, and with a right margin of 40 that accounts for the 256 units the staff
// layout subtracts from the page width. Numbers are printed from 1 although the bar index starts
// at 0.
void draw_bar_numbers(std::string& out, const Project& project, const SheetPalette& palette, double top,
                      std::uint64_t first_bar, std::uint64_t bar_count, double bar_width) {
    std::string ink = hex_colour(palette.ink), soft = hex_colour(mix_colour(palette.ink, palette.paper, 0.5f));
    for (std::uint64_t i = 0; i < bar_count; ++i) {
        double x = 216.0 + double(i) * bar_width + 3.0;
        std::string text = std::to_string(first_bar + i + 1);
        if (i == 0) svg_text(out, x, top + 8.0, 10, ink, "start", kUiFontStack, text, "font-style=\"italic\" font-weight=\"600\"");
        else svg_text(out, x, top + 8.0, 8.5, soft, "start", kUiFontStack, text, "");
    }
    double start = 4.0 * double(first_bar), end = start + 4.0 * double(bar_count);
    for (const TempoPoint& t : project.tempo_map) {
        // A tempo change on the boundary between two systems is labelled only on the later one.
        // With bars 286 wide, beat 6 of a system starting at beat 0 lands at 216 + 429 + 14 = 659.
        if (!(start <= t.beat && t.beat < end)) continue;
        svg_text(out, 216.0 + (t.beat - start) / 4.0 * bar_width + 14.0, top - 2.0, 9, "#d66a2a", "start",
                 kUiFontStack, shortest(std::round(t.bpm)) + " BPM", "font-weight=\"bold\"");
    }
}

SheetLayout layout_score_pages(const Project& project, const SheetOptions& options, const LyricProvider& lyrics) {
    const bool landscape = options.landscape;
    const double page_w = landscape ? 1400.0 : 990.0, page_h = landscape ? 990.0 : 1400.0;
    EngraveContext ctx;
    ctx.lyric_font = sheet_font_stack(options.font);
    ctx.options = options;
    ctx.palette = sheet_palette(options.dark);

    // Starts at one bar, so an empty project still has a length. Clips of all tracks count here,
    // including audio tracks and those not chosen for printing.
    double end_beat = 4.0;
    for (const Track& t : project.tracks) {
        for (const Clip& c : t.clips) end_beat = std::max(end_beat, c.start + c.len);
    }
    std::uint64_t total = platform::saturate_u64(std::ceil(end_beat / 4.0));
    std::uint64_t first = options.from == 0 ? 0 : options.from - 1;
    // The inclusive, 1-based end equals an exclusive, 0-based one: from 3 to 5 gives first 2 and
    // last 5, which is three bars. An end past the project falls back to its length.
    std::uint64_t last = options.to != 0 && options.to <= total ? options.to : total;
    SheetLayout layout;
    layout.bar_count = last > first ? last - first : 1;
    double duration = tempo_map_seconds(project, 0.0, end_beat);

    std::vector<std::size_t> candidates;
    if (options.tracks.empty()) {
        for (std::size_t i = 0; i < project.tracks.size(); ++i) candidates.push_back(i);
    } else {
        for (std::uint64_t i : options.tracks) {
            // Indices past the track list are dropped. The requested order is kept, and an index
            // given twice produces two parts.
            if (i < project.tracks.size()) candidates.push_back(std::size_t(i));
        }
    }
    std::vector<SheetPart> parts;
    for (std::size_t i : candidates) {
        const Track& t = project.tracks[i];
        if (t.is_audio) continue;
        std::vector<SheetNote> notes;
        for (const SheetNote& n : extract_sheet_notes(t.clips)) {
            if (n.end > double(first) * 4.0 && n.start < double(last) * 4.0) notes.push_back(n);
        }
        // A track with nothing sounding in the range gets no part, so it takes no space and is not
        // counted.
        if (notes.empty()) continue;
        SheetPart part{std::move(notes), i, t.instrument_kind == "drums", {}};
        parts.push_back(std::move(part));
    }

    Pager pager{{}, {}, ctx};
    if (options.style) {
        for (SheetPart& p : parts) {
            if (options.lyrics && lyrics) p.lyrics = lyrics(p.track);
        }
        lay_out_staff_style(project, parts, ctx, page_w, page_h, first, last, pager);
        layout.part_count = parts.size();
    } else {
        std::vector<GridPart> grid;
        // The notes are moved out, so the parts must not be read for notes after this.
        for (SheetPart& p : parts) grid.push_back({std::move(p.notes), p.track, p.drums});
        // The body callback returns the pager's own string by reference, so after a close it
        // refers to the new, empty page.
        GridPageSink sink{[&] { pager.close(); }, [&]() -> std::string& { return pager.body; }};
        layout.part_count = lay_out_grid_style(project, grid, ctx, page_w, page_h, first, last, lyrics, sink);
    }
    // The open page is never closed by the styles' own breaks, so it is added here. This also
    // guarantees at least one page when nothing was drawn.
    pager.pages.push_back(std::move(pager.body));

    const std::size_t count = pager.pages.size();
    std::string paper = hex_colour(ctx.palette.paper), rule = hex_colour(ctx.palette.rule);
    std::string muted = hex_colour(mix_colour(ctx.palette.ink, ctx.palette.paper, 0.45f));
    for (std::size_t n = 1; n <= count; ++n) {
        std::string page = "<rect width=\"" + shortest(page_w) + "\" height=\"" + shortest(page_h) + "\" fill=\"" +
                           paper + "\"/>\n";
        draw_page_header(page, ctx, page_w, project, n == 1, n, count, layout.bar_count, duration);
        page += pager.pages[n - 1];
        page += "<line x1=\"40\" y1=\"" + f1(page_h - 28.0) + "\" x2=\"" + f1(page_w - 40.0) + "\" y2=\"" +
                f1(page_h - 28.0) + "\" stroke=\"" + rule + "\" stroke-width=\"0.8\"/>\n";
        svg_text(page, 40, page_h - 12.0, 9, muted, "start", kUiFontStack,
                 project.name + " - page " + std::to_string(n) + " / " + std::to_string(count), "");
        layout.pages.push_back(std::move(page));
    }
    if (options.style) {
        layout.marks.resize(count);
        // Placements were collected in one list across pages and are handed out by page index.
        // Staves are moved, which empties the entries left in the context.
        for (StaffPlacement& s : ctx.staff_placements) {
            if (s.page_index < count) layout.marks[s.page_index].staves.push_back(std::move(s));
        }
        for (HeadPlacement& h : ctx.head_placements) {
            if (h.page_index < count) layout.marks[h.page_index].heads.push_back(h);
        }
    }
    return layout;
}

}  // namespace tovu::daw::notation
