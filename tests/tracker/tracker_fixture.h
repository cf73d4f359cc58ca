// The generated tracker modules of tests/daw/data/tracker and byte views
// of texts, shared by the module tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "daw/test_files.h"

namespace tovu::daw::tracker::test_data {

inline std::span<const std::uint8_t> trk_span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string trk_fixture(const char* name) {
    return daw::test::slurp(std::filesystem::path(TOVU_SOURCE_DIR) / "tests/daw/data/tracker" / name);
}

}  // namespace tovu::daw::tracker::test_data
