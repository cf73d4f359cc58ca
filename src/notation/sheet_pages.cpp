/*
 * Collects the notes a track prints and wraps finished page bodies for output. Note extraction
 * flattens clips and their loop repeats into one sorted list in project beats, which the layout
 * relies on. The two wrappers put bodies in an SVG element, either many in one printable HTML
 * document or one as a file of its own.
 */
#include "notation/sheet_pages.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "text/xml_text.h"
#include "platform/number_cast.h"

namespace tovu::daw::notation {

namespace {

constexpr const char* kSvgNs = "http://www.w3.org/2000/svg";

// Must match the page sizes the layout draws with, or the content would be scaled or cut.
const char* page_box(bool landscape) { return landscape ? "0 0 1400 990" : "0 0 990 1400"; }

void sheet_pages_add_note(std::vector<SheetNote>& out, double at, double length, const Note& n) {
    // The minimum is applied after the caller has cut the note, so one starting just before a
    // window's end can run slightly past it.
    length = std::max(length, 0.05);
    out.push_back({at, at + length, n.vel, n.key});
}

}  // namespace

std::vector<SheetNote> extract_sheet_notes(const std::vector<Clip>& clips) {
    std::vector<SheetNote> out;
    for (const Clip& c : clips) {
        if (c.is_audio()) continue;
        double g = c.loop_len, len = c.len;
        // Loops shorter than 0.25 beats, or not shorter than the clip, are read as a single plain
        // pass.
        if (g >= 0.25 && len > g) {
            std::uint64_t passes = std::min<std::uint64_t>(platform::saturate_u64(std::ceil(len / g)), 512);
            for (std::uint64_t j = 0; j < passes; ++j) {
                // The last pass may be partial. A clip of 10 with a loop of 4 makes 3 passes, the
                // third 2 beats wide; there a note at 1.5 lasting 1 starts at 9.5 and is cut to
                // 0.5.
                double w = std::min(g, len - double(j) * g);
                for (const Note& n : c.notes) {
                    if (n.start < w) sheet_pages_add_note(out, c.start + double(j) * g + n.start, std::min(n.len, w - n.start), n);
                }
            }
        } else {
            for (const Note& n : c.notes) {
                if (n.start < len) sheet_pages_add_note(out, c.start + n.start, std::min(n.len, len - n.start), n);
            }
        }
    }
    // The strong order ranks even NaN starts consistently, which the sort needs from its
    // comparison. Notes equal in start and key keep clip order.
    std::stable_sort(out.begin(), out.end(), [](const SheetNote& a, const SheetNote& b) {
        auto o = std::strong_order(a.start, b.start);
        return o != 0 ? o < 0 : a.key < b.key;
    });
    return out;
}

std::string print_page_html(std::string_view title, const std::vector<std::string>& pages, bool landscape,
                            std::string_view style) {
    const char* size = landscape ? "297mm 210mm" : "210mm 297mm";
    const char* width = landscape ? "1400" : "990";
    const char* wmm = landscape ? "297mm" : "210mm";
    const char* hmm = landscape ? "210mm" : "297mm";
    // Only the title is escaped; the style and the page bodies go in as they are, so they must
    // already be valid markup.
    std::string out = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + text::xml_escape(title) + "</title><style>";
    out.append(style).append("\n");
    // On screen the pages shrink to the window. In print each takes exact paper size and breaks
    // after itself, except the last, which would otherwise add a blank sheet.
    out += std::string("@page{size:") + size + ";margin:0}html,body{margin:0;background:#8a90a0}.pg{width:" + width +
           "px;max-width:100%;margin:12px auto;background:#fff;box-shadow:0 2px 12px #0006}svg{display:block;width:100%;"
           "height:auto}@media print{html,body{background:none}.pg{margin:0;width:" + wmm + ";height:" + hmm +
           ";overflow:hidden;box-shadow:none;break-after:page}.pg:last-child{break-after:auto}svg{width:" + wmm +
           ";height:" + hmm + "}}</style></head><body>\n";
    for (const std::string& page : pages) {
        out += std::string("<div class=\"pg\"><svg xmlns=\"") + kSvgNs + "\" viewBox=\"" + page_box(landscape) + "\">" +
               page + "</svg></div>\n";
    }
    out += "</body></html>\n";
    return out;
}

std::string svg_document(std::string_view body, bool landscape, std::string_view style) {
    const char* wh = landscape ? "width=\"1400\" height=\"990\"" : "width=\"990\" height=\"1400\"";
    // The XML declaration has to come first in the text. Unlike the HTML form, the element carries
    // its own width and height.
    std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"") + kSvgNs +
                      "\" viewBox=\"" + page_box(landscape) + "\" " + wh + ">\n<style>";
    out.append(style).append("</style>\n").append(body).append("</svg>\n");
    return out;
}

}  // namespace tovu::daw::notation
