/*
 * Opens an audio output and sets up an engine to render for it, normally on a separate thread. The
 * device callback and the render loop meet at a ring and a stats block, which both hold through
 * shared pointers instead of reaching into the AudioOutput. Setup problems such as a missing
 * device still yield an AudioOutput with an engine in it, and its failure text gives the reason.
 * Shutdown clears the running flag, drops the stream and joins the thread; the destructor does the
 * same.
 */
#include "daw/live/audio_output.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/audio_thread.h"
#include "platform/clock.h"

namespace tovu::daw {

using platform::SampleFormat;

// The newline is added only for stderr; a log callback gets the bare line.
void live_log(const LiveOptions& options, std::string_view line) {
    if (options.log) {
        options.log(line);
        return;
    }
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Destroying a std::thread that is still joinable terminates the process, so the join in shutdown
// has to come first.
AudioOutput::~AudioOutput() { audio_output_shutdown(*this); }

std::vector<std::string> list_audio_devices(platform::AudioHost& host) {
    std::vector<std::string> names;
    auto devices = host.output_devices();
    if (!devices) return names;
    for (const auto& d : *devices) {
        // Null or nameless devices are dropped, so a position in the result is not a device index.
        // An empty result can also mean that enumeration failed.
        if (!d) continue;
        if (auto n = d->name()) names.push_back(std::move(*n));
    }
    return names;
}

namespace {

platform::AudioDevicePtr choose_device(platform::AudioHost& host, std::string_view name) {
    if (!name.empty()) {
        if (auto devices = host.output_devices()) {
            if (platform::AudioDevicePtr d = platform::find_device_by_name(*devices, name)) return d;
        }
    }
    // Reached for an empty name, a failed enumeration or a name that matches nothing: a device
    // that was unplugged falls back to the default without an error.
    return host.default_output();
}

// Must match the callbacks built in start_render_thread, where whatever is not F32 is handled as
// I16.
bool plays(SampleFormat f) { return f == SampleFormat::F32 || f == SampleFormat::I16; }

// Zero asks for the driver's default. Without a known range the wish goes through unchanged, and
// opening the stream may then fail.
std::uint32_t buffer_request(std::uint32_t wanted, const std::optional<platform::BufferSizeRange>& range) {
    if (wanted == 0 || !range) return wanted;
    // A range that contradicts itself leaves nothing to clamp into.
    if (range->min > range->max) return 0;
    // With a range of 128 to 1024, a wish of 64 gives 128 and 4096 gives 1024.
    return std::clamp(wanted, range->min, range->max);
}

// The shared pointers keep the engine, ring and stats alive for as long as the thread runs. The
// clock is a raw pointer and must outlive it.
void render_thread_main(std::shared_ptr<SharedEngine> engine, std::shared_ptr<SampleRing> ring,
                        std::shared_ptr<RenderStats> stats, std::shared_ptr<std::atomic<bool>> running,
                        std::uint32_t target, float step, float device_rate, platform::Clock* clock) {
    platform::name_current_thread("tovu-audio-render");
    platform::raise_current_thread_priority();
    platform::flush_denormals_on_current_thread();
    try {
        // The flag is read between passes, so a stop takes effect only once the current pass
        // returns.
        RenderLoop loop(std::move(engine), std::move(ring), std::move(stats), target, step, device_rate, *clock);
        while (running->load(std::memory_order_acquire)) loop.pass();
    } catch (...) {
        // A render that failed ends the thread; the device then plays
        // silence and counts underruns, as with a thread that never ran.
    }
}

}  // namespace

std::optional<platform::StreamConfig> choose_output_config(const platform::AudioDevice& device) {
    if (auto ranges = device.output_ranges()) {
        // Rate is the outer loop, so it outranks the device's order: if the first range offers
        // only 44100 and the second 48000, the second wins.
        for (std::uint32_t rate : {48000u, 44100u}) {
            for (const auto& r : *ranges) {
                if (plays(r.format) && r.channels >= 2 && r.min_rate <= rate && rate <= r.max_rate)
                    return platform::StreamConfig{r.channels, rate, r.format, r.buffer_size};
            }
        }
    }
    // The default is not filtered by format or channel count, so the caller has to check the
    // format again.
    return device.default_output_config();
}

std::unique_ptr<AudioOutput> start_render_thread(platform::AudioHost& host, std::string_view device_name,
                                                 const AudioSettings& settings, const LiveOptions& options) {
    platform::Clock* clock = options.clock ? options.clock : &platform::system_clock();
    auto out = std::make_unique<AudioOutput>();
    out->settings = settings;

    platform::AudioDevicePtr device = choose_device(host, device_name);
    std::optional<platform::StreamConfig> config;
    if (device) {
        if (auto n = device->name()) out->device_name = *n;
        config = choose_output_config(*device);
    }
    // The engine needs a rate even when nothing can be opened, hence the 48000 fallback.
    out->device_rate = config ? static_cast<float>(config->sample_rate) : 48000.0f;
    out->render_rate = choose_render_rate(settings.render_rate, out->device_rate);
    out->engine = std::make_shared<SharedEngine>();
    out->engine->engine = engine_new(out->render_rate);

    if (!device) {
        out->failure = "no audio device";
        return out;
    }
    if (!config) {
        out->failure = "the device offers no output configuration";
        return out;
    }
    out->channels = config->channels;
    if (!plays(config->format)) {
        out->failure = std::string("unsupported sample format ") + platform::sample_format_name(config->format);
        live_log(options, out->failure);
        return out;
    }

    auto ring = std::make_shared<SampleRing>();
    auto stats = out->stats;
    platform::OutputDataCallback data;
    if (config->format == SampleFormat::F32) {
        // n becomes the span length, so it counts samples, not bytes.
        data = [ring, stats](void* buf, std::size_t n, std::uint16_t c) {
            output_callback(*ring, *stats, std::span<float>(static_cast<float*>(buf), n), c);
        };
    } else {
        data = [ring, stats](void* buf, std::size_t n, std::uint16_t c) {
            output_callback_i16(*ring, *stats, std::span<std::int16_t>(static_cast<std::int16_t*>(buf), n), c);
        };
    }
    // Copied because the error callback can outlive the options reference.
    auto log = options.log;
    platform::StreamErrorCallback on_error = [log](const std::string& text) {
        LiveOptions o;
        o.log = log;
        live_log(o, "audio error: " + text);
    };

    platform::StreamRequest request{config->channels, config->sample_rate, config->format,
                                    buffer_request(settings.buffer_frames, config->buffer_size)};
    std::string error;
    out->stream = device->build_output(request, data, on_error, error);
    // Only an explicit size gets a second try; a request of 0 was already for the default.
    if (!out->stream && request.buffer_frames != 0) {
        live_log(options,
                 "buffer size " + std::to_string(request.buffer_frames) + " rejected, using the driver default");
        request.buffer_frames = 0;
        error.clear();
        out->stream = device->build_output(request, data, on_error, error);
    }
    if (!out->stream) {
        out->failure = error;
        live_log(options, "could not open audio: " + error);
        return out;
    }
    // Stands in until a callback size has been recorded; 0 here means the driver chose.
    stats->buffer_frames.store(request.buffer_frames, std::memory_order_relaxed);

    const std::uint32_t target = initial_fill_target(out->device_rate, settings.latency_ms);
    const float step = render_step(out->render_rate, out->device_rate);
    // No thread is started in this mode; the loop is left in hand_loop for the caller to run.
    if (options.drive_by_hand) {
        out->hand_loop =
            std::make_unique<RenderLoop>(out->engine, ring, stats, target, step, out->device_rate, *clock);
    } else {
        auto body = [engine = out->engine, ring, stats, running = out->running, target, step,
                     rate = out->device_rate, clock] {
            render_thread_main(engine, ring, stats, running, target, step, rate, clock);
        };
        try {
            out->thread = options.spawn ? options.spawn(std::move(body)) : std::thread(std::move(body));
        } catch (const std::system_error& e) {
            // Without a render thread the device would only ever play
            // silence: the output counts as not opened.
            out->failure = std::string("could not start the render thread: ") + e.what();
            live_log(options, "could not open audio: " + out->failure);
            out->stream.reset();
            return out;
        }
    }
    error.clear();
    // Started last, so that the render loop already exists when the device begins asking for
    // samples.
    if (!out->stream->start(error)) {
        out->failure = error.empty() ? std::string("the stream did not start") : error;
        live_log(options, "could not open audio: " + out->failure);
        audio_output_shutdown(*out);
        // Shutdown leaves hand_loop alone, so it is dropped separately.
        out->hand_loop.reset();
        return out;
    }
    return out;
}

void audio_output_shutdown(AudioOutput& output) {
    // Must precede the join, which would otherwise wait on a loop that never ends. The flag is not
    // set again here, so a stopped output stays stopped. Calling this from the render thread would
    // make it join itself.
    output.running->store(false, std::memory_order_release);
    output.stream.reset();
    if (output.thread.joinable()) output.thread.join();
    output.thread = std::thread();
}

std::uint32_t audio_output_buffer_frames(const AudioOutput& output) {
    const std::uint32_t seen = output.stats->callback_frames.load(std::memory_order_relaxed);
    // The size seen in callbacks wins over the requested one: 512 requested but 480 seen gives
    // 480.
    return seen ? seen : output.stats->buffer_frames.load(std::memory_order_relaxed);
}

float audio_output_latency_ms(const AudioOutput& output) {
    // Works on a copy, so the stored settings keep the size the user asked for.
    AudioSettings s = output.settings;
    s.buffer_frames = audio_output_buffer_frames(output);
    return output_latency_ms(s, output.device_rate);
}

double audio_stats_value(const AudioOutput& output, std::string_view key) {
    const RenderStats& s = *output.stats;
    // Permille to percent: 437 becomes 43.7.
    if (key == "load") return static_cast<double>(s.load_permille.load(std::memory_order_relaxed)) / 10.0;
    if (key == "buffer") return audio_output_buffer_frames(output);
    if (key == "latency") return audio_output_latency_ms(output);
    if (key == "underruns") return s.underruns.load(std::memory_order_relaxed);
    // An unknown key reads the same as a true zero.
    return 0.0;
}

}  // namespace tovu::daw
