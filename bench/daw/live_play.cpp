// What playing a song costs against bouncing it: CPU seconds (every thread
// of the process: the render thread, the DSP pool, the device) per second
// of music, for the offline bounce and for live playback through the
// render thread into a device of the fake audio host that is drained in
// real time (512 frames every 10.7 ms at 48 kHz, as a sound card asks).
//
//   live_play IN.mid [SECONDS]
//
// The song is imported with the built-in General MIDI sounds (as
// gm_render does); both runs cover its first SECONDS (default 20) of
// music. The goal: live at most twice the bounce.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "daw/engine/render.h"
#include "daw/engine/render_job.h"
#include "daw/live/audio_output.h"
#include "gm_song.h"
#include "platform/fake_audio_host.h"

namespace {

double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovu::daw;
    using namespace tovu::platform;
    if (argc < 2) {
        std::fprintf(stderr, "usage: live_play IN.mid [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::stod(argv[2]) : 20.0;
    std::string error;
    std::optional<DawEngine> bounce = bench::gm_song_engine(argv[1], true, error);
    if (!bounce) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double song_seconds = tempo_map_seconds(bounce->project, 0.0, project_end_beat(bounce->project));
    const double music = std::min(seconds, song_seconds);
    // The beat SECONDS into the song, at the project's tempo map.
    double end = project_end_beat(bounce->project);
    for (double lo = 0.0, hi = end, k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        (tempo_map_seconds(bounce->project, 0.0, mid) < music ? lo : hi) = mid;
        end = hi;
    }
    std::printf("%s: %zu tracks, %.1f s of music\n", argv[1], bounce->project.tracks.size(), music);

    const double b0 = process_cpu_seconds();
    const auto w0 = std::chrono::steady_clock::now();
    render_span_to(*bounce, 0.0, end, 0.0, nullptr, nullptr, 0, 1000, [](std::span<const float>) { return true; });
    const double bounce_cpu = process_cpu_seconds() - b0;
    const double bounce_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();

    FakeAudioHost host;
    FakeDeviceSpec spec;
    spec.name = "bench";
    spec.output_ranges = std::vector<StreamConfigRange>{{2, 48000, 48000, SampleFormat::F32, std::nullopt}};
    spec.default_output = StreamConfig{2, 48000, SampleFormat::F32, std::nullopt};
    auto device = host.add_output(spec);
    host.set_default_output(device);
    LiveOptions options;
    options.log = [](std::string_view) {};
    std::unique_ptr<AudioOutput> out = start_render_thread(host, "bench", AudioSettings{}, options);
    if (!out->stream) {
        std::fprintf(stderr, "no stream: %s\n", out->failure.c_str());
        return 1;
    }
    {
        std::optional<DawEngine> live = bench::gm_song_engine(argv[1], true, error);
        std::lock_guard<std::mutex> hold(out->engine->lock);
        out->engine->engine = std::move(*live);
    }
    // The queue fills before play starts, as it does in the workstation.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> hold(out->engine->lock);
        out->engine->engine.position = 0.0;
        out->engine->engine.playing = true;
    }
    constexpr std::size_t kFrames = 512;
    const auto period = std::chrono::duration<double>(static_cast<double>(kFrames) / 48000.0);
    const auto steps = static_cast<std::size_t>(music * 48000.0 / kFrames);
    const double l0 = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < steps; ++i) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  period * static_cast<double>(i + 1)));
        device->pull_f32(kFrames * 2);
    }
    const double live_cpu = process_cpu_seconds() - l0;
    const std::uint32_t underruns = out->stats->underruns.load();
    out.reset();

    std::printf("bounce: %.3f s CPU in %.3f s wall, %.4f CPU s per second of music (%.1fx real time)\n", bounce_cpu,
                bounce_wall, bounce_cpu / music, music / bounce_wall);
    std::printf("live:   %.3f s CPU, %.4f CPU s per second of music (%.1f%% of a core), %u underruns\n", live_cpu,
                live_cpu / music, 100.0 * live_cpu / music, underruns);
    std::printf("live / bounce: %.2f (goal: at most 2)\n", live_cpu / bounce_cpu);
    return 0;
}
