/*
 * Serves each encoding built-in by looking its name up in one of two tables and calling the
 * function stored there with the argument list. Those functions check their arguments one at a
 * time through the arg_ helpers, stop at the first error and pass its message on, and leave the
 * byte work to codec. Between built-ins, bytes travel as hex text, ordinary numbers as doubles and
 * 256-bit integers as decimal text. The table a name sits in decides its dispatcher and whether a
 * successful answer is boxed. Nothing is kept between calls.
 */
#include "builtins/core/builtins_encoding.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "codec/bytes.h"
#include "codec/hex.h"
#include "codec/messages.h"
#include "codec/u256.h"
#include "builtins/core/codec_args.h"
#include "runtime/short_hex.h"

namespace tovu::runtime {

namespace {

using codec::Error;
using Args = std::vector<Value>;
using Answer = codec::Result<Value>;
using Fn = Answer (*)(const Args&);

// Upper bound for the integer arguments. Numbers arrive as doubles, which cannot hold every
// integer above 2^53, so an unbounded count or offset could already have been rounded.
constexpr std::uint64_t kMaxInt = codec::kMaxExactInteger;

Value str(std::string s) { return Value::str(std::move(s)); }

// Max has to fit in Width bytes, since the range check is what keeps high bytes from being lost:
// u8_hex refuses 256 instead of wrapping it to 0. Low byte comes first, so 258 at width 4 gives
// "02010000".
template <unsigned Width, std::uint64_t Max>
Answer uint_le_hex(const Args& a) {
    auto n = arg_int_in_range(a, 0, Max);
    if (!n) return Error{n.error()};
    return str(codec::uint_le_hex(n.value(), Width));
}

// Compares the decoded bytes, not the two texts. The comparison goes through constant_time_equal
// and not ==, so that the time taken need not tell where two values first differ.
Answer hex_eq(const Args& a) {
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    auto y = arg_hex_bytes(a, 1);
    if (!y) return Error{y.error()};
    return Value::boolean(codec::constant_time_equal(x.value(), y.value()));
}

Answer hex_len(const Args& a) {
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    return Value::number(static_cast<double>(x.value().size()));
}

Answer text_hex(const Args& a) {
    auto t = arg_expect_str(a, 0);
    if (!t) return Error{t.error()};
    return str(codec::hex_encode_lower(t.value()));
}

Answer varint_hex(const Args& a) {
    auto n = arg_int_in_range(a, 0, kMaxInt);
    if (!n) return Error{n.error()};
    return str(codec::hex_encode_lower(codec::varint_encode(n.value())));
}

// Start and count are in bytes, not hex digits: "00112233" with start 1 and count 2 gives "1122".
// Only their own range is checked here; whether they fit the data is for slice_bytes to decide,
// and its error is passed on.
Answer hex_slice(const Args& a) {
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    auto start = arg_int_in_range(a, 1, kMaxInt);
    if (!start) return Error{start.error()};
    auto count = arg_int_in_range(a, 2, kMaxInt);
    if (!count) return Error{count.error()};
    auto s = codec::slice_bytes(x.value(), start.value(), count.value());
    if (!s) return Error{s.error()};
    return str(codec::hex_encode_lower(s.value()));
}

Answer hex_concat(const Args& a) {
    auto parts = arg_hex_list(a, 0);
    if (!parts) return Error{parts.error()};
    // The sizes are summed first so that the buffer is allocated once. Growing it on the way would
    // copy the bytes already joined into further buffers. An empty list gives an empty text.
    std::size_t total = 0;
    for (const auto& p : parts.value()) total += p.size();
    codec::SecureBytes all;
    all.reserve(total);
    for (const auto& p : parts.value()) all.insert(all.end(), p.begin(), p.end());
    return str(codec::hex_encode_lower(all));
}

Answer base32_encode(const Args& a) {
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    return str(codec::base32_encode(x.value()));
}

Answer base64url_encode(const Args& a) {
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    return str(codec::base64url_encode(x.value()));
}

// One body for the four arithmetic built-ins, with the operation fixed at compile time. An
// operation that cannot give a result returns its own error. The answer is decimal text because a
// double cannot hold 256 bits exactly.
template <codec::Result<codec::U256> (*Op)(const codec::U256&, const codec::U256&)>
Answer big_op(const Args& a) {
    auto x = arg_u256(a, 0);
    if (!x) return Error{x.error()};
    auto y = arg_u256(a, 1);
    if (!y) return Error{y.error()};
    auto r = Op(x.value(), y.value());
    if (!r) return Error{r.error()};
    return str(codec::u256_to_decimal(r.value()));
}

// Unlike big_op this answers a number, and there is no error to pass on once both operands have
// been read.
Answer big_cmp(const Args& a) {
    auto x = arg_u256(a, 0);
    if (!x) return Error{x.error()};
    auto y = arg_u256(a, 1);
    if (!y) return Error{y.error()};
    return Value::number(codec::u256_cmp(x.value(), y.value()));
}

template <unsigned Width>
Answer hex_uint_le(const Args& a) {
    // A short text at a whole offset within it, read on the stack.
    std::uint8_t b[kShortHexBytes];
    std::size_t n = 0;
    // The quick path only ever answers a success. Whatever it cannot handle falls through to the
    // full path below, which produces the error messages, so no error may be returned from here.
    if (a.size() >= 2 && a[0].is_str() && a[1].is_number() && short_hex_bytes(a[0].as_str(), b, n)) {
        const double off = a[1].as_number();
        // The order matters. The range test comes before the cast because converting NaN or an
        // out-of-range double to an integer is undefined, and off <= n keeps the subtraction from
        // wrapping. The round trip through size_t turns away fractions such as 1.5. With n = 6 and
        // Width = 4, offset 2 leaves 4 bytes and is read here; offset 3 leaves 3 and goes to the
        // full path.
        if (off >= 0 && off <= static_cast<double>(n) && static_cast<double>(static_cast<std::size_t>(off)) == off &&
            n - static_cast<std::size_t>(off) >= Width) {
            auto v = codec::read_uint_le(codec::ByteView(b, n), static_cast<std::uint64_t>(off), Width);
            if (v) return Value::number(static_cast<double>(v.value()));
        }
    }
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    auto off = arg_int_in_range(a, 1, kMaxInt);
    if (!off) return Error{off.error()};
    auto v = codec::read_uint_le(x.value(), off.value(), Width);
    if (!v) return Error{v.error()};
    return Value::number(static_cast<double>(v.value()));
}

// Answers a two-item list: the decoded value, then the decoder's next offset, which a program can
// pass back as the second argument to go on reading.
Answer hex_varint(const Args& a) {
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    auto off = arg_int_in_range(a, 1, kMaxInt);
    if (!off) return Error{off.error()};
    auto v = codec::varint_decode(x.value(), off.value());
    if (!v) return Error{v.error()};
    std::vector<Value> pair;
    pair.reserve(2);
    pair.push_back(Value::number(static_cast<double>(v.value().value)));
    pair.push_back(Value::number(static_cast<double>(v.value().next)));
    return make_list_value(std::move(pair));
}

Answer hex_text(const Args& a) {
    // Short ASCII bytes are their own UTF-8 text.
    std::uint8_t b[kShortHexBytes];
    std::size_t n = 0;
    // "4869" decodes to 0x48 0x69 and gives "Hi". A single byte of 0x80 or more sends the whole
    // text to the full path, where utf8_text checks it.
    if (!a.empty() && a[0].is_str() && short_hex_bytes(a[0].as_str(), b, n) &&
        std::all_of(b, b + n, [](std::uint8_t c) { return c < 0x80; })) {
        Value v = str(std::string(reinterpret_cast<const char*>(b), n));
        // Holds only because every byte was just tested to be below 0x80.
        v.note_text_ascii(true);
        return v;
    }
    auto x = arg_hex_bytes(a, 0);
    if (!x) return Error{x.error()};
    auto t = codec::utf8_text(x.value());
    if (!t) return Error{t.error()};
    return str(std::move(t.value()));
}

Answer base32_decode(const Args& a) {
    auto t = arg_expect_str(a, 0);
    if (!t) return Error{t.error()};
    auto b = codec::base32_decode(t.value());
    if (!b) return Error{b.error()};
    return str(codec::hex_encode_lower(b.value()));
}

Answer base64url_decode(const Args& a) {
    auto t = arg_expect_str(a, 0);
    if (!t) return Error{t.error()};
    auto b = codec::base64url_decode(t.value());
    if (!b) return Error{b.error()};
    return str(codec::hex_encode_lower(b.value()));
}

struct Entry {
    std::string_view name;
    Fn fn;
};

// The order here is the order encoding_builtin_names reports. The template arguments are the width
// in bytes and the largest value accepted.
constexpr std::array kEncoders = {
    Entry{"hex_eq", hex_eq},
    Entry{"hex_len", hex_len},
    Entry{"text_hex", text_hex},
    Entry{"u8_hex", uint_le_hex<1, 255>},
    Entry{"u32le_hex", uint_le_hex<4, 4294967295ull>},
    Entry{"u64le_hex", uint_le_hex<8, kMaxInt>},
    Entry{"varint_hex", varint_hex},
    Entry{"hex_slice", hex_slice},
    Entry{"hex_concat", hex_concat},
    Entry{"base32_encode", base32_encode},
    Entry{"base64url_encode", base64url_encode},
    Entry{"big_add", big_op<codec::big_add>},
    Entry{"big_sub", big_op<codec::big_sub>},
    Entry{"big_mul", big_op<codec::big_mul>},
    Entry{"big_div", big_op<codec::big_div>},
    Entry{"big_cmp", big_cmp},
};

// An entry placed here has its answer boxed by decoding_builtins; the same entry in kEncoders
// would answer the bare value.
constexpr std::array kDecoders = {
    Entry{"hex_u8", hex_uint_le<1>},
    Entry{"hex_u32le", hex_uint_le<4>},
    Entry{"hex_u64le", hex_uint_le<8>},
    Entry{"hex_varint", hex_varint},
    Entry{"hex_text", hex_text},
    Entry{"base32_decode", base32_decode},
    Entry{"base64url_decode", base64url_decode},
};

// Linear search in which the first match wins. A null result means the name is not in the table,
// which the is_ tests and both dispatchers rely on.
template <std::size_t N>
Fn find(const std::array<Entry, N>& table, std::string_view name) {
    for (const Entry& e : table)
        if (e.name == name) return e.fn;
    return nullptr;
}

}  // namespace

bool is_encoding_builtin(std::string_view name) { return find(kEncoders, name) != nullptr; }

// The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> encoding_builtin_names() {
    std::vector<std::string_view> names;
    for (const Entry& e : kEncoders) names.push_back(e.name);
    for (const Entry& e : kDecoders) names.push_back(e.name);
    return names;
}
bool is_decoding_builtin(std::string_view name) { return find(kDecoders, name) != nullptr; }

codec::Result<Value> encoding_builtins(std::string_view name, const std::vector<Value>& args) {
    if (Fn f = find(kEncoders, name)) return f(args);
    return Error{codec::kUnknownBuiltin};
}

codec::Result<Value> decoding_builtins(std::string_view name, const std::vector<Value>& args) {
    if (Fn f = find(kDecoders, name)) {
        auto r = f(args);
        // An error leaves unboxed; only a success goes through box_value.
        if (!r) return r;
        return box_value(std::move(r.value()));
    }
    return Error{codec::kUnknownBuiltin};
}

}  // namespace tovu::runtime
