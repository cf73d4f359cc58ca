// FL Studio project bytes made in tests: header, data chunk and events.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace tovu::daw::flp::testing {

// Collects encoded events in call order and wraps them in a header and data chunk only when
// bytes() is called. The order of calls matters: tests open a channel or pattern first, then add
// the events that belong to it. Nearly every adding method returns the builder itself, so calls
// can be chained.
class FlpBuilder {
public:
    // ppq is the number of ticks in a beat and is written to the header. With the default, 96
    // ticks are one beat and 384 are four.
    explicit FlpBuilder(std::uint16_t ppq = 96) : ppq_(ppq) {}

    FlpBuilder& byte(std::uint8_t id, std::uint8_t v) { return raw(id, std::string(1, char(v))); }
    FlpBuilder& word(std::uint8_t id, std::uint16_t v) { return raw(id, le(v, 2)); }
    FlpBuilder& dword(std::uint8_t id, std::uint32_t v) { return raw(id, le(v, 4)); }
    // Writes the payload size in groups of seven bits, lowest first, with the high bit set on each
    // byte that has another after it. A size of 200 becomes C8 01. The do-while still writes one
    // zero byte for an empty payload.
    FlpBuilder& data(std::uint8_t id, const std::string& payload) {
        std::string ev(1, char(id));
        std::uint64_t n = payload.size();
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            ev.push_back(char(n ? b | 0x80 : b));
        } while (n);
        events_ += ev + payload;
        return *this;
    }
    // An 8-bit text payload with its terminating zero.
    FlpBuilder& text(std::uint8_t id, const std::string& s) { return data(id, s + std::string(1, '\0')); }

    // Event 64 opens the channel by number and event 21 gives its type. In the import tests type 4
    // carries audio clips and type 5 automation.
    FlpBuilder& channel(std::uint16_t n, std::uint8_t type) { return word(64, n).byte(21, type); }
    FlpBuilder& pattern(std::uint16_t n) { return word(65, n); }

    // Positions and lengths are in ticks, not beats.
    struct N {
        std::uint32_t pos, len;
        std::uint16_t key, channel;
        std::uint8_t vel = 100;
    };
    // Packs each note into 24 bytes and leaves the bytes it does not set at zero. All notes of one
    // call share a single event.
    FlpBuilder& notes(const std::vector<N>& ns) {
        std::string p;
        for (const N& n : ns) {
            std::string r(24, '\0');
            put(r, 0, n.pos, 4);
            put(r, 6, n.channel, 2);
            put(r, 8, n.len, 4);
            put(r, 12, n.key, 2);
            r[21] = char(n.vel);
            p += r;
        }
        return data(224, p);
    }

    struct P {
        std::uint32_t pos;
        std::uint16_t item;
        std::uint32_t len;
    };
    // Each record fills only its first 12 bytes, so size must be at least 12; the rest is zero
    // padding that lets a test choose another record length.
    static std::string playlist_records(const std::vector<P>& ps, std::size_t size = 32) {
        std::string p;
        for (const P& x : ps) {
            std::string r(size, '\0');
            put(r, 0, x.pos, 4);
            // Pattern items count up from this base, so item 0x5001 places pattern 1, while a
            // plain number such as 4 places channel 4.
            put(r, 4, 0x5000, 2);
            put(r, 6, x.item, 2);
            put(r, 8, x.len, 4);
            p += r;
        }
        return p;
    }
    FlpBuilder& playlist(const std::vector<P>& ps, std::size_t size = 32) {
        return data(233, playlist_records(ps, size));
    }

    // Automation points (distance, value) as an event 234 payload.
    static std::string auto_points(const std::vector<std::pair<double, double>>& pts, std::uint32_t count) {
        // The 21-byte head holds the point count in its last four bytes. count is passed apart
        // from pts so that a test can declare more points than it supplies.
        std::string p(21, '\0');
        put(p, 17, count, 4);
        for (auto [d, v] : pts) {
            std::string r(24, '\0');
            std::memcpy(r.data(), &d, 8);
            std::memcpy(r.data() + 8, &v, 8);
            p += r;
        }
        return p;
    }

    // A negative data_len writes the true size of the events. Any other value is declared as given
    // while the events stay the same, which makes a chunk whose length disagrees with its content.
    // The events begin at byte 22: 14 of header, then the tag and the length.
    std::string bytes(std::int64_t data_len = -1) const {
        std::string out = "FLhd" + le(6, 4) + le(0, 2) + le(1, 2) + le(ppq_, 2) + "FLdt";
        out += le(data_len < 0 ? events_.size() : std::uint64_t(data_len), 4);
        return out + events_;
    }

    // Lowest byte first: le(96, 2) gives 60 00.
    static std::string le(std::uint64_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
        return s;
    }

private:
    FlpBuilder& raw(std::uint8_t id, const std::string& payload) {
        events_ += std::string(1, char(id)) + payload;
        return *this;
    }
    // Overwrites in place and does not grow the string, so at + n must lie within r.
    static void put(std::string& r, std::size_t at, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) r[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    std::uint16_t ppq_;
    std::string events_;
};

// The span only points into the string, which must outlive it. A temporary argument lasts just to
// the end of the full expression, long enough for a direct call.
inline std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace tovu::daw::flp::testing
