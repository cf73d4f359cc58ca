// Appends JSON tokens to a byte buffer in one of two layouts:
//   Pretty  - every member and element on its own line, two spaces per
//             level, "key": value; empty containers as {} and [];
//   Compact - the same tokens with no whitespace at all.
// No line break follows the outermost value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::json {

enum class Layout { Pretty, Compact };

// Appends s as a JSON string: \" \\ \b \t \n \f \r, other controls as
// \u00xx, everything else (slash and non-ASCII included) unchanged.
void append_quoted(std::string& out, std::string_view s);

class Writer {
public:
    explicit Writer(Layout layout, std::string* out = nullptr);

    std::string& buffer() { return *out_; }
    std::string take() { return std::move(*out_); }
    Layout layout() const { return layout_; }

    void begin_object();
    // Separator, line break and indentation, then "key": (with one space in
    // the pretty layout). The value follows.
    void key(std::string_view k);
    void end_object();

    void begin_array();
    // Separator, line break and indentation before the next element.
    void element();
    void end_array();

    void string(std::string_view s) { append_quoted(*out_, s); }
    void boolean(bool b) { *out_ += b ? "true" : "false"; }
    void null() { *out_ += "null"; }
    void f64(double v);
    void f32(float v);
    void u64(std::uint64_t v);
    void i64(std::int64_t v);
    // Text already in JSON form.
    void raw(std::string_view s) { *out_ += s; }

private:
    void separator();
    void newline_indent();

    Layout layout_;
    std::string own_;
    std::string* out_;
    // One entry per open container: 1 once it holds a member or element.
    std::vector<std::uint8_t> filled_;
};

}  // namespace tovu::json
