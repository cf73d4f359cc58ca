// Reader of the known-answer files under tests/crypto/vectors: cases of
// "name: value" lines separated by blank lines.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "codec/hex.h"

namespace tovu::testvec {

// Looking up a name that the case lacks throws std::out_of_range, so optional fields need has()
// first.
struct Case {
    std::map<std::string, std::string> fields;
    const std::string& text(const std::string& k) const { return fields.at(k); }
    std::vector<std::uint8_t> bytes(const std::string& k) const {
        const std::string& h = fields.at(k);
        // Two hex digits make one byte: "0aff" gives 10 and 255. An odd last digit is dropped.
        std::vector<std::uint8_t> out(h.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(std::stoi(h.substr(2 * i, 2), nullptr, 16));
        return out;
    }
    bool has(const std::string& k) const { return fields.count(k) != 0; }
};

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<Case> load(const std::string& name) {
    std::ifstream in(std::string(TOVU_TESTDATA_DIR) + "/crypto/vectors/" + name + ".txt");
    std::vector<Case> cases;
    Case cur;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            // Several blank lines in a row add no empty cases.
            if (!cur.fields.empty()) cases.push_back(cur);
            cur = Case{};
            continue;
        }
        auto colon = line.find(": ");
        // Without ": " the last character is taken for a bare colon and cut off: "msg:" becomes
        // the name "msg" with an empty value.
        std::string key = line.substr(0, colon == std::string::npos ? line.size() - 1 : colon);
        cur.fields[key] = colon == std::string::npos ? "" : line.substr(colon + 2);
    }
    // The last case may end with the file instead of a blank line.
    if (!cur.fields.empty()) cases.push_back(cur);
    return cases;
}

inline std::string hex(const std::uint8_t* p, std::size_t n) {
    return codec::hex_encode_lower(std::span<const std::uint8_t>(p, n));
}
template <class C>
std::string hex(const C& c) {
    return hex(reinterpret_cast<const std::uint8_t*>(c.data()), c.size());
}

// A fill function that writes a counter pattern, for reproducible draws.
inline std::uint8_t g_pattern_next = 0;
// The counter runs on across calls and wraps from 255 to 0.
inline void pattern_fill(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = g_pattern_next++;
}

}  // namespace tovu::testvec
