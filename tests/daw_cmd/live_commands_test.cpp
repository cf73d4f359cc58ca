// The live commands on fake devices: choosing and configuring the audio
// output, the MIDI input and record arm, and recording audio takes onto
// tracks. The render loop is not run (the fake devices are driven by hand),
// so nothing here waits on real time.
#include <filesystem>
#include <fstream>

#include "builtins/daw/daw_live.h"
#include "daw/inst/instrument.h"
#include "daw_fixture.h"
#include "platform/clock.h"
#include "platform/fake_audio_host.h"
#include "platform/fake_midi_host.h"

namespace daw_cmd_test {
namespace {

using tovu::platform::FakeAudioDevice;
using tovu::platform::FakeAudioHost;
using tovu::platform::FakeDeviceSpec;
using tovu::platform::FakeMidiHost;
using tovu::platform::SampleFormat;
using tovu::platform::StreamConfig;
using tovu::platform::StreamConfigRange;
namespace daw = tovu::daw;

// Lowest and highest rate are the same, so the device offers exactly one rate. Tests can then tell
// the device's rate from the engine's.
FakeDeviceSpec output(std::string name, std::uint32_t rate) {
    FakeDeviceSpec s;
    s.name = std::move(name);
    s.output_ranges = std::vector<StreamConfigRange>{{2, rate, rate, SampleFormat::F32, std::nullopt}};
    return s;
}

FakeDeviceSpec input(std::string name, std::uint32_t rate) {
    FakeDeviceSpec s;
    s.name = std::move(name);
    s.default_input = StreamConfig{2, rate, SampleFormat::F32, std::nullopt};
    return s;
}

// Remembers the notes it is played.
class NoteLog : public daw::Instrument {
public:
    // The log is borrowed, not owned, and must outlive every note played. Stopping all notes and
    // rendering leave it untouched, so it holds nothing but single note events.
    explicit NoteLog(std::vector<std::string>* log) : log_(log) {}
    void note_on(std::uint8_t key, float v) override { log_->push_back("on " + std::to_string(key) + " " + std::to_string(v)); }
    void note_off(std::uint8_t key) override { log_->push_back("off " + std::to_string(key)); }
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    daw::ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "log"; }

private:
    std::vector<std::string>* log_;
};

class LiveCommands : public DawCommands {
protected:
    // The base class comes first because the hosts are handed to the state it sets up. The raw
    // host pointers must be taken before the unique_ptrs are moved away; afterwards the tests use
    // them to reach the fakes.
    void SetUp() override {
        DawCommands::SetUp();
        auto audio = std::make_unique<FakeAudioHost>();
        host = audio.get();
        speakers = host->add_output(output("Speakers", 48000));
        usb = host->add_output(output("USB", 44100));
        host->set_default_output(speakers);
        // At 1000 frames a second a whole second of sound is just 2000 floats, which keeps pushed
        // blocks small and the sums easy to follow.
        mic = host->add_input(input("Mic", 1000));
        fast = host->add_input(input("Fast", 48000));
        host->set_default_input(mic);
        auto m = std::make_unique<FakeMidiHost>();
        midi = m.get();
        midi->add_port("Keys");
        midi->add_port("Pads");
        daw::LiveOptions o;
        // The options point at the fixture's own clock and log lines, so both must stay alive
        // while the live side can use them.
        o.clock = &clock;
        o.drive_by_hand = true;
        o.log = [this](std::string_view l) { lines.emplace_back(l); };
        tovu::runtime::daw_live_use_hosts(state(), std::move(audio), std::move(m), o);
    }
    std::string status() { return c("daw_status"); }
    // A track whose instrument logs its notes (the project's first track).
    void add_logging_track() {
        // Appends straight to the project under the lock. The track gets index 0 only if the
        // project has no tracks yet.
        auto g = state().lock();
        state().engine().project.tracks.push_back(daw::track_new("log", false, 0, std::make_unique<NoteLog>(&notes)));
    }
    // Counts 1000 frames a second with two channels, so 0.5 s gives 1000 floats. This fits Mic;
    // for Fast, which runs at 48000, the size has to be worked out by hand.
    std::vector<float> seconds_of(double s, float value) {
        return std::vector<float>(static_cast<std::size_t>(s * 1000) * 2, value);
    }

    // The clock stands still unless a test moves it. Takes are named by its milliseconds, so
    // 1700000000.0 s becomes take_1700000000000.
    tovu::platform::ManualClock clock{1700000000.0};
    // Non-owning: the hosts belong to whoever received them in SetUp().
    FakeAudioHost* host = nullptr;
    FakeMidiHost* midi = nullptr;
    std::shared_ptr<FakeAudioDevice> speakers, usb, mic, fast;
    std::vector<std::string> lines, notes;
};

TEST_F(LiveCommands, ChoosingTheDevice) {
    EXPECT_EQ(c("daw_devices"), "[Speakers, USB]");
    EXPECT_EQ(c("daw_device"), "Speakers");
    EXPECT_TRUE(speakers->output_live());
    EXPECT_EQ(c("daw_track_add", {S("synth")}), "0");
    ASSERT_EQ(num("daw_set_device", {S("USB")}), 1);
    EXPECT_EQ(status(), "Audio device: USB");
    EXPECT_EQ(num("daw_device_rate"), 44100);
    // With no rate configured the engine follows the device, so both rates change to 44100.
    EXPECT_EQ(num("daw_sample_rate"), 44100);
    EXPECT_EQ(num("daw_track_count"), 1);  // the project moved along
    EXPECT_FALSE(speakers->output_live());
    EXPECT_TRUE(usb->output_live());

    // An unknown name opens the default device.
    ASSERT_EQ(num("daw_set_device", {S("Nope")}), 1);
    EXPECT_EQ(status(), "Audio device: Speakers");

    // A device that does not open keeps the running one.
    usb->set_build_error("busy");
    // The status names the device while the reason goes to the log. The single line checked at the
    // end also shows that the successful changes before it logged nothing.
    EXPECT_EQ(num("daw_set_device", {S("USB")}), 0);
    EXPECT_EQ(status(), "Could not open audio device: USB");
    EXPECT_EQ(c("daw_device"), "Speakers");
    EXPECT_TRUE(speakers->output_live());
    EXPECT_EQ(lines, (std::vector<std::string>{"could not open audio: busy"}));
}

TEST_F(LiveCommands, DeviceThatDoesNotStartIsAFailure) {
    FakeDeviceSpec stuck = output("Stuck", 48000);
    // This device builds but fails on start. It must be treated like one that cannot be built,
    // with the old output still live.
    stuck.start_error = "cannot start";
    host->add_output(stuck);
    EXPECT_EQ(num("daw_set_device", {S("Stuck")}), 0);
    EXPECT_EQ(status(), "Could not open audio device: Stuck");
    EXPECT_TRUE(speakers->output_live());
}

TEST_F(LiveCommands, AudioConfiguration) {
    // The arguments are buffer, latency and rate. A latency of 900 is held to 500, a negative
    // buffer becomes 0, 1e12 is held to the largest 32-bit value, and text that is no number
    // counts as 0.
    struct Case {
        std::vector<Value> args;
        double buffer, latency, rate;
    } cases[] = {
        {{N(256), N(900), N(0)}, 256, 500, 0},
        {{N(-5), N(40), N(22050)}, 0, 40, 22050},
        {{N(1e12), S("x"), N(1)}, 4294967295.0, 0, 1},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(num("daw_audio_config", k.args), 1);
        EXPECT_EQ(num("daw_audio_cfg_get", {S("buffer")}), k.buffer);
        EXPECT_EQ(num("daw_audio_cfg_get", {S("latency")}), k.latency);
        EXPECT_EQ(num("daw_audio_cfg_get", {S("rate")}), k.rate);
    }
    // Setting names are case sensitive, and an unknown one reads as 0 instead of failing.
    EXPECT_EQ(num("daw_audio_cfg_get", {S("Rate")}), 0);
    ASSERT_EQ(num("daw_audio_config", {N(0), N(60), N(22050)}), 1);
    // The configured rate is the engine's. The device keeps its own 48000, so the two may differ.
    EXPECT_EQ(num("daw_sample_rate"), 22050);
    EXPECT_EQ(num("daw_device_rate"), 48000);

    // A device that refuses the new settings: everything stays.
    speakers->set_build_error("rate refused");
    // The new rate is stored only once the device has opened with it. After a refusal both the
    // setting and the engine stay at 22050.
    EXPECT_EQ(num("daw_audio_config", {N(0), N(60), N(32000)}), 0);
    EXPECT_EQ(num("daw_audio_cfg_get", {S("rate")}), 22050);
    EXPECT_EQ(num("daw_sample_rate"), 22050);
    EXPECT_EQ(status(), "Could not open audio device: Speakers");
}

TEST_F(LiveCommands, Statistics) {
    // The total is the 60 ms setting plus one device buffer. Before the device has asked for
    // sound, 512 frames are assumed: 512 / 48 is about 10.67 ms, so about 70.67 in all.
    EXPECT_NEAR(num("daw_audio_stats", {S("latency")}), 60 + 512 / 48.0, 1e-3);
    EXPECT_EQ(num("daw_audio_stats", {S("buffer")}), 0);
    speakers->pull_f32(2 * 480);  // the ring is empty: silence and an underrun
    EXPECT_EQ(num("daw_audio_stats", {S("buffer")}), 480);
    // The device has now asked for 480 frames, which is 10 ms at 48000, so the real size replaces
    // the assumed one and the total is 70.
    EXPECT_NEAR(num("daw_audio_stats", {S("latency")}), 70, 1e-3);
    EXPECT_EQ(num("daw_audio_stats", {S("underruns")}), 1);
    EXPECT_EQ(num("daw_audio_stats", {S("Load")}), 0);
    EXPECT_EQ(c("daw_audio_stats_reset"), "()");
    EXPECT_EQ(num("daw_audio_stats", {S("underruns")}), 0);
}

TEST_F(LiveCommands, MidiInputPlaysTheTargetTrack) {
    add_logging_track();
    EXPECT_EQ(c("daw_midi_inputs"), "[Keys, Pads]");
    EXPECT_EQ(c("daw_midi_current"), "");
    EXPECT_EQ(num("daw_midi_open", {N(5)}), 0);
    EXPECT_EQ(status(), "MIDI input failed: no such MIDI port");
    ASSERT_EQ(num("daw_midi_open", {N(1)}), 1);
    EXPECT_EQ(status(), "MIDI input: Pads");
    EXPECT_EQ(c("daw_midi_current"), "Pads");
    EXPECT_EQ(midi->last_client_name(), "tovu-daw-in");

    // A failed open keeps the open input.
    midi->fail_next_connect("port busy");
    EXPECT_EQ(num("daw_midi_open", {N(0)}), 0);
    EXPECT_EQ(status(), "MIDI input failed: port busy");
    EXPECT_EQ(c("daw_midi_current"), "Pads");

    // The velocity is scaled by 127, but 3 / 127 is about 0.024 and is raised to 0.05, so a very
    // soft key is still heard.
    midi->inject(1, {0x90, 60, 3});
    EXPECT_EQ(c("daw_midi_channel", {N(10)}), "()");
    midi->inject(1, {0x90, 61, 127});  // channel 1: ignored
    // The low half of the status byte is the channel counted from zero, so 0x99 is channel 10. The
    // next message has velocity 0, which MIDI defines as a note off.
    midi->inject(1, {0x99, 62, 127});
    midi->inject(1, {0x99, 62, 0});
    EXPECT_EQ(notes, (std::vector<std::string>{"on 60 0.050000", "on 62 1.000000", "off 62"}));

    // Channels are held to 0 through 16, fractions are cut off, and a number given as text is
    // accepted.
    struct Case {
        Value arg;
        double want;
    } channels[] = {{N(20), 16}, {N(-3), 0}, {N(2.9), 2}, {S("7"), 7}};
    for (const auto& k : channels) {
        EXPECT_EQ(c("daw_midi_channel", {k.arg}), "()");
        EXPECT_EQ(num("daw_midi_channel_get"), k.want);
    }
    // The table leaves channel 7 selected, which would drop the next note by itself. Going back to
    // 0 lets it through, so the missing target track is what silences it.
    EXPECT_EQ(c("daw_midi_channel", {N(0)}), "()");
    EXPECT_EQ(c("daw_midi_target", {N(3)}), "()");
    midi->inject(1, {0x90, 64, 127});  // no track 3: nothing plays
    EXPECT_EQ(notes.size(), 3u);

    EXPECT_EQ(c("daw_midi_close"), "()");
    EXPECT_EQ(status(), "MIDI input closed");
    EXPECT_EQ(c("daw_midi_current"), "");
    EXPECT_EQ(midi->open_connections(), 0);
}

TEST_F(LiveCommands, DeviceChangeReopensOrClosesTheMidiInput) {
    ASSERT_EQ(num("daw_midi_open", {N(0)}), 1);
    ASSERT_EQ(num("daw_set_device", {S("USB")}), 1);
    EXPECT_EQ(status(), "Audio device: USB");
    // Exactly one connection means the old one was closed when the port was opened again.
    EXPECT_EQ(midi->open_connections(), 1);
    EXPECT_EQ(c("daw_midi_current"), "Keys");
    // The reopened input plays the new engine.
    add_logging_track();
    midi->inject(0, {0x90, 60, 127});
    EXPECT_EQ(notes, (std::vector<std::string>{"on 60 1.000000"}));

    // When the port does not reopen, the input is closed and said so,
    // instead of staying bound to an engine that no longer plays.
    midi->fail_next_connect("port vanished");
    // The device change itself succeeds and returns 1; the status tells of the MIDI failure
    // instead of naming the new device.
    ASSERT_EQ(num("daw_set_device", {S("Speakers")}), 1);
    EXPECT_EQ(status(), "MIDI input failed: port vanished");
    EXPECT_EQ(c("daw_midi_current"), "");
    EXPECT_EQ(midi->open_connections(), 0);
    // Nothing remembered: a later change opens nothing.
    ASSERT_EQ(num("daw_set_device", {S("USB")}), 1);
    EXPECT_EQ(midi->open_connections(), 0);
}

TEST_F(LiveCommands, RecordArmSetsTheLatencyCompensation) {
    // A negative index disarms, yet the latency is still worked out. It is kept in seconds: about
    // 70.67 ms is stored as 0.07067.
    EXPECT_EQ(c("daw_rec_arm", {N(-1)}), "()");
    {
        auto g = state().lock();
        EXPECT_FALSE(state().engine().record_arm);
        EXPECT_NEAR(state().engine().record_latency, (60 + 512 / 48.0) / 1000, 1e-6);
    }
    speakers->pull_f32(2 * 480);
    // The fraction is cut off, giving track 2. The project has no such track, so arming does not
    // check that the index exists.
    EXPECT_EQ(c("daw_rec_arm", {N(2.7)}), "()");
    auto g = state().lock();
    EXPECT_EQ(state().engine().record_arm, std::optional<std::size_t>(2));
    EXPECT_NEAR(state().engine().record_latency, 0.070, 1e-6);
}

TEST_F(LiveCommands, InputSettings) {
    EXPECT_EQ(c("daw_audio_inputs"), "[Mic, Fast]");
    // No input is called "Line". The name is stored as given and is not checked against the list
    // here.
    EXPECT_EQ(c("daw_audio_input_set", {S("Line")}), "()");
    EXPECT_EQ(c("daw_audio_input_get"), "Line");
    // The gain is held between -24 and 60, and values inside that range are kept with their
    // fraction.
    struct Case {
        double arg, want;
    } gains[] = {{100, 60}, {-50, -24}, {3.5, 3.5}};
    for (const auto& k : gains) {
        EXPECT_EQ(c("daw_audio_gain_set", {N(k.arg)}), "()");
        EXPECT_EQ(num("daw_audio_gain_get"), k.want);
    }
    EXPECT_EQ(num("daw_audio_norm_get"), 1);
    EXPECT_EQ(c("daw_audio_norm_set", {N(0.2)}), "()");
    EXPECT_EQ(num("daw_audio_norm_get"), 0);
}

TEST_F(LiveCommands, RecordingATakeOntoATrack) {
    ASSERT_EQ(c("daw_track_add", {S("audio")}), "0");
    // Takes go into an "audio" folder beside the project file, so the path is set before
    // recording.
    state().project_path = (dir() / "song.tovudaw").string();
    EXPECT_EQ(c("daw_audio_rec_info"), "[]");
    EXPECT_EQ(num("daw_audio_rec_level"), 0);
    ASSERT_EQ(num("daw_audio_rec_start", {N(0)}), 1);
    EXPECT_EQ(status(), "Recording audio from Mic");
    EXPECT_EQ(num("daw_audio_rec_start", {N(0)}), 1);  // already running: nothing changes
    // One build after two starts shows that the second start opened no further stream.
    EXPECT_EQ(mic->input_builds(), 1);
    EXPECT_EQ(num("daw_audio_rec_active"), 1);

    ASSERT_TRUE(mic->push(seconds_of(1.0, 0.25f)));
    EXPECT_EQ(num("daw_audio_rec_level"), 0.25);
    EXPECT_EQ(c("daw_audio_rec_info"), "[0, 2, 0]");  // 1 s at 120 BPM
    // Each pair is the lowest and highest value of a block. The low end is 0 although every sample
    // is 0.25, and asking for 0 pairs still gives one.
    EXPECT_EQ(c("daw_audio_rec_wave", {N(0)}), "[0, 0.25]");
    EXPECT_EQ(c("daw_audio_rec_wave", {N(3)}), "[0, 0.25, 0, 0.25]");  // two 512-frame pairs so far

    // The result is the index of the new clip on its track, with -1 when no clip was placed.
    ASSERT_EQ(num("daw_audio_rec_stop"), 0);
    EXPECT_EQ(num("daw_audio_rec_active"), 0);
    EXPECT_FALSE(mic->input_live());
    const auto file = dir() / "audio" / "take_1700000000000.wav";
    EXPECT_EQ(status(), "Recorded " + file.string());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(c("daw_dirty"), "1");
    auto g = state().lock();
    const daw::Clip& clip = state().engine().project.tracks[0].clips.at(0);
    EXPECT_EQ(clip.name, "Recording");
    EXPECT_EQ(clip.len, 2.0);
    ASSERT_TRUE(clip.is_audio());
    // Normalised: a peak of 0.25 becomes 0.7.
    EXPECT_NEAR(clip.audio->source->samples().at(0), 0.7f, 1e-6);
}

TEST_F(LiveCommands, TakesOfTheSameMillisecondAndShortOnes) {
    ASSERT_EQ(c("daw_track_add", {S("audio")}), "0");
    state().project_path = (dir() / "song.tovudaw").string();
    // The clock does not move between rounds, so both takes want the same file name and the second
    // gets "_1" added.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(num("daw_audio_rec_start", {N(0), S("Fast")}), 1);
        EXPECT_EQ(status(), "Recording audio from Fast");
        fast->push(std::vector<float>(2 * 2400, 0.6f));  // 0.05 s
        ASSERT_EQ(num("daw_audio_rec_stop"), i);
        // The guard ends with each round, before the next recording is started.
        auto g = state().lock();
        EXPECT_EQ(state().engine().project.tracks[0].clips.at(i).len, 0.25);  // 0.1 beat, held to 0.25
    }
    EXPECT_TRUE(std::filesystem::exists(dir() / "audio" / "take_1700000000000.wav"));
    EXPECT_TRUE(std::filesystem::exists(dir() / "audio" / "take_1700000000000_1.wav"));

    ASSERT_EQ(num("daw_audio_rec_start", {N(0)}), 1);
    // 510 floats are 255 stereo frames, or 0.255 s at Mic's rate. That lasts longer than the 0.05
    // s takes above, so what makes a take empty is its number of frames, not its duration.
    mic->push(std::vector<float>(510, 0.5f));
    EXPECT_EQ(num("daw_audio_rec_stop"), -1);
    EXPECT_EQ(status(), "Recording was empty");
    EXPECT_EQ(num("daw_audio_rec_stop"), -1);  // nothing runs
}

TEST_F(LiveCommands, ATakeForAMissingTrackIsWrittenButNotPlaced) {
    state().project_path = (dir() / "song.tovudaw").string();
    // Starting does not check that the track exists. The gap shows at the stop, which returns -1
    // but leaves the status from the start in place.
    ASSERT_EQ(num("daw_audio_rec_start", {N(7)}), 1);
    mic->push(seconds_of(0.5, 0.3f));
    EXPECT_EQ(num("daw_audio_rec_stop"), -1);
    EXPECT_EQ(status(), "Recording audio from Mic");
    EXPECT_TRUE(std::filesystem::exists(dir() / "audio" / "take_1700000000000.wav"));
}

TEST_F(LiveCommands, AnInputThatFailsIsReported) {
    // The default fails, then every other input; the last reason is told.
    mic->set_build_error("device busy");
    fast->set_build_error("unplugged");
    EXPECT_EQ(num("daw_audio_rec_start", {N(0)}), 0);
    EXPECT_EQ(status(), "Audio input failed: mic stream error: unplugged");
    EXPECT_EQ(num("daw_audio_rec_active"), 0);
}

// Points TMPDIR somewhere else for one block. The variable belongs to the whole process, so the
// destructor must put it back for later tests.
class TmpDir {
public:
    explicit TmpDir(const std::string& path) {
        if (const char* t = std::getenv("TMPDIR")) old_ = t;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TmpDir() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    // Stays empty if TMPDIR was not set, so that the destructor removes the variable instead of
    // leaving it set to an empty string.
    std::optional<std::string> old_;
};

TEST_F(LiveCommands, ASaveThatFailsKeepsTheTake) {
    ASSERT_EQ(c("daw_track_add", {S("audio")}), "0");
    // A plain file cannot hold folders, so every path below "blocked" fails to be created.
    std::ofstream(dir() / "blocked") << "x";
    // The project's folder cannot take an "audio" folder: the temporary
    // folder takes the file, and the status names it.
    state().project_path = (dir() / "blocked" / "song.tovudaw").string();
    {
        TmpDir tmp((dir() / "spare").string());
        std::filesystem::create_directories(dir() / "spare");
        ASSERT_EQ(num("daw_audio_rec_start", {N(0)}), 1);
        mic->push(seconds_of(0.5, 0.3f));
        ASSERT_EQ(num("daw_audio_rec_stop"), 0);
        EXPECT_EQ(status(), "Recorded " + (dir() / "spare" / "take_1700000000000.wav").string());
    }
    // Nowhere to write: the samples stay for another stop.
    {
        // The project path still lies below "blocked", and now the temporary folder does too, so
        // both places refuse the file.
        TmpDir tmp((dir() / "blocked" / "tmp").string());
        ASSERT_EQ(num("daw_audio_rec_start", {N(0)}), 1);
        mic->push(seconds_of(0.5, 0.3f));
        EXPECT_EQ(num("daw_audio_rec_stop"), -1);
        EXPECT_EQ(status().rfind("Could not save take: ", 0), 0u) << status();
        // The recording counts as stopped even though its samples are still held.
        EXPECT_EQ(num("daw_audio_rec_active"), 0);
    }
    state().project_path = (dir() / "song.tovudaw").string();
    // No recording was started here: this stop writes the kept samples to the project folder,
    // which is usable again. The result is 1 because the first take is already clip 0.
    ASSERT_EQ(num("daw_audio_rec_stop"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir() / "audio" / "take_1700000000000.wav"));
    EXPECT_EQ(num("daw_audio_rec_stop"), -1);  // and it is placed only once
}

}  // namespace
}  // namespace daw_cmd_test
