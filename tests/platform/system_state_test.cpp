/*
 * Checks how the power and idle state is derived from what the system reports. The power tests
 * build a small folder tree of supplies, point LinuxSystemState at it and ask on_battery for the
 * verdict. The idle test feeds tick counts in milliseconds through a fake.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system_state.h"

namespace tovu::platform {
namespace {

class PowerSupplies : public ::testing::Test {
protected:
    // Process id and test name keep runs side by side out of each other's folder.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tovu_ps_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Opening the stream truncates, so a second call with the same name replaces the old text.
    void supply(const char* name, std::initializer_list<std::pair<const char*, const char*>> files) {
        std::filesystem::create_directories(dir_ / name);
        for (auto [f, text] : files) std::ofstream(dir_ / name / f) << text << "\n";
    }
    std::filesystem::path dir_;
};

TEST_F(PowerSupplies, MainsLineDecides) {
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
    LinuxSystemState s(dir_.string());
    EXPECT_EQ(s.ac_line_status(), std::optional<std::uint8_t>(0));
    EXPECT_TRUE(on_battery(s));
    // The same object must see the new value, so the answer cannot be kept from the first call.
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_EQ(s.ac_line_status(), std::optional<std::uint8_t>(1));
    EXPECT_FALSE(on_battery(s));
}

TEST_F(PowerSupplies, BatteryAloneAndNoSupplies) {
    LinuxSystemState s(dir_.string());
    // An existing folder without supplies gives 255, while a missing folder gives no value;
    // neither counts as battery.
    EXPECT_EQ(s.ac_line_status(), std::optional<std::uint8_t>(255));
    EXPECT_FALSE(on_battery(s));
    supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
    EXPECT_TRUE(on_battery(s));
    supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}});
    EXPECT_FALSE(on_battery(s));
    LinuxSystemState missing((dir_ / "nope").string());
    EXPECT_FALSE(missing.ac_line_status().has_value());
    EXPECT_FALSE(on_battery(missing));
}

TEST(IdleSeconds, UnknownInputGivesTheFailureValue) {
    LinuxSystemState headless;
    EXPECT_EQ(idle_seconds(headless), 1000000000.0);
    FakeSystemState f;
    f.last_input = 1000;
    f.now = 3500;
    EXPECT_EQ(idle_seconds(f), 2.5);
    // The difference is taken modulo 2^32: 500 + 1000 = 1500 ms, so 1.5 s.
    f.last_input = 0xFFFFFC18u;  // 1000 ms before the counter wrapped
    f.now = 500;
    EXPECT_EQ(idle_seconds(f), 1.5);
}

}  // namespace
}  // namespace tovu::platform
