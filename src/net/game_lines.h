// The game network's wire format: UTF-8 messages each followed by a line
// feed. The splitter turns a byte stream into messages; a line that is not
// UTF-8, or longer than its limit, ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::net {

inline constexpr std::size_t kGameLineLimit = 1u << 20;  // 1 MiB

class GameLineSplitter {
public:
    explicit GameLineSplitter(std::size_t limit = kGameLineLimit) : limit_(limit) {}
    // Appends every completed message to `out` (carriage returns and line
    // feeds at its end removed). False once the stream must end: a line that
    // is not UTF-8 or grows past the limit; messages before it are kept.
    bool feed(std::span<const std::uint8_t> bytes, std::vector<std::string>& out);
    // At end of stream: the last line when it had no line feed.
    std::optional<std::string> finish();

private:
    std::string partial_;
    std::size_t limit_;
    bool failed_ = false;
};

// The bytes of one message on the wire.
std::string game_line_frame(std::string_view message);

}  // namespace tovu::net
