/*
 * Cuts received bytes into UTF-8 lines and frames outgoing messages with the same line feed. An
 * unfinished line waits in the splitter between feeds, so a message may arrive in pieces; finish
 * fetches what remains after the last feed.
 */
#include "net/game_lines.h"

#include "text/utf8.h"

namespace tovu::net {

namespace {

std::string trim_line_end(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

}  // namespace

bool GameLineSplitter::feed(std::span<const std::uint8_t> bytes, std::vector<std::string>& out) {
    // Failure is permanent: later calls read nothing.
    if (failed_) return false;
    for (std::uint8_t b : bytes) {
        if (b == '\n') {
            std::string line = trim_line_end(std::move(partial_));
            // A moved-from string has unspecified contents, so it is reset before the next line.
            partial_.clear();
            if (!text::utf8_valid(line)) {
                failed_ = true;
                return false;
            }
            out.push_back(std::move(line));
            continue;
        }
        // A line of exactly limit_ bytes still passes if its line feed comes next.
        if (partial_.size() >= limit_) {
            failed_ = true;
            partial_.clear();
            return false;
        }
        partial_.push_back(static_cast<char>(b));
    }
    return true;
}

std::optional<std::string> GameLineSplitter::finish() {
    if (failed_ || partial_.empty()) return std::nullopt;
    std::string line = trim_line_end(std::move(partial_));
    partial_.clear();
    if (!text::utf8_valid(line)) return std::nullopt;
    return line;
}

std::string game_line_frame(std::string_view message) {
    std::string out(message);
    out.push_back('\n');
    return out;
}

}  // namespace tovu::net
