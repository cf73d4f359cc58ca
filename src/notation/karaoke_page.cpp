/*
 * Builds the HTML text of a karaoke page from a timeline, a style and a set of fonts.
 * write_lyric_html turns each input into a piece of script, CSS or markup, and fill_page_template
 * sets the pieces into a fixed template in one pass. Text for the script goes through
 * karaoke_json_string, which adds the quotes and escapes whatever could end the string or the
 * script element. Fonts travel inside the page as base64 data.
 */
#include "notation/karaoke_page.h"

#include <charconv>
#include <cstdio>
#include <span>

#include "notation/note_colours.h"
#include "notation/score_fonts.h"
#include "notation/svg_format.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::notation {

namespace {

constexpr const char* kTemplate =
#include "notation/karaoke_page_template.inc"
    ;

// Rounds to a fixed number of decimals: 1.23456 with 3 gives "1.235". snprintf cuts text beyond 63
// characters instead of overrunning the buffer.
std::string karaoke_page_fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The shortest text that reads back as the same float, so 0.1f gives "0.1" and not the longer
// digits of its value as a double. to_chars writes no terminating zero, so the string is built
// from the end pointer.
std::string shortest_float(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

struct PagePart {
    // Must not be empty: an empty text is found at every position, and the fill loop would never
    // move on. It is only a view, so the characters must outlive the part.
    std::string_view placeholder;
    std::string text;
};

// The template with each placeholder replaced wherever the template holds
// it. Only the template's own text is searched: a lyric, title or font
// name that spells a placeholder stays text inside its string, instead of
// pulling another part of the page into the data.
std::string fill_page_template(std::string_view page, std::span<const PagePart> parts) {
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    while (at < page.size()) {
        std::size_t next = std::string_view::npos;
        const PagePart* hit = nullptr;
        for (const PagePart& p : parts) {
            std::size_t found = page.find(p.placeholder, at);
            // Picks the placeholder nearest to the current position, whatever the order of the
            // parts. A failed search returns npos, which is never below next, so hit stays null
            // once no placeholder is left.
            if (found < next) {
                next = found;
                hit = &p;
            }
        }
        if (!hit) break;
        out.append(page.substr(at, next - at)).append(hit->text);
        at = next + hit->placeholder.size();
    }
    // The text after the last placeholder, or the whole page if there was none.
    if (at < page.size()) out.append(page.substr(at));
    return out;
}

// The family name of an embedded font: "tdq_" and the display name's
// letters and digits.
std::string font_family_of(const std::string& name) {
    std::string out = "tdq_";
    for (std::size_t i = 0; i < name.size();) {
        // The loop has no step of its own; the decoder moves i past each character.
        char32_t c = text::utf8_decode(name, i);
        // Dropping quotes, spaces and punctuation lets the result stand between single quotes in
        // CSS: "My Font-2" becomes "tdq_MyFont2".
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) text::utf8_append(out, c);
    }
    return out;
}

std::string quoted_colour(std::uint32_t c) { return "\"" + hex_colour(c) + "\""; }

}  // namespace

// Returns the text with its quotes. Working byte by byte keeps UTF-8 intact, because the escaped
// characters are all ASCII and no byte of a longer sequence has such a value.
std::string karaoke_json_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // Keeps a lyric or title that contains a closing script tag from ending the script
        // element; the script still reads the character as "<".
        if (c == '<') out += "\\u003c";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        // A raw carriage return ends a script string as a line feed does,
        // and the whole page would stop; other controls are legal there.
        else if (c == '\r') out += "\\u000d";
        else out += ch;
    }
    return out + "\"";
}

// Twelve quoted colours from pitch class 0 to 11, separated by commas and without surrounding
// brackets.
std::string karaoke_pitch_colours() {
    std::string out;
    for (int pc = 0; pc < 12; ++pc) {
        if (pc) out += ",";
        out += quoted_colour(pitch_class_colour(std::uint8_t(pc)));
    }
    return out;
}

std::string write_lyric_html(const KaraokeTimeline& tl, const KaraokeStyle& s, const std::vector<KaraokeFont>& fonts) {
    std::string font_rules;
    // Pairs of a label and a CSS font list. The array stays open here so that each embedded font
    // can add its pair, and is closed after the loop.
    std::string choices = "[[\"System sans\",\"'Segoe UI',Arial,sans-serif\"],[\"Serif\",\"Georgia,serif\"],"
                          "[\"Monospace\",\"Consolas,monospace\"]";
    for (const KaraokeFont& f : fonts) {
        // Used both in the @font-face rule and in the choice below; the two must match or the
        // browser falls back to the next font in the list.
        std::string family = font_family_of(f.name);
        font_rules += "@font-face{font-family:'" + family + "';src:url(data:" + f.mime + ";base64," +
                      base64_text(f.bytes) + ") format('" + (f.mime == "font/otf" ? "opentype" : "truetype") + "');}\n";
        choices += ",[" + karaoke_json_string(f.name) + "," +
                   karaoke_json_string("'" + family + "','Segoe UI',sans-serif") + "]";
    }
    choices += "]";

    std::string data = "{\"lines\":[";
    for (std::size_t i = 0; i < tl.lines.size(); ++i) {
        if (i) data += ",";
        data += "[";
        for (std::size_t j = 0; j < tl.lines[i].size(); ++j) {
            const KaraokeSyllable& y = tl.lines[i][j];
            if (j) data += ",";
            // Fields are told apart by position alone: start, end, text, word start as 1 or 0,
            // key. A syllable "la" from 0.5 to 0.75 on key 60 that opens a word becomes
            // [0.500,0.750,"la",1,60]. A line without syllables stays as an empty array.
            data += "[" + karaoke_page_fixed(y.start, 3) + "," + karaoke_page_fixed(y.end, 3) + "," + karaoke_json_string(y.text) + "," +
                    (y.word_start ? "1" : "0") + "," + std::to_string(y.key) + "]";
        }
        data += "]";
    }
    data += "],\"notes\":[";
    for (std::size_t i = 0; i < tl.notes.size(); ++i) {
        if (i) data += ",";
        data += "[" + karaoke_page_fixed(tl.notes[i].start, 3) + "," + karaoke_page_fixed(tl.notes[i].end, 3) + "," +
                std::to_string(tl.notes[i].key) + "]";
    }
    data += "],\"length\":" + karaoke_page_fixed(tl.duration, 3) + ",\"title\":" + karaoke_json_string(tl.title) +
            ",\"bpm\":" + karaoke_page_fixed(tl.bpm, 2) + "}";

    auto flag = [](bool b) { return b ? "true" : "false"; };
    // The cursor name is set between quotes without escaping, unlike the font name, so
    // karaoke_cursor_name has to return plain words.
    std::string settings = "{\"font\":" + karaoke_json_string(s.font) + ",\"size\":" + shortest_float(s.size) +
                           ",\"unsung\":" + quoted_colour(s.unsung) + ",\"sung\":" + quoted_colour(s.sung) +
                           ",\"outline\":" + quoted_colour(s.outline) + ",\"outw\":" + shortest_float(s.outw) +
                           ",\"outa\":" + shortest_float(s.outa) + ",\"texta\":" + shortest_float(s.texta) +
                           ",\"bg1\":" + quoted_colour(s.bg1) + ",\"bg2\":" + quoted_colour(s.bg2) +
                           ",\"lines\":" + std::to_string(s.lines) + ",\"cursor\":\"" + karaoke_cursor_name(s.cursor) +
                           "\",\"cursorc\":" + quoted_colour(s.cursorc) + ",\"pitchcolor\":" + flag(s.pitchcolor) +
                           ",\"ribbon\":" + flag(s.ribbon) + ",\"bold\":" + flag(s.bold) + ",\"upper\":" + flag(s.upper) +
                           "}";

    // The moved strings must not be read after this point. The title is used twice: escaped as a
    // script string in the data, and here as markup, where "<" has to become an entity instead.
    const PagePart parts[] = {{"/*FONTS*/", std::move(font_rules)},
                              {"/*DATA*/", std::move(data)},
                              {"/*SETTINGS*/", std::move(settings)},
                              {"/*FONTCHOICES*/", std::move(choices)},
                              {"/*PCS*/", karaoke_pitch_colours()},
                              {"/*AUDIO*/", s.audio.empty() ? std::string("\"\"") : karaoke_json_string(s.audio)},
                              {"<!--TITLE-->", daw_replace_char_with_str(tl.title, '<', "&lt;")}};
    return fill_page_template(kTemplate, parts);
}

}  // namespace tovu::daw::notation
