// Audio input: sample conversion, the capture's meters and device search,
// the take buffer with its overview, and saving a stopped take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "daw/audio_io/audio_decoder.h"
#include "daw/live/audio_output.h"
#include "daw/live/audio_take.h"
#include "daw/live/mic_capture.h"
#include "daw/live/take_file.h"
#include "platform/fake_audio_host.h"

namespace tovu::daw {
namespace {

using platform::FakeAudioHost;
using platform::FakeDeviceSpec;
using platform::SampleFormat;
using platform::StreamConfig;

// Describes a fake input whose default stream has the given shape. The defaults (stereo, F32,
// 48,000 Hz) let a test name just what it varies, and the returned spec can still be changed, say
// with a build or start error, before it goes to add_input.
FakeDeviceSpec input_device(std::string name, std::uint16_t channels = 2, SampleFormat f = SampleFormat::F32,
                            std::uint32_t rate = 48000) {
    FakeDeviceSpec s;
    s.name = std::move(name);
    s.default_input = StreamConfig{channels, rate, f, std::nullopt};
    return s;
}

// Gathers log lines so that a test can compare them. The log function holds this object's address,
// so a Quiet has to stay in place and outlive every take opened with its options.
struct Quiet {
    std::vector<std::string> lines;
    LiveOptions options() {
        LiveOptions o;
        o.log = [this](std::string_view l) { lines.emplace_back(l); };
        return o;
    }
};

// Opens a take that is expected to work. An error is recorded as a test failure and comes back as
// null, so a caller checks the pointer before using it.
std::unique_ptr<AudioTake> start(FakeAudioHost& host, const std::string& device, float gain_db, Quiet& q) {
    auto r = start_audio_take(host, device, gain_db, q.options());
    if (auto* err = std::get_if<std::string>(&r)) {
        ADD_FAILURE() << *err;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<AudioTake>>(r));
}

TEST(LiveCapture, SampleConversions) {
    struct Case {
        SampleFormat format;
        // Raw sample bytes, low byte first: for I16, 0x00 0x80 is -32768, which over 32768 gives
        // -1.0, and 0x00 0x40 is 16384, which gives 0.5. The unsigned formats have their zero at
        // the middle, 128 or 0x8000.
        std::vector<std::uint8_t> bytes;
        std::vector<float> expect;
    } cases[] = {
        {SampleFormat::I8, {0x80, 0x00, 0x7F}, {-1.0f, 0.0f, 127.0f / 128.0f}},
        {SampleFormat::U8, {128, 0, 255}, {0.0f, -1.0f, 127.0f / 128.0f}},
        {SampleFormat::I16, {0x00, 0x80, 0x00, 0x40}, {-1.0f, 0.5f}},
        {SampleFormat::U16, {0x00, 0x80, 0x00, 0x00}, {0.0f, -1.0f}},
        {SampleFormat::I32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
        {SampleFormat::F32, {0x00, 0x00, 0xC0, 0x3F}, {1.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::sample_format_name(c.format));
        // Five stale values, more than any case yields, so the comparison passes only if the
        // conversion replaces the contents and also sets the size.
        std::vector<float> out{9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
        // The count is in samples, not bytes: the I32 case passes eight bytes and a count of 2.
        ASSERT_TRUE(convert_input_samples(c.format, c.bytes.data(), c.expect.size(), out));
        EXPECT_EQ(out, c.expect);
    }
    std::vector<float> out;
    // Eight bytes, enough for one sample of the widest format tried below.
    const std::uint64_t big[1] = {1};
    for (SampleFormat f : {SampleFormat::I64, SampleFormat::U64, SampleFormat::U32, SampleFormat::F64})
        EXPECT_FALSE(convert_input_samples(f, big, 1, out)) << platform::sample_format_name(f);
}

// The range runs from -24 to 60 dB: -30 is raised to -24, a factor of about 0.063, and 70 is
// lowered to 60, a factor of 1000. A gain that is not a number counts as 0 dB, so it cannot spoil
// the samples.
TEST(LiveCapture, GainIsHeldToItsRange) {
    EXPECT_NEAR(take_gain_factor(-30.0f), std::pow(10.0f, -24.0f / 20.0f), 1e-6);
    EXPECT_NEAR(take_gain_factor(-30.0f), 0.063f, 1e-3);
    EXPECT_NEAR(take_gain_factor(70.0f), 1000.0f, 1e-2);
    EXPECT_EQ(take_gain_factor(0.0f), 1.0f);
    EXPECT_EQ(take_gain_factor(NAN), 1.0f);
}

TEST(LiveCapture, MonoAndFourChannelInputs) {
    FakeAudioHost host;
    auto mono = host.add_input(input_device("mono", 1, SampleFormat::I16));
    auto quad = host.add_input(input_device("quad", 4));
    Quiet q;

    auto take = start(host, "mono", 6.0f, q);
    ASSERT_TRUE(take);
    const float g = take_gain_factor(6.0f);
    // Two mono frames, 16384 / 32768 = 0.5 and -8192 / 32768 = -0.25. Each is written to both left
    // and right after the gain, so two input values become four.
    ASSERT_TRUE(mono->push(std::vector<std::int16_t>{16384, -8192}));
    auto s = take->take_samples();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FLOAT_EQ(s[0], 0.5f * g);
    EXPECT_FLOAT_EQ(s[1], 0.5f * g);
    EXPECT_FLOAT_EQ(s[2], -0.25f * g);
    EXPECT_FLOAT_EQ(s[3], -0.25f * g);
    // The level is the peak of what was recorded, gain included, and it can still be read after
    // the samples have been taken out.
    EXPECT_FLOAT_EQ(take->level(), 0.5f * g);
    EXPECT_EQ(take->device_name(), "mono");
    // Destroying the take must close the device's input, not merely stop the recording.
    take.reset();
    EXPECT_FALSE(mono->input_live());

    take = start(host, "quad", 0.0f, q);
    ASSERT_TRUE(take);
    // Two frames plus a stray value: channels 3 and 4 are not recorded but
    // count in the capture's meters.
    ASSERT_TRUE(quad->push(std::vector<float>{0.1f, 0.2f, 0.9f, -0.3f, 0.0f, 0.0f, 0.0f, 0.4f, 0.8f}));
    // The first two values of each whole frame are kept: 0.1 and 0.2, then 0.0 and 0.0. The ninth
    // value has no frame to belong to and is dropped from the recording.
    EXPECT_EQ(take->take_samples(), (std::vector<float>{0.1f, 0.2f, 0.0f, 0.0f}));
    const MicMeters& m = take->capture().meters();
    EXPECT_FLOAT_EQ(m.peak(), 0.9f);
    EXPECT_EQ(m.channels(), 4u);
    EXPECT_EQ(m.sample_rate(), 48000u);
    auto hist = m.history();
    ASSERT_EQ(hist.size(), 3u);  // the stray value makes a group of its own
    // A history value is the plain sum of a group over the channel count, signs kept: (0.1 + 0.2 +
    // 0.9 - 0.3) / 4 = 0.225.
    EXPECT_FLOAT_EQ(hist[0], (0.1f + 0.2f + 0.9f - 0.3f) / 4.0f);
    EXPECT_FLOAT_EQ(hist[1], 0.1f);
    // The lone 0.8 is still divided by four channels, not by the one value present.
    EXPECT_FLOAT_EQ(hist[2], 0.2f);
    EXPECT_NEAR(m.rms(), std::sqrt((0.01 + 0.04 + 0.81 + 0.09 + 0.16 + 0.64) / 9.0), 1e-6);
    // The take's level sees the recorded channels alone, so it stays at 0.2 while the capture's
    // peak is 0.9.
    EXPECT_FLOAT_EQ(take->level(), 0.2f);
}

// Pushes 15,000 rising values in three blocks, so each value tells its own position. The newest
// 8,192 start at 6808 and span two blocks: the last 3,192 values of the second and all of the
// third, oldest first.
TEST(LiveCapture, HistoryKeepsTheNewestValues) {
    MicMeters m;
    std::vector<float> block(5000);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(round * 5000 + i);
        m.measure(block.data(), block.size(), 1);
    }
    auto h = m.history();
    ASSERT_EQ(h.size(), MicMeters::kHistory);
    EXPECT_EQ(h.front(), 15000.0f - 8192.0f);
    EXPECT_EQ(h.back(), 14999.0f);
}

// Checks the order in which devices are tried by counting stream builds on each. The order is the
// requested name, then the default, then the others as the host lists them, stopping at the first
// that opens.
TEST(LiveCapture, DeviceSearchOrder) {
    struct Case {
        const char* what;
        std::string requested;
        bool default_is_b;
        std::vector<std::string> working;  // the others fail to build
        std::string expect;                // device used, or the error
        // With "b" both requested and default, it is built once for each role, then a fails and c
        // works: 1, 2, 1. The last pass leaves out the default, or b would show 3.
        std::vector<int> builds;           // builds of a, b, c
    } cases[] = {
        {"requested first", "c", true, {"a", "b", "c"}, "c", {0, 0, 1}},
        {"requested missing: default, then others", "zzz", true, {"a", "c"}, "a", {1, 1, 0}},
        {"requested default failing is tried twice", "b", true, {"c"}, "c", {1, 2, 1}},
        {"none works: the last error", "", true, {}, "mic stream error: busy c", {1, 1, 1}},
        {"no default", "", false, {"b"}, "b", {1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for every case, so the build counts start from zero.
        FakeAudioHost host;
        std::vector<std::shared_ptr<platform::FakeAudioDevice>> devs;
        for (std::string n : {"a", "b", "c"}) {
            FakeDeviceSpec s = input_device(n);
            // The device's name goes into its error, which shows whose failure is reported when
            // none works: c, the last one tried.
            if (std::find(c.working.begin(), c.working.end(), n) == c.working.end()) s.build_error = "busy " + n;
            devs.push_back(host.add_input(s));
        }
        if (c.default_is_b) host.set_default_input(devs[1]);
        Quiet q;
        auto r = start_audio_take(host, c.requested, 0.0f, q.options());
        if (auto* take = std::get_if<std::unique_ptr<AudioTake>>(&r)) EXPECT_EQ((*take)->device_name(), c.expect);
        else EXPECT_EQ(std::get<std::string>(r), c.expect);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(devs[i]->input_builds(), c.builds[i]) << i;
    }
}

// Each way of failing to open has its own text: no device at all, a sample format that cannot be
// converted, no default configuration, and a stream that is built but does not start.
TEST(LiveCapture, OpenErrors) {
    Quiet q;
    FakeAudioHost none;
    auto r = start_audio_take(none, "", 0.0f, q.options());
    EXPECT_EQ(std::get<std::string>(r), "no microphone device found");

    FakeAudioHost host;
    host.add_input(input_device("wide", 2, SampleFormat::I64));
    r = start_audio_take(host, "", 0.0f, q.options());
    EXPECT_EQ(std::get<std::string>(r), "unsupported: input format i64");

    FakeAudioHost noconf;
    FakeDeviceSpec s = input_device("x");
    s.default_input.reset();
    s.input_config_error = "no config";
    noconf.add_input(s);
    r = start_audio_take(noconf, "", 0.0f, q.options());
    EXPECT_EQ(std::get<std::string>(r), "mic stream error: no config");

    FakeAudioHost stuck;
    FakeDeviceSpec t = input_device("x");
    t.start_error = "won't start";
    auto dev = stuck.add_input(t);
    r = start_audio_take(stuck, "", 0.0f, q.options());
    EXPECT_EQ(std::get<std::string>(r), "mic stream error: won't start");
    // This failure comes after the stream was built, so the half-opened input has to be released
    // too.
    EXPECT_FALSE(dev->input_live());
}

// A stream error is passed to the log with a prefix and does not end the take: samples pushed
// afterwards are still recorded.
TEST(LiveCapture, StreamErrorsAreLogged) {
    FakeAudioHost host;
    auto dev = host.add_input(input_device("x"));
    Quiet q;
    auto take = start(host, "", 0.0f, q);
    dev->raise_input_error("overflow");
    EXPECT_EQ(q.lines, (std::vector<std::string>{"[tovu-mic] stream error: overflow"}));
    EXPECT_TRUE(dev->push(std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(take->take_samples().size(), 2u);
}

TEST(LiveCapture, OverviewAndLength) {
    FakeAudioHost host;
    // At 1,000 Hz the 1,000 frames pushed below last exactly one second.
    auto dev = host.add_input(input_device("x", 2, SampleFormat::F32, 1000));
    Quiet q;
    auto take = start(host, "", 0.0f, q);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->sample_rate(), 1000u);
    EXPECT_TRUE(take_overview_points(take->buffers(), 10).empty());
    // 1,000 frames rising from 0.001 to 1.0: all above zero.
    std::vector<float> in;
    for (int i = 1; i <= 1000; ++i) {
        in.push_back(static_cast<float>(i) / 1000.0f);
        in.push_back(static_cast<float>(i) / 1000.0f);
    }
    ASSERT_TRUE(dev->push(in));
    {
        // The lock guards the overview's fields while they are read directly; the inner scope lets
        // go of it before the calls below use the same buffers.
        std::lock_guard<std::mutex> hold(take->buffers().overview_lock);
        EXPECT_EQ(take->buffers().overview.pairs.size(), 1u);
        // A pair covers 512 frames, so 1,000 frames make one full pair and leave 488 pending.
        EXPECT_EQ(take->buffers().overview.pending, 488u);
    }
    EXPECT_DOUBLE_EQ(take->length_seconds(), 1.0);
    auto ten = take_overview_points(take->buffers(), 10);
    // Ten points are asked for but there are just two groups, the full pair and the pending
    // frames. Each minimum is 0.0 though no sample is that low, since a group's range starts from
    // zero; the maxima are 512 / 1000 and 1.0.
    EXPECT_EQ(ten, (std::vector<float>{0.0f, 0.512f, 0.0f, 1.0f}));
    // A request for zero points is taken as one, which folds the whole take together.
    auto one = take_overview_points(take->buffers(), 0);
    EXPECT_EQ(one, (std::vector<float>{0.0f, 1.0f}));
    auto moved = take->take_samples();
    EXPECT_EQ(moved.size(), 2000u);
    // Taking the samples moves them out, so the length falls back to zero.
    EXPECT_EQ(take->length_seconds(), 0.0);
}

TEST(LiveCapture, OverviewPointsSpreadOverPairs) {
    TakeBuffers b;
    for (int p = 0; p < 5; ++p) b.overview.pairs.emplace_back(-0.1f * (p + 1), 0.1f * (p + 1));
    // A bound that is not a number must be passed over: the second point still finds its minimum,
    // -0.5, in the last pair.
    b.overview.pairs[2].first = NAN;
    auto pts = take_overview_points(b, 2);
    // Pairs 0..1 and 2..4.
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_FLOAT_EQ(pts[0], -0.2f);
    EXPECT_FLOAT_EQ(pts[1], 0.2f);
    EXPECT_FLOAT_EQ(pts[2], -0.5f);
    EXPECT_FLOAT_EQ(pts[3], 0.5f);
    // The count is capped at the five pairs there are, two values each, rather than repeating
    // pairs to reach 100.
    EXPECT_EQ(take_overview_points(b, 100).size(), 10u);
}

TEST(LiveCapture, ResetReplacesTheSharedCapture) {
    FakeAudioHost host;
    auto dev = host.add_input(input_device("x"));
    SharedMicCapture shared;
    Quiet q;
    // The result holds an error when opening fails, so an empty one means success.
    ASSERT_FALSE(capture_open(*shared.capture, host, nullptr, q.options()));
    EXPECT_TRUE(dev->input_live());
    EXPECT_TRUE(dev->push(std::vector<float>{0.25f, -0.5f}));
    EXPECT_FLOAT_EQ(shared.capture->meters().peak(), 0.5f);
    // After the reset, shared.capture is a fresh object: the old stream is closed and the meters
    // show their starting values, 44,100 Hz and one channel, not the device's 48,000 and two.
    mic_capture_reset(shared);
    EXPECT_FALSE(dev->input_live());
    EXPECT_FALSE(shared.capture->streaming());
    EXPECT_EQ(shared.capture->meters().peak(), 0.0f);
    EXPECT_EQ(shared.capture->meters().sample_rate(), 44100u);
    EXPECT_EQ(shared.capture->meters().channels(), 1u);
}

TEST(LiveTakeFile, PrepareFixesOneSidedAndQuietTakes) {
    // Interleaved stereo whose right side peaks at 0.001, low enough to count as silent, so the
    // left side is copied over it. With the flag false the loudness stays as it was.
    std::vector<float> one_sided{0.1f, 0.0f, -0.2f, 0.001f};
    prepare_take(one_sided, false);
    EXPECT_EQ(one_sided, (std::vector<float>{0.1f, 0.1f, -0.2f, -0.2f}));
    std::vector<float> right_only{0.0f, 0.3f, 0.0f, -0.3f};
    prepare_take(right_only, false);
    EXPECT_EQ(right_only, (std::vector<float>{0.3f, 0.3f, -0.3f, -0.3f}));

    // The peak is 0.25, so everything is scaled by 0.7 / 0.25 = 2.8.
    std::vector<float> quiet{0.25f, -0.1f, 0.2f, -0.25f};
    prepare_take(quiet, true);
    EXPECT_FLOAT_EQ(quiet[0], 0.7f);
    EXPECT_FLOAT_EQ(quiet[3], -0.7f);
    // A peak of 0.6 is under the 0.7 target and still left alone: only clearly quiet takes are
    // raised.
    std::vector<float> loud{0.6f, -0.5f};
    prepare_take(loud, true);
    EXPECT_EQ(loud, (std::vector<float>{0.6f, -0.5f}));
    // With a peak of zero there is nothing to scale by, and the samples must stay zero.
    std::vector<float> silent{0.0f, 0.0f};
    prepare_take(silent, true);
    EXPECT_EQ(silent, (std::vector<float>{0.0f, 0.0f}));
}

// Gives each test its own empty folder under the system's temporary one and deletes it afterwards.
class LiveTakeSave : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tovu-live-take-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder's name can repeat from run to run, and a take left by an earlier run would
        // change the free name that save_take picks.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(LiveTakeSave, WritesAFloatWavWithAFreeName) {
    const std::vector<float> s{0.5f, -0.5f, 0.25f, -0.25f};
    auto first = save_take(s, 44100, dir_ / "files", dir_ / "tmp", 1234);
    // The error text is fetched only if the check fails; on success the variant holds no string
    // and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<SavedTake>(first)) << std::get<std::string>(first);
    EXPECT_EQ(std::get<SavedTake>(first).path, dir_ / "files" / "take_1234.wav");
    EXPECT_TRUE(std::get<SavedTake>(first).first_error.empty());
    // The same stamp again: the first file is kept and the new one gets the suffix _1.
    auto second = save_take(s, 44100, dir_ / "files", dir_ / "tmp", 1234);
    EXPECT_EQ(std::get<SavedTake>(second).path, dir_ / "files" / "take_1234_1.wav");
    auto decoded = decode_audio_file((dir_ / "files" / "take_1234.wav").string());
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(decoded));
    EXPECT_EQ(std::get<DecodedAudio>(decoded).rate, 44100u);
    // Exact equality is possible because the samples are stored as floats, with no rounding to
    // integers.
    EXPECT_EQ(std::get<DecodedAudio>(decoded).stereo, s);
}

TEST_F(LiveTakeSave, AnUnwritableFolderFallsBackAndNothingIsLost) {
    // A file where the folder should be: it can be neither made nor used.
    std::ofstream(dir_ / "blocked") << "x";
    const std::vector<float> s{0.5f, -0.5f};
    auto r = save_take(s, 48000, dir_ / "blocked" / "files", dir_ / "tmp", 99);
    ASSERT_TRUE(std::holds_alternative<SavedTake>(r)) << std::get<std::string>(r);
    EXPECT_EQ(std::get<SavedTake>(r).path, dir_ / "tmp" / "take_99.wav");
    // The take counts as saved, but the reason the first folder failed is kept beside the path.
    EXPECT_FALSE(std::get<SavedTake>(r).first_error.empty());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "tmp" / "take_99.wav"));

    // With both folders below a plain file there is nowhere left to write, so the result is an
    // error that names the path.
    auto both = save_take(s, 48000, dir_ / "blocked" / "a", dir_ / "blocked" / "b", 99);
    ASSERT_TRUE(std::holds_alternative<std::string>(both));
    EXPECT_NE(std::get<std::string>(both).find("blocked"), std::string::npos);
}

}  // namespace
}  // namespace tovu::daw
