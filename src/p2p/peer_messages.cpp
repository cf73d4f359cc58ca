/*
 * Turns address lists and listen ports into payload bytes and back, and meters stem messages.
 * Numbers are little-endian, and the parsers take a payload only if its length fits exactly.
 * StemBucket has no lock of its own, so a shared one needs its caller's.
 */
#include "p2p/peer_messages.h"

#include <algorithm>

#include "text/utf8.h"

namespace tovu::p2p {

std::vector<std::uint8_t> address_list_encode(const std::vector<std::string>& texts) {
    std::vector<std::uint8_t> out(2, 0);
    std::size_t count = 0;
    for (const std::string& t : texts) {
        if (count == kAddressListMax) break;
        if (t.size() >= 256) continue;
        out.push_back(static_cast<std::uint8_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
        ++count;
    }
    out[0] = static_cast<std::uint8_t>(count & 0xff);
    out[1] = static_cast<std::uint8_t>(count >> 8);
    return out;
}

std::optional<std::vector<PeerAddr>> address_list_parse(std::span<const std::uint8_t> payload) {
    if (payload.size() < 2) return std::nullopt;
    const std::size_t count = payload[0] | static_cast<std::size_t>(payload[1]) << 8;
    if (count > kAddressListMax) return std::nullopt;
    std::vector<PeerAddr> out;
    out.reserve(count);
    std::size_t at = 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= payload.size()) return std::nullopt;
        const std::size_t n = payload[at++];
        // Compared by subtraction, as `at` is never past the end here and the difference cannot
        // wrap.
        if (payload.size() - at < n) return std::nullopt;
        std::string_view text(reinterpret_cast<const char*>(payload.data() + at), n);
        at += n;
        if (!text::utf8_valid(text)) return std::nullopt;
        auto addr = peer_address_parse(text);
        if (!addr) return std::nullopt;
        out.push_back(std::move(*addr));
    }
    if (at != payload.size()) return std::nullopt;
    return out;
}

std::vector<std::uint8_t> listen_port_encode(std::uint16_t port) {
    return {static_cast<std::uint8_t>(port & 0xff), static_cast<std::uint8_t>(port >> 8)};
}

// Port 0 passes here; the reader turns it away.
std::optional<std::uint16_t> listen_port_parse(std::span<const std::uint8_t> payload) {
    if (payload.size() != 2) return std::nullopt;
    return static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
}

bool StemBucket::take(std::chrono::steady_clock::time_point now) {
    const double elapsed = std::max(0.0, std::chrono::duration<double>(now - last_).count());
    tokens_ = std::min(50.0, tokens_ + 10.0 * elapsed);
    // Moves on even when the take is refused, since the partial refill is already in tokens_. From
    // empty, 0.06 s gives 0.6 and a refusal; another 0.06 s gives 1.2, and one is taken.
    last_ = now;
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

}  // namespace tovu::p2p
