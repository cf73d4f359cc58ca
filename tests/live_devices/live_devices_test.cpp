// Plays and records through SDL's dummy audio driver, and lists MIDI ports
// through RtMidi: the real layers behave as the fakes do.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "daw/live/audio_output.h"
#include "daw/live/audio_take.h"
#include "daw/live/midi_input.h"
#include "platform_midi/rtmidi_host.h"
#include "platform_sdl/sdl_audio.h"

namespace tovu::daw {
namespace {

// The log callback captures this, so a Lines must outlive everything that was handed its options.
// Each test declares it before the output or the take, so it is destroyed after them. The lock
// lets the callback append from a thread other than the test's own.
struct Lines {
    std::mutex lock;
    std::vector<std::string> lines;
    LiveOptions options() {
        LiveOptions o;
        o.log = [this](std::string_view l) {
            std::lock_guard<std::mutex> hold(lock);
            lines.emplace_back(l);
        };
        return o;
    }
};

// Polls until `done` holds, for at most about ten seconds of a loaded
// machine; the devices run at real-time pace.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last check after the final sleep, so a condition that came true during that millisecond
    // still counts.
    return done();
}

class SdlDummyAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before sdl_audio_init, since SDL picks its driver when audio starts; the 1 replaces
        // a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        // A skip inside SetUp also keeps the test body from running, so no test dereferences the
        // null host_.
        if (!platform::sdl_audio_init(error)) GTEST_SKIP() << "SDL audio: " << error;
        host_ = platform::make_sdl_audio_host();
    }
    std::unique_ptr<platform::AudioHost> host_;
};

TEST_F(SdlDummyAudio, PlaysTheEngine) {
    Lines log;
    auto out = start_render_thread(*host_, "", {}, log.options());
    ASSERT_TRUE(out->stream) << out->failure;
    EXPECT_TRUE(out->thread.joinable());
    EXPECT_NE(out->device_name, "no audio device");
    EXPECT_GT(out->device_rate, 0.0f);
    const bool played = eventually([&] {
        // The render thread advances the clock while this polls, so it is read under the engine's
        // lock. At 48 kHz, 4800 samples would be a tenth of a second.
        std::lock_guard<std::mutex> hold(out->engine->lock);
        return out->engine->engine.sample_clock >= 4800;
    });
    EXPECT_TRUE(played);
    audio_output_shutdown(*out);
    EXPECT_FALSE(out->thread.joinable());
}

TEST_F(SdlDummyAudio, RecordsATake) {
    Lines log;
    auto r = start_audio_take(*host_, "", 0.0f, log.options());
    if (auto* err = std::get_if<std::string>(&r)) GTEST_SKIP() << "no capture on this driver: " << *err;
    auto& take = std::get<std::unique_ptr<AudioTake>>(r);
    EXPECT_GT(take->sample_rate(), 0u);
    EXPECT_TRUE(eventually([&] { return take->length_seconds() > 0.05; }));
    const auto samples = take->take_samples();
    EXPECT_EQ(samples.size() % 2, 0u);
    take.reset();
}

TEST(RtMidiHost, ListsAndRefusesMissingPorts) {
    auto host = platform::make_rtmidi_host();
    const auto ports = host->input_ports();
    std::string error;
    // An index counted from the current list is out of range on every machine, including one with
    // no MIDI ports at all.
    auto conn = host->connect_input(ports.size() + 5, "tovu-daw-in", [](double, const std::uint8_t*, std::size_t) {},
                                    error);
    EXPECT_FALSE(conn);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(list_midi_inputs(*host).size() <= ports.size(), true);
}

}  // namespace
}  // namespace tovu::daw
