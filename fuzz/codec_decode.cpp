// The byte decoders behind the encoding built-ins: hex (strict, lenient,
// argument and 64-bit forms), base32, base64 and base64url, little-endian
// integers, varints, slices, UTF-8 and unsigned 256-bit decimal texts. The
// first byte picks the decoder; whatever decodes must survive a round trip
// through its encoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/base64.h"
#include "codec/bytes.h"
#include "codec/hex.h"
#include "codec/u256.h"
#include "fuzz_input.h"

using namespace tovu::codec;

namespace {

// Sends each input to one family of decoders and checks what comes out against a second reader, an
// encoder or the inverse operation. The entry point spends the first byte on the choice; the three
// text families get all that remains as one view, while the integer and 256-bit families go on
// reading from the shared input themselves. A refused input is a normal outcome, not a failure. No
// state is kept between runs.
template <class A, class B>
bool same_bytes(const A& a, const B& b) {
    // The four-iterator form also compares lengths, so a result that is merely a prefix of the
    // other counts as different.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void hex_forms(std::string_view text) {
    std::optional<SecureBytes> strict = hex_decode(text);
    Result<SecureBytes> arg = decode_hex_argument(text, 1);
    // Both readers must accept exactly the same texts; they differ in how they report a refusal.
    FUZZ_CHECK(strict.has_value() == arg.ok());
    if (strict) {
        FUZZ_CHECK(strict->size() * 2 == text.size());
        std::string canon = hex_encode_lower(std::span<const std::uint8_t>(strict->data(), strict->size()));
        auto back = hex_decode(canon);
        FUZZ_CHECK(back && same_bytes(*back, *strict));
    } else {
        FUZZ_CHECK(!arg.error().empty());
    }
    SecureBytes lenient = hex_decode_lenient(text);
    // A byte takes two characters, so five characters may give at most two bytes.
    FUZZ_CHECK(lenient.size() <= text.size() / 2);
    if (auto v = parse_hex_u64(text)) FUZZ_CHECK(!text.empty());
    (void)decode_hex_fixed<32>(text, 2);
}

void base32_forms(std::string_view text) {
    Result<SecureBytes> r = base32_decode(text);
    if (!r) return;
    std::string canon = base32_encode(r.value());
    Result<SecureBytes> back = base32_decode(canon);
    // Bytes are compared, not texts: canon may be spelled differently from the input.
    FUZZ_CHECK(back && same_bytes(back.value(), r.value()));
}

void base64_forms(std::string_view text) {
    Result<SecureBytes> r = base64_decode(text);
    if (r) {
        // Only canonical text decodes, so encoding gives the text back.
        FUZZ_CHECK(base64_encode(r.value()) == text);
    }
    Result<SecureBytes> u = base64url_decode(text);
    if (u) {
        std::string canon = base64url_encode(u.value());
        Result<SecureBytes> back = base64url_decode(canon);
        FUZZ_CHECK(back && same_bytes(back.value(), u.value()));
    }
}

void integer_forms(tovu::fuzz::FuzzInput& in) {
    std::uint64_t pos = in.byte();
    // A second byte divisible by 3 gives width 1; otherwise the parity of pos picks 4 or 8. With
    // pos 5 and second byte 1 the width is 4 + 4 * 1 = 8, so a successful read needs at least 13
    // bytes.
    unsigned width = (in.byte() % 3 == 0) ? 1 : 4 + 4 * (pos & 1);
    std::uint64_t count = in.byte();
    std::string_view bytes = in.rest();
    ByteView view = as_bytes(bytes);
    if (auto v = read_uint_le(view, pos, width)) FUZZ_CHECK(pos + width <= bytes.size());
    if (auto s = slice_bytes(view, pos, count)) FUZZ_CHECK(s.value().size() == count);
    if (auto t = utf8_text(view)) FUZZ_CHECK(t.value() == bytes);
    (void)slice_bytes(view, ~std::uint64_t{0} - pos, count);
    // The end position is tried too: there next would have to be above at and yet no more than the
    // size, so only a refusal passes.
    for (std::uint64_t at = 0; at <= bytes.size(); ++at) {
        Result<VarintRead> r = varint_decode(view, at);
        if (!r) continue;
        FUZZ_CHECK(r.value().next > at && r.value().next <= bytes.size());
        std::vector<std::uint8_t> enc = varint_encode(r.value().value);
        // The decoder may accept only the form varint_encode writes, and next must mark exactly
        // where it ends.
        FUZZ_CHECK(same_bytes(enc, view.subspan(at, r.value().next - at)));
    }
}

void u256_forms(tovu::fuzz::FuzzInput& in) {
    std::string_view a_text = in.piece(' ');
    std::string_view b_text = in.rest();
    std::optional<U256> a = parse_u256_decimal(a_text);
    Result<U256> a_arg = u256_from_text_argument(a_text, 1);
    // Arguments longer than 100 characters are refused whatever they hold.
    FUZZ_CHECK(a_text.size() > 100 ? !a_arg.ok() : a.has_value() == a_arg.ok());
    if (!a) return;
    FUZZ_CHECK(parse_u256_decimal(u256_to_decimal(*a)) == a);
    std::optional<U256> b = parse_u256_decimal(b_text);
    if (!b) return;
    if (auto sum = u256_checked_add(*a, *b)) FUZZ_CHECK(u256_checked_sub(*sum, *b) == a);
    if (auto diff = u256_checked_sub(*a, *b)) FUZZ_CHECK(u256_checked_add(*diff, *b) == a);
    // A zero b is left out because the product then no longer determines a: 7 * 0 and 9 * 0 are
    // both 0.
    if (auto prod = u256_checked_mul(*a, *b); prod && !b->is_zero()) FUZZ_CHECK(u256_div(*prod, *b) == a);
    (void)big_add(*a, *b);
    (void)big_sub(*a, *b);
    (void)big_mul(*a, *b);
    (void)big_div(*a, *b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    switch (in.byte() % 5) {
        case 0: hex_forms(in.rest()); break;
        case 1: base32_forms(in.rest()); break;
        case 2: base64_forms(in.rest()); break;
        case 3: integer_forms(in); break;
        case 4: u256_forms(in); break;
    }
    return 0;
}
