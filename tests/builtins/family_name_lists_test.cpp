// The name lists of the families that tell their names apart in code (the
// threads, the byte encodings, video, the store and the pixel canvas): the
// built-in reference and the name walks read them, so every listed name
// must be one the family answers, and the store and canvas serve nothing
// else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "builtins/families.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

bool unknown(const std::string& outcome) {
    return outcome.find("unknown function") != std::string::npos ||
           outcome.find("unknown builtin") != std::string::npos;
}

TEST(FamilyNameLists, EveryListedNameIsAnswered) {
    ::setenv("TOVU_HEADLESS", "1", 1);
    const std::pair<const char*, std::vector<std::string_view>> lists[] = {
        {"threads", thread_family_names()}, {"fs", fs_family_names()},     {"video", video_family_names()},
        {"store", store_family_names()},    {"px", px_family_names()},
    };
    std::set<std::string_view> seen;
    for (const auto& [family, names] : lists) {
        EXPECT_FALSE(names.empty()) << family;
        for (std::string_view name : names) {
            EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
            auto in = interp_new();
            const std::string got = call(*in, name, {});
            EXPECT_FALSE(unknown(got)) << family << ": " << name << " -> " << got;
        }
    }
    ::unsetenv("TOVU_HEADLESS");
}

TEST(FamilyNameLists, StoreAndCanvasServeOnlyTheirLists) {
    ::setenv("TOVU_HEADLESS", "1", 1);
    for (std::string_view name : {"st_nope", "st_", "px_nope", "px_rects"}) {
        auto in = interp_new();
        EXPECT_TRUE(unknown(call(*in, name, {}))) << name;
    }
    ::unsetenv("TOVU_HEADLESS");
}

}  // namespace
