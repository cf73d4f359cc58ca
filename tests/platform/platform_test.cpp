#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio_output.h"
#include "platform/environment.h"
#include "platform/executable.h"
#include "platform/fakes.h"
#include "platform/file_read.h"

namespace fs = std::filesystem;
using namespace tovu::platform;

namespace {

fs::path make_temp_dir() {
    std::string tmpl = (fs::temp_directory_path() / "tovu-platform-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    EXPECT_NE(p, nullptr);
    return fs::path(tmpl);
}

}  // namespace

TEST(ProcessEnvironment, SetThenGetAndEmptyValueIsPresent) {
    auto& env = process_environment();
    const std::string name = "TOVU_PLATFORM_TEST_" + std::to_string(::getpid());
    EXPECT_FALSE(env.get(name).has_value());
    env.set(name, "a b");
    EXPECT_EQ(env.get(name), "a b");
    env.set(name, "");
    ASSERT_TRUE(env.get(name).has_value());
    EXPECT_EQ(*env.get(name), "");
    ::unsetenv(name.c_str());
}

TEST(FakeEnvironment, HoldsOnlyWhatWasSet) {
    FakeEnvironment env{{"A", "1"}};
    EXPECT_EQ(env.get("A"), "1");
    EXPECT_FALSE(env.get("PATH").has_value());
    env.set("B", "");
    EXPECT_EQ(env.get("B"), "");
    env.unset("A");
    EXPECT_FALSE(env.get("A").has_value());
}

TEST(Executable, PathNamesThisRunningFile) {
    auto p = executable_path();
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*p));
    EXPECT_EQ(p->filename(), "platform_tests");
}

TEST(FileRead, ReadsBytesAndReportsSystemReasons) {
    fs::path dir = make_temp_dir();
    {
        std::ofstream f(dir / "x.bin", std::ios::binary);
        f << std::string("a\0b\xff", 4);
    }
    auto ok = read_file(dir / "x.bin");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.bytes, std::string("a\0b\xff", 4));

    auto missing = read_file(dir / "none");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(*missing.error, "No such file or directory");

    auto folder = read_file(dir);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(*folder.error, "Is a directory");
    fs::remove_all(dir);
}

TEST(AudioOutput, NullDeviceOpensAndNeverRenders) {
    auto dev = default_audio_output();
    bool called = false;
    AudioFormat fmt{44100, 1, 256};
    EXPECT_TRUE(dev->open(fmt, [&](float*, std::size_t) { called = true; }));
    EXPECT_TRUE(dev->is_open());
    EXPECT_EQ(dev->format().sample_rate, 44100);
    EXPECT_FALSE(dev->open(fmt, nullptr)) << "open twice without close";
    dev->close();
    EXPECT_FALSE(dev->is_open());
    EXPECT_TRUE(dev->open(fmt, nullptr));
    EXPECT_FALSE(called);
}

TEST(AudioOutput, FakeDevicePullsOnDemand) {
    FakeAudioOutput dev;
    EXPECT_TRUE(dev.pull(4).empty());
    int calls = 0;
    ASSERT_TRUE(dev.open(AudioFormat{48000, 2, 64}, [&](float* out, std::size_t frames) {
        ++calls;
        for (std::size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<float>(i);
    }));
    auto buf = dev.pull(3);
    ASSERT_EQ(buf.size(), 6u);
    EXPECT_EQ(buf[5], 5.0f);
    EXPECT_EQ(calls, 1);
    dev.close();
    EXPECT_TRUE(dev.pull(3).empty());
    dev.fail_next_open();
    EXPECT_FALSE(dev.open(AudioFormat{}, nullptr));
    EXPECT_TRUE(dev.open(AudioFormat{}, nullptr));
    EXPECT_EQ(dev.open_count(), 2);
}
