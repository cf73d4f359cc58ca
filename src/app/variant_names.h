#pragma once
// A kept variant record's names told from a constructor site's a word at
// a time: a name of up to 15 bytes lies in the 16 bytes of its string's
// own storage (any std::string keeps at least that many readable), so two
// loads and masks compare it where a byte loop took some 30 instructions.

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tovu::app {

inline constexpr std::size_t kWordName = 15;

// `name`'s bytes as two words, zero past its end (it has at most kWordName).
inline void name_words(std::string_view name, std::uint64_t* words) {
    char bytes[16] = {};
    std::memcpy(bytes, name.data(), name.size() < 16 ? name.size() : 16);
    std::memcpy(words, bytes, 16);
}

// The words of a variant's name and its type's name (name_words of
// each), kept for as long as the process runs: one entry per pair of
// names the program's constructors make.
inline const std::uint64_t* variant_name_words(std::string_view variant, std::string_view type) {
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, std::array<std::uint64_t, 4>, std::less<>> kept;
    const std::lock_guard<std::mutex> held(lock);
    auto [at, made] = kept.try_emplace({std::string(variant), std::string(type)});
    if (made) {
        name_words(variant, at->second.data());
        name_words(type, at->second.data() + 2);
    }
    return at->second.data();
}

// Whether `s` holds the name of `n` bytes (at most kWordName) whose words
// name_words gave.
[[gnu::always_inline]] inline bool same_name_words(const std::string& s, const std::uint64_t* words, std::size_t n) {
    if (s.size() != n) return false;
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, s.data(), 8);
    std::memcpy(&b, s.data() + 8, 8);
    const std::uint64_t low = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    const std::uint64_t high = n <= 8 ? 0 : (std::uint64_t{1} << (8 * (n - 8))) - 1;
    return ((a ^ words[0]) & low) == 0 && ((b ^ words[1]) & high) == 0;
}

}  // namespace tovu::app
