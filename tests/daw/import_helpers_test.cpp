/*
 * Checks the steps that turn an imported song into project tracks. The first tests cover single
 * conversions: raising low bass parts, reading a section layout, sample folders and units, WAV
 * output and the tempo. The ApplyImport tests then run whole results through apply_import, where
 * an ImportTarget supplies the start beat and the callbacks for audio and instruments. They pin
 * down what is held to a range, what is dropped, and how many tracks fit.
 */
#include "daw/import/apply_import.h"
#include "daw/import/import_helpers.h"
#include "daw/inst/instrument_factory.h"
#include "daw/sampler/sampler_config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

namespace tovu::daw {
namespace {

Track bass_track(std::string kind, std::vector<std::uint8_t> keys, float sub) {
    Track t = track_new("Bass", false, 0, make_instrument(kind, 48000.0f));
    t.instrument_kind = kind;
    // The kind may yield no instrument, so the pointer is tested before the sub level is set.
    if (t.instrument) t.instrument->set_param("sub", sub);
    Clip c = clip_new("c", 0, 4);
    for (std::uint8_t k : keys) {
        Note n;
        n.key = k;
        c.notes.push_back(n);
    }
    t.clips.push_back(std::move(c));
    return t;
}

std::vector<std::uint8_t> keys_of(const Track& t) {
    std::vector<std::uint8_t> k;
    for (const Note& n : t.clips[0].notes) k.push_back(n.key);
    return k;
}

TEST(ImportHelpers, RaiseLowBassParts) {
    struct Case {
        std::string name, kind, preset;
        std::vector<std::uint8_t> keys;
        float sub;
        bool raised;
        std::vector<std::uint8_t> after;
    };
    // The median key decides, and with an even count it is the upper one: 40, 60, 62, 64 gives 62
    // and stays. A raised part moves up by 12 with the top held at 127, so 120 becomes 127 and not
    // 132. Both the instrument kind and the preset name must fit, or the keys stay as they are.
    std::vector<Case> cases = {
        {"low median", "razuv", "Deep Bass", {36, 40, 60}, 0.3f, true, {48, 52, 72}},
        {"upper median high", "razuv", "Deep Bass", {40, 60, 62, 64}, 0.3f, false, {40, 60, 62, 64}},
        {"top key clamps", "razuv", "Deep Bass", {30, 32, 120}, 0.5f, true, {42, 44, 127}},
        {"not a bass preset", "razuv", "Lead", {30}, 0.5f, false, {30}},
        {"other instrument", "synth", "Bass", {30}, 0.5f, false, {30}},
    };
    for (const Case& c : cases) {
        Track t = bass_track(c.kind, c.keys, c.sub);
        EXPECT_EQ(track_raise_low_part(t, c.preset), c.raised) << c.name;
        EXPECT_EQ(keys_of(t), c.after) << c.name;
    }
}

TEST(ImportHelpers, SectionLayout) {
    using L = std::vector<std::tuple<std::string, double, double>>;
    // Lengths are in bars of four beats and sections follow one another: 4 bars fill beats 0 to
    // 16, and the next 8 run from 16 to 48.
    EXPECT_EQ(parse_section_layout("Intro 4, Verse 8"), (L{{"intro", 0, 16}, {"verse", 16, 48}}));
    // "eight" is not read as a number. The entry is dropped and takes up no time, so the chorus
    // starts at 0.
    EXPECT_EQ(parse_section_layout("verse eight, chorus 8"), (L{{"chorus", 0, 32}}));
    // 2.5 bars make 10 beats. Words after the number are ignored, and blank entries and a name
    // without a number are left out.
    EXPECT_EQ(parse_section_layout("solo 2.5 extra words,,  , outro"), (L{{"solo", 0, 10}}));
    EXPECT_TRUE(parse_section_layout("").empty());
}

TEST(ImportHelpers, SamplesFolderAndConversions) {
    EXPECT_EQ(acapella_samples_dir("/a/b/song.wav"), "/a/b/samples");
    EXPECT_EQ(acapella_samples_dir(""), "cache/acapella");
    // A bare file name has no folder to put samples beside, so it falls back to the cache just as
    // an empty path does.
    EXPECT_EQ(acapella_samples_dir("song.wav"), "cache/acapella");
    struct Case {
        float value, length;
        double rate;
        std::uint32_t percent, ms;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The time is length / rate in milliseconds, held to 200 to 4000: 4800 / 48000 is 100 ms and
    // becomes 200, while 10 s becomes 4000. A length or a rate of 1 or less counts as unknown and
    // gives 1000, but 2 / 1.5 is used and gives 1333. A NaN value is 0 percent, and a huge one
    // stops at the largest signed 32-bit number.
    for (Case c : {Case{0.25f, 0, 0, 25, 1000}, Case{nan, 48000, 48000, 0, 1000}, Case{1, 48000, 48000, 100, 1000},
                   Case{1, 4800, 48000, 100, 200}, Case{1, 480000, 48000, 100, 4000}, Case{1, 1, 48000, 100, 1000},
                   Case{1e12f, 2, 1.5, 2147483647u, 1333}, Case{1, 2, 1, 100, 1000}}) {
        auto [p, ms] = percent_and_millis(c.value, c.length, c.rate);
        EXPECT_EQ(p, c.percent) << c.value;
        EXPECT_EQ(ms, c.ms) << c.length;
    }
}

TEST(ImportHelpers, WavSamplesAreClampedSixteenBit) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time from writing to one file.
    fs::path p = fs::temp_directory_path() / ("tovu-wav-" + std::to_string(::getpid()) + ".wav");
    std::vector<float> s = {0.0f, 1.5f, -2.0f, 0.5f};
    // The returned optional holds an error, so an empty one means success.
    ASSERT_FALSE(write_wav_samples(p.string(), s, 44100).has_value());
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 44u + 8u);
    // Samples are little-endian and start after the 44-byte header. The low byte goes through an
    // unsigned type first; otherwise a value of 128 or more would be sign-extended over the high
    // byte.
    auto code = [&](int i) { return std::int16_t(std::uint8_t(bytes[44 + 2 * i]) | (bytes[45 + 2 * i] << 8)); };
    EXPECT_EQ(code(0), 0);
    EXPECT_EQ(code(1), 32767);
    // Both limits scale by 32767, so the lowest code is -32767 and not -32768. Below, 0.5 * 32767
    // = 16383.5 is cut to 16383, not rounded up.
    EXPECT_EQ(code(2), -32767);
    EXPECT_EQ(code(3), 16383);
    fs::remove(p);
    EXPECT_TRUE(write_wav_samples("/nonexistent-dir/x.wav", s, 44100).has_value());
}

TEST(ApplyImport, TracksLanesAndLimits) {
    ImportResult r;
    ImportedTrack lead;
    lead.name = "Lead";
    // Level and pan are out of range on purpose; they have to arrive as 1.5 and -1.
    lead.level = 2.0f;
    lead.pan = -3.0f;
    lead.bend_range = 2.0f;
    lead.program = 33;
    Note n;
    n.start = 1.0;
    n.len = 2.5;
    lead.notes = {n};
    lead.volume_points = {{0.0, 1.0f}, {2.0, 0.5f}};
    lead.bend_points = {{1.0, 0.7f}};
    lead.extra_lanes = {{"cutoff", {{0.0, 0.2f}}}};
    ImportedTrack drums;
    drums.name = "Drums";
    drums.melodic = false;
    drums.bend_points = {{1.0, 0.7f}};
    drums.notes = {n};
    ImportedTrack audio;
    audio.name = "Loop";
    audio.audio_clips = {{4.0, "loop.wav"}, {8.0, "missing.wav"}};
    r.tracks = {lead, drums, audio};

    Project p = project_new();
    p.tempo_bpm = 120;
    // 96000 stereo frames at 48 kHz last 2 s, which sets the clip length checked below.
    auto src = std::make_shared<AudioSource>("loop", "loop.wav", 48000, std::vector<float>(2 * 96000, 0.0f));
    ImportTarget target;
    target.start_beat = -5;  // negative: counts as 0
    // A null source stands for a file that could not be found. Its clip is left out, while the
    // other clip on that track is kept.
    target.audio = [&](const std::string& path) { return path == "loop.wav" ? src : nullptr; };
    ASSERT_EQ(apply_import(p, r, target), 3u);
    const Track& t = p.tracks[0];
    EXPECT_FLOAT_EQ(t.level, 1.5f);
    EXPECT_FLOAT_EQ(t.pan, -1.0f);
    ASSERT_TRUE(t.instrument);
    auto range = t.instrument->get_param("bend range");
    ASSERT_TRUE(range.has_value());
    // A bend range of 2 semitones is stored as (2 - 1) / 23, so 1 semitone is 0 and 24 are 1.
    EXPECT_NEAR(*range, 1.0f / 23.0f, 1e-6);
    std::vector<std::string> lanes;
    for (const AutoLane& l : t.auto_lanes) lanes.push_back(l.param);
    EXPECT_EQ(lanes, (std::vector<std::string>{"vol", "bend", "cutoff"}));
    ASSERT_EQ(t.clips.size(), 1u);
    EXPECT_DOUBLE_EQ(t.clips[0].start, 0.0);
    // The note ends at 1 + 2.5 = 3.5, and the clip is rounded up to 4 beats.
    EXPECT_DOUBLE_EQ(t.clips[0].len, 4.0);
    EXPECT_EQ(p.tracks[1].instrument_kind, "drums");
    EXPECT_EQ(p.tracks[1].patch, "GM Drums");
    EXPECT_TRUE(p.tracks[1].auto_lanes.empty());  // drum bend needs a sampler or SoundFont
    ASSERT_TRUE(p.tracks[2].is_audio);
    ASSERT_EQ(p.tracks[2].clips.size(), 1u);
    EXPECT_DOUBLE_EQ(p.tracks[2].clips[0].start, 4.0);
    EXPECT_DOUBLE_EQ(p.tracks[2].clips[0].len, 4.0);  // 2 s at 120 BPM

    Project full = project_new();
    // A project holds at most 256 tracks, so after these 250 only 6 of the 10 imported ones fit.
    // The return value counts the tracks added, not those offered.
    for (int i = 0; i < 250; ++i) full.tracks.push_back(track_new("t", false, 0, nullptr));
    ImportResult ten;
    for (int i = 0; i < 10; ++i) ten.tracks.push_back(drums);
    target.start_beat = 8;
    EXPECT_EQ(apply_import(full, ten, target), 6u);
    EXPECT_EQ(full.tracks.size(), 256u);
    EXPECT_DOUBLE_EQ(full.tracks.back().clips[0].start, 8.0);
}

// The song's tempo goes into a project without clips, its map's changes
// after the first moved to where the song starts; a project with clips and
// a song without a tempo keep the project's.
TEST(ImportHelpers, ImportTempoGoesIntoAProjectWithoutClips) {
    struct Case {
        const char* label;
        std::optional<double> song_bpm;
        bool project_has_clip;
        double start_beat;
        bool taken;
        double bpm;
        std::vector<TempoPoint> map;
    };
    // The first entry is not copied, because the song's tempo becomes the project's. The last one
    // is above the limit for map entries, which is 400, while the project's own tempo is held to
    // 20 to 300.
    const std::vector<TempoPoint> song_map = {{0.0, 84.0}, {16.0, 96.0}, {32.0, 500.0}};
    const std::vector<TempoPoint> kept = {{4.0, 100.0}};
    // A later change moves by the start beat: the one at 16 lands at 16 + 8 = 24 when the song is
    // placed at beat 8. In the last two rows both the tempo and the map must stay untouched.
    const std::vector<Case> cases = {
        {"empty project", 84.0, false, 0.0, true, 84.0, {{16.0, 96.0}, {32.0, 400.0}}},
        {"placed at beat 8", 84.0, false, 8.0, true, 84.0, {{24.0, 96.0}, {40.0, 400.0}}},
        {"held to 300 BPM", 900.0, false, 0.0, true, 300.0, {{16.0, 96.0}, {32.0, 400.0}}},
        {"held to 20 BPM", 5.0, false, 0.0, true, 20.0, {{16.0, 96.0}, {32.0, 400.0}}},
        {"project with a clip", 84.0, true, 0.0, false, 110.0, kept},
        {"song without a tempo", std::nullopt, false, 0.0, false, 110.0, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportResult r;
        r.tempo_bpm = c.song_bpm;
        r.tempo_map = song_map;
        Project p = project_new();
        p.tempo_bpm = 110.0;
        p.tempo_map = kept;
        // The track is there in every row: a project that has tracks but no clips still takes the
        // song's tempo.
        p.tracks.push_back(track_new("t", false, 0, nullptr));
        if (c.project_has_clip) p.tracks[0].clips.push_back(clip_new("c", 0.0, 4.0));
        EXPECT_EQ(import_tempo(p, r, c.start_beat), c.taken);
        EXPECT_DOUBLE_EQ(p.tempo_bpm, c.bpm);
        EXPECT_EQ(p.tempo_map, c.map);
    }
}

// A SoundFont stand-in: its preset list and the selected entry.
class ListedSoundFont : public Instrument {
public:
    // The position is stored unchecked, so a row can select entry 7 of a list of three. Apart from
    // the preset list, the position and the name, the overrides do nothing, since no sound is
    // needed.
    ListedSoundFont(std::vector<std::string> presets, unsigned at) : presets_(std::move(presets)), at_(at) {}
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "SoundFont"; }
    std::vector<std::string> sf_presets() const override { return presets_; }
    unsigned sf_preset() const override { return at_; }

private:
    std::vector<std::string> presets_;
    unsigned at_;
};

TEST(ApplyImport, UnnamedSoundFontTracksTakeThePresetName) {
    // The name starts after the first double space. The double space inside "Finger  Bass" shows
    // that a later one does not split the name again.
    const std::vector<std::string> list = {"000:000  Grand Piano", "000:033  Finger  Bass", "Lone"};
    const struct {
        const char* label;
        bool named;
        const char* kind;
        unsigned at;
        const char* want;
    } rows[] = {
        {"after the first two spaces", false, "sf2", 1, "Finger  Bass"},
        {"entry without two spaces", false, "sf2", 2, "Lone"},
        {"selection outside the list", false, "sf2", 7, "Part 3"},
        {"own name kept", true, "sf2", 0, "Part 3"},
        {"not a SoundFont", false, "nova", 0, "Part 3"},
    };
    for (const auto& row : rows) {
        ImportedTrack part;
        part.name = "Part 3";
        part.named = row.named;
        ImportResult r;
        r.tracks = {part};
        ImportTarget target;
        // The callback returns the kind together with the instrument. In the "nova" row the
        // instrument still lists presets, so it is the kind that decides whether a preset name is
        // taken.
        target.instrument = [&](const ImportedTrack&) {
            return std::pair<std::string, std::unique_ptr<Instrument>>(
                row.kind, std::make_unique<ListedSoundFont>(list, row.at));
        };
        Project p = project_new();
        ASSERT_EQ(apply_import(p, r, target), 1u) << row.label;
        EXPECT_EQ(p.tracks[0].name, row.want) << row.label;
    }
}

TEST(ApplyImport, PreparedSamplerPatchPlaysTheTrack) {
    ImportedTrack part;
    part.name = "Module 1";
    // The reference carries the sampler's settings as text. The target below has no instrument
    // callback, so the sampler can only come from that text.
    part.patch_ref = write_sampler_config(SamplerConfig{});
    ImportResult r;
    r.tracks = {part};
    Project p = project_new();
    ASSERT_EQ(apply_import(p, r, ImportTarget{}), 1u);
    EXPECT_EQ(p.tracks[0].instrument_kind, "sampler");
    ASSERT_TRUE(p.tracks[0].instrument);
}

}  // namespace
}  // namespace tovu::daw
