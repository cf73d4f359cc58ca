/*
 * Fingerprints a lane as its name plus a hash, and converts a set of such tags to and from one
 * text. Stored tags match only while the hash input, its order and its scaling stay as they are.
 */
#include "assist/owned_tags.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/number_cast.h"

namespace tovu::assist {

namespace {

struct Fnv1a {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void byte(std::uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    void i64(std::int64_t v) {
        auto u = static_cast<std::uint64_t>(v);
        // Feeds the low byte first by shifting, so the hash does not depend on the machine's byte
        // order.
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(u >> (8 * i)));
    }
};

}  // namespace

std::string name_hash_tag(std::string_view param_name, const std::vector<AutoPoint>& points) {
    Fnv1a f;
    for (unsigned char c : param_name) f.byte(c);
    for (const auto& p : points) {
        // Rounding to thousandths of a beat and ten-thousandths of a value absorbs smaller
        // differences: beat 1.5 and value 0.25 are hashed as 1500 and 2500.
        f.i64(platform::round_i64(p.beat * 1000.0));
        f.i64(platform::round_i64(static_cast<double>(p.value) * 10000.0));
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(f.h));
    std::string out(param_name);
    out += '#';
    out += hex;
    return out;
}

OwnedSet owned_tags_of_value(std::string_view value) {
    OwnedSet out;
    std::size_t i = 0;
    while (i <= value.size()) {
        std::size_t j = value.find(';', i);
        if (j == std::string_view::npos) j = value.size();
        if (j > i) out.emplace(value.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string owned_tags_value(const OwnedSet& tags) {
    std::string out;
    for (const auto& t : tags) {
        if (!out.empty()) out += ';';
        out += t;
    }
    return out;
}

}  // namespace tovu::assist
