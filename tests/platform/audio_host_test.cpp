// The device-less audio hosts: the empty one, and the null one whose
// streams run on a thread of their own, paced by a clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio_host.h"
#include "platform/fake_audio_host.h"
#include "platform/midi_host.h"
#include "platform/stepping_clock.h"

namespace tovu::platform {
namespace {

// Polls until the condition holds, for at least ten seconds (10000 sleeps of 1 ms) before giving
// up. The condition runs once more after the loop and that answer is returned, so it must stay
// true once it has turned true.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(AudioHost, EmptyHostHasNothing) {
    auto host = make_empty_audio_host();
    // Guards the dereferences below: the list must be present yet empty, which is not the same as
    // having no list.
    ASSERT_TRUE(host->output_devices());
    EXPECT_TRUE(host->output_devices()->empty());
    EXPECT_TRUE(host->input_devices()->empty());
    EXPECT_FALSE(host->default_output());
    EXPECT_FALSE(host->default_input());
    auto midi = make_empty_midi_host();
    EXPECT_TRUE(midi->input_ports().empty());
}

TEST(AudioHost, DeviceByNameIsTheFirstExactMatch) {
    auto dev = [](std::optional<std::string> name) {
        FakeDeviceSpec spec;
        spec.name = std::move(name);
        return std::make_shared<FakeAudioDevice>(std::move(spec));
    };
    const AudioDevicePtr nameless = dev(std::nullopt), a = dev("Speakers"), b = dev("Speakers"), c = dev("speakers");
    // The null entry and the nameless device come first, so a search of this list has to step over
    // both before it can match.
    const std::vector<AudioDevicePtr> all{nullptr, nameless, a, b, c, dev("")};
    EXPECT_EQ(find_device_by_name(all, "Speakers"), a);
    EXPECT_EQ(find_device_by_name(all, "speakers"), c);
    EXPECT_EQ(find_device_by_name(all, "Speakers "), nullptr);
    EXPECT_EQ(find_device_by_name(all, ""), all[5]);  // a device truly named "", never the nameless one
    EXPECT_EQ(find_device_by_name({nullptr, nameless}, ""), nullptr);
    EXPECT_EQ(find_device_by_name({}, "Speakers"), nullptr);
}

TEST(AudioHost, NullDevicePullsOnItsOwnThreadUntilDropped) {
    SteppingClock clock;
    auto host = make_null_audio_host(clock, "quiet");
    auto dev = host->default_output();
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->name(), "quiet");
    ASSERT_EQ(host->output_devices()->size(), 1u);

    std::atomic<int> calls{0};
    std::atomic<std::size_t> last_samples{0};
    std::string error;
    auto stream = dev->build_output(
        StreamRequest{2, 48000, SampleFormat::F32, 240},
        [&](void*, std::size_t n, std::uint16_t c) {
            // Stored before the count goes up, so once a call has been counted its sample number
            // can be read by the test's thread. Both are atomic because the callback runs on the
            // stream's thread.
            last_samples = n;
            EXPECT_EQ(c, 2);
            ++calls;
        },
        nullptr, error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(calls.load(), 0);  // nothing before start
    ASSERT_TRUE(stream->start(error));
    EXPECT_TRUE(eventually([&] { return calls.load() >= 3; }));
    // The callback's count is in samples, not frames: 240 frames of 2 channels make 480.
    EXPECT_EQ(last_samples.load(), 480u);
    // The thread must be done with the callback when this returns: the callback refers to locals
    // of this test, and the count read next has to be final.
    stream.reset();
    // Also used for the clock check below: 3 calls would ask for at least 2 sleeps of 240 / 48000
    // s, 10,000,000 ns. The last call is left out, as its sleep need not have happened.
    const int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(calls.load(), after);
    // Each buffer is followed by a sleep of its length: 240 frames at 48 kHz.
    EXPECT_GE(clock.monotonic_ns(), static_cast<std::int64_t>(after - 1) * 5'000'000);
}

TEST(AudioHost, NullInputDeliversSilenceAndRefusesOtherFormats) {
    SteppingClock clock;
    auto host = make_null_audio_host(clock);
    auto dev = host->default_input();
    std::string error;
    auto config = dev->default_input_config(error);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->format, SampleFormat::F32);
    // Starts true and is only ever cleared, so one non-zero sample in any buffer fails the check
    // at the end.
    std::atomic<bool> silent{true};
    std::atomic<int> calls{0};
    auto stream = dev->build_input(
        StreamRequest{config->channels, config->sample_rate, SampleFormat::F32, 0},
        [&](const void* data, std::size_t n, std::uint16_t) {
            const float* f = static_cast<const float*>(data);
            for (std::size_t i = 0; i < n; ++i)
                if (f[i] != 0.0f) silent = false;
            ++calls;
        },
        nullptr, error);
    ASSERT_TRUE(stream && stream->start(error));
    EXPECT_TRUE(eventually([&] { return calls.load() >= 2; }));
    stream.reset();
    EXPECT_TRUE(silent.load());

    // The format alone must get this refused; there is no callback to run.
    EXPECT_FALSE(dev->build_output(StreamRequest{2, 48000, SampleFormat::I16, 0}, nullptr, nullptr, error));
    EXPECT_EQ(error, "the null device takes f32, not i16");
}

TEST(AudioHost, FormatNamesAndSizes) {
    struct Case {
        SampleFormat f;
        const char* name;
        std::size_t bytes;
    } cases[] = {{SampleFormat::I8, "i8", 1},   {SampleFormat::U8, "u8", 1},   {SampleFormat::I16, "i16", 2},
                 {SampleFormat::U16, "u16", 2}, {SampleFormat::I32, "i32", 4}, {SampleFormat::U32, "u32", 4},
                 {SampleFormat::F32, "f32", 4}, {SampleFormat::I64, "i64", 8}, {SampleFormat::U64, "u64", 8},
                 {SampleFormat::F64, "f64", 8}};
    for (const auto& c : cases) {
        // Compares the characters; a plain equality check would compare two addresses.
        EXPECT_STREQ(sample_format_name(c.f), c.name);
        EXPECT_EQ(sample_format_bytes(c.f), c.bytes) << c.name;
    }
}

}  // namespace
}  // namespace tovu::platform
