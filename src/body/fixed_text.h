// Fixed-point decimals for the body session's status lines and notes
// (seconds, hertz, millimetres: small finite numbers).
#pragma once

#include <cstdio>
#include <string>

namespace tovu::body {

inline std::string fixed_text(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace tovu::body
