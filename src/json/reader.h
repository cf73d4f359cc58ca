// A pull reader over JSON text that fills typed values straight from the
// bytes, with no intermediate tree. Every failure throws ParseError with an
// exact message and the line and column where reading stopped.
//
// Every container takes one level of a nesting budget (kMaxNesting by
// default, the outermost one included); opening one with the last level
// used up fails with "recursion limit exceeded". skip_value() scans a value
// without recursion but within the same budget, so a text reads or fails
// alike whether its values are skipped, read typed or built as a tree.
#pragma once

#include "json/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::json {

// The number types of typed fields, named as in "expected u32".
enum class NumType { U8, U32, U64, I32, I64, F32, F64 };
std::string_view num_type_name(NumType t);

// A number token as written: exact integer when it had neither fraction nor
// exponent and fits 64 bits, else a double.
struct NumberToken {
    enum Kind { Unsigned, Negative, Float } kind = Unsigned;
    std::uint64_t u = 0;  // Unsigned
    std::int64_t i = 0;   // Negative
    double f = 0.0;       // every kind, converted
    bool had_fraction = false;  // a '.' or an exponent was written
};

// The nesting budget of every JSON reader: a text of 128 nested
// containers is refused, one of 127 is read.
inline constexpr int kMaxNesting = 128;

class Reader {
public:
    explicit Reader(std::string_view text, int depth_budget = kMaxNesting);

    // Skips whitespace and answers the next byte without taking it, or -1 at
    // the end of the text.
    int peek_token();
    std::size_t offset() const { return pos_; }
    std::string_view text() const { return text_; }

    [[noreturn]] void fail_at_next(const std::string& message) const;
    [[noreturn]] void fail_at_last(const std::string& message) const;

    // Typed scalars. `expected` names what the field takes in an
    // "invalid type" message ("a string", "u32", "struct TrackDoc").
    std::string read_string(std::string_view expected = "a string");
    void read_string_into(std::string& out, std::string_view expected = "a string");
    bool read_bool();
    // Takes `null` and answers true when it is next; anything else is left.
    bool read_null_if_next();
    double read_f64();
    float read_f32();
    // A number field that also takes `null` as `null_value`.
    double read_f64_or_null(double null_value);
    float read_f32_or_null(float null_value);
    std::uint64_t read_unsigned(NumType t);
    std::int64_t read_signed(NumType t);
    NumberToken read_number(std::string_view expected);

    // Reads and drops one well-formed value of any kind.
    void skip_value();

    // Containers. begin_array/begin_object fail with "invalid type" when the
    // next value is something else; begin_record takes either and answers
    // '[' or '{'.
    void begin_array(std::string_view expected = "a sequence");
    // true with the reader before the next element; false once the closing
    // bracket has been taken.
    bool next_element();
    // true with the reader before the next element; false when the closing
    // bracket is next (not taken: end_array() takes it).
    bool more_elements();
    // Closes an array whose caller wants no more elements; anything but the
    // closing bracket fails with "trailing characters".
    void end_array();
    void begin_object(std::string_view expected);
    // Reads the next key (escapes decoded) and answers true, or takes the
    // closing brace and answers false. The caller then calls colon() before
    // the value.
    bool next_key(std::string& key);
    void colon();
    char begin_record(std::string_view expected);

    // Only whitespace may follow the outermost value.
    void finish();

    // What the next value is, for "invalid type: <found>, expected <x>";
    // scalars are consumed so the error points at their last byte.
    [[noreturn]] void fail_invalid_type(std::string_view expected);

private:
    void enter();
    void leave() { ++depth_; }
    void expect_ident(std::string_view rest);
    void scan_string(std::string* out);
    NumberToken scan_number();

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_;
    // One entry per open container: 1 while its first element is pending.
    std::vector<std::uint8_t> first_;
};

// Formats what the reader found, as in the "invalid type" messages.
std::string describe_number(const NumberToken& n);
std::string describe_float(double f);

}  // namespace tovu::json
