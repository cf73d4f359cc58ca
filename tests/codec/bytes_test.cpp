/*
 * Pins down the byte-level codecs: little-endian integers, varints, bounded slices, UTF-8 checks,
 * base32, base64url and cursor reads. Most cases sit in tables of hex text, which hx() turns into
 * bytes and hex_of() turns back, so a mismatch prints readably. A null expected value or a
 * non-null error marks a row that must be refused. Integers are held to 2^53 - 1, the largest
 * value below which a double represents all whole numbers, and the tables probe both sides of that
 * limit.
 */
#include "codec/bytes.h"

#include <gtest/gtest.h>

#include "codec/hex.h"
#include "codec/messages.h"

namespace {

using namespace tovu::codec;

SecureBytes hx(std::string_view h) {
    // A fatal gtest assertion cannot be used in a function that returns a value, so a bad literal
    // is recorded as a failure and the caller goes on with empty bytes.
    auto r = hex_decode(h);
    EXPECT_TRUE(r.has_value()) << h;
    return r ? *r : SecureBytes{};
}
std::string hex_of(std::span<const std::uint8_t> b) { return hex_encode_lower(b); }

TEST(FixedWidth, EncodeLittleEndian) {
    EXPECT_EQ(uint_le_hex(0, 1), "00");
    EXPECT_EQ(uint_le_hex(255, 1), "ff");
    EXPECT_EQ(uint_le_hex(1, 4), "01000000");
    EXPECT_EQ(uint_le_hex(4294967295ull, 4), "ffffffff");
    EXPECT_EQ(uint_le_hex(0x0102030405060708ull, 8), "0807060504030201");
    // 2^53 - 1 fills six bytes with ones (48 bits) and puts the other five in the seventh as 1f,
    // leaving the top byte zero.
    EXPECT_EQ(uint_le_hex(9007199254740991ull, 8), "ffffffffffff1f00");
}

TEST(FixedWidth, ReadTable) {
    // The error depends on which limit is broken. Seven bytes read at width 8 run past the end,
    // while 0000000000002000 has its eight bytes but holds 2^53, one above the largest value
    // accepted. The huge offset shows that the bounds check copes with positions far outside the
    // buffer.
    struct Case {
        const char* hex;
        std::uint64_t offset;
        unsigned width;
        const char* err;  // nullptr: ok
        std::uint64_t want;
    } cases[] = {
        {"01000000", 0, 4, nullptr, 1},
        {"01000000", 1, 4, kReadPastEnd, 0},
        {"01000000", 3, 1, nullptr, 0},
        {"01000000", 4, 1, kReadPastEnd, 0},
        {"", 0, 1, kReadPastEnd, 0},
        {"ab", 0, 1, nullptr, 0xab},
        {"ab", 9007199254740991ull, 1, kReadPastEnd, 0},
        {"0000000000002000", 0, 8, kU64NotExact, 0},
        {"ffffffffffff1f00", 0, 8, nullptr, 9007199254740991ull},
        {"ffffffffffffffff", 0, 8, kU64NotExact, 0},
        {"00ffffffffffff1f00", 1, 8, nullptr, 9007199254740991ull},
        {"ffffffffffff1f", 0, 8, kReadPastEnd, 0},
    };
    for (const auto& c : cases) {
        auto bytes = hx(c.hex);
        auto r = read_uint_le(bytes, c.offset, c.width);
        if (c.err) {
            ASSERT_FALSE(r.ok()) << c.hex << " @" << c.offset;
            EXPECT_EQ(r.error(), c.err);
        } else {
            // The streamed message is evaluated only if the assertion fails, so error() is not
            // called on a good result.
            ASSERT_TRUE(r.ok()) << c.hex << " @" << c.offset << ": " << r.error();
            EXPECT_EQ(r.value(), c.want);
        }
    }
}

TEST(Varint, EncodeTable) {
    // Each byte carries seven bits, lowest group first, with the top bit set while more follow.
    // 300 is 2 * 128 + 44: 44 is 2c, which becomes ac with the top bit, and then comes 02. In the
    // last row seven full bytes carry 49 bits and 0f the remaining four.
    struct Case {
        std::uint64_t v;
        const char* hex;
    } cases[] = {
        {0, "00"}, {1, "01"}, {127, "7f"}, {128, "8001"}, {300, "ac02"}, {16383, "ff7f"}, {16384, "808001"},
        {9007199254740991ull, "ffffffffffffff0f"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_of(varint_encode(c.v)), c.hex) << c.v;
}

TEST(Varint, DecodeTable) {
    // next is an offset into the whole buffer, not a length: the two bytes read from position 2
    // give 4. A final zero group is refused because a shorter form exists, so 8000 is not another
    // spelling of 0. The eighth byte may hold at most 0f, since 10 there adds 2^53; if it
    // continues, the error is too large even when no ninth byte follows.
    struct Case {
        const char* hex;
        std::uint64_t pos;
        const char* err;
        std::uint64_t value, next;
    } cases[] = {
        {"8001", 0, nullptr, 128, 2},
        {"00", 0, nullptr, 0, 1},
        {"ac02", 0, nullptr, 300, 2},
        {"ff00ac02", 2, nullptr, 300, 4},
        {"7f", 0, nullptr, 127, 1},
        {"80", 0, kVarintTruncated, 0, 0},
        {"8000", 0, kVarintNonMinimal, 0, 0},
        {"ff80808000", 1, kVarintNonMinimal, 0, 0},
        {"00", 1, kVarintTruncated, 0, 0},               // offset equal to the length
        {"00", 9007199254740991ull, kVarintTruncated, 0, 0},
        {"", 0, kVarintTruncated, 0, 0},
        {"ffffffffffffff0f", 0, nullptr, 9007199254740991ull, 8},
        {"ffffffffffffff10", 0, kVarintTooLarge, 0, 0},  // 2^53 and more
        {"ffffffffffffff80", 0, kVarintTooLarge, 0, 0},  // eighth byte continues
        {"ffffffffffffff8001", 0, kVarintTooLarge, 0, 0},
        {"ffffffffffffff", 0, kVarintTruncated, 0, 0},
        {"8080808080808000", 0, kVarintNonMinimal, 0, 0},
    };
    for (const auto& c : cases) {
        auto bytes = hx(c.hex);
        auto r = varint_decode(bytes, c.pos);
        if (c.err) {
            ASSERT_FALSE(r.ok()) << c.hex;
            EXPECT_EQ(r.error(), c.err) << c.hex;
        } else {
            ASSERT_TRUE(r.ok()) << c.hex << ": " << r.error();
            EXPECT_EQ(r.value().value, c.value) << c.hex;
            EXPECT_EQ(r.value().next, c.next) << c.hex;
        }
    }
}

TEST(Varint, RoundTripAcrossGroupBoundaries) {
    for (unsigned bits = 0; bits <= 53; ++bits) {
        // Takes the values on both sides of each power of two, so 7 bits gives 127 and 128, where
        // the encoding grows from one byte to two. At 53 bits the mask turns 2^53, which is out of
        // range, into 0.
        for (std::uint64_t v : {(1ull << bits) - 1, (1ull << bits) & ((1ull << 53) - 1)}) {
            auto enc = varint_encode(v);
            auto dec = varint_decode(enc, 0);
            ASSERT_TRUE(dec.ok()) << v << ": " << dec.error();
            EXPECT_EQ(dec.value().value, v);
            // The decoder must consume exactly what the encoder wrote.
            EXPECT_EQ(dec.value().next, enc.size());
        }
    }
}

TEST(Slice, Table) {
    auto bytes = hx("00112233");
    EXPECT_EQ(hex_of(slice_bytes(bytes, 1, 2).value()), "1122");
    EXPECT_EQ(hex_of(slice_bytes(bytes, 0, 4).value()), "00112233");
    // An empty slice may start right at the end, at offset 4 of 4, but not beyond it, as the
    // refused 5..5 shows. The end in the messages is exclusive.
    EXPECT_EQ(hex_of(slice_bytes(bytes, 4, 0).value()), "");
    EXPECT_EQ(hex_of(slice_bytes(bytes, 2, 0).value()), "");
    EXPECT_EQ(slice_bytes(bytes, 3, 2).error(), "range 3..5 out of bounds (length 4)");
    EXPECT_EQ(slice_bytes(bytes, 5, 0).error(), "range 5..5 out of bounds (length 4)");
    EXPECT_EQ(slice_bytes({}, 0, 1).error(), "range 0..1 out of bounds (length 0)");
    // The sum of offset and length would wrap to 1 here and pass a plain comparison with the
    // length of 4.
    EXPECT_FALSE(slice_bytes(bytes, ~0ull, 2).ok());  // no wrap-around
}

TEST(Equal, LengthAndContent) {
    EXPECT_FALSE(constant_time_equal(hx("00"), hx("0000")));
    // The hex decoder takes both cases, so these are the same byte.
    EXPECT_TRUE(constant_time_equal(hx("AB"), hx("ab")));
    EXPECT_TRUE(constant_time_equal(hx(""), hx("")));
    // The differing byte is the last one here and the first one below, so a comparison that skips
    // either end is caught.
    EXPECT_FALSE(constant_time_equal(hx("0001"), hx("0000")));
    EXPECT_FALSE(constant_time_equal(hx("8000"), hx("0000")));
}

TEST(Utf8, Text) {
    EXPECT_EQ(utf8_text(hx("c3a9")).value(), "\xc3\xa9");
    EXPECT_EQ(utf8_text(hx("")).value(), "");
    // In order: a byte that UTF-8 never uses, a sequence cut short, an overlong slash, the
    // surrogate U+D800, U+110000 beyond the last code point, and a continuation byte with no lead.
    for (const char* bad : {"ff", "c3", "c0af", "eda080", "f4908080", "80"})
        EXPECT_EQ(utf8_text(hx(bad)).error(), "invalid UTF-8") << bad;
}

TEST(Base32, EncodeTable) {
    // Output is lower case without padding. ff splits into 11111 and 111, the latter filled with
    // two zero bits to 11100: values 31 and 28, written 7 and 4.
    struct Case {
        const char* hex;
        const char* b32;
    } cases[] = {
        {"", ""},
        {"ff", "74"},
        {"66", "my"},
        {"666f", "mzxq"},
        {"666f6f", "mzxw6"},
        {"666f6f62", "mzxw6yq"},
        {"666f6f6261", "mzxw6ytb"},
        {"666f6f626172", "mzxw6ytboi"},
        {"0000000000", "aaaaaaaa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base32_encode(hx(c.hex)), c.b32) << c.hex;
        auto back = base32_decode(c.b32);
        ASSERT_TRUE(back.ok()) << c.b32;
        EXPECT_EQ(hex_of(back.value()), c.hex);
    }
}

TEST(Base32, DecodeTable) {
    // Letters of either case are accepted. Four characters hold 20 bits for two bytes, so the last
    // four bits must be zero: q is 16, binary 10000, and passes, while r is 17 and fails.
    struct Case {
        const char* in;
        const char* hex;  // nullptr: refused
    } cases[] = {
        {"74", "ff"},
        {"74", "ff"},
        {"MZXW6YTBOI", "666f6f626172"},
        {"mZxW6", "666f6f"},
        {"75", nullptr},        // left-over bits not zero
        {"7", nullptr},         // length 1 mod 8
        {"mzx", nullptr},       // 3 mod 8
        {"mzxw6y", nullptr},    // 6 mod 8
        {"74==", nullptr},      // no padding accepted
        {"74======", nullptr},
        {"01", nullptr},        // 0 and 1 are not in the alphabet
        {"m8", nullptr},
        {"m y", nullptr},
        {"mzxq", "666f"},
        {"mzxr", nullptr},
    };
    for (const auto& c : cases) {
        auto r = base32_decode(c.in);
        if (c.hex) {
            ASSERT_TRUE(r.ok()) << c.in;
            EXPECT_EQ(hex_of(r.value()), c.hex);
        } else {
            ASSERT_FALSE(r.ok()) << c.in;
            EXPECT_EQ(r.error(), "invalid base32");
        }
    }
}

TEST(Base64url, EncodeTable) {
    // Values 62 and 63 are written - and _, and no padding is added. fbff gives 62, 63 and then
    // 1111 filled with zeros to 60, which is 8.
    struct Case {
        const char* hex;
        const char* b64;
    } cases[] = {
        {"", ""},
        {"fbff", "-_8"},
        {"66", "Zg"},
        {"666f", "Zm8"},
        {"666f6f", "Zm9v"},
        {"666f6f62", "Zm9vYg"},
        {"fbefbe", "----"},
        {"ffffff", "____"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64url_encode(hx(c.hex)), c.b64) << c.hex;
        auto back = base64url_decode(c.b64);
        ASSERT_TRUE(back.ok()) << c.b64;
        EXPECT_EQ(hex_of(back.value()), c.hex);
    }
}

TEST(Base64url, DecodeTable) {
    // Padding may be left out, but if present it must complete the group of four. An empty string
    // is a valid row with empty output, distinct from the null that marks a refusal.
    struct Case {
        const char* in;
        const char* hex;
    } cases[] = {
        {"-_8", "fbff"},
        {"-_8=", "fbff"},      // complete padding
        {"Zg==", "66"},
        {"Zg", "66"},
        {"Zm9v", "666f6f"},
        {"", ""},
        {"+/8=", nullptr},     // standard alphabet characters
        {"Zg=", nullptr},      // incomplete padding
        {"Zg===", nullptr},
        {"Zm9v=", nullptr},    // padding after a whole group
        {"====", nullptr},
        {"Z", nullptr},        // a single character in the last group
        {"Zm9vY", nullptr},
        {"Zh", nullptr},       // unused low bits set
        {"Zm9", nullptr},
        {"Zm8", "666f"},
        {"Z g=", nullptr},
        {"Zg==Zg==", nullptr}, // padding only at the end
    };
    for (const auto& c : cases) {
        auto r = base64url_decode(c.in);
        if (c.hex) {
            ASSERT_TRUE(r.ok()) << c.in;
            EXPECT_EQ(hex_of(r.value()), c.hex);
        } else {
            ASSERT_FALSE(r.ok()) << c.in;
            EXPECT_EQ(r.error(), "invalid base64url");
        }
    }
}

TEST(Base, RoundTripAllLengths) {
    std::vector<std::uint8_t> data;
    // The data starts empty and grows by one byte after the checks, so lengths 0 to 39 are
    // covered, with every remainder modulo 5 and modulo 3 that decides the shape of the last
    // group.
    for (int n = 0; n < 40; ++n) {
        auto b32 = base32_encode(data);
        auto b64 = base64url_encode(data);
        // This is 8n / 5 rounded up, the length without padding: 1 byte gives 2 characters, 5 give
        // 8 and 6 give 10.
        EXPECT_EQ(b32.size(), (8 * data.size() + 4) / 5);
        EXPECT_EQ(hex_of(base32_decode(b32).value()), hex_of(data));
        EXPECT_EQ(hex_of(base64url_decode(b64).value()), hex_of(data));
        data.push_back(static_cast<std::uint8_t>(n * 37 + 11));
    }
}

}  // namespace

// The mesh reader walks its file with a cursor; a short read must fail
// without moving it, so the caller's error points at the field it wanted.
TEST(ByteCursor, ReadsLittleEndianWordsAndStopsShortOfTheEnd) {
    // Eleven bytes: a 32-bit integer, the float 1.0 (bits 3F800000) and three left over, one too
    // few for another word.
    const std::uint8_t raw[] = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xAA, 0xBB, 0xCC};
    const tovu::codec::ByteView bytes(raw, sizeof raw);
    std::size_t cursor = 0;
    auto u = tovu::codec::read_u32_at(bytes, cursor);
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(u.value(), 0x12345678u);
    EXPECT_EQ(cursor, 4u);
    auto f = tovu::codec::read_f32_at(bytes, cursor);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.value(), 1.0f);
    EXPECT_EQ(cursor, 8u);
    auto short_u = tovu::codec::read_u32_at(bytes, cursor);
    ASSERT_FALSE(short_u.ok());
    EXPECT_EQ(short_u.error(), "truncated");
    auto short_f = tovu::codec::read_f32_at(bytes, cursor);
    ASSERT_FALSE(short_f.ok());
    EXPECT_EQ(short_f.error(), "truncated");
    // Checked after both failed reads, so neither the integer nor the float reader may have moved
    // it.
    EXPECT_EQ(cursor, 8u) << "a failed read leaves the cursor";
    // The cursor starts beyond the buffer. An unsigned 11 - 64 would wrap to a huge count of
    // remaining bytes, so the reader must refuse this position and leave it unchanged.
    std::size_t past = 64;
    EXPECT_FALSE(tovu::codec::read_u32_at(bytes, past).ok());
    EXPECT_EQ(past, 64u);
}
