// A folder of the running test's own under the temporary folder, emptied
// first. ctest runs each test as a process of its own, many at once: a
// folder named only after what it holds is emptied by one test while
// another still reads from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test_support {

inline std::filesystem::path fresh_test_folder(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string owner = info ? std::string(info->test_suite_name()) + "." + info->name() : "setup";
    for (char& c : owner)
        if (c == '/') c = '_';  // parameterised tests' names hold slashes
    const auto dir = std::filesystem::path(::testing::TempDir()) / (name + "." + owner);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace test_support
