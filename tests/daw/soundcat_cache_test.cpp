/*
 * Fixes the text form of the sound cache: tab-separated rows of path, signature and either "none"
 * or the measured traits, read into a map keyed by path. Rows are parsed, written and parsed again
 * to show that nothing is lost. The signature test covers the size and time stamp that identify a
 * file's state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "daw/soundcat/soundcat_cache.h"

using namespace tovu::daw;

TEST(SoundcatCache, RowFormsAndSkippedLines) {
    // Six distinct paths go in and four come out. The carriage return after the first "none" is
    // dropped, and the surplus field in b.tovu's row is ignored.
    const SoundCatalogueMap m = parse_sound_catalogue(
        "a.wav\t12:34\tnone\r\n"
        "nine.tovu\t1:2\t0\t0\t1\t0\t0\t0\t0\n"   // nine fields, no "none": skipped
        "short\t1:2\n"                          // two fields: skipped
        "b.tovu\t5:6\t30.5\t0.25\t1\tx\t1.5e3\t1\t0.75\tv1\textra\n"
        "c.tovu\t7:8\t1\t2\ttrue\t3\t4\t5\t6\tv1\n"
        "d.tovu\t1:1\tnone\n"
        "d.tovu\t1:2\t0\t0\t1\t0\t0\t0\t0\tv1");  // later row wins, no final line feed
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.at("a.wav").stamp, "12:34");
    EXPECT_FALSE(m.at("a.wav").traits);
    EXPECT_FALSE(m.contains("nine.tovu"));
    EXPECT_FALSE(m.contains("short"));
    const SoundTraits& b = *m.at("b.tovu").traits;
    EXPECT_FLOAT_EQ(b.deviation, 30.5f);
    EXPECT_FLOAT_EQ(b.clash, 0.25f);
    EXPECT_TRUE(b.pitched);
    EXPECT_EQ(b.brightness, 0.0f);  // "x" does not read
    EXPECT_FLOAT_EQ(b.attack, 1500.0f);
    EXPECT_FLOAT_EQ(b.low_share, 0.75f);
    EXPECT_FALSE(m.at("c.tovu").traits->pitched);  // only "1" is pitched
    EXPECT_EQ(m.at("d.tovu").stamp, "1:2");
    // The later row replaces the whole entry, so the earlier "none" does not linger.
    EXPECT_TRUE(m.at("d.tovu").traits);
}

TEST(SoundcatCache, NumbersAndLinesReadBack) {
    struct Case {
        float v;
        const char* text;
    };
    // Small values are written without an exponent, and NaN becomes 0, so it does not survive a
    // round trip.
    for (const Case& c : std::vector<Case>{{0.0f, "0"}, {0.5f, "0.5"}, {1000.0f, "1000"}, {-2.25f, "-2.25"},
                                           {1e-7f, "0.0000001"}, {std::nanf(""), "0"}})
        EXPECT_EQ(soundcat_number(c.v), c.text) << c.text;
    // pitched comes first in the struct but third in the row, written as 1; the other values keep
    // their order.
    SoundTraits t{true, 12.5f, 0.1f, 812.25f, 35.0f, 0.625f, 0.3f};
    const std::string line = soundcat_cache_line("x/y.tovu", "2048:1700000000", t);
    EXPECT_EQ(line, "x/y.tovu\t2048:1700000000\t12.5\t0.1\t1\t812.25\t35\t0.625\t0.3\tv1\n");
    EXPECT_EQ(parse_sound_catalogue(line).at("x/y.tovu").traits, t);
    EXPECT_EQ(soundcat_cache_line("p", "1:2", std::nullopt), "p\t1:2\tnone\n");
    // A value with many digits survives the round trip exactly.
    t.brightness = 1234.5678f;
    EXPECT_EQ(parse_sound_catalogue(soundcat_cache_line("k", "s", t)).at("k").traits->brightness, t.brightness);
}

TEST(SoundcatCache, FileSignature) {
    const auto dir = std::filesystem::temp_directory_path() / "tovu_soundcat_sig";
    std::filesystem::create_directories(dir);
    const auto file = dir / "p.tovu";
    { std::ofstream(file) << std::string(2048, 'x'); }
    // The stream above is already closed, so no late write can disturb the times set here. The
    // second entry is the modification time; its quarter second does not appear in the signature.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(patch_file_signature(file.string()), "2048:1700000000");
    EXPECT_EQ(patch_file_signature((dir / "missing.tovu").string()), "");
    std::filesystem::remove_all(dir);
}
