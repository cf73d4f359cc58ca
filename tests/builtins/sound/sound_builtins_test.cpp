// The sound output built-ins on an interpreter whose engine plays on a fake
// output device: argument rules and neutral results, then sounds rendered
// from the device's buffers and measured (levels here, pitches by aubio).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builtins/sound/sound_state.h"
#include "builtins/core/std_output.h"
#include "daw/audio_io/audio_writer.h"
#include "platform/fake_audio_host.h"
#include "platform/process_runner.h"
#include "runtime/test_support.h"
#include "builtins/call_table.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

namespace fs = std::filesystem;

// Calls go through the interpreter's built-ins, and their effect is checked in three places: the
// returned text, the mixer state seen through with_mixer, and the samples pulled from the fake
// device. A test that needs sound calls with_device first, which hands the interpreter a running
// engine; without it the built-ins meet a failed engine start. The device and the files made by
// `wav` share this one rate, so seconds and frame counts convert with a single number. Messages on
// standard error are caught in a local string, and the capture has to be switched off before that
// string goes away.
constexpr std::uint32_t kRate = 48000;

class SoundBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tovu-sound-builtins-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The interpreter, with its hold on the engine, goes before the folder whose files it
        // loaded.
        in.reset();
        std::error_code ec;
        // With an error code the removal does not throw, so a leftover folder cannot fail a test.
        fs::remove_all(dir, ec);
        ::unsetenv("TOVU_HEADLESS");
    }
    // Gives the interpreter an engine on a fake stereo float device.
    void with_device() {
        auto host = std::make_unique<tovu::platform::FakeAudioHost>();
        tovu::platform::FakeDeviceSpec spec;
        spec.name = "speakers";
        spec.default_output = tovu::platform::StreamConfig{2, kRate, tovu::platform::SampleFormat::F32, std::nullopt};
        dev = host->add_output(spec);
        // The engine starts on the default output, so the default has to be set before
        // start_sound_engine runs.
        host->set_default_output(dev);
        auto started = tovu::sound::start_sound_engine(*host);
        // Alternative 0 is the engine; stopping here keeps std::get<0> below from throwing on the
        // other one.
        ASSERT_EQ(started.index(), 0u);
        in->sound = std::make_shared<SoundOutput>();
        // Marks the start as already tried, so the built-ins work with this engine instead of
        // starting one.
        in->sound->tried = true;
        // The engine was started from this host, so both are kept together. Moving the pointer
        // leaves the host object at its address.
        in->sound->host = std::move(host);
        in->sound->engine = std::get<0>(std::move(started));
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    // Valid only after with_device; before that there is no engine to refer to.
    tovu::sound::SoundEngine& engine() { return *in->sound->engine; }
    // Seconds of the device's output, interleaved stereo.
    std::vector<float> pull(double seconds) {
        // The frame count is cut to a whole number before it is doubled, so the result never ends
        // in half a frame: 0.5 seconds give 24000 frames, 48000 floats.
        return dev->pull_f32(2 * static_cast<std::size_t>(seconds * kRate));
    }
    std::string wav(const std::string& name, const std::vector<float>& stereo) {
        const std::string path = (dir / name).string();
        // write_wav_file returns a value only on failure. The file holds 16-bit samples, so levels
        // read back from it carry a small rounding error.
        EXPECT_FALSE(tovu::daw::write_wav_file(path, stereo, kRate, 16).has_value());
        return path;
    }
    std::unique_ptr<Interpreter> in;
    std::shared_ptr<tovu::platform::FakeAudioDevice> dev;
    fs::path dir;
};

// Channel 0 is left and 1 is right. The input needs at least one frame, since an empty one divides
// 0 by 0. For {0.5, -0.5, 0.5, -0.5} and channel 1 the sum is 0.5 over 2 frames, which gives 0.5.
double rms(const std::vector<float>& stereo, std::size_t channel) {
    double sum = 0;
    for (std::size_t i = channel; i < stereo.size(); i += 2) sum += double{stereo[i]} * stereo[i];
    return std::sqrt(sum / static_cast<double>(stereo.size() / 2));
}

// The median pitch aubio hears in a file; 0 when aubio is not installed.
double aubio_pitch(const std::string& path) {
    auto r = tovu::platform::run_process({"aubiopitch", "-i", path, "-p", "yinfft", "-u", "Hz"});
    if (!r.started || r.exit_code != 0) return 0;
    std::istringstream lines(r.out);
    std::vector<double> hz;
    double t = 0, f = 0;
    // Each output line is a time and a pitch; reading ends at the first text that is not a number.
    while (lines >> t >> f)
        if (f > 20) hz.push_back(f);
    // Readings of 20 Hz or less were left out, so a file without a clear pitch also gives 0, and
    // the median below has at least one element.
    if (hz.empty()) return 0;
    // Only the middle element has to be in its sorted place. With four readings that is index 2,
    // the upper of the two middle ones. A few misheard frames hardly move a median, as they would
    // a mean.
    std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
    return hz[hz.size() / 2];
}

// TOVU_SOUND_RENDERS names a folder that keeps the rendered files, to be
// listened to or measured with other tools.
void keep_render(const std::string& path) {
    // copy_file throws if the named folder does not exist, so it has to be made beforehand.
    if (const char* keep = std::getenv("TOVU_SOUND_RENDERS"))
        fs::copy_file(path, fs::path(keep) / fs::path(path).filename(), fs::copy_options::overwrite_existing);
}

// Asks only whether the program started, whatever its exit status. Tests check this before
// comparing pitches, because aubio_pitch answers 0 without the tool.
bool have_aubio() { return tovu::platform::run_process({"aubiopitch", "--help"}).started; }

TEST_F(SoundBuiltins, WithoutADeviceEveryCallGivesItsNeutralResult) {
    std::string err;
    set_stderr_capture(&err);
    // audio_bgm names a file that is not there, yet no load message is expected below: without an
    // engine it gives up before it reports on the file, unlike audio_sample_load.
    const CallCase cases[] = {
        {"audio_tone", {}, "()"},
        {"audio_sfx", {N(0), N(0), N(0), N(1), N(440), N(0.3), N(0.15), S("SQUARE")}, "()"},
        {"morph_note", {}, "()"},
        {"audio_sample_play", {N(0)}, "0"},
        {"audio_sample_play_flat", {}, "0"},
        {"audio_sample_duration", {}, "0"},
        {"audio_sample_stop", {N(-3)}, "()"},
        {"audio_stop_sfx", {}, "()"},
        {"audio_bgm", {S("nope.wav")}, "()"},
        {"audio_bgm_volume", {}, "()"},
        {"audio_fx_reverb", {}, "()"},
        {"audio_fx_delay", {}, "()"},
        {"audio_listener", {}, "()"},
        // Arguments are still read, and a bad one still fails.
        {"audio_volume", {S("loud")}, "error: cannot convert 'loud' to number"},
        {"audio_sample_play", {N(0), N(0), N(0), N(0), N(1), N(1), B(true)}, "error: expected number, got Bool(true)"},
        {"audio_tone", {N(0), S("x")}, "error: cannot convert 'x' to number"},
    };
    expect_calls(*in, cases);
    set_stderr_capture(nullptr);
    // The failed start is told once.
    EXPECT_EQ(err, "audio init failed (no sound): no default audio output device\n");
}

TEST_F(SoundBuiltins, SampleLoadsDecodeBeforeTheEngineIsAsked) {
    std::vector<float> stereo(2 * 4800, 0.25f);
    const std::string path = wav("dc.wav", stereo);
    std::string err;
    set_stderr_capture(&err);
    EXPECT_EQ(c("audio_sample_load", {S((dir / "missing.wav").string())}), "-1");
    // rfind with position 0 matches only at the start of the text, so the reason after the colon
    // is left open.
    EXPECT_EQ(err.rfind("audio_sample_load failed (" + (dir / "missing.wav").string() + "): ", 0), 0u) << err;
    err.clear();
    EXPECT_EQ(c("audio_sample_load", {S(path)}), "-1");  // decoded, but no engine
    set_stderr_capture(nullptr);
    // The engine message appears only with this second load, so the missing file had not caused a
    // start attempt.
    EXPECT_EQ(err, "audio init failed (no sound): no default audio output device\n");
}

TEST_F(SoundBuiltins, ArgumentsReachTheEngine) {
    with_device();
    const std::string path = wav("dc.wav", std::vector<float>(2 * 4800, 0.25f));
    // The arguments sit at edges on purpose: fractions, values out of range and an unknown wave
    // name. The mixer checks below show what each became. The duration is 0.1 as a float, widened
    // to double when printed.
    const CallCase cases[] = {
        {"audio_sample_load", {S(path)}, "0"},
        {"audio_sample_load", {S(path)}, "1"},
        {"audio_sample_duration", {N(1)}, "0.10000000149011612"},
        {"audio_sample_play", {N(5)}, "0"},  // no such slot: no id used
        {"audio_sample_play", {N(1.9)}, "1"},
        {"audio_sample_play", {N(0), N(0), N(0), N(0), N(1), N(1), N(0.5)}, "2"},
        {"audio_sample_play_flat", {N(0), N(0.5), N(0.51), N(-2)}, "3"},
        {"audio_sample_stop", {N(5000000000.0)}, "()"},
        {"audio_tone", {N(20), N(1), N(2), N(3), N(1), N(330), N(0.1), N(0.5)}, "()"},
        {"morph_note", {N(0), N(0), N(0), N(1), N(220), N(0.3), N(0.6), N(7)}, "()"},
        {"morph_note", {N(0), N(0), N(0), N(1), N(220), N(0.3), N(0.6), N(-1)}, "()"},
        {"morph_note", {N(0), N(0), N(0), N(1), N(220), N(0.3), N(0.6), N(2.9)}, "()"},
        {"audio_sfx", {N(0), N(0), N(0), N(1), N(440), N(0.3), N(0.15), S("Triangle")}, "()"},
        {"audio_sfx", {N(0), N(0), N(0), N(1), N(440), N(0.3), N(0.15), S("pulse")}, "()"},
        {"audio_fx_delay", {N(10), N(2), N(2)}, "()"},
        {"audio_listener", {N(0), N(1)}, "()"},
        {"set_camera_pos", {N(4), N(5), N(6)}, "()"},
    };
    expect_calls(*in, cases);
    // ASSERT_EQ leaves only this lambda, but it does so before an index could run past the end of
    // a list.
    engine().with_mixer([](tovu::sound::MixerState& m) {
        ASSERT_EQ(m.plays.size(), 3u);
        // 1.9 was cut to slot 1, not rounded to 2.
        EXPECT_EQ(m.plays[0].slot, 1u);
        // A loop argument of exactly 0.5 is off, while 0.51 turns looping on for the next play.
        EXPECT_FALSE(m.plays[1].loop);
        EXPECT_TRUE(m.plays[2].loop);
        EXPECT_FALSE(m.plays[2].spatial);
        // The call passed -2, which is replaced by the normal pitch.
        EXPECT_EQ(m.plays[2].pitch, 1.0f);
        // Setting voice 20 makes the list reach up to that index, hence 21 entries.
        EXPECT_EQ(m.voices.size(), 21u);
        EXPECT_EQ(m.voices[20].wobble_depth, 0.02f);  // the ninth argument's default
        EXPECT_EQ(m.voices[20].target_frequency, 330.0f);
        ASSERT_EQ(m.morph.size(), 3u);
        // Kinds are held within 0 to 3 and fractions are cut: 7 becomes 3, -1 becomes 0 and 2.9
        // becomes 2.
        EXPECT_EQ(m.morph[0].kind, 3);
        EXPECT_EQ(m.morph[1].kind, 0);
        EXPECT_EQ(m.morph[2].kind, 2);
        ASSERT_EQ(m.sfx.size(), 2u);
        EXPECT_EQ(m.sfx[0].wave, tovu::sound::WaveShape::Triangle);
        // "pulse" names no known shape and falls back to a sine.
        EXPECT_EQ(m.sfx[1].wave, tovu::sound::WaveShape::Sine);
        // The 10 seconds asked for are limited to one frame less than two seconds, 95999 frames.
        EXPECT_EQ(m.delay.length, 2u * kRate - 1);
        EXPECT_EQ(m.listener.b, 1.0f);
        EXPECT_EQ(m.listener.c, 1.0f);
        // These values come from set_camera_pos(4, 5, 6), which reaches the listener as well.
        EXPECT_EQ(m.listener.x, 4.0f);
        EXPECT_EQ(m.listener.z, 6.0f);
    });
    EXPECT_EQ(c("audio_stop_sfx"), "()");
    engine().with_mixer([](tovu::sound::MixerState& m) {
        EXPECT_TRUE(m.plays.empty());
        EXPECT_TRUE(m.sfx.empty());
        EXPECT_TRUE(m.morph.empty());
        // Stopping effects clears samples, effects and morph notes, but a voice set by audio_tone
        // keeps sounding.
        EXPECT_TRUE(m.voices[20].active);
    });
}

TEST_F(SoundBuiltins, BackgroundMusicLoadsLoopsAndKeepsPlayingOnAFailedLoad) {
    with_device();
    // 9600 floats are 4800 stereo frames, a tenth of a second. The two channels get opposite
    // signs, so a mono mix would come out silent.
    std::vector<float> stereo(2 * kRate / 10);
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        stereo[2 * f] = 0.5f;
        stereo[2 * f + 1] = -0.5f;
    }
    const std::string path = wav("music.wav", stereo);
    std::string err;
    set_stderr_capture(&err);
    EXPECT_EQ(c("audio_bgm_volume", {N(0.9)}), "()");  // no track yet: nothing
    // A first argument that is not text, or none at all, is passed over without a message.
    EXPECT_EQ(c("audio_bgm", {N(5), S("x")}), "()");
    EXPECT_EQ(c("audio_bgm"), "()");
    EXPECT_EQ(c("audio_bgm", {S(path), N(1)}), "()");
    EXPECT_EQ(err, "");
    const std::string missing = (dir / "gone.wav").string();
    EXPECT_EQ(c("audio_bgm", {S(missing)}), "()");
    set_stderr_capture(nullptr);
    EXPECT_EQ(err.rfind("audio: bgm load failed (" + missing + "): ", 0), 0u) << err;
    // The lead-in up to the bracket is 24 characters, so adding the path and the closing bracket
    // starts this search at the colon, behind the first mention.
    EXPECT_EQ(err.find(missing, 25 + missing.size()), std::string::npos) << "the path is named once: " << err;
    // Half a second covers five loops of the tenth-second track.
    const std::vector<float> out = pull(0.5);
    // A level of 0.5 at volume 1 under the master's 0.5 is 0.25, which tanh bends to about 0.245.
    EXPECT_NEAR(rms(out, 0), std::tanh(0.25), 2e-3);
    EXPECT_NEAR(rms(out, 1), std::tanh(0.25), 2e-3);
    // rms loses the sign, so the first right sample is checked by itself.
    EXPECT_LT(out[1], 0.0f);
    EXPECT_EQ(c("audio_bgm_volume", {N(0)}), "()");
    const std::vector<float> quiet = pull(0.1);
    // Exactly 0 from the first frame: the music volume changes at once, without the glide that
    // audio_tone has.
    EXPECT_EQ(rms(quiet, 0), 0.0);
}

// A RIFF WAVE file of one "fmt " chunk (format code, channels, bits) and a data chunk.
std::string raw_wav(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, const std::string& data,
                    std::uint32_t rate = 8000) {
    // Writes the lowest n bytes of v, low byte first: le(8000, 4) gives 40 1F 00 00 in
    // hexadecimal.
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    // Bits are rounded up to whole bytes: 12 bits take (12 + 7) / 8 = 2 bytes per sample, 4 bits
    // take 1.
    const std::uint32_t align = channels * ((bits + 7u) / 8u);
    const std::string fmt = le(format, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
    // The 16 is the length of `fmt`: 2 + 2 + 4 + 4 + 2 + 2 bytes. It must change if a field is
    // added there.
    const std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST_F(SoundBuiltins, BackgroundMusicRefusalsAndASilentFile) {
    with_device();
    std::vector<float> stereo(2 * kRate / 10, 0.5f);
    ASSERT_EQ(c("audio_bgm", {S(wav("music.wav", stereo)), N(1)}), "()");
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"adpcm.wav", raw_wav(2, 1, 4, std::string(8, '\x11'))},
        {"twelve.wav", raw_wav(1, 1, 12, std::string(8, '\x11'))},
    };
    for (const auto& r : refused) {
        const std::string path = (dir / r.name).string();
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // audio_bgm opens the file.
        std::ofstream(path, std::ios::binary) << r.bytes;
        std::string err;
        set_stderr_capture(&err);
        EXPECT_EQ(c("audio_bgm", {S(path)}), "()");
        set_stderr_capture(nullptr);
        EXPECT_EQ(err, "audio: bgm load failed (" + path + "): the wave format of the file is not supported\n");
    }
    EXPECT_NEAR(rms(pull(0.2), 0), std::tanh(0.25), 2e-3);  // the old track plays on
    // A file whose data chunk is empty loads: the silent track replaces the music.
    const std::string empty = (dir / "empty.wav").string();
    std::ofstream(empty, std::ios::binary) << raw_wav(1, 2, 16, "");
    std::string err;
    set_stderr_capture(&err);
    EXPECT_EQ(c("audio_bgm", {S(empty)}), "()");
    set_stderr_capture(nullptr);
    EXPECT_EQ(err, "");
    // This stretch is thrown away so that the change of track is not measured.
    pull(0.05);
    EXPECT_LT(rms(pull(0.2), 0), 1e-6);
}

// The track keeps every sample the file holds, a last part-frame included,
// and the rate its header states, 0 as well.
TEST_F(SoundBuiltins, BackgroundMusicFramesAndRateAreTheFilesOwn) {
    with_device();
    // 16-bit samples 1000, 2000, ... as the track reads them.
    auto pcm = [](int n) {
        std::string out;
        for (int k = 1; k <= n; ++k) {
            const int v = 1000 * k;
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>((v >> 8) & 0xFF);
        }
        return out;
    };
    // Dividing by a power of two is exact in a float here, so the track data can be compared with
    // == below.
    auto s = [](int k) { return 1000.0f * static_cast<float>(k) / 32768.0f; };
    // Mono samples are doubled, and of three channels the first two are kept. With seven samples
    // the last frame is only (7), which fills both sides; with eight it is (7, 8). A stereo track
    // keeps its odd fifth sample unpaired.
    const struct {
        const char* name;
        std::uint16_t channels;
        int samples;
        std::uint32_t rate;
        std::vector<float> data;
    } cases[] = {
        {"stereo, half a frame at the end", 2, 5, 22050, {s(1), s(2), s(3), s(4), s(5)}},
        {"three channels, one sample left", 3, 7, 8000, {s(1), s(2), s(4), s(5), s(7), s(7)}},
        {"three channels, two samples left", 3, 8, 8000, {s(1), s(2), s(4), s(5), s(7), s(8)}},
        {"mono at rate 0", 1, 2, 0, {s(1), s(1), s(2), s(2)}},
    };
    for (const auto& t : cases) {
        const std::string path = (dir / "part.wav").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << raw_wav(1, t.channels, 16, pcm(t.samples), t.rate);
        std::string err;
        set_stderr_capture(&err);
        EXPECT_EQ(c("audio_bgm", {S(path), N(1)}), "()") << t.name;
        set_stderr_capture(nullptr);
        EXPECT_EQ(err, "") << t.name;
        engine().with_mixer([&](tovu::sound::MixerState& m) {
            ASSERT_TRUE(m.bgm.has_value()) << t.name;
            EXPECT_EQ(m.bgm->data, t.data) << t.name;
            EXPECT_EQ(m.bgm->rate, t.rate) << t.name;
        });
    }
}

TEST_F(SoundBuiltins, RenderedTonesHaveTheirPitchAndPlace) {
    with_device();
    // A voice 100 units to the right at 440 Hz: the left channel is silent.
    EXPECT_EQ(c("audio_tone", {N(0), N(100), N(0), N(0), N(1), N(440), N(1), N(0), N(0)}), "()");
    const std::vector<float> right = pull(1.0);
    EXPECT_LT(rms(right, 0), 1e-6);
    // Distance 100 leaves 1 / (1 + 0.18 * 100) of the tone, under the master's 0.5.
    EXPECT_NEAR(rms(right, 1), 0.5 / 19.0 / std::sqrt(2.0), 5e-4);
    // A centred sample of a 660 Hz sine, played flat at pitch 1.5: 990 Hz.
    EXPECT_EQ(c("audio_tone", {N(0), N(100), N(0), N(0), N(1), N(440), N(0)}), "()");
    pull(2.0);  // the amplitude glides to 0
    std::vector<float> sine(2 * kRate);
    for (std::size_t f = 0; f < kRate; ++f)
        sine[2 * f] = sine[2 * f + 1] = 0.5f * std::sin(2 * M_PI * 660.0 * f / kRate);
    const std::string path = wav("sine660.wav", sine);
    EXPECT_EQ(c("audio_sample_load", {S(path)}), "0");
    EXPECT_EQ(c("audio_sample_play_flat", {N(0), N(1), N(0), N(1.5)}), "1");
    // At pitch 1.5 the one-second sample lasts about 0.67 seconds, so 0.6 seconds end before it
    // does.
    const std::vector<float> played = pull(0.6);
    EXPECT_NEAR(rms(played, 0), rms(played, 1), 1e-6);
    // A sine peaking at 0.5 is halved by the master to 0.25, an rms of about 0.18 before tanh
    // takes a little off.
    EXPECT_GT(rms(played, 0), 0.15);
    const std::string out = wav("played.wav", played);
    keep_render(out);
    // Without aubio the pitch goes unchecked, while the level checks still count.
    if (have_aubio()) {
        EXPECT_NEAR(aubio_pitch(out), 990.0, 5.0);
    }
    // The morph note at 220 Hz with no FM blend: a plucked string.
    EXPECT_EQ(c("morph_note", {N(0), N(0), N(0), N(1), N(220), N(0.8), N(1.2), N(1), N(0)}), "()");
    const std::vector<float> pluck = pull(1.0);
    const std::string pluck_path = wav("pluck.wav", pluck);
    keep_render(pluck_path);
    EXPECT_GT(rms(pluck, 0), 0.005);
    if (have_aubio()) {
        EXPECT_NEAR(aubio_pitch(pluck_path), 220.0, 6.0);
    }
}

TEST_F(SoundBuiltins, GameVoiceChangesAPlayingSample) {
    // Without an engine the call does nothing and starts none.
    EXPECT_EQ(c("tm_voice", {N(1), N(0)}), "()");
    // Either no sound output exists yet or it exists untried; both mean that tm_voice made no
    // start attempt.
    EXPECT_TRUE(!in->sound || !in->sound->tried);
    with_device();
    std::vector<float> tone(2 * kRate);
    for (std::size_t f = 0; f < kRate; ++f) tone[2 * f] = tone[2 * f + 1] = 0.5f * std::sin(2 * M_PI * 440.0 * f / kRate);
    EXPECT_EQ(c("audio_sample_load", {S(wav("tone.wav", tone))}), "0");
    EXPECT_EQ(c("audio_sample_play_flat", {N(0), N(1), N(0), N(1)}), "1");
    // The reference level for the later pulls. All of them together take less than the sample's
    // one second, so silence at the end is due to the volume and not to the sample running out.
    const double loud = rms(pull(0.1), 0);
    EXPECT_GT(loud, 0.05);
    // Ids that match nothing and values below the limits change nothing.
    EXPECT_EQ(c("tm_voice", {N(7), N(0)}), "()");
    // The id matches here, but the volume of -1 and the 0 after it are both refused, so the play
    // keeps its settings.
    EXPECT_EQ(c("tm_voice", {N(1), N(-1), N(0)}), "()");
    EXPECT_NEAR(rms(pull(0.1), 0), loud, 0.02);
    // Volume 0 silences it.
    EXPECT_EQ(c("tm_voice", {N(1), N(0)}), "()");
    EXPECT_LT(rms(pull(0.1), 0), 1e-6);
}

}  // namespace
