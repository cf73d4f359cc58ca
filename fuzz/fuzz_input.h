// Reading a fuzz input as a small structure: leading choice bytes, pieces
// cut at a separator. Every read is total (an exhausted input gives zeros
// and empty pieces), so a target never has to reject an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovu::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return rest_.empty(); }
    std::size_t size() const { return rest_.size(); }

    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{byte()} << (8 * i);
        return v;
    }
    double f64() {
        std::uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Up to n bytes.
    std::string_view take(std::size_t n) {
        n = n < rest_.size() ? n : rest_.size();
        std::string_view out = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return out;
    }
    // The bytes up to the next `sep` (dropped), or all that is left.
    std::string_view piece(char sep) {
        std::size_t at = rest_.find(sep);
        if (at == std::string_view::npos) return take(rest_.size());
        std::string_view out = rest_.substr(0, at);
        rest_.remove_prefix(at + 1);
        return out;
    }
    std::string_view rest() { return take(rest_.size()); }

private:
    std::string_view rest_;
};

// Every piece of `text` between separators (at most `max` pieces; the last
// keeps the remainder).
inline std::vector<std::string_view> split_pieces(std::string_view text, char sep, std::size_t max) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < max) {
        std::size_t at = text.find(sep);
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    out.push_back(text);
    return out;
}

}  // namespace tovu::fuzz

// A property the target checks beyond "does not crash" (a round trip, a
// bound); a failure aborts, which both libFuzzer and the replay report.
#define FUZZ_CHECK(cond)                                                                       \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
