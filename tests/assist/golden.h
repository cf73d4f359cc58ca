#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The bytes of a golden text under tests/assist/golden/.
inline std::string golden_text(const std::string& name) {
    // Appended in place: GCC 12 reports a false out-of-bounds copy for the
    // chain of temporaries that operator+ builds here.
    std::string path = TOVU_TESTDATA_DIR;
    path += "/assist/golden/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
