#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/transport_frame.h"

namespace tovu::net {
namespace {

std::vector<std::uint8_t> frame_of_length(std::uint32_t len, std::size_t body_bytes) {
    std::vector<std::uint8_t> v = {static_cast<std::uint8_t>(len >> 24), static_cast<std::uint8_t>(len >> 16),
                                   static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
    v.resize(4 + body_bytes, 0xAB);
    return v;
}

TEST(TransportFrame, WriterPutsBigEndianLengthBeforeBody) {
    MemoryStream s;
    const std::uint8_t body[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(transport_write_frame(s, body), "");
    EXPECT_EQ(s.written(), (std::vector<std::uint8_t>{0, 0, 0, 5, 1, 2, 3, 4, 5}));
}

TEST(TransportFrame, ReaderTakesEmptyAndLargestBodies) {
    MemoryStream empty(frame_of_length(0, 0));
    FrameRead r = transport_read_frame(empty);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.body.empty());

    MemoryStream largest(frame_of_length(kMaxFrameLength, kMaxFrameLength));
    r = transport_read_frame(largest);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.body.size(), kMaxFrameLength);
    EXPECT_EQ(r.body.back(), 0xAB);
}

TEST(TransportFrame, OverlongLengthFailsBeforeReadingTheBody) {
    MemoryStream s(frame_of_length(kMaxFrameLength + 1, 16));
    FrameRead r = transport_read_frame(s);
    EXPECT_EQ(r.error, "tovutp: frame exceeds max length");
    EXPECT_EQ(s.unread(), 16u);  // nothing of the body was consumed
}

// A peer that announces the largest body and then sends almost nothing must
// not make the reader hold 64 MiB for it: memory follows the bytes that came.
TEST(TransportFrame, AnnouncedLengthAloneDoesNotCommitTheBuffer) {
    class Recording final : public ByteStream {
    public:
        explicit Recording(std::vector<std::uint8_t> in) : inner_(std::move(in)) {}
        std::string read_exact(std::span<std::uint8_t> out) override {
            largest = std::max(largest, out.size());
            return inner_.read_exact(out);
        }
        std::string write_all(std::span<const std::uint8_t> bytes) override { return inner_.write_all(bytes); }
        std::size_t largest = 0;

    private:
        MemoryStream inner_;
    };
    Recording s(frame_of_length(kMaxFrameLength, 100));
    FrameRead r = transport_read_frame(s);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
    EXPECT_LE(s.largest, std::size_t{65536});
}

TEST(TransportFrame, StreamEndingEarlyIsAnError) {
    struct Case {
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {{{}}, {{0, 0, 0}}, {frame_of_length(10, 9)}};
    for (const Case& c : cases) {
        MemoryStream s(c.bytes);
        FrameRead r = transport_read_frame(s);
        EXPECT_FALSE(r.error.empty()) << c.bytes.size();
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(TransportFrame, FieldsReadInOrderAndReportTruncation) {
    std::vector<std::uint8_t> msg;
    const std::uint8_t a[3] = {7, 8, 9};
    transport_put_field(msg, a);
    transport_put_field(msg, {});
    std::size_t cursor = 0;
    FieldRead f = transport_read_field(cursor, msg);
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end()), (std::vector<std::uint8_t>{7, 8, 9}));
    f = transport_read_field(cursor, msg);
    EXPECT_EQ(f.error, "");
    EXPECT_TRUE(f.bytes.empty());
    EXPECT_EQ(cursor, msg.size());

    struct Case {
        std::vector<std::uint8_t> msg;
        const char* error;
    };
    const Case cases[] = {
        {{}, "truncated length prefix"},
        {{0}, "truncated length prefix"},
        {{0, 3, 1, 2}, "truncated field"},
        {{0xFF, 0xFF}, "truncated field"},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        EXPECT_EQ(transport_read_field(at, c.msg).error, c.error);
        EXPECT_EQ(at, 0u);
    }
}

}  // namespace
}  // namespace tovu::net
