/*
 * Formats numbers through snprintf and to_chars.
 */
#include "mix/mix_text.h"

#include <charconv>
#include <cstdio>

namespace tovu::mix {

std::string fixed(double v, int decimals) {
    // The largest double has 309 digits before the point, so 512 bytes hold it with moderate
    // decimals.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string signed_fixed(double v, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%+.*f", decimals, v);
    return buf;
}

std::string plain(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace tovu::mix
