// Live playback: the device and rate choices, the sample ring and its
// device callbacks, the render loop on a manual clock (fill target, its
// growth on underruns, resampling), and the render thread on the null
// device.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "daw/engine/render.h"
#include "daw/live/audio_output.h"
#include "engine_fixtures.h"
#include "platform/clock.h"
#include "platform/fake_audio_host.h"
#include "platform/stepping_clock.h"

namespace tovu::daw {
namespace {

using platform::BufferSizeRange;
using platform::FakeAudioHost;
using platform::FakeDeviceSpec;
using platform::SampleFormat;
using platform::StreamConfig;
using platform::StreamConfigRange;

// Builds a device with one output range, fixed at `rate`, and a default of the same shape. No
// buffer size range is given, so tests that need one set it, and the failure tests start from this
// spec and take parts away.
FakeDeviceSpec stereo_device(std::string name, std::uint32_t rate = 48000, SampleFormat f = SampleFormat::F32,
                             std::uint16_t channels = 2) {
    FakeDeviceSpec s;
    s.name = std::move(name);
    s.output_ranges = std::vector<StreamConfigRange>{{channels, rate, rate, f, std::nullopt}};
    s.default_output = StreamConfig{channels, rate, f, std::nullopt};
    return s;
}

struct Captured {
    std::vector<std::string> lines;
    // The log function keeps a pointer to this object, so a Captured must outlive the output
    // started with these options; the tests declare it first so that it is destroyed last. With
    // `by_hand` true no render thread starts and the test turns `hand_loop` itself.
    LiveOptions options(platform::Clock* clock = nullptr, bool by_hand = true) {
        LiveOptions o;
        o.clock = clock;
        o.log = [this](std::string_view l) { lines.emplace_back(l); };
        o.drive_by_hand = by_hand;
        return o;
    }
};

// Holds a DC note on a new track 0 so the engine's output is a constant.
void hold_dc_note(AudioOutput& out) {
    // The engine is shared with the render thread when one runs, so the track and note go in under
    // its lock.
    std::lock_guard<std::mutex> hold(out.engine->lock);
    DawEngine& e = out.engine->engine;
    e.pool = nullptr;
    e.project.tracks.push_back(test::dc_track());
    // The note is sent to track index 0, which is the track just added only while the project had
    // no tracks before.
    engine_live_note(e, 0, 60, 0.25f, true);
}

// Turns the loop until a pass renders nothing, which happens once the ring stands at its target.
// The count of 1000 keeps a loop that goes on rendering from hanging the test.
void fill(RenderLoop& loop) {
    for (int i = 0; i < 1000 && loop.pass() == RenderLoop::Pass::Rendered; ++i) {
    }
}

// The target is rate times latency, held between 512 and 32768 frames: 48000 Hz at 60 ms gives
// 2880, while 8000 Hz at 60 ms gives 480 and is raised to 512. The upper bound is the smallest of
// four times the target, half a second and 32768, but not less than the target itself: 32768 stays
// 32768 at 48000 Hz, although half a second is 24000.
TEST(LiveFigures, FillTargetAndUpperBound) {
    struct Case {
        float rate;
        std::uint32_t latency;
        std::uint32_t target, upper;
    } cases[] = {
        {48000.0f, 60, 2880, 11520},  {48000.0f, 0, 512, 2048},     {48000.0f, 500, 24000, 24000},
        {44100.0f, 60, 2646, 10584},  {8000.0f, 60, 512, 2048},     {192000.0f, 500, 32768, 32768},
        {48000.0f, 4000000000u, 32768, 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.latency) + " ms");
        const std::uint32_t t = initial_fill_target(c.rate, c.latency);
        EXPECT_EQ(t, c.target);
        EXPECT_EQ(fill_target_upper_bound(t, c.rate), c.upper);
    }
    // Half a second caps the growth before four times the start does.
    EXPECT_EQ(fill_target_upper_bound(512, 1000.0f), 512u);
}

// Mode 0 follows the device but divides rates above 48000 down, so 192000 becomes 48000 and 176400
// becomes 44100. Mode 1 takes the device rate as it is. Larger values are a rate in Hz, held to
// the device rate above and to 8000 below; the lower limit wins, so a 4000 Hz device still renders
// at 8000.
TEST(LiveFigures, RenderRateAndStep) {
    struct Case {
        std::uint32_t mode;
        float device, render;
    } cases[] = {
        {0, 44100.0f, 44100.0f},  {0, 48000.0f, 48000.0f},  {0, 96000.0f, 48000.0f}, {0, 88200.0f, 44100.0f},
        {0, 192000.0f, 48000.0f}, {0, 176400.0f, 44100.0f}, {1, 96000.0f, 96000.0f}, {22050, 48000.0f, 22050.0f},
        {96000, 48000.0f, 48000.0f}, {5, 48000.0f, 8000.0f}, {5, 4000.0f, 8000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " on " + std::to_string(c.device));
        EXPECT_EQ(choose_render_rate(c.mode, c.device), c.render);
    }
    // The step is how many rendered frames pass for one device frame: 22050 / 48000 = 0.459375.
    EXPECT_FLOAT_EQ(render_step(22050.0f, 48000.0f), 0.459375f);
    EXPECT_EQ(render_step(48000.0f, 96000.0f), 0.5f);
}

// The settings are buffer frames, latency in ms and rate mode. One device buffer is added to the
// latency, and a buffer of 0 counts as 512 frames: 60 + 512 / 48 is about 70.67 ms.
TEST(LiveFigures, LatencyCountsOneDeviceBuffer) {
    EXPECT_NEAR(output_latency_ms({0, 60, 0}, 48000.0f), 60.0f + 512.0f / 48.0f, 1e-3);
    EXPECT_NEAR(output_latency_ms({256, 60, 0}, 48000.0f), 60.0f + 256.0f / 48.0f, 1e-3);
    EXPECT_NEAR(output_latency_ms({256, 0, 0}, 0.0f), 256000.0f, 1e-1);  // rate held to 1
}

TEST(LiveDeviceChoice, NamedDefaultAndNone) {
    FakeAudioHost host;
    auto a = host.add_output(stereo_device("Speakers"));
    auto b = host.add_output(stereo_device("Headphones", 44100));
    FakeDeviceSpec nameless = stereo_device("");
    // A device without a name cannot be chosen by name, so the list below leaves it out.
    nameless.name.reset();
    host.add_output(nameless);
    host.set_default_output(a);
    EXPECT_EQ(list_audio_devices(host), (std::vector<std::string>{"Speakers", "Headphones"}));

    Captured log;
    auto named = start_render_thread(host, "Headphones", {}, log.options());
    EXPECT_EQ(named->device_name, "Headphones");
    EXPECT_TRUE(named->stream);
    EXPECT_EQ(named->device_rate, 44100.0f);
    EXPECT_EQ(named->render_rate, 44100.0f);
    EXPECT_EQ(named->hand_loop->step(), 1.0f);
    // Destroying the output closes its stream, which the device confirms on the next line.
    named.reset();
    EXPECT_FALSE(b->output_live());

    // A name that matches no device falls back to the default instead of failing.
    auto unknown = start_render_thread(host, "Nope", {}, log.options());
    EXPECT_EQ(unknown->device_name, "Speakers");

    // With enumeration failing, even an existing name cannot be looked up, yet the default device
    // is still reached and opened.
    host.fail_enumeration(true);
    EXPECT_TRUE(list_audio_devices(host).empty());
    auto fallback = start_render_thread(host, "Headphones", {}, log.options());
    EXPECT_EQ(fallback->device_name, "Speakers");

    FakeAudioHost empty;
    // Without a device the caller still gets an output object with an engine at 48000 Hz, so code
    // that edits the project needs no special case for a missing stream.
    auto none = start_render_thread(empty, "", {}, log.options());
    EXPECT_EQ(none->device_name, "no audio device");
    EXPECT_FALSE(none->stream);
    EXPECT_FALSE(none->thread.joinable());
    EXPECT_EQ(none->device_rate, 48000.0f);
    ASSERT_TRUE(none->engine);
    // The engine still edits and renders offline.
    std::lock_guard<std::mutex> hold(none->engine->lock);
    EXPECT_EQ(none->engine->engine.sample_rate, 48000.0f);
}

// The choice looks through all ranges for 48 kHz before it tries 44.1 kHz, and takes only f32 or
// i16 with at least two channels. In the first case 8000 to 96000 contains 48000, so the second
// range wins. The device's default is used only when no range fits, and then as it stands, even
// mono u8.
TEST(LiveDeviceChoice, ConfigurationPasses) {
    using R = StreamConfigRange;
    struct Case {
        const char* what;
        std::optional<std::vector<R>> ranges;
        std::optional<StreamConfig> fallback;
        std::optional<StreamConfig> expect;
    } cases[] = {
        {"48 kHz wins over an earlier 44.1 kHz range",
         std::vector<R>{{2, 44100, 44100, SampleFormat::F32, {}}, {2, 8000, 96000, SampleFormat::I16, {}}},
         std::nullopt, StreamConfig{2, 48000, SampleFormat::I16, {}}},
        {"mono and i32 ranges are passed over",
         std::vector<R>{{1, 48000, 48000, SampleFormat::F32, {}}, {2, 48000, 48000, SampleFormat::I32, {}},
                        {6, 44100, 44100, SampleFormat::F32, {}}},
         std::nullopt, StreamConfig{6, 44100, SampleFormat::F32, {}}},
        {"nothing usable: the default", std::vector<R>{{1, 48000, 48000, SampleFormat::F32, {}}},
         StreamConfig{1, 22050, SampleFormat::U8, {}}, StreamConfig{1, 22050, SampleFormat::U8, {}}},
        {"ranges unreadable, no default", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDeviceSpec s;
        s.name = "d";
        s.output_ranges = c.ranges;
        s.default_output = c.fallback;
        platform::FakeAudioDevice d(s);
        auto got = choose_output_config(d);
        ASSERT_EQ(got.has_value(), c.expect.has_value());
        // Both being empty is the expected result of the last case, and there is nothing more to
        // compare.
        if (!got) continue;
        EXPECT_EQ(got->channels, c.expect->channels);
        EXPECT_EQ(got->sample_rate, c.expect->sample_rate);
        EXPECT_EQ(got->format, c.expect->format);
    }
}

// Each case stops at a different step of opening: choosing a configuration, checking the format,
// building the stream, starting it, or starting the thread. The result must be the same for all:
// an output with its device name and a failure text, but no stream and no thread.
TEST(LiveDeviceChoice, FailuresLeaveNoStream) {
    struct Case {
        const char* what;
        FakeDeviceSpec spec;
        bool spawn_fails;
        std::string logged;
    };
    FakeDeviceSpec u8 = stereo_device("u8", 48000, SampleFormat::U8);
    // With no ranges to read, the choice falls to the default configuration, and so the u8 format
    // gets as far as opening the stream.
    u8.output_ranges.reset();
    FakeDeviceSpec broken = stereo_device("broken");
    broken.build_error = "device busy";
    FakeDeviceSpec stuck = stereo_device("stuck");
    stuck.start_error = "cannot start";
    FakeDeviceSpec noconf = stereo_device("noconf");
    noconf.output_ranges.reset();
    noconf.default_output.reset();
    Case cases[] = {
        {"unsupported format", u8, false, "unsupported sample format u8"},
        {"build fails", broken, false, "could not open audio: device busy"},
        {"stream does not start", stuck, false, "could not open audio: cannot start"},
        {"thread does not start", stereo_device("ok"), true, "could not open audio: could not start the render thread"},
        {"no configuration", noconf, false, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioHost host;
        auto dev = host.add_output(c.spec);
        host.set_default_output(dev);
        Captured log;
        // Not driven by hand, because the thread case needs the code that spawns a real render
        // thread.
        LiveOptions o = log.options(nullptr, false);
        if (c.spawn_fails)
            o.spawn = [](std::function<void()>) -> std::thread {
                // This is the kind of exception std::thread throws when the system cannot start
                // another thread.
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            };
        auto out = start_render_thread(host, "", {}, o);
        EXPECT_FALSE(out->stream);
        EXPECT_FALSE(out->thread.joinable());
        // The device must not be left playing, whichever step failed.
        EXPECT_FALSE(dev->output_live());
        EXPECT_FALSE(out->failure.empty());
        EXPECT_EQ(out->device_name, *c.spec.name);
        // A device without any configuration sets the failure text but logs nothing.
        if (c.logged.empty()) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            // Finding the text at position 0 makes this a prefix test, so a line may go on with
            // details after the expected words.
            EXPECT_EQ(log.lines[0].rfind(c.logged, 0), 0u) << log.lines[0];
        }
    }
}

TEST(LiveDeviceChoice, BufferSizeClampAndRetry) {
    FakeAudioHost host;
    FakeDeviceSpec s = stereo_device("d");
    (*s.output_ranges)[0].buffer_size = BufferSizeRange{128, 2048};
    auto dev = host.add_output(s);
    host.set_default_output(dev);
    Captured log;
    // 64 frames lie below the device's least of 128, so 128 is asked for. The clamp is silent: no
    // line is logged.
    auto out = start_render_thread(host, "", {64, 60, 0}, log.options());
    ASSERT_TRUE(out->stream);
    EXPECT_EQ(dev->last_output_request()->buffer_frames, 128u);
    EXPECT_EQ(audio_stats_value(*out, "buffer"), 128.0);
    EXPECT_TRUE(log.lines.empty());
    out.reset();

    // A range that contradicts itself: the driver's default.
    FakeDeviceSpec odd = stereo_device("odd");
    (*odd.output_ranges)[0].buffer_size = BufferSizeRange{4096, 16};
    auto odd_dev = host.add_output(odd);
    // The minimum of 4096 lies above the maximum of 16, so 300 cannot be clamped; the request goes
    // out as 0, which leaves the size to the driver.
    out = start_render_thread(host, "odd", {300, 60, 0}, log.options());
    EXPECT_EQ(odd_dev->last_output_request()->buffer_frames, 0u);
    out.reset();

    FakeDeviceSpec picky = stereo_device("picky");
    picky.reject_fixed_buffer = true;
    auto picky_dev = host.add_output(picky);
    out = start_render_thread(host, "picky", {300, 60, 0}, log.options());
    ASSERT_TRUE(out->stream);
    // Two builds: the first with 300 frames, which the device rejects, and the second with 0.
    EXPECT_EQ(picky_dev->output_builds(), 2);
    EXPECT_EQ(picky_dev->last_output_request()->buffer_frames, 0u);
    EXPECT_EQ(audio_stats_value(*out, "buffer"), 0.0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "buffer size 300 rejected, using the driver default");
    // The driver chose: 512 frames until the device has asked for some.
    EXPECT_NEAR(audio_stats_value(*out, "latency"), 60.0 + 512.0 / 48.0, 1e-3);
    // A name the statistics do not know reads as 0.
    EXPECT_EQ(audio_stats_value(*out, "other"), 0.0);
    // Pulling 960 samples is a callback of 480 stereo frames. From then on the size seen replaces
    // the assumed 512, and the latency becomes 60 + 480 / 48 = 70 ms.
    picky_dev->pull_f32(2 * 480);
    EXPECT_EQ(audio_stats_value(*out, "buffer"), 480.0);
    EXPECT_NEAR(audio_stats_value(*out, "latency"), 70.0, 1e-3);
}

TEST(LiveRing, CallbackChannelsUnderrunsAndPartialFrames) {
    SampleRing ring;
    RenderStats stats;
    // Writes one stereo frame as the render loop's side of the ring. The counters run on without
    // wrapping and only the index is masked; `write` moves after both samples are stored, so that
    // a reader does not see a frame before its data.
    auto put = [&](float l, float r) {
        const std::uint64_t w = ring.write.load();
        ring.samples[w & SampleRing::kMask] = l;
        ring.samples[(w + 1) & SampleRing::kMask] = r;
        ring.write.store(w + 2);
    };
    put(0.1f, 0.2f);
    put(0.3f, 0.4f);
    // Six channels: the rest stay silent; the buffer ends in half a frame.
    std::vector<float> six(6 * 2 + 3, 9.0f);
    // 15 samples at six channels are two whole frames and three samples over. The rest keeps its
    // 9.0, since only whole frames are written.
    output_callback(ring, stats, six, 6);
    EXPECT_EQ(six, (std::vector<float>{0.1f, 0.2f, 0, 0, 0, 0, 0.3f, 0.4f, 0, 0, 0, 0, 9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(stats.underruns.load(), 0u);

    put(0.5f, 0.6f);
    // A mono device gets the left sample alone: 0.5 is heard and 0.6 is dropped, though the whole
    // stereo frame is consumed.
    std::vector<float> mono(3, 9.0f);
    output_callback(ring, stats, mono, 1);  // one frame, then two missing
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(stats.underruns.load(), 1u);  // once per callback
    output_callback(ring, stats, mono, 0);  // no channel count: treated as mono
    EXPECT_EQ(stats.underruns.load(), 2u);
    // An underrun does not move the read counter past the write counter, so frames written later
    // are not lost.
    EXPECT_EQ(ring.read.load(), ring.write.load());

    for (float v : {2.0f, -2.0f, 0.5f, -0.5f, -1.0f, NAN}) put(v, v);
    std::vector<std::int16_t> ints(12, 7);
    // Samples are held to -1..1, multiplied by 32767 and cut toward zero: 0.5 gives 16383.5 and so
    // 16383, and -1.0 gives -32767, not -32768. NaN becomes silence.
    output_callback_i16(ring, stats, ints, 2);
    EXPECT_EQ(ints, (std::vector<std::int16_t>{32767, 32767, -32767, -32767, 16383, 16383, -16383, -16383, -32767,
                                               -32767, 0, 0}));
}

// A render loop turned by hand on a manual clock, playing into one fake
// stereo device set as the default output.
struct FakeDeviceLoop {
    // Member order matters: `dev` is made from `host`, and `out`, declared last, is destroyed
    // first, while the clock, log and device it uses still exist.
    FakeAudioHost host;
    std::shared_ptr<platform::FakeAudioDevice> dev = host.add_output(stereo_device("d"));
    platform::ManualClock clock;
    Captured log;
    std::unique_ptr<AudioOutput> out;

    FakeDeviceLoop() {
        host.set_default_output(dev);
        // A latency of 60 ms at 48000 Hz gives the starting target of 2880 frames that the tests
        // below count on.
        out = start_render_thread(host, "", {0, 60, 0}, log.options(&clock));
    }
};

TEST(LiveRenderLoop, FakeDevicePlaysTheEngine) {
    FakeDeviceLoop f;
    // std::tie makes these names references to the fixture's members, not copies.
    auto [dev, clock, out] = std::tie(f.dev, f.clock, f.out);
    ASSERT_TRUE(out->hand_loop);
    hold_dc_note(*out);
    RenderLoop& loop = *out->hand_loop;
    EXPECT_EQ(loop.target(), 2880u);
    EXPECT_EQ(loop.upper_bound(), 11520u);
    // Eleven blocks make 2816 frames; a twelfth would make 3072, which is above 2880.
    fill(loop);
    EXPECT_TRUE(loop.steady());
    // Blocks of 256 frames until one more would pass the target.
    const auto buf = dev->pull_f32(2 * 2816);
    ASSERT_EQ(buf.size(), 2u * 2816);
    EXPECT_EQ(out->stats->underruns.load(), 0u);
    // The first frame is the queue's silent start, then the held note.
    EXPECT_EQ(buf[0], 0.0f);
    const float level = buf[2 * 100];
    EXPECT_GT(level, 0.0f);
    // The index steps by sample, not by frame, so both channels are held to the same level. ASSERT
    // stops at the first difference instead of reporting thousands.
    for (std::size_t i = 2 * 100; i < buf.size(); ++i) ASSERT_EQ(buf[i], level) << i;
    // The ring held exactly 2,816 frames: one more frame is an underrun.
    dev->pull_f32(2);
    EXPECT_EQ(out->stats->underruns.load(), 1u);
    EXPECT_GT(audio_stats_value(*out, "load"), -1.0);
}

// A full queue is waited on until the device has taken what stands above
// the target (here 192 frames: 4 ms at 48 kHz), not woken every 0.4 ms.
TEST(LiveRenderLoop, WaitsUntilTheDeviceHasTakenTheExcess) {
    FakeDeviceLoop f;
    auto [dev, clock, out] = std::tie(f.dev, f.clock, f.out);
    RenderLoop& loop = *out->hand_loop;
    fill(loop);
    // Filling ended with a wait of its own, which must not count among the sleeps checked below.
    clock.clear_sleeps();
    ASSERT_EQ(loop.pass(), RenderLoop::Pass::Waited);
    ASSERT_EQ(clock.sleeps().size(), 1u);
    // The wait is worked out for the next block: 2816 + 256 - 2880 = 192 frames too many, and 192
    // / 48000 s is 4,000,000 ns.
    EXPECT_NEAR(static_cast<double>(clock.sleeps()[0]), 4e6, 1e3);
    // Just below the target the shortest wait is kept.
    dev->pull_f32(2 * 191);
    // After 191 frames are taken, the next block would still pass the target by one frame, about
    // 0.02 ms, so the wait is raised to `kWaitNs`. Two more frames bring the sum to 2879 and the
    // block fits.
    ASSERT_EQ(loop.pass(), RenderLoop::Pass::Waited);
    EXPECT_EQ(clock.sleeps().back(), RenderLoop::kWaitNs);
    dev->pull_f32(2 * 2);
    EXPECT_EQ(loop.pass(), RenderLoop::Pass::Rendered);
}

// The device may ask for samples before the ring has first been filled. Those two underruns say
// nothing about the target being too small, so the count goes back to 0 once the ring is full, and
// no grown target is reported.
TEST(LiveRenderLoop, StartUpUnderrunsAreForgotten) {
    FakeDeviceLoop f;
    auto [dev, clock, out] = std::tie(f.dev, f.clock, f.out);
    dev->pull_f32(64);
    dev->pull_f32(64);
    EXPECT_EQ(out->stats->underruns.load(), 2u);
    fill(*out->hand_loop);
    EXPECT_EQ(out->stats->underruns.load(), 0u);
    EXPECT_EQ(out->stats->target_frames.load(), 0u);
}

TEST(LiveRenderLoop, TargetGrowsOnSpacedUnderrunsUpToItsBound) {
    FakeDeviceLoop f;
    auto [dev, clock, out] = std::tie(f.dev, f.clock, f.out);
    RenderLoop& loop = *out->hand_loop;
    // One callback for more than the ring holds counts as a single underrun, however many frames
    // are missing. The ring is filled first, so each call is a new shortage after normal play.
    auto starve = [&] {
        fill(loop);
        dev->pull_f32(2 * 40000);  // more than the ring can hold
    };
    // Ends the start-up phase; otherwise the first underrun would be forgotten instead of making
    // the target grow.
    fill(loop);
    clock.advance_ms(300);
    starve();
    // The device callback only counts the underrun; the target grows in a later pass of the loop,
    // by half: 2880 to 4320.
    loop.pass();
    EXPECT_EQ(loop.target(), 4320u);
    EXPECT_EQ(out->stats->target_frames.load(), 4320u);

    starve();  // within 250 ms of the growth
    loop.pass();
    EXPECT_EQ(loop.target(), 4320u);
    clock.advance_ms(251);
    // The underrun inside the 250 ms was noted when it was seen, so it is not held back to cause
    // growth once the time is over.
    loop.pass();  // no new underrun since: no growth
    EXPECT_EQ(loop.target(), 4320u);
    starve();
    loop.pass();
    EXPECT_EQ(loop.target(), 6480u);

    // After the statistics are reset the count must pass what the loop last
    // saw before the target grows again.
    out->stats->underruns.store(0);
    // The loop last saw a count of 3. Three new underruns bring the count from 0 back to 3, which
    // is not above it, so the target stays.
    for (int i = 0; i < 3; ++i) {
        clock.advance_ms(300);
        starve();
        loop.pass();
    }
    EXPECT_EQ(loop.target(), 6480u);
    // The fourth underrun after the reset is the first above 3 and gives 9720. The next would give
    // 14580 and is held to 11520; the last two change nothing.
    for (int i = 0; i < 4; ++i) {
        clock.advance_ms(300);
        starve();
        loop.pass();
    }
    EXPECT_EQ(loop.target(), 11520u);  // 9720, then the bound
}

// A source whose every frame differs, so interpolation shows.
class RampInstrument : public test::DcInstrument {
public:
    // The instrument sounds without a note being played, so it must not report itself as quiet.
    bool quiet_hint() const override { return false; }
    void render(std::span<float> block) override {
        for (std::size_t k = 0; k + 1 < block.size(); k += 2) {
            // Values climb by 0.0001 and start over after 977 frames. That period does not fit a
            // 256-frame block, so a block dropped or repeated shows. The right channel has the
            // opposite sign, which shows swapped channels.
            const float v = static_cast<float>(n_++ % 977) * 1e-4f;
            block[k] += v;
            block[k + 1] -= v;
        }
    }

private:
    // Runs on across blocks and starts at 0 in each instance, so two engines with a ramp track
    // each give the same frames.
    std::uint64_t n_ = 0;
};

void ramp_track(DawEngine& e) {
    e.pool = nullptr;
    e.project.tracks.push_back(track_new("ramp", false, 0, std::make_unique<RampInstrument>()));
    e.playing = false;
}

TEST(LiveRenderLoop, ResamplesLinearlyAtTheRateStep) {
    // 22050 renders below the device rate and is interpolated; 1 renders at the device rate, with
    // a step of 1.
    for (std::uint32_t mode : {22050u, 1u}) {
        SCOPED_TRACE(mode);
        FakeAudioHost host;
        auto dev = host.add_output(stereo_device("d"));
        host.set_default_output(dev);
        platform::ManualClock clock;
        Captured log;
        // 500 ms sets a target of 24000 frames, so the 20000 pulled below come out of the ring
        // without an underrun.
        auto out = start_render_thread(host, "", {0, 500, mode}, log.options(&clock));
        {
            std::lock_guard<std::mutex> hold(out->engine->lock);
            ramp_track(out->engine->engine);
        }
        // The same engine rendered straight, as the reference.
        SharedEngine ref;
        ref.engine = engine_new(out->render_rate);
        ramp_track(ref.engine);
        // The reference queue begins with two silent frames, as the loop's own queue does; without
        // them every position would be off.
        std::vector<float> scratch, q{0, 0, 0, 0};
        // 100 blocks hold 25600 frames, more than the roughly 20000 the comparison reads at a step
        // of 1.
        for (int i = 0; i < 100; ++i) engine_mix_block(ref, scratch, q);

        fill(*out->hand_loop);
        const auto got = dev->pull_f32(2 * 20000);
        const float step = out->hand_loop->step();
        double pos = 0.0;
        if (mode == 1) pos = 1.0;  // the copying path starts at the queue's second frame
        for (std::size_t j = 0; j < 20000; ++j) {
            // The whole part of `pos` picks the queue frame and the fraction the way to the next
            // one. At a step of 0.459375 the fourth output frame stands at 1.378125: frame 1 plus
            // about 0.378 of the difference to frame 2.
            const auto i = static_cast<std::size_t>(std::floor(pos));
            const float f = static_cast<float>(pos - static_cast<double>(i));
            const float left = q[2 * i] + (q[2 * i + 2] - q[2 * i]) * f;
            const float right = q[2 * i + 1] + (q[2 * i + 3] - q[2 * i + 1]) * f;
            ASSERT_NEAR(got[2 * j], left, 2e-6f) << j;
            ASSERT_NEAR(got[2 * j + 1], right, 2e-6f) << j;
            pos += static_cast<double>(step);
        }
    }
}

// What the user hears: a 440 Hz note rendered at 22,050 Hz and played on a
// 48 kHz device is still 440 Hz.
TEST(LiveRenderLoop, ResampledNoteKeepsItsPitch) {
    FakeAudioHost host;
    auto dev = host.add_output(stereo_device("d"));
    host.set_default_output(dev);
    platform::ManualClock clock;
    Captured log;
    auto out = start_render_thread(host, "", {0, 500, 22050}, log.options(&clock));
    {
        std::lock_guard<std::mutex> hold(out->engine->lock);
        DawEngine& e = out->engine->engine;
        e.pool = nullptr;
        // The sine is told the render rate, not the device's 48000, since its samples are made
        // before resampling.
        e.project.tracks.push_back(track_new("sine", false, 0, std::make_unique<test::SineInstrument>(22050.0f)));
        engine_live_note(e, 0, 69, 1.0f, true);
    }
    std::vector<float> heard;
    while (heard.size() < 2 * 48000) {
        fill(*out->hand_loop);
        // Each pull takes 4096 frames, well below the 24000-frame target, and the ring is filled
        // again before the next, so no gaps disturb the count.
        const auto buf = dev->pull_f32(2 * 4096);
        heard.insert(heard.end(), buf.begin(), buf.end());
    }
    EXPECT_EQ(out->stats->underruns.load(), 0u);
    int rises = 0;
    // Counts upward zero crossings of the left channel over exactly 48000 frames. That is one
    // second, so the count is the frequency; a cycle cut off at either end is covered by the
    // margin of 2.
    for (std::size_t i = 2; i < 2 * 48000; i += 2)
        if (heard[i - 2] < 0.0f && heard[i] >= 0.0f) ++rises;
    EXPECT_NEAR(rises, 440, 2);
}

TEST(LiveRenderThread, RunsHeadlessOnTheNullDevice) {
    platform::SteppingClock clock;
    auto host = platform::make_null_audio_host(clock);
    Captured log;
    // Here a real thread drives the loop, on the same clock as the null device.
    auto out = start_render_thread(*host, "", {256, 20, 0}, log.options(&clock, false));
    ASSERT_TRUE(out->stream);
    ASSERT_TRUE(out->thread.joinable());
    EXPECT_EQ(out->device_name, "null");
    hold_dc_note(*out);
    // Wait for a second of engine time; the clock is the devices' own.
    bool reached = false;
    // Gives up after 20000 sleeps of 1 ms, so a stalled thread fails the test instead of hanging
    // it. The lock is released before each sleep, because the render thread needs it to move
    // `sample_clock` on.
    for (int i = 0; i < 20000 && !reached; ++i) {
        {
            std::lock_guard<std::mutex> hold(out->engine->lock);
            reached = out->engine->engine.sample_clock >= 48000;
        }
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(reached);
    // Shutting down ends and joins the thread but leaves the output object alive, so its state can
    // still be read below.
    audio_output_shutdown(*out);
    EXPECT_FALSE(out->thread.joinable());
    EXPECT_FALSE(out->running->load());
    EXPECT_TRUE(log.lines.empty());
}

TEST(LiveRenderThread, StreamErrorsAreLoggedAndPlayGoesOn) {
    FakeAudioHost host;
    auto dev = host.add_output(stereo_device("d"));
    host.set_default_output(dev);
    Captured log;
    auto out = start_render_thread(host, "", {}, log.options());
    // The error arrives through the stream's callback and is only logged; the output keeps its
    // stream rather than closing it.
    dev->raise_output_error("device unplugged");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "audio error: device unplugged");
    EXPECT_TRUE(out->stream);
}

}  // namespace
}  // namespace tovu::daw
