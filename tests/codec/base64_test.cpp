/*
 * Pins down the decoders for base64 in both alphabets, zlib streams, and the payload and path of
 * data and file URIs, using fixed pairs of input and output. A decoder's result converts to a
 * condition and then yields either a value or an error. Refused inputs matter as much as accepted
 * ones here, since they fix how strict each decoder is. The text() overloads turn both kinds of
 * byte buffer into strings for comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/base64.h"
#include "codec/inflate.h"
#include "codec/messages.h"
#include "codec/uri.h"

using namespace tovu::codec;

namespace {

std::string text(const SecureBytes& b) { return std::string(b.begin(), b.end()); }
std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(Base64, StandardAlphabetRoundTrips) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(base64_encode(as_bytes(plain)), coded);
        auto back = base64_decode(coded);
        ASSERT_TRUE(back) << coded;
        EXPECT_EQ(text(back.value()), plain);
    }
}

TEST(Base64, DecoderTakesOnlyCanonicalText) {
    // Zh== fails on its spare bits: h is 33, binary 100001, and the low four bits, which carry no
    // data, must be zero. Zm9= breaks the same rule with two spare bits.
    for (const char* bad : {"Zg", "Zg=", "Zm8", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm 9v", "Zm9v\n",
                            "-_-_", "Zm9v=", "A"}) {
        auto r = base64_decode(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), kInvalidBase64) << bad;
    }
}

TEST(Base64, UrlSafeVariantUnchanged) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the
    // final f would become part of \xbf.
    EXPECT_EQ(base64url_encode(as_bytes(std::string("\xfb\xff\xbf" "f"))), "-_-_Zg");
    ASSERT_TRUE(base64url_decode("-_-_Zg"));
    ASSERT_TRUE(base64url_decode("-_-_Zg=="));
    EXPECT_FALSE(base64url_decode("+/+/"));
    EXPECT_FALSE(base64url_decode("Zg="));
}

TEST(Inflate, RoundTripAndLimits) {
    std::string big(100000, 'x');
    auto packed = zlib_deflate(as_bytes(big));
    auto out = zlib_inflate(packed, big.size());
    ASSERT_TRUE(out);
    EXPECT_EQ(text(out.value()), big);
    // The limit is inclusive: 100000 bytes fit a limit of 100000 and fail at 99999.
    auto capped = zlib_inflate(packed, big.size() - 1);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error(), kInflateTooLarge);

    // Trailing bytes after the stream end are ignored.
    auto tail = packed;
    tail.push_back(0x55);
    EXPECT_TRUE(zlib_inflate(tail, big.size()));

    auto cut = packed;
    // A zlib stream ends in a four-byte checksum, so this cut leaves the compressed data whole and
    // must still fail.
    cut.resize(cut.size() - 2);
    auto r = zlib_inflate(cut, big.size());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kInflateTruncated);
    EXPECT_EQ(zlib_inflate({}, 10).error(), kInflateTruncated);
    // The two header bytes, read as a big-endian number, must divide by 31; 0x789d is 30877, one
    // more than 996 * 31.
    const std::uint8_t bad_header[] = {0x78, 0x9d, 0, 0};
    EXPECT_EQ(zlib_inflate(bad_header, 10).error(), "incorrect header check");
}

TEST(DataUri, PayloadForms) {
    EXPECT_EQ(text(decode_data_uri("text/plain;base64,aGk=").value()), "hi");
    // The first comma ends the header; later ones are data.
    EXPECT_EQ(text(decode_data_uri(",a%20b%2C,c").value()), "a b,,c");
    EXPECT_EQ(text(decode_data_uri(",").value()), "");
    EXPECT_FALSE(decode_data_uri("no comma"));
    EXPECT_FALSE(decode_data_uri(";base64,***"));
    EXPECT_FALSE(decode_data_uri(",100%"));
    EXPECT_FALSE(decode_data_uri(",%zz"));
}

TEST(FileUri, LocalPaths) {
    // Only the slashes of an empty host go: escapes, queries and host names
    // are parts of the path as written.
    const std::pair<const char*, const char*> good[] = {
        {"///home/ana/song.mid", "/home/ana/song.mid"},
        {"/home/ana/song.mid", "/home/ana/song.mid"},
        {"//localhost/home/ana/song.mid", "//localhost/home/ana/song.mid"},
        {"///a%20b/c%23d.txt", "/a%20b/c%23d.txt"},
        {"///a/b?query#frag", "/a/b?query#frag"},
        {"relative/x", "relative/x"},
        {"////share/x", "//share/x"},
        {"//////x", "//x"},
    };
    // Two slashes go as long as at least three lead: six shrink to four, then to two, while
    // //localhost keeps its pair.
    for (const auto& [uri, path] : good) {
        auto r = file_uri_path(uri);
        ASSERT_TRUE(r) << uri;
        EXPECT_EQ(r.value(), path) << uri;
    }
    using namespace std::string_view_literals;
    // The sv suffix keeps the length past the embedded NUL; as a plain C string the path would end
    // at ///a.
    for (std::string_view bad : {""sv, "///a\0b"sv})
        EXPECT_FALSE(file_uri_path(bad)) << bad;
}
