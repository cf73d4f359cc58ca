/*
 * Reduces SVG text to polylines and writes them as one flat coordinate list, a list of point
 * counts and a function that draws them. convert_svg checks the file and passes its text to
 * convert_svg_text, which collects tags by element name, reads their attributes and gathers the
 * shapes by element kind, not in document order. Path data takes two steps: svg_path_tokens splits
 * it into letters and numbers, and PathReader replays these as a moving pen. Failure is kept for
 * an unreadable file or a text without geometry.
 */
#include "convert/convert_svg.h"

#include <charconv>
#include <cmath>

#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::convert {

namespace {

constexpr std::size_t kMaxSvgBytes = std::size_t{256} << 20;

// A decimal number filling the whole text: optional sign, digits, optional
// fraction and exponent. Words such as "inf" and "nan" are not numbers here.
std::optional<float> parse_decimal_f32(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // from_chars would accept "inf" and "nan"; letting only these characters through keeps such
    // words out.
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    std::string_view body = s;
    // from_chars takes a leading minus but no plus, so the plus is removed here; the second sign
    // check keeps "+-5" from passing as -5.
    if (body[0] == '+') {
        body.remove_prefix(1);
        if (body.empty() || body[0] == '-' || body[0] == '+') return std::nullopt;
    }
    float v = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: the nearest one, as a reader
        // of decimal text gives it.
        const double d = std::strtod(std::string(body).c_str(), nullptr);
        return static_cast<float>(d);
    }
    if (res.ec != std::errc{} || res.ptr != body.data() + body.size()) return std::nullopt;
    return v;
}

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Replays path tokens as a pen: (cx_, cy_) is where it stands, (sx_, sy_) where the current
// outline began, current_ the polyline being built and out_ the finished ones. It keeps a
// reference to the tokens, which must outlive it, and run() moves out_ away, so an object serves
// one run.
class PathReader {
public:
    explicit PathReader(const std::vector<PathToken>& t) : tokens_(t) {}

    std::vector<Polyline> run() {
        // Each pass consumes at least one token, so the loop ends. A letter becomes the command in
        // force and a number leaves the last one in force: "L 1 2 3 4" acts twice, first fresh
        // with 1 2, then not fresh with 3 4.
        while (pos_ < tokens_.size()) {
            bool fresh = false;
            if (tokens_[pos_].is_command) {
                command_ = tokens_[pos_].command;
                ++pos_;
                fresh = true;
            }
            act(fresh);
        }
        if (current_.size() >= 2) out_.push_back(std::move(current_));
        return std::move(out_);
    }

private:
    // A missing number counts as 0 and a command letter is never consumed, so "L 5 M 1 1" draws to
    // (5, 0) and still sees the M.
    float take() {
        if (pos_ < tokens_.size() && !tokens_[pos_].is_command) return tokens_[pos_++].number;
        return 0.0f;
    }
    void skip_number() {
        if (pos_ < tokens_.size() && !tokens_[pos_].is_command) ++pos_;
    }
    void flush() {
        out_.push_back(std::move(current_));
        current_.clear();
    }

    void act(bool fresh) {
        // Lower case means relative: the offsets are the pen position before this command, and one
        // switch serves both cases. command_ is 0 until the first letter, so leading numbers fall
        // to the default branch.
        const bool rel = command_ >= 'a' && command_ <= 'z';
        const float ox = rel ? cx_ : 0.0f, oy = rel ? cy_ : 0.0f;
        switch (rel ? static_cast<char>(command_ - 'a' + 'A') : command_) {
        case 'M': {
            if (!current_.empty()) flush();
            const float x = take() + ox;
            const float y = take() + oy;
            current_.push_back({x, y});
            cx_ = sx_ = x;
            cy_ = sy_ = y;
            // Further pairs after a move are lines: "m 1 1 2 0" from the origin gives (1, 1), then
            // as 'l' (3, 1).
            command_ = rel ? 'l' : 'L';
            break;
        }
        case 'L': {
            const float x = take() + ox;
            const float y = take() + oy;
            current_.push_back({x, y});
            cx_ = x;
            cy_ = y;
            break;
        }
        case 'H': {
            const float x = take() + ox;
            current_.push_back({x, cy_});
            cx_ = x;
            break;
        }
        case 'V': {
            const float y = take() + oy;
            current_.push_back({cx_, y});
            cy_ = y;
            break;
        }
        case 'C': {
            // All three points are offset from the same pen position, since cx_ and cy_ change
            // only after the curve. Declarators are evaluated left to right, which keeps the
            // take() calls in token order.
            const float x1 = take() + ox, y1 = take() + oy;
            const float x2 = take() + ox, y2 = take() + oy;
            const float x = take() + ox, y = take() + oy;
            for (int j = 1; j <= 16; ++j) {
                // t runs from 1/16 to 16/16; t = 0 is left out as it is the pen position itself.
                // At j = 16, u is 0 and d is 1, so the last point is the end point.
                const float t = static_cast<float>(j) * 0.0625f, u = 1.0f - t;
                const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
                current_.push_back({a * cx_ + b * x1 + c * x2 + d * x, a * cy_ + b * y1 + c * y2 + d * y});
            }
            cx_ = x;
            cy_ = y;
            break;
        }
        case 'Q': {
            const float x1 = take() + ox, y1 = take() + oy;
            const float x = take() + ox, y = take() + oy;
            for (int i = 1; i <= 12; ++i) {
                const float t = static_cast<float>(i) / 12.0f, u = 1.0f - t;
                const float a = u * u, b = 2.0f * u * t, c = t * t;
                current_.push_back({a * cx_ + b * x1 + c * x, a * cy_ + b * y1 + c * y});
            }
            cx_ = x;
            cy_ = y;
            break;
        }
        case 'Z':
            // Numbers after a close belong to no command: skipped one by
            // one, so that the reader always moves on.
            if (!fresh) {
                skip_number();
                break;
            }
            // Returning to the start point closes the outline; the pen then stands there, so a
            // relative command that follows measures from it.
            current_.push_back({sx_, sy_});
            flush();
            cx_ = sx_;
            cy_ = sy_;
            break;
        default:
            skip_number();
            break;
        }
    }

    const std::vector<PathToken>& tokens_;
    std::size_t pos_ = 0;
    char command_ = 0;
    float cx_ = 0, cy_ = 0, sx_ = 0, sy_ = 0;
    Polyline current_;
    std::vector<Polyline> out_;
};

std::optional<Polyline> line_polyline(const std::string& tag) {
    const auto x1 = svg_attr_number(tag, "x1"), y1 = svg_attr_number(tag, "y1");
    const auto x2 = svg_attr_number(tag, "x2"), y2 = svg_attr_number(tag, "y2");
    if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
    return Polyline{{*x1, *y1}, {*x2, *y2}};
}

std::optional<Polyline> rect_polyline(const std::string& tag) {
    const auto x = svg_attr_number(tag, "x"), y = svg_attr_number(tag, "y");
    const auto w = svg_attr_number(tag, "width"), h = svg_attr_number(tag, "height");
    if (!x || !y || !w || !h) return std::nullopt;
    // The first corner comes again as fifth point so that the outline closes: x 1, y 2, width 3,
    // height 4 gives (1,2), (4,2), (4,6), (1,6), (1,2).
    return Polyline{{*x, *y}, {*x + *w, *y}, {*x + *w, *y + *h}, {*x, *y + *h}, {*x, *y}};
}

}  // namespace

// Returned tags are copies without the opening "<name" and the ">", so they do not depend on the
// scanned text. A tag that never closes ends the scan, and the earlier ones are kept.
std::vector<std::string> svg_find_tags(std::string_view svg, std::string_view name) {
    std::vector<std::string> tags;
    const std::string open = "<" + std::string(name);
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = svg.find(open, at);
        if (hit == std::string_view::npos) break;
        const std::size_t body = hit + open.size();
        const std::size_t close = svg.find('>', body);
        if (close == std::string_view::npos) break;
        tags.emplace_back(svg.substr(body, close - body));
        at = close;
    }
    return tags;
}

std::optional<std::string> svg_attr_value(std::string_view tag, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    const std::size_t hit = tag.find(key);
    if (hit == std::string_view::npos) return std::nullopt;
    const std::size_t start = hit + key.size();
    const std::size_t end = tag.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(tag.substr(start, end - start));
}

std::optional<float> svg_attr_number(std::string_view tag, std::string_view name) {
    const std::optional<std::string> value = svg_attr_value(tag, name);
    if (!value) return std::nullopt;
    std::string_view v = text::utf8_trim(*value);
    // "1.5em" loses m, then e, and gives 1.5; a value of letters alone becomes empty, which the
    // parser refuses.
    while (!v.empty()) {
        const char last = v.back();
        if ((last >= '0' && last <= '9') || last == '-' || last == '.') break;
        v.remove_suffix(1);
    }
    return parse_decimal_f32(v);
}

std::vector<PathToken> svg_path_tokens(std::string_view d) {
    std::vector<PathToken> tokens;
    std::string buf;
    // Empties the buffer even when its text is no number, so a bad piece cannot join the next one.
    const auto finish = [&] {
        if (buf.empty()) return;
        if (const auto v = parse_decimal_f32(buf)) tokens.push_back({false, 0, *v});
        buf.clear();
    };
    std::size_t i = 0;
    while (i < d.size()) {
        const std::size_t start = i;
        const char32_t c = text::utf8_decode(d, i);
        // An e inside a number is its exponent and is tested before the letter rule: "2e3" stays
        // one number, while an e with an empty buffer is a command letter.
        if ((c == 'e' || c == 'E') && !buf.empty()) {
            buf += static_cast<char>(c);
        } else if (is_ascii_letter(c)) {
            finish();
            tokens.push_back({true, static_cast<char>(c), 0});
        } else if (c == ',' || text::is_unicode_space(c)) {
            finish();
        } else if (c == '-') {
            // A minus also separates numbers: "10-5" gives 10 and -5, but "1e-5" stays whole
            // because the buffer ends in e.
            if (!buf.empty() && buf.back() != 'e' && buf.back() != 'E') finish();
            buf += '-';
        } else {
            buf.append(d.substr(start, i - start));
        }
    }
    finish();
    return tokens;
}

std::vector<Polyline> svg_path_polylines(const std::vector<PathToken>& tokens) { return PathReader(tokens).run(); }

std::vector<std::string> convert_svg_collect_paths(const std::vector<std::string>& tags, std::string_view attr) {
    std::vector<std::string> out;
    for (const std::string& tag : tags) {
        if (auto v = svg_attr_value(tag, attr)) out.push_back(std::move(*v));
    }
    return out;
}

std::vector<float> convert_svg_collect_points(std::string_view points) {
    std::vector<float> out;
    std::string piece;
    // Neighbouring separators, as in "1, 2", give an empty piece, which is no number and adds
    // nothing.
    const auto finish = [&] {
        if (const auto v = parse_decimal_f32(text::utf8_trim(piece))) out.push_back(*v);
        piece.clear();
    };
    std::size_t i = 0;
    while (i < points.size()) {
        const std::size_t start = i;
        const char32_t c = text::utf8_decode(points, i);
        if (c == ',' || text::is_unicode_space(c)) {
            finish();
        } else {
            piece.append(points.substr(start, i - start));
        }
    }
    finish();
    return out;
}

Polyline convert_svg_collect_coords(const std::vector<float>& numbers) {
    Polyline out;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) out.push_back({numbers[i], numbers[i + 1]});
    return out;
}

void append_list_items(std::vector<Polyline> items, std::vector<Polyline>& dest) {
    for (Polyline& p : items) dest.push_back(std::move(p));
}

Converted convert_svg_text(std::string_view svg, const std::string& source, const std::string& ident, bool compress) {
    std::vector<Polyline> all;
    for (const std::string& d : convert_svg_collect_paths(svg_find_tags(svg, "path"), "d")) {
        append_list_items(svg_path_polylines(svg_path_tokens(d)), all);
    }
    for (const std::string& tag : svg_find_tags(svg, "line")) {
        if (auto p = line_polyline(tag)) all.push_back(std::move(*p));
    }
    for (const std::string& tag : svg_find_tags(svg, "rect")) {
        if (auto p = rect_polyline(tag)) all.push_back(std::move(*p));
    }
    for (const char* element : {"polyline", "polygon"}) {
        for (const std::string& tag : svg_find_tags(svg, element)) {
            const std::optional<std::string> points = svg_attr_value(tag, "points");
            if (!points) continue;
            Polyline p = convert_svg_collect_coords(convert_svg_collect_points(*points));
            if (p.size() >= 2) all.push_back(std::move(p));
        }
    }
    if (all.empty()) return Converted::failure("no <path>/line/rect/poly geometry found in SVG");

    // xy is flat and lens says how to cut it: polylines of 2 and 5 points give lens 2, 5 and 14
    // numbers, the second starting at point 2, so at xy[4]. The generated function's `base` keeps
    // this running point count.
    std::vector<float> xy;
    std::vector<std::int32_t> lens;
    for (const Polyline& p : all) {
        for (const SvgPoint& pt : p) {
            xy.push_back(pt.x);
            xy.push_back(pt.y);
        }
        lens.push_back(static_cast<std::int32_t>(p.size()));
    }
    std::string out = generated_header("SVG vector art (polylines)", source);
    out += "# " + std::to_string(all.size()) + " polylines, " + std::to_string(xy.size() / 2) + " points\n";
    out += emit_f32_array(ident + "_xy", xy, compress);
    out += emit_i32_array(ident + "_lens", lens, compress);
    out += "\n";
    out += "\u0e1f\u0e31\u0e07\u0e01\u0e4c\u0e0a\u0e31\u0e19 draw_" + ident + "(ox, oy, scale) {\n";
    out += "    bind L = " + ident + "_lens  bind P = " + ident + "_xy\n";
    out += "    bind li = 0  bind base = 0\n";
    out += "    while li < len(L) {\n";
    out += "        bind cnt = list_get(L, li)  bind j = 0\n";
    out += "        while j + 1 < cnt {\n";
    out += "            bind a = (base + j) * 2  bind b = (base + j + 1) * 2\n";
    out += "            draw_line(ox + list_get(P,a)*scale, oy + list_get(P,a+1)*scale, ox + list_get(P,b)*scale, oy + "
           "list_get(P,b+1)*scale)\n";
    out += "            bind j = j + 1\n";
    out += "        }\n";
    out += "        bind base = base + cnt  bind li = li + 1\n";
    out += "    }\n";
    out += "}\n";
    return Converted::module(std::move(out));
}

Converted convert_svg(const std::string& path, const std::string& ident, bool compress) {
    platform::FileReadResult read = platform::read_file(path, kMaxSvgBytes);
    if (!read.ok()) return Converted::failure(path + ": " + *read.error);
    // UTF-8 is checked before the text is scanned, as path and point data are then decoded
    // character by character.
    if (!text::utf8_valid(read.bytes)) return Converted::failure(path + ": stream did not contain valid UTF-8");
    return convert_svg_text(read.bytes, path, ident, compress);
}

}  // namespace tovu::convert
