#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "recipes/preset_listing.h"

using namespace tovu::recipes;
namespace fs = std::filesystem;

TEST(PresetListing, RebuildsOnlyWhenItsInputsChange) {
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("tovu_preset_listing_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string sig = preset_listing_signature("", 0);
    // No sample folders, no recipes, and twelve folders without a time.
    EXPECT_EQ(sig, fs::current_path().string() + "||0" + std::string(12, '|'));

    fs::create_directories("instruments/Chip");
    { std::ofstream("instruments/Chip/Chip Qq Lead.tovu") << "type = chip\n"; }
    const SoundCatalogue a = list_instrument_presets("");
    const SoundCatalogue b = list_instrument_presets("");
    EXPECT_EQ(a.get(), b.get());  // nothing changed: the same shared list
    // Editing a file leaves the folder's time alone: still the same list.
    { std::ofstream("instruments/Chip/Chip Qq Lead.tovu") << "type = chip\nname = \"edited\"\n"; }
    EXPECT_EQ(list_instrument_presets("").get(), a.get());
    // A new file changes the folder's time (kept to the millisecond).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    { std::ofstream("instruments/Chip/Chip Qq Bass.tovu") << "type = chip\n"; }
    const SoundCatalogue c = list_instrument_presets("");
    EXPECT_NE(c.get(), a.get());
    EXPECT_EQ(c->size(), a->size() + 1);
    // Another sample-folders text builds again, and so does going back.
    const SoundCatalogue d = list_instrument_presets("D:/Samples");
    EXPECT_NE(d.get(), c.get());
    EXPECT_NE(list_instrument_presets("").get(), c.get());
    EXPECT_EQ(a->size() + 1, c->size());  // a holder keeps its list alive
    fs::current_path(old);
    fs::remove_all(dir);
}
