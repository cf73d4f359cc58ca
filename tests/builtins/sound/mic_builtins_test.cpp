// The microphone built-ins on fake input devices: the levels of the latest
// block, the device search of mic_open, and stream errors told on standard
// error while capture goes on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "builtins/install.h"
#include "platform/fake_audio_host.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;


namespace {

// The tests put a fake audio host in place of the real one, let mic_open choose among its devices,
// push sample blocks into the chosen device and read levels and counts back as text. The host
// factory has to be installed before the interpreter is created, so with_host does both in that
// order. The installed devices are kept outside the interpreter, which is why the fixture saves
// them and puts them back after each test.
tovu::platform::FakeDeviceSpec mic_spec(const char* name, std::uint16_t channels, tovu::platform::SampleFormat format) {
    tovu::platform::FakeDeviceSpec s;
    s.name = name;
    s.default_input = tovu::platform::StreamConfig{channels, 16000, format, std::nullopt};
    return s;
}

class MicBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        saved = tovu::builtins::installed_devices();
    }
    void TearDown() override {
        // The interpreter is dropped first, so it does not live on with the fake host while the
        // saved devices return.
        in.reset();
        tovu::builtins::install(saved);
        ::unsetenv("TOVU_HEADLESS");
    }
    // The next interpreter's hosts hold the devices `make` adds.
    template <class F>
    void with_host(F make) {
        // Starting from the saved set replaces the audio host alone and keeps the other devices.
        tovu::builtins::Devices d = saved;
        // `make` is captured by value because the factory outlives this call.
        d.audio_host = [make]() -> std::unique_ptr<tovu::platform::AudioHost> {
            auto host = std::make_unique<tovu::platform::FakeAudioHost>();
            make(*host);
            return host;
        };
        tovu::builtins::install(d);
        in = interp_new();
    }
    // One device, the default input, opened by mic_open.
    std::shared_ptr<tovu::platform::FakeAudioDevice> open_one(const char* name, std::uint16_t channels,
                                                             tovu::platform::SampleFormat format) {
        std::shared_ptr<tovu::platform::FakeAudioDevice> dev;
        with_host([&dev, name, channels, format](tovu::platform::FakeAudioHost& h) {
            dev = h.add_input(mic_spec(name, channels, format));
            h.set_default_input(dev);
        });
        EXPECT_EQ(c("mic_open"), "1");
        // mic_open answers 1 even without a device, so the live stream is what proves that this
        // one was opened.
        EXPECT_TRUE(dev && dev->input_live());
        return dev;
    }
    std::string c(std::string_view name) { return call(*in, name, {}); }
    tovu::builtins::Devices saved;
    std::unique_ptr<Interpreter> in;
};

TEST_F(MicBuiltins, StereoSixteenBitLevels) {
    const auto dev = open_one("desk", 2, tovu::platform::SampleFormat::I16);
    ASSERT_TRUE(dev);
    // 16384 / 32768 is 0.5. Left and right cancel in the mono mix, so a peak of 0.5 shows that
    // levels are taken before mixing.
    ASSERT_TRUE(dev->push(std::vector<std::int16_t>{16384, -16384, 16384, -16384}));
    EXPECT_EQ(c("mic_peak"), "0.5");
    EXPECT_EQ(c("mic_rms"), "0.5");
    // The mono mix of each frame is 0.
    EXPECT_EQ(c("mic_capture"), "2");
}

TEST_F(MicBuiltins, MonoHistoryOfPartialFramesStaysBounded) {
    const auto dev = open_one("three", 3, tovu::platform::SampleFormat::F32);
    ASSERT_TRUE(dev);
    // Ten samples on three channels: three frames and a short fourth one.
    ASSERT_TRUE(dev->push(std::vector<float>(10, 0.3f)));
    EXPECT_EQ(c("mic_capture"), "4");
    EXPECT_EQ(c("mic_clear"), "0");
    // The capture keeps the newest 8192 mono samples.
    ASSERT_TRUE(dev->push(std::vector<float>(3 * 9000, 0.1f)));
    // 27000 samples on three channels make 9000 mono samples, so the oldest 808 are dropped.
    EXPECT_EQ(c("mic_capture"), "8192");
}

TEST_F(MicBuiltins, UnsupportedDevicesAreSkipped) {
    // The factory fills these in, so they are read only after mic_open.
    std::shared_ptr<tovu::platform::FakeAudioDevice> wide, narrow;
    with_host([&](tovu::platform::FakeAudioHost& h) {
        wide = h.add_input(mic_spec("wide", 1, tovu::platform::SampleFormat::F64));
        narrow = h.add_input(mic_spec("narrow", 1, tovu::platform::SampleFormat::U8));
        h.set_default_input(wide);
    });
    EXPECT_EQ(c("mic_open"), "1");
    EXPECT_FALSE(wide->input_live());
    ASSERT_TRUE(narrow->input_live());
    // Unsigned 8-bit audio has its midpoint at 128, so 0 lies a full scale below it and gives the
    // peak of 1.
    ASSERT_TRUE(narrow->push(std::vector<std::uint8_t>{128, 0, 255}));
    EXPECT_EQ(c("mic_peak"), "1");
}

TEST_F(MicBuiltins, NoDeviceStillAnswersOne) {
    with_host([](tovu::platform::FakeAudioHost&) {});
    EXPECT_EQ(c("mic_open"), "1");
    EXPECT_EQ(c("mic_peak"), "0");
    EXPECT_EQ(c("mic_rms"), "0");
}

TEST_F(MicBuiltins, StreamErrorsGoToStandardError) {
    const auto dev = open_one("desk", 1, tovu::platform::SampleFormat::F32);
    ASSERT_TRUE(dev);
    ::testing::internal::CaptureStderr();
    dev->raise_input_error("buffer overrun");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tovu-mic] stream error: buffer overrun\n");
    // This block arrives after the error, so its peak, the magnitude of -0.75, shows that capture
    // survived.
    ASSERT_TRUE(dev->push(std::vector<float>{0.25f, -0.75f}));
    EXPECT_EQ(c("mic_peak"), "0.75");
}

}  // namespace
