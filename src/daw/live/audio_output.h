// The workstation's one audio output: the device and stream configuration
// it chose, the engine it plays, and the render thread "tovu-audio-render"
// that keeps the device's queue filled. A device change builds a whole new
// output (new engine, new thread) before the old one is dropped.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/live/audio_settings.h"
#include "daw/live/render_loop.h"
#include "daw/live/sample_ring.h"
#include "platform/audio_host.h"

namespace tovu::platform {
class Clock;
}

namespace tovu::daw {

// What the device side runs on, and where its messages go.
struct LiveOptions {
    platform::Clock* clock = nullptr;  // the system clock when none
    // One line per device-layer message; standard error when empty.
    std::function<void(std::string_view)> log;
    // Starts the render thread; a thrown std::system_error is a failure to
    // start it. std::thread when empty.
    std::function<std::thread(std::function<void()>)> spawn;
    // No thread at all: the output keeps the render loop for the caller to
    // drive (tests step it on a manual clock).
    bool drive_by_hand = false;
};

void live_log(const LiveOptions& options, std::string_view line);

struct AudioOutput {
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    std::unique_ptr<platform::AudioStream> stream;  // none: nothing plays
    std::string device_name = "no audio device";
    std::shared_ptr<SharedEngine> engine;
    std::shared_ptr<RenderStats> stats = std::make_shared<RenderStats>();
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);
    std::thread thread;  // not joinable: no render thread
    float render_rate = 48000.0f;
    float device_rate = 48000.0f;
    AudioSettings settings;
    std::uint16_t channels = 2;
    // Why there is no stream, when a device was found but did not play.
    std::string failure;
    // Only with LiveOptions::drive_by_hand, and only with a stream.
    std::unique_ptr<RenderLoop> hand_loop;
};

// Output device names of the host, in its order; unreadable names are left
// out, a host that cannot enumerate gives none.
std::vector<std::string> list_audio_devices(platform::AudioHost& host);

// Chooses the device (the first named `device`, else the default) and its
// configuration, makes a new engine at the chosen render rate, opens the
// stream and starts the render thread. Always gives an output; one without
// a stream did not open (the reason is in `failure` and was logged). A
// stream or render thread that cannot be started counts as not opened.
std::unique_ptr<AudioOutput> start_render_thread(platform::AudioHost& host, std::string_view device,
                                                 const AudioSettings& settings, const LiveOptions& options = {});

// Stops the render thread and the stream; runs when an output is dropped.
void audio_output_shutdown(AudioOutput& output);

// The device buffer as the device last asked for it (the requested fixed
// size before its first callback; 0 when neither is known).
std::uint32_t audio_output_buffer_frames(const AudioOutput& output);

// The queued latency plus one device buffer (512 frames when unknown), in
// milliseconds.
float audio_output_latency_ms(const AudioOutput& output);

// The value the statistics command reports for a key: "load" (percent),
// "buffer" (frames), "latency" (ms), "underruns"; 0 for any other key.
double audio_stats_value(const AudioOutput& output, std::string_view key);

// The config this output chose for a device, exposed for the device picker
// and tests: the first range taking f32 or i16, 2+ channels and 48 kHz,
// then the same at 44.1 kHz, else the device's default.
std::optional<platform::StreamConfig> choose_output_config(const platform::AudioDevice& device);

}  // namespace tovu::daw
