/*
 * Builds JSON text by appending tokens to one string. A stack with one entry per open container
 * decides on commas and line breaks: begin_object() and begin_array() push 0, key() and element()
 * set the top to 1 through separator(), and the end calls pop it. Value calls add no separator, so
 * key() or element() must come before each nested value.
 */
#include "json/writer.h"

#include "json/number_text.h"

#include <charconv>

namespace tovu::json {

void append_quoted(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the plain bytes gathered since the last escape in one append; for a"b the runs
        // are a and b.
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// With a null out the text goes to own_; otherwise the caller's string must outlive the writer.
Writer::Writer(Layout layout, std::string* out) : layout_(layout), out_(out ? out : &own_) {}

void Writer::newline_indent() {
    out_->push_back('\n');
    out_->append(filled_.size() * 2, ' ');
}

void Writer::separator() {
    if (filled_.empty()) return;
    if (filled_.back()) out_->push_back(',');
    filled_.back() = 1;
    if (layout_ == Layout::Pretty) newline_indent();
}

void Writer::begin_object() {
    out_->push_back('{');
    filled_.push_back(0);
}

void Writer::key(std::string_view k) {
    separator();
    append_quoted(*out_, k);
    out_->push_back(':');
    if (layout_ == Layout::Pretty) out_->push_back(' ');
}

void Writer::end_object() {
    // Popping before the line break puts the closing brace at the parent's indentation. A
    // container must be open here.
    bool filled = filled_.back();
    filled_.pop_back();
    if (filled && layout_ == Layout::Pretty) newline_indent();
    out_->push_back('}');
}

void Writer::begin_array() {
    out_->push_back('[');
    filled_.push_back(0);
}

void Writer::element() { separator(); }

void Writer::end_array() {
    bool filled = filled_.back();
    filled_.pop_back();
    if (filled && layout_ == Layout::Pretty) newline_indent();
    out_->push_back(']');
}

void Writer::f64(double v) { append_double(*out_, v); }
void Writer::f32(float v) { append_float(*out_, v); }

void Writer::u64(std::uint64_t v) {
    // The largest value has 20 digits, so the conversion fits.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_->append(buf, r.ptr);
}

void Writer::i64(std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_->append(buf, r.ptr);
}

}  // namespace tovu::json
