// Changing the audio device: the project moves into a new engine at the new
// device's rate, with the record arm and the two record flags; a device
// that does not open leaves everything as it was.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "daw/live/device_switch.h"
#include "engine_fixtures.h"
#include "platform/fake_audio_host.h"

namespace tovu::daw {
namespace {

using platform::FakeAudioHost;
using platform::FakeDeviceSpec;
using platform::SampleFormat;
using platform::StreamConfig;
using platform::StreamConfigRange;

// Only a stereo f32 range at one rate, with no default configuration, so the rate an engine gets
// must come from this range.
FakeDeviceSpec device(std::string name, std::uint32_t rate) {
    FakeDeviceSpec s;
    s.name = std::move(name);
    s.output_ranges = std::vector<StreamConfigRange>{{2, rate, rate, SampleFormat::F32, std::nullopt}};
    return s;
}

// The log function holds a reference to `lines`, so the vector must outlive each output started
// with these options.
LiveOptions by_hand(std::vector<std::string>& lines) {
    LiveOptions o;
    o.drive_by_hand = true;
    o.log = [&lines](std::string_view l) { lines.emplace_back(l); };
    return o;
}

TEST(LiveDeviceSwitch, ProjectAndRecordStateMoveToTheNewRate) {
    FakeAudioHost host;
    host.set_default_output(host.add_output(device("Speakers", 48000)));
    auto usb = host.add_output(device("USB", 44100));
    std::vector<std::string> lines;
    auto current = start_render_thread(host, "", {}, by_hand(lines));
    {
        // The lock lasts only for this block. A std::mutex cannot be taken twice by one thread, so
        // it must be free before the engine is handed to the switch.
        std::lock_guard<std::mutex> hold(current->engine->lock);
        DawEngine& e = current->engine->engine;
        e.project.tracks.push_back(track_new("Lead", false, 0, nullptr));
        e.project.tempo_bpm = 97.0;
        e.record_arm = 0;
        e.auto_write = true;
        e.perf_record = true;
        // Away from 0, so that the check at the end shows the position was not carried over.
        e.position = 12.0;
    }
    AudioCache cache;
    auto sw = switch_audio_device(host, "USB", {}, *current->engine, std::nullopt, cache, by_hand(lines));
    ASSERT_TRUE(sw.output) << sw.failure;
    EXPECT_EQ(sw.output->device_name, "USB");
    EXPECT_TRUE(usb->output_live());
    std::lock_guard<std::mutex> hold(sw.output->engine->lock);
    const DawEngine& e = sw.output->engine->engine;
    // The new engine runs at the USB device's 44100 Hz, not at the old 48000.
    EXPECT_EQ(e.sample_rate, 44100.0f);
    ASSERT_EQ(e.project.tracks.size(), 1u);
    EXPECT_EQ(e.project.tracks[0].name, "Lead");
    EXPECT_EQ(e.project.tempo_bpm, 97.0);
    // The arm is a track index, so it stays right only because the tracks keep their order in the
    // move.
    EXPECT_EQ(e.record_arm, std::optional<std::size_t>(0));
    EXPECT_TRUE(e.auto_write);
    EXPECT_TRUE(e.perf_record);
    EXPECT_EQ(e.position, 0.0);  // the transport starts over
}

TEST(LiveDeviceSwitch, AFailedDeviceLeavesTheCurrentEngine) {
    FakeAudioHost host;
    auto speakers = host.add_output(device("Speakers", 48000));
    host.set_default_output(speakers);
    FakeDeviceSpec busy = device("Busy", 48000);
    // The device is found and has a usable range; it fails when its stream is built.
    busy.build_error = "in use";
    host.add_output(busy);
    std::vector<std::string> lines;
    auto current = start_render_thread(host, "", {}, by_hand(lines));
    {
        std::lock_guard<std::mutex> hold(current->engine->lock);
        current->engine->engine.project.tracks.push_back(track_new("Keep", false, 0, nullptr));
    }
    AudioCache cache;
    auto sw = switch_audio_device(host, "Busy", {}, *current->engine, std::nullopt, cache, by_hand(lines));
    // Unlike `start_render_thread`, which returns an output without a stream, a failed switch
    // returns no output at all, only the device's own error text.
    EXPECT_FALSE(sw.output);
    EXPECT_EQ(sw.failure, "in use");
    // The old stream must still be open after the failure, so playback has something to go on
    // with.
    EXPECT_TRUE(speakers->output_live());
    std::lock_guard<std::mutex> hold(current->engine->lock);
    // The project leaves the current engine only when the new device has opened; moved any
    // earlier, its track would be gone here.
    EXPECT_EQ(current->engine->engine.project.tracks.size(), 1u);
}

}  // namespace
}  // namespace tovu::daw
