#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The bytes of a golden text under tests/assist/golden/.
inline std::string golden_text(const std::string& name) {
    std::ifstream in(std::string(TOVU_TESTDATA_DIR) + "/assist/golden/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
