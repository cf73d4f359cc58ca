/*
 * Reads JSON strictly, on demand: the caller asks for a value, an element or a key, and the shared
 * cursor pos_ moves over it. Reads begin with peek_token, which skips whitespace and shows the
 * next byte without taking it. Opening a container uses up a level of depth_ and pushes a flag on
 * first_; closing it pops the flag and calls leave, so opens and closes must pair up. Errors are
 * thrown as ParseError with a place worked out from pos_, so whether the cursor moves before a
 * failure decides the reported column.
 */
#include "json/reader.h"

#include "json/number_text.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace tovu::json {

// The base class is initialised first and still reads `message`; the move into message_ comes
// after it.
ParseError::ParseError(std::string message, std::size_t line, std::size_t column)
    : std::runtime_error(message + " at line " + std::to_string(line) + " column " +
                         std::to_string(column)),
      message_(std::move(message)),
      line_(line),
      column_(column) {}

// These names end up in error texts as the expected type. The last return serves a value outside
// the enumerators.
std::string_view num_type_name(NumType t) {
    switch (t) {
        case NumType::U8: return "u8";
        case NumType::U32: return "u32";
        case NumType::U64: return "u64";
        case NumType::I32: return "i32";
        case NumType::I64: return "i64";
        case NumType::F32: return "f32";
        case NumType::F64: return "f64";
    }
    return "number";
}

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Takes an int so that -1, the mark for the end of the text, can be passed in and is no digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_val(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Does no range check: scan_string has already refused lone surrogates, and a joined pair reaches
// at most 0x10FFFF.
void reader_append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the well-formed UTF-8 sequence at s[0..n), or 0.
std::size_t utf8_sequence(const unsigned char* s, std::size_t n) {
    // Needs n of at least 1; scan_string calls this for a byte it has just looked at.
    unsigned char c = s[0];
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 could only begin overlong forms, and F5 and up would pass U+10FFFF, so no range
    // takes them.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return 0;
    if (n < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    // Refuses overlong forms and encoded surrogates: E0 80 80 decodes to 0, ED A0 80 to D800.
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    // The same for four bytes: F4 90 80 80 decodes to 0x110000, one past the last code point.
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return len;
}

// Quotes and backslashes get a backslash; other bytes, line breaks included, go into the message
// as they are.
std::string quote_found(std::string_view s) {
    std::string out = "string \"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

std::string describe_float(double f) { return plain_decimal(f); }

// The kind says which field holds the exact value: u, i or f.
std::string describe_number(const NumberToken& n) {
    switch (n.kind) {
        case NumberToken::Unsigned: return "integer `" + std::to_string(n.u) + "`";
        case NumberToken::Negative: return "integer `" + std::to_string(n.i) + "`";
        case NumberToken::Float: return "floating point `" + describe_float(n.f) + "`";
    }
    return {};
}

// The budget is one more than the nesting allowed, because enter counts down first and fails on
// reaching zero: 128 lets 127 containers nest.
Reader::Reader(std::string_view text, int depth_budget) : text_(text), depth_(depth_budget) {}

// Counts the byte at pos_ as read although it was not taken, so the column points at the offending
// byte. In "[1 2]" the missing comma is noticed at index 3 and reported as column 4. At the end of
// the text the place is the last byte. Columns count bytes, and a line break resets them to 0.
void Reader::fail_at_next(const std::string& message) const {
    std::size_t end = pos_ + 1 < text_.size() ? pos_ + 1 : text_.size();
    std::size_t line = 1, column = 0;
    for (std::size_t k = 0; k < end; ++k) {
        if (text_[k] == '\n') { ++line; column = 0; } else { ++column; }
    }
    throw ParseError(message, line, column);
}

// Counts only the bytes already taken. A caller that wants the offending byte included must step
// over it first, which is why many failures below follow a ++pos_.
void Reader::fail_at_last(const std::string& message) const {
    std::size_t line = 1, column = 0;
    for (std::size_t k = 0; k < pos_ && k < text_.size(); ++k) {
        if (text_[k] == '\n') { ++line; column = 0; } else { ++column; }
    }
    throw ParseError(message, line, column);
}

// Leaves the cursor on the byte it returns, so calling it again changes nothing. The cast keeps
// byte 0xFF apart from the -1 that marks the end.
int Reader::peek_token() {
    const std::size_t n = text_.size();
    // Indentation comes in long runs of spaces: take eight at a time.
    while (pos_ + 8 <= n && std::memcmp(text_.data() + pos_, "        ", 8) == 0) pos_ += 8;
    while (pos_ < n && is_ws(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

// Called once the bracket has been taken, so the reported place includes it.
void Reader::enter() {
    if (--depth_ == 0) fail_at_last("recursion limit exceeded");
}

// The caller has taken the first letter, hence "rue" for true. What follows the word is not looked
// at: in "truex" the x is left for the next call that peeks.
void Reader::expect_ident(std::string_view rest) {
    for (char want : rest) {
        if (pos_ >= text_.size()) fail_at_last("EOF while parsing a value");
        char got = text_[pos_++];
        if (got != want) fail_at_last("expected ident");
    }
}

// With a null `out` the string is checked just as strictly but not stored, which is how skip_value
// uses it. Otherwise text is appended, so the caller empties the buffer beforehand. On return the
// cursor is behind the closing quote.
void Reader::scan_string(std::string* out) {
    // The reader stands on the opening quote.
    ++pos_;
    const std::size_t n = text_.size();
    for (;;) {
        // Plain ASCII is gathered as one run and appended at once; a quote, a backslash, a control
        // byte or a non-ASCII byte ends the run.
        std::size_t run = pos_;
        while (pos_ < n) {
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++pos_;
        }
        if (out && pos_ > run) out->append(text_.data() + run, pos_ - run);
        if (pos_ >= n) fail_at_last("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return;
        }
        if (c < 0x20) {
            ++pos_;
            fail_at_last("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c >= 0x80) {
            std::size_t len = utf8_sequence(reinterpret_cast<const unsigned char*>(text_.data()) + pos_,
                                            n - pos_);
            // Only the first byte of a bad sequence is taken, so the error points at the lead
            // byte.
            if (len == 0) {
                ++pos_;
                fail_at_last("invalid unicode code point");
            }
            if (out) out->append(text_.data() + pos_, len);
            pos_ += len;
            continue;
        }
        // Escape.
        ++pos_;
        if (pos_ >= n) fail_at_last("EOF while parsing a string");
        char e = text_[pos_++];
        char plain = 0;
        switch (e) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': break;
            default: fail_at_last("invalid escape");
        }
        if (plain) {
            if (out) out->push_back(plain);
            continue;
        }
        auto hex4 = [&]() -> std::uint32_t {
            if (pos_ + 4 > n) {
                // Too few characters are left for four digits, so the error is placed at the end
                // of the text, whatever those characters are.
                pos_ = n;
                fail_at_last("EOF while parsing a string");
            }
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                int h = hex_val(text_[pos_++]);
                if (h < 0) fail_at_last("invalid escape");
                v = (v << 4) | static_cast<std::uint32_t>(h);
            }
            return v;
        };
        std::uint32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at_last("invalid unicode code point");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ >= n) fail_at_last("EOF while parsing a string");
            if (text_[pos_] != '\\') {
                ++pos_;
                fail_at_last("unexpected end of hex escape");
            }
            ++pos_;
            if (pos_ >= n) fail_at_last("EOF while parsing a string");
            if (text_[pos_] != 'u') {
                ++pos_;
                fail_at_last("unexpected end of hex escape");
            }
            ++pos_;
            std::uint32_t lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail_at_last("lone leading surrogate in hex escape");
            // Each half carries ten bits: D834 and DD1E give 0x10000 + 0xD000 + 0x11E, which is
            // U+1D11E.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        if (out) reader_append_utf8(*out, cp);
    }
}

// The cursor must stand on a minus or a digit, which the callers have checked by peeking. One pass
// checks the grammar and gathers the value twice: `mant` as an integer and `sig` with `exp10` as a
// scaled decimal. The token's f is filled for each kind, so a reader of floats need not look at
// the kind.
NumberToken Reader::scan_number() {
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    NumberToken tok;
    bool negative = false;
    if (text_[pos_] == '-') {
        negative = true;
        ++pos_;
    }
    // Gives -1 past the end, so the grammar tests need no separate bounds test.
    auto at = [&](std::size_t k) -> int { return k < n ? static_cast<unsigned char>(text_[k]) : -1; };
    if (!is_digit(at(pos_))) {
        if (pos_ < n) ++pos_;
        fail_at_last("invalid number");
    }
    // Holds the whole part as long as it fits 64 bits. 18446744073709551616 is one too many: it
    // sets `overflow` and the number comes back as a Float.
    std::uint64_t mant = 0;
    bool overflow = false;
    // Significant digits and the power of ten they are scaled by, for the
    // exact conversion of short decimals.
    std::uint64_t sig = 0;
    int sig_digits = 0;
    int exp10 = 0;
    bool sig_exact = true;
    // Keeps the value equal to sig times 10^exp10. Leading zeros use up no digit, but in a
    // fraction they lower the exponent: 0.025 ends as 25 and -3.
    auto take_sig = [&](unsigned d, bool fraction) {
        if (sig == 0 && d == 0) {
            if (fraction) --exp10;
            return;
        }
        // Nineteen decimal digits fit 64 bits whatever they are. Later ones are dropped, and
        // sig_exact then rules out the short conversion.
        if (sig_digits < 19) {
            sig = sig * 10 + d;
            ++sig_digits;
            if (fraction) --exp10;
        } else {
            sig_exact = false;
            if (!fraction) ++exp10;
        }
    };
    // A leading zero must stand alone, so "01" fails with the place on the second digit.
    if (text_[pos_] == '0') {
        ++pos_;
        if (is_digit(at(pos_))) fail_at_next("invalid number");
    } else {
        while (is_digit(at(pos_))) {
            unsigned d = static_cast<unsigned>(text_[pos_] - '0');
            if (mant > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
            else mant = mant * 10 + d;
            take_sig(d, false);
            ++pos_;
        }
    }
    bool frac = false;
    if (at(pos_) == '.') {
        frac = true;
        ++pos_;
        if (!is_digit(at(pos_))) {
            if (pos_ < n) ++pos_;
            fail_at_last("invalid number");
        }
        while (is_digit(at(pos_))) {
            take_sig(static_cast<unsigned>(text_[pos_] - '0'), true);
            ++pos_;
        }
    }
    bool has_exp = false;
    if (at(pos_) == 'e' || at(pos_) == 'E') {
        // An exponent makes the number a Float even when its value is whole, so the integer reads
        // refuse 1e2.
        frac = true;
        has_exp = true;
        ++pos_;
        if (at(pos_) == '+' || at(pos_) == '-') ++pos_;
        if (!is_digit(at(pos_))) {
            if (pos_ < n) ++pos_;
            fail_at_last("invalid number");
        }
        while (is_digit(at(pos_))) ++pos_;
    }
    tok.had_fraction = frac;
    if (!frac && !overflow) {
        if (!negative) {
            tok.kind = NumberToken::Unsigned;
            tok.u = mant;
            tok.f = static_cast<double>(mant);
            return tok;
        }
        // The negative side reaches one further than the positive: -9223372036854775808 still
        // fits. Anything below it goes on to become a Float.
        if (mant <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
            tok.kind = NumberToken::Negative;
            // Subtracting in unsigned arithmetic wraps to the right bit pattern; negating a signed
            // 2^63 would overflow.
            tok.i = mant == 0 ? 0 : static_cast<std::int64_t>(0 - mant);
            tok.f = -static_cast<double>(mant);
            if (mant == 0) {
                // "-0" is the integer zero.
                tok.kind = NumberToken::Unsigned;
                tok.u = 0;
                tok.f = 0.0;
            }
            return tok;
        }
    }
    // A decimal of at most 15 significant digits scaled by at most 10^22 is
    // converted exactly by one multiplication or division of exact doubles.
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The written exponent was checked but not added to exp10, so numbers that have one take the
    // general path. 0.025 is computed as 25 / 1000.
    if (!has_exp && sig_exact && sig_digits <= 15 && exp10 >= -22 && exp10 <= 22) {
        double v = static_cast<double>(sig);
        v = exp10 < 0 ? v / kPow10[-exp10] : v * kPow10[exp10];
        tok.kind = NumberToken::Float;
        // The sign is applied last, so "-0.0" stays a negative zero, unlike the integer "-0".
        tok.f = negative ? -v : v;
        return tok;
    }
    tok.kind = NumberToken::Float;
    // The number is read again from its first character, minus included. Its grammar is already
    // checked, so an empty answer can only mean that it is too large.
    std::optional<double> v = decimal_to_double(text_.substr(start, pos_ - start));
    if (!v) fail_at_last("number out of range");
    tok.f = *v;
    return tok;
}

NumberToken Reader::read_number(std::string_view expected) {
    int c = peek_token();
    if (c == '-' || is_digit(c)) return scan_number();
    if (c == -1) fail_at_last("EOF while parsing a value");
    // fail_invalid_type throws on each of its paths, so no return is needed after it here or in
    // the other reads.
    fail_invalid_type(expected);
}

std::string Reader::read_string(std::string_view expected) {
    std::string s;
    read_string_into(s, expected);
    return s;
}

void Reader::read_string_into(std::string& out, std::string_view expected) {
    // The buffer is emptied even if the read then fails, and a broken string can leave its decoded
    // beginning in it.
    out.clear();
    int c = peek_token();
    if (c == '"') return scan_string(&out);
    if (c == -1) fail_at_last("EOF while parsing a value");
    fail_invalid_type(expected);
}

bool Reader::read_bool() {
    int c = peek_token();
    if (c == 't') {
        ++pos_;
        expect_ident("rue");
        return true;
    }
    if (c == 'f') {
        ++pos_;
        expect_ident("alse");
        return false;
    }
    if (c == -1) fail_at_last("EOF while parsing a value");
    fail_invalid_type("a boolean");
}

// False takes nothing but whitespace. Once an "n" is seen the word must be null, or the call
// throws.
bool Reader::read_null_if_next() {
    if (peek_token() != 'n') return false;
    ++pos_;
    expect_ident("ull");
    return true;
}

double Reader::read_f64() { return read_number("f64").f; }

// A number past the single-precision range saturates to the largest float of
// its sign, which the writer writes and reads back unchanged (a plain cast
// would be undefined there and give an infinity the writers replace).
float Reader::read_f32() {
    const double d = read_number("f32").f;
    // Compared as doubles, before any narrowing: 1e39 becomes the largest float.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax) return std::numeric_limits<float>::max();
    if (d < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

double Reader::read_f64_or_null(double null_value) {
    if (read_null_if_next()) return null_value;
    return read_f64();
}

float Reader::read_f32_or_null(float null_value) {
    if (read_null_if_next()) return null_value;
    return read_f32();
}

// Meant for the unsigned types; a type other than U8 and U32 gets the 64-bit limit.
std::uint64_t Reader::read_unsigned(NumType t) {
    std::string_view name = num_type_name(t);
    NumberToken n = read_number(name);
    // The kind is tested before the range: for U8, 3.0 is an invalid type and 300 an invalid
    // value. An integer past 64 bits arrives as a Float and so counts as a wrong type.
    if (n.kind == NumberToken::Float) fail_at_last("invalid type: " + describe_number(n) + ", expected " + std::string(name));
    std::uint64_t max = t == NumType::U8 ? 0xFF : t == NumType::U32 ? 0xFFFFFFFFull : ~0ull;
    if (n.kind == NumberToken::Negative || n.u > max)
        fail_at_last("invalid value: " + describe_number(n) + ", expected " + std::string(name));
    return n.u;
}

std::int64_t Reader::read_signed(NumType t) {
    std::string_view name = num_type_name(t);
    NumberToken n = read_number(name);
    if (n.kind == NumberToken::Float) fail_at_last("invalid type: " + describe_number(n) + ", expected " + std::string(name));
    std::int64_t lo = t == NumType::I32 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int64_t>::min();
    std::int64_t hi = t == NumType::I32 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int64_t>::max();
    // Non-negative integers come as Unsigned, so they are compared with the upper limit before the
    // cast to signed. Negative ones can only be too low.
    if (n.kind == NumberToken::Unsigned) {
        if (n.u > static_cast<std::uint64_t>(hi))
            fail_at_last("invalid value: " + describe_number(n) + ", expected " + std::string(name));
        return static_cast<std::int64_t>(n.u);
    }
    if (n.i < lo) fail_at_last("invalid value: " + describe_number(n) + ", expected " + std::string(name));
    return n.i;
}

// Reads the value found in order to name it, then throws. Scalars are read to their end, so the
// error stands behind them, and a malformed one reports its own fault instead. A list or map is
// reported at its opening bracket, unread.
void Reader::fail_invalid_type(std::string_view expected) {
    int c = peek_token();
    std::string found;
    switch (c) {
        // The failure calls throw, so the cases that end in one do not run on into the next.
        case -1: fail_at_last("EOF while parsing a value");
        case 'n': ++pos_; expect_ident("ull"); found = "null"; break;
        case 't': ++pos_; expect_ident("rue"); found = "boolean `true`"; break;
        case 'f': ++pos_; expect_ident("alse"); found = "boolean `false`"; break;
        case '"': {
            std::string s;
            scan_string(&s);
            found = quote_found(s);
            break;
        }
        case '[': found = "sequence"; fail_at_next("invalid type: sequence, expected " + std::string(expected));
        case '{': fail_at_next("invalid type: map, expected " + std::string(expected));
        default:
            if (c == '-' || is_digit(c)) {
                found = describe_number(scan_number());
                break;
            }
            fail_at_next("expected value");
    }
    fail_at_last("invalid type: " + found + ", expected " + std::string(expected));
}

// Each successful call must be closed by next_element answering false or by end_array; otherwise
// first_ and depth_ no longer match the text.
void Reader::begin_array(std::string_view expected) {
    int c = peek_token();
    if (c != '[') fail_invalid_type(expected);
    ++pos_;
    enter();
    // 1 means that no element has been asked for yet, so the first one needs no comma before it.
    first_.push_back(1);
}

// Takes the comma but leaves the closing bracket, so after false the caller still has to close the
// list. Ask once per element: after a true answer the element must be read before the next call,
// which expects a comma or the bracket.
bool Reader::more_elements() {
    int c = peek_token();
    if (c == ']') return false;
    if (first_.back()) {
        if (c == -1) fail_at_next("EOF while parsing a list");
        first_.back() = 0;
        return true;
    }
    if (c == ',') {
        ++pos_;
        int d = peek_token();
        if (d == ']') fail_at_next("trailing comma");
        if (d == -1) fail_at_next("EOF while parsing a value");
        return true;
    }
    if (c == -1) fail_at_next("EOF while parsing a list");
    fail_at_next("expected `,` or `]`");
}

// Also takes the bracket and closes the level, so it must not be called again for this list after
// false.
bool Reader::next_element() {
    if (more_elements()) return true;
    ++pos_;  // ']'
    first_.pop_back();
    leave();
    return false;
}

// For a caller that has read all the elements it wants: the bracket must come now. After the 1 of
// "[1,2]" the comma is taken and the error points at the 2.
void Reader::end_array() {
    int c = peek_token();
    if (c == ']') {
        ++pos_;
    } else if (c == ',') {
        ++pos_;
        if (peek_token() == ']') fail_at_next("trailing comma");
        fail_at_next("trailing characters");
    } else if (c == -1) {
        fail_at_next("EOF while parsing a list");
    } else {
        fail_at_next("trailing characters");
    }
    first_.pop_back();
    leave();
}

void Reader::begin_object(std::string_view expected) {
    int c = peek_token();
    if (c != '{') fail_invalid_type(expected);
    ++pos_;
    enter();
    first_.push_back(1);
}

// True leaves the cursor behind the key, and colon must be called before the value is read. False
// has already closed the object and leaves `key` as it was. Repeated keys are handed out each time
// they occur.
bool Reader::next_key(std::string& key) {
    int c = peek_token();
    if (c == '}') {
        ++pos_;
        first_.pop_back();
        leave();
        return false;
    }
    if (first_.back()) {
        if (c == -1) fail_at_next("EOF while parsing an object");
        first_.back() = 0;
    } else if (c == ',') {
        ++pos_;
        c = peek_token();
        if (c == '}') fail_at_next("trailing comma");
        if (c == -1) fail_at_next("EOF while parsing a value");
    } else if (c == -1) {
        fail_at_next("EOF while parsing an object");
    } else {
        fail_at_next("expected `,` or `}`");
    }
    // Here c is the first byte of the key's place, either right after the opening brace or after a
    // comma.
    if (c != '"') fail_at_next("key must be a string");
    key.clear();
    scan_string(&key);
    return true;
}

void Reader::colon() {
    int c = peek_token();
    if (c == ':') {
        ++pos_;
        return;
    }
    if (c == -1) fail_at_next("EOF while parsing an object");
    fail_at_next("expected `:`");
}

// Lets a record be written as a map or as a list. The answer tells the caller whether to go on
// with next_key or with the element calls; the container is already open.
char Reader::begin_record(std::string_view expected) {
    int c = peek_token();
    if (c == '{') {
        begin_object(expected);
        return '{';
    }
    if (c == '[') {
        begin_array(expected);
        return '[';
    }
    if (c == -1) fail_at_last("EOF while parsing a value");
    fail_invalid_type(expected);
}

// Called after the outermost value: only whitespace may be left.
void Reader::finish() {
    if (peek_token() != -1) fail_at_next("trailing characters");
}

// Checks the value by the same grammar as the typed reads, out-of-range numbers included, but
// keeps nothing. depth_ and first_ stay unchanged, as the open containers are tracked in a local
// stack.
void Reader::skip_value() {
    // Open containers of the skipped value; no recursion, but each takes
    // a level of the budget as enter() would.
    std::string open;
    auto enter_skipped = [&] {
        // Fails where enter would: with depth_ 3 and two containers open, 3 - 2 is 1 and a third
        // is refused. Empty containers are tested too, although they are never pushed.
        if (depth_ - static_cast<int>(open.size()) <= 1) fail_at_last("recursion limit exceeded");
    };
    for (;;) {
        int c = peek_token();
        switch (c) {
            case -1: fail_at_last("EOF while parsing a value");
            case '"': scan_string(nullptr); break;
            case 'n': ++pos_; expect_ident("ull"); break;
            case 't': ++pos_; expect_ident("rue"); break;
            case 'f': ++pos_; expect_ident("alse"); break;
            case '[':
                ++pos_;
                enter_skipped();
                // An empty list is complete at once and goes on to the closing loop; otherwise it
                // is pushed and the outer loop reads its first item.
                if (peek_token() == ']') {
                    ++pos_;
                    break;
                }
                open.push_back('[');
                continue;
            case '{': {
                ++pos_;
                enter_skipped();
                int d = peek_token();
                if (d == '}') {
                    ++pos_;
                    break;
                }
                if (d == -1) fail_at_next("EOF while parsing an object");
                if (d != '"') fail_at_next("key must be a string");
                // The key and colon are taken here, so the outer loop starts on a value in maps
                // and lists alike.
                scan_string(nullptr);
                colon();
                open.push_back('{');
                continue;
            }
            default:
                if (c == '-' || is_digit(c)) {
                    scan_number();
                    break;
                }
                fail_at_next("expected value");
        }
        // A value is complete: close what ends here.
        for (;;) {
            // Nothing is open any more, so the value has ended; whitespace behind it is left
            // alone.
            if (open.empty()) return;
            const bool list = open.back() == '[';
            const int close = list ? ']' : '}';
            int d = peek_token();
            if (d == close) {
                ++pos_;
                // A closed container is itself a finished value of the one around it, so the loop
                // looks again: after the 1 in "[[1]]" it closes twice.
                open.pop_back();
                continue;
            }
            if (d == ',') {
                ++pos_;
                int e = peek_token();
                if (e == close) fail_at_next("trailing comma");
                if (e == -1) fail_at_next("EOF while parsing a value");
                if (!list) {
                    if (e != '"') fail_at_next("key must be a string");
                    scan_string(nullptr);
                    colon();
                }
                // Leaves the closing loop only; the outer one then reads the value after the
                // comma.
                break;
            }
            if (d == -1) fail_at_next(list ? "EOF while parsing a list" : "EOF while parsing an object");
            fail_at_next(list ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

}  // namespace tovu::json
