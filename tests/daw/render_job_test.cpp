/*
 * Runs render jobs end to end on a small song built in memory and checks the files, states and
 * messages they leave, then tests some text helpers. The builders feed one another: clips point at
 * the tone's cache key, the song collects the tracks, and the request joins song, cache, output
 * path and a fresh record. A job reports only through that shared record, read at once after a
 * synchronous render_job and waited for after start_render_job. The stems bundle writer is
 * replaceable state shared by the tests, so those that swap it set it back to nullptr when done.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <thread>

#include "daw/audio_io/audio_decoder.h"
#include "daw/engine/render.h"
#include "daw/engine/render_job.h"
#include "daw/patch/patch_file.h"
#include "daw/patch/patch_text.h"
#include "daw/util/workstation_text.h"
#include "audio_check.h"
#include "json/value.h"
#include "platform/size_limited_child.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

using test::slurp;
using test::TempDir;

// A decaying tone as an in-memory audio source.
AudioSourcePtr tone_source() {
    // Interleaved stereo, 24000 frames at 48000 Hz: half a second, or one beat at the 120 BPM used
    // here. The right channel is the left negated, so a mix that folded the channels together
    // would cancel to silence.
    std::vector<float> s(2 * 24000);
    for (std::size_t k = 0; k < 24000; ++k) {
        const float x = static_cast<float>(k);
        const float v = 0.5f * std::sin(0.06f * x) * std::exp(-x / 12000.0f);
        s[2 * k] = v;
        s[2 * k + 1] = -v;
    }
    return audio_source_new("tone", "mem:tone", 48000, std::move(s));
}

// Start and length are in beats, so the clip spans one second at 120 BPM, longer than the tone
// itself. The path is no file: it must equal the key under which request_for stores the tone in
// the audio cache.
TrackDoc audio_track(const char* name, double start) {
    TrackDoc t;
    t.name = name;
    t.kind = "audio";
    t.level = 0.8f;
    ClipDoc c;
    c.name = "tone";
    c.start = start;
    c.len = 2.0;
    c.audio_path = "mem:tone";
    t.clips.push_back(c);
    return t;
}

// The clips cover beats 0 to 2 and 1 to 3, so the song ends at beat 3. The track without clips
// sits in the middle on purpose: it gets no stem, yet still takes up number 2 in the stem names.
// The first name carries characters that a file name has to replace.
ProjectDoc three_track_doc() {
    ProjectDoc d = project_named("song", 120.0);
    d.tracks.push_back(audio_track("Lead/Vox #2", 0.0));
    TrackDoc empty;
    empty.name = "empty";
    empty.kind = "audio";
    empty.level = 0.8f;
    d.tracks.push_back(empty);
    d.tracks.push_back(audio_track("Bass", 1.0));
    return d;
}

// The end state of a render and its text: the written path or summary
// when done, the failure text otherwise.
std::pair<JobState, std::string> status_of(const JobRecords& rec) {
    // The poll's text is a stage or a failure message, so the result text has to come from the
    // stored outcome. Its first alternative is read only once the state is Done; std::get throws
    // if another one is held.
    const JobPoll p = rec.poll();
    if (p.state != JobState::Done) return {p.state, p.text};
    return {p.state, std::get<0>(*rec.peek())};
}

// Gives the settings the tests share. At 48000 Hz the 0.25 s tail adds 12000 frames, and a depth
// of 32 bits lets the mix test compare samples bit for bit. The record is a shared pointer, so a
// test can keep its own handle after the request has been moved away.
RenderRequest request_for(const ProjectDoc& d, const std::string& out, const char* format) {
    RenderRequest r;
    r.document = d;
    r.format = format;
    r.output_path = out;
    r.audio_cache["mem:tone"] = tone_source();
    r.records = std::make_shared<JobRecords>();
    r.tail_s = 0.25;
    r.bit_depth = 32;
    return r;
}

TEST(RenderJob, WholeMixIsWrittenAndMatchesTheEngine) {
    TempDir dir;
    // The folder "sub" does not exist yet, so the job has to make it before it can write.
    const std::string out = (dir.path / "sub" / "mix.wav").string();
    RenderRequest r = request_for(three_track_doc(), out, "wav");
    auto rec = r.records;
    // This call runs the whole job before it returns, so the record can be read without waiting.
    render_job(r);
    auto [state, text] = status_of(*rec);
    ASSERT_EQ(state, JobState::Done) << text;
    EXPECT_EQ(text, out);
    // The ticker counts in thousandths, so 1000 means the job is over. A failed job ends at 1000
    // too, so only the state tells success from failure.
    EXPECT_EQ(rec->ticker.progress(), 1000u);
    // The file holds exactly what an offline engine of the document renders.
    AudioCache cache = r.audio_cache;
    DawEngine e = build_offline_engine(48000.0f, r.document, std::nullopt, cache);
    // Start, end and tail must repeat what the job works out for itself: beats 0 to 3 are 1.5 s,
    // and with the 0.25 s tail that makes 84000 frames, or 168000 floats.
    auto ref = render_span(e, 0.0, 3.0, 0.25, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(ref);
    auto dec = decode_audio_file(out);
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec));
    const auto& got = std::get<DecodedAudio>(dec).stereo;
    ASSERT_EQ(got.size(), ref->size());
    // Comparing bytes is stricter than comparing floats: it would even tell 0.0 from -0.0.
    EXPECT_EQ(0, std::memcmp(got.data(), ref->data(), got.size() * sizeof(float)));
    // Two silent buffers would also be equal, so the sum of squares shows that the tone was really
    // heard.
    double energy = 0;
    for (float x : got) energy += x * x;
    EXPECT_GT(energy, 10.0);
}

TEST(RenderJob, CancelWritesNothing) {
    TempDir dir;
    const std::string out = (dir.path / "mix.wav").string();
    RenderRequest r = request_for(three_track_doc(), out, "wav");
    // The cancel is set before the job starts, so the outcome does not depend on timing. The job
    // must end as Cancelled, a state of its own apart from Failed, and leave no file at the
    // target.
    r.records->ticker.cancel();
    auto rec = r.records;
    render_job(r);
    EXPECT_EQ(status_of(*rec), std::make_pair(JobState::Cancelled, std::string("cancelled")));
    EXPECT_FALSE(fs::exists(out));
}

// The stage a render ends in tells what it did last; a bundle writer that
// takes its time shows the screen the bundle stage, with the stems done.
TEST(RenderJob, StageTextFollowsTheWork) {
    TempDir dir;
    struct Case {
        bool stems;
        const char* stage;
    };
    // The stage text stays readable after the job ends. The count is 2 of 2 although the song has
    // three tracks, because the one without clips is not counted.
    for (const Case c : {Case{false, "rendering the mix"}, Case{true, "rendering stems: 2 of 2 stems"}}) {
        RenderRequest r = request_for(three_track_doc(), (dir.path / "s.wav").string(), "wav");
        r.stems = c.stems;
        auto rec = r.records;
        EXPECT_EQ(rec->ticker.stage(), "");
        render_job(r);
        EXPECT_EQ(status_of(*rec).first, JobState::Done) << status_of(*rec).second;
        EXPECT_EQ(rec->ticker.stage(), c.stage);
    }

    // The promise holds the bundle writer, and with it the job, at a known point so the running
    // state can be looked at. A shared_future is used because it can be copied into the lambda's
    // capture, which a plain future cannot.
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    set_stems_bundle_writer([go](DawEngine&, const std::string&, std::span<const BundleStem>, double, double, double,
                                 std::uint32_t) {
        go.wait();
        return WriteResult{true, "held"};
    });
    RenderRequest b = request_for(three_track_doc(), (dir.path / "b.wav").string(), "wav");
    b.stems = b.bundle = true;
    // Keep a handle on the record first: the next call moves the request away, and its members
    // should not be read after that.
    auto rec = b.records;
    ASSERT_TRUE(start_render_job(std::move(b)));
    // Waits at most 3000 times 10 ms, about 30 s, so a job that does not reach the bundle stage
    // fails the checks below instead of hanging the test.
    for (int i = 0; i < 3000 && rec->ticker.stage() != kRenderStageBundle; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const JobPoll running = rec->poll();
    EXPECT_EQ(running.state, JobState::Running);
    EXPECT_EQ(running.text, "writing the stems bundle");
    // The tolerance admits 0.969 to 0.991: the stems are done, but the bar must stay short of 1
    // while the bundle is still being written.
    EXPECT_NEAR(running.fraction, 0.98, 0.011);
    // The release has to come before the wait below. The other way round, the writer would still
    // be blocked and the loop would use up its full 30 s with the job running.
    release.set_value();
    for (int i = 0; i < 3000 && rec->pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status_of(*rec).first, JobState::Done);
    // The writer's own message is added in parentheses to the job's result text.
    EXPECT_NE(status_of(*rec).second.find("(held)"), std::string::npos);
    set_stems_bundle_writer(nullptr);
}

TEST(RenderJob, StemsAreNamedByTrackPositionAndHearOnlyTheirTrack) {
    TempDir dir;
    const std::string out = (dir.path / "song.flac").string();
    RenderRequest r = request_for(three_track_doc(), out, "flac");
    r.stems = true;
    r.bit_depth = 20;
    auto rec = r.records;
    render_job(r);
    auto [state, text] = status_of(*rec);
    ASSERT_EQ(state, JobState::Done) << text;
    EXPECT_EQ(text, "2 stems in " + dir.path.string());
    // The number is the track's place in the document, not its place among the stems, so Bass is
    // 03 although it is the second file. The slash and the # each become an underscore, while the
    // space is kept.
    const fs::path a = dir.path / "song_01_Lead_Vox _2.flac";
    const fs::path b = dir.path / "song_03_Bass.flac";
    ASSERT_TRUE(fs::exists(a));
    ASSERT_TRUE(fs::exists(b));
    EXPECT_FALSE(fs::exists(dir.path / "song_02_empty.flac"));
    // Stem 3 starts one beat (0.5 s) later: silent before that.
    auto dec = decode_audio_file(b.string());
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec));
    const auto& s = std::get<DecodedAudio>(dec).stereo;
    // Half a second is 24000 frames; the check stops 10 frames short of the clip's start. ASSERT
    // ends the test at the first sound found, where EXPECT could report tens of thousands of
    // samples.
    for (std::size_t k = 0; k < 2 * 23990; ++k) ASSERT_EQ(s[k], 0.0f) << k;
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.1f);
}

TEST(RenderJob, StemsWithoutClipsOrExtension) {
    TempDir dir;
    ProjectDoc none = project_named("x", 120.0);
    RenderRequest r = request_for(none, (dir.path / "out.wav").string(), "wav");
    r.stems = true;
    render_job(r);
    EXPECT_EQ(status_of(*r.records).second, "no tracks with clips to render");
    // The output path has no extension here, so the stem's ".ogg" has to come from the format.
    RenderRequest o = request_for(three_track_doc(), (dir.path / "out").string(), "ogg");
    o.stems = true;
    render_job(o);
    ASSERT_EQ(status_of(*o.records).first, JobState::Done) << status_of(*o.records).second;
    EXPECT_TRUE(fs::exists(dir.path / "out_01_Lead_Vox _2.ogg"));
}

TEST(RenderJob, BundleWriterFailureAndCrash) {
    TempDir dir;
    const std::string out = (dir.path / "song.wav").string();
    set_stems_bundle_writer([](DawEngine&, const std::string& folder, std::span<const BundleStem> stems, double,
                               double, double, std::uint32_t) {
        EXPECT_EQ(stems.size(), 2u);
        EXPECT_EQ(stems[0].relative_path, "audio/song_01_Lead_Vox _2.wav");
        EXPECT_TRUE(folder.ends_with("song bundle"));
        return WriteResult{true, "2 stems, 1 MIDI files, 0 instruments"};
    });
    RenderRequest r = request_for(three_track_doc(), out, "wav");
    r.stems = r.bundle = true;
    render_job(r);
    auto [state, text] = status_of(*r.records);
    ASSERT_EQ(state, JobState::Done) << text;
    EXPECT_EQ(text, "2 stems in " + (dir.path / "song bundle").string() + " (2 stems, 1 MIDI files, 0 instruments)");
    EXPECT_TRUE(fs::exists(dir.path / "song bundle" / "audio" / "song_03_Bass.wav"));

    // The return type has to be spelled out: the body only throws, so it would otherwise be
    // deduced as void. The exception must end up as a Failed state with a general message, without
    // the "boom" text and without taking the test program down.
    set_stems_bundle_writer([](DawEngine&, const std::string&, std::span<const BundleStem>, double, double, double,
                               std::uint32_t) -> WriteResult { throw std::runtime_error("boom"); });
    RenderRequest c = request_for(three_track_doc(), out, "wav");
    c.stems = c.bundle = true;
    auto rec = c.records;
    ASSERT_TRUE(start_render_job(std::move(c)));
    for (int i = 0; i < 3000 && rec->pending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status_of(*rec), std::make_pair(JobState::Failed, std::string("the render crashed")));
    set_stems_bundle_writer(nullptr);
}

// A synthesizer track playing a short phrase.
TrackDoc synth_track(const char* name, std::uint8_t key) {
    TrackDoc t;
    t.name = name;
    // An instrument is named here and the kind is left at its default, unlike audio_track, which
    // sets the kind and names no instrument.
    t.instrument = "synth";
    t.level = 0.7f;
    ClipDoc c;
    c.name = "phrase";
    c.len = 2.0;
    // The notes start at beats 0, 0.5 and 1.0 and climb four semitones each time: key 60 gives 60,
    // 64 and 68. All of them end inside the two-beat clip.
    for (int i = 0; i < 3; ++i) {
        NoteDoc n;
        n.start = 0.5 * i;
        n.len = 0.4;
        n.key = static_cast<std::uint8_t>(key + 4 * i);
        n.vel = 0.8f;
        c.midi_notes.push_back(n);
    }
    t.clips.push_back(c);
    return t;
}

// An outside reader's verdict on a file: true when the program is missing
// (nothing to ask) or accepts the file.
bool tool_accepts(const char* program, std::vector<std::string> args) {
    const auto path = testing::find_program(program);
    if (!path) return true;
    // The program's full path goes in front as the first argument. A run that gives no value
    // counts as the file being refused.
    args.insert(args.begin(), path->string());
    return testing::run_capture(args).has_value();
}

TEST(RenderJob, StemsBundleIsWrittenByTheProjectWriter) {
    TempDir dir;
    ProjectDoc d = project_named("song", 120.0);
    d.tracks.push_back(synth_track("Lead/Top", 60));
    d.tracks.push_back(audio_track("Drums", 0.0));
    TrackDoc pad = synth_track("Pad", 48);
    // Without clips the track has no stem, but it still has an instrument, so the bundle keeps its
    // patch and lists its stem as null.
    pad.clips.clear();
    d.tracks.push_back(pad);
    RenderRequest r = request_for(d, (dir.path / "song.wav").string(), "wav");
    r.stems = r.bundle = true;
    r.bit_depth = 16;
    render_job(r);
    auto [state, text] = status_of(*r.records);
    ASSERT_EQ(state, JobState::Done) << text;
    const fs::path bundle = dir.path / "song bundle";
    // Two tracks have clips and two have an instrument. The single MIDI file is the one for the
    // lead track; project.mid, checked further down, is not part of that count.
    EXPECT_EQ(text, "2 stems in " + bundle.string() + " (2 stems, 1 MIDI files, 2 instruments)");
    EXPECT_EQ(r.records->ticker.progress(), 1000u);

    // Stems: valid for sox, sounding, each one beat of music plus the tail.
    for (const char* stem : {"song_01_Lead_Top.wav", "song_02_Drums.wav"}) {
        const fs::path p = bundle / "audio" / stem;
        ASSERT_TRUE(fs::exists(p)) << stem;
        EXPECT_TRUE(tool_accepts("sox", {p.string(), "-n", "stat"})) << stem;
        auto dec = decode_audio_file(p.string());
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec)) << stem;
        const auto& s = std::get<DecodedAudio>(dec).stereo;
        // Both clips last two beats, one second at 120 BPM: 48000 frames plus 12000 for the tail,
        // times two channels, gives 120000 floats.
        EXPECT_EQ(s.size(), 2u * (48000 + 12000)) << stem;
        float peak = 0;
        for (float x : s) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.01f) << stem;
    }

    // params.json: valid JSON for an outside reader, naming the files written.
    const std::string params = slurp(bundle / "params.json");
    EXPECT_TRUE(tool_accepts("python3", {"-m", "json.tool", (bundle / "params.json").string()}));
    json::Value v = json::parse(params);
    const auto& tracks = v.find("tracks")->items();
    // The list holds one entry for each document track, including the one without a stem, so its
    // positions match the document's.
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].find("stem")->as_string(), "audio/song_01_Lead_Top.wav");
    EXPECT_EQ(tracks[0].find("patch")->as_string(), "instruments/01 Lead_Top.tovu");
    EXPECT_EQ(tracks[0].find("midi")->as_string(), "midi/01 Lead_Top.mid");
    EXPECT_EQ(tracks[1].find("stem")->as_string(), "audio/song_02_Drums.wav");
    EXPECT_TRUE(tracks[2].find("stem")->is_null());
    EXPECT_EQ(tracks[2].find("patch")->as_string(), "instruments/03 Pad.tovu");

    // The patches read back as the instrument's full state (to the three
    // decimals a patch text keeps).
    DawEngine e = build_offline_engine(48000.0f, d, std::nullopt, r.audio_cache);
    // Only the first and third tracks have an instrument; the second is audio and has no patch to
    // read back.
    for (std::size_t t : {0u, 2u}) {
        const std::string rel = tracks[t].find("patch")->as_string();
        auto file = read_patch_file((bundle / rel).string());
        // Index 0 holds the file's text, index 1 the error message printed on failure.
        ASSERT_EQ(file.index(), 0u) << std::get<1>(file);
        PatchText patch = parse_patch_text(std::get<0>(file));
        EXPECT_EQ(patch.type, "synth");
        const OwnedParams want = e.project.tracks[t].instrument->params_owned();
        ASSERT_EQ(patch.params.size(), want.size()) << rel;
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(patch.params[k].first, want[k].name);
            // Rounding to three decimals moves a value by at most half a thousandth, as when
            // 0.1234 is kept as 0.123. Names are compared position by position, so the order of
            // the parameters has to survive as well.
            EXPECT_NEAR(patch.params[k].second, want[k].value, 5e-4) << want[k].name;
        }
    }
    EXPECT_TRUE(fs::exists(bundle / "midi" / "project.mid"));
    EXPECT_TRUE(fs::exists(bundle / "README.txt"));
    EXPECT_TRUE(tool_accepts("unzip", {"-t", (bundle / "project.dawproject").string()}));
}

TEST(RenderJob, StemsBundleFailureKeepsTheStemsAndSaysWhy) {
    TempDir dir;
    fs::create_directories(dir.path / "song bundle");
    // A plain file takes the name the bundle needs for its MIDI folder. The temporary stream
    // closes at the end of this statement, so the obstacle is on disk before the job starts. The
    // stems go into "audio" before that point and must outlive the failure.
    std::ofstream(dir.path / "song bundle" / "midi") << "in the way";
    RenderRequest r = request_for(three_track_doc(), (dir.path / "song.wav").string(), "wav");
    r.stems = r.bundle = true;
    render_job(r);
    auto [state, text] = status_of(*r.records);
    EXPECT_EQ(state, JobState::Failed);
    EXPECT_NE(text.find("midi"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(dir.path / "song bundle" / "audio" / "song_01_Lead_Vox _2.wav"));
}

// A stems export that fails takes back the folders it made and that stayed
// empty; a folder that was there before stays, and so does one holding a
// stem that was written.
TEST(RenderJob, FailedStemsTakeBackTheEmptyFoldersTheyMade) {
    struct Case {
        const char* name;
        const char* before;  // folder made ahead of the export, below the test folder
        bool bundle;
        bool full_disk;      // else the stems are written and the bundle writer fails
        std::vector<const char*> left;  // below the test folder afterwards
        std::vector<const char*> gone;
    };
    // In the first case "new" and everything below it was made by the job and stayed empty, so the
    // whole chain goes. In the second only "audio" was made by the job, so it goes and the bundle
    // folder stays. In the last the stems were written before the writer failed, so their folders
    // are not empty and remain.
    const Case cases[] = {
        {"new bundle, full disk", "", true, true, {}, {"new"}},
        {"bundle folder there before", "new/song bundle", true, true, {"new/song bundle"}, {"new/song bundle/audio"}},
        {"plain stems, full disk", "", false, true, {}, {"new"}},
        {"bundle writer fails", "", true, false, {"new/song bundle/audio/song_03_Bass.wav"}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        // Missing parents are made as well, so in that case "new" also exists ahead of the export.
        if (*k.before) fs::create_directories(dir.path / k.before);
        if (!k.full_disk)
            set_stems_bundle_writer([](DawEngine&, const std::string&, std::span<const BundleStem>, double, double,
                                       double, std::uint32_t) { return WriteResult{false, "no room for the bundle"}; });
        RenderRequest r = request_for(three_track_doc(), (dir.path / "new" / "song.wav").string(), "wav");
        r.stems = true;
        r.bundle = k.bundle;
        if (k.full_disk)
            EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] {
                render_job(r);
                const auto [state, text] = status_of(*r.records);
                // Both the state and the reason are checked, so a job that failed for some other
                // cause would not pass as a full disk. The text is the system's message for a file
                // past its size limit.
                return state == JobState::Failed && text.find("File too large") != std::string::npos;
            })) << status_of(*r.records).second;
        else
            render_job(r);
        set_stems_bundle_writer(nullptr);
        EXPECT_EQ(status_of(*r.records).first, JobState::Failed);
        // The test folder was there before the export, so the clean-up has to stop below it even
        // when nothing else is left inside.
        EXPECT_TRUE(fs::is_directory(dir.path));
        for (const char* p : k.left) EXPECT_TRUE(fs::exists(dir.path / p)) << p;
        for (const char* p : k.gone) EXPECT_FALSE(fs::exists(dir.path / p)) << p;
    }
}

TEST(RenderJob, WriteFailuresAreReportedAndKeepTheTarget) {
    TempDir dir;
    // A folder that is not empty sits at the target path, and a file cannot take its place. The
    // job has to fail with a message and leave the folder's contents alone.
    fs::create_directories(dir.path / "taken.wav" / "inside");
    RenderRequest r = request_for(three_track_doc(), (dir.path / "taken.wav").string(), "wav");
    render_job(r);
    auto [state, text] = status_of(*r.records);
    EXPECT_EQ(state, JobState::Failed);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(r.records->ticker.progress(), 1000u);
    EXPECT_TRUE(fs::exists(dir.path / "taken.wav" / "inside"));
}

// A span longer than an offline render may last is refused before any
// file is opened, rather than written cut at four hours as if it were the
// whole song; a span just inside renders (checked without writing it).
TEST(RenderJob, SpansPastFourHoursAreRefused) {
    TempDir dir;
    const std::string out = (dir.path / "long.wav").string();
    for (double end : {28801.0, 2e9}) {  // beats at 120 BPM: 4 hours and half a second, 31 years
        RenderRequest r = request_for(three_track_doc(), out, "wav");
        // The clips still end at beat 3; it is the requested end alone that makes the span too
        // long.
        r.end_beat = end;
        render_job(r);
        EXPECT_EQ(status_of(*r.records),
                  std::make_pair(JobState::Failed, std::string("the render would last longer than 4 hours, the longest a render may be")))
            << end;
        EXPECT_FALSE(fs::exists(out));
    }
    AudioCache cache{{"mem:tone", tone_source()}};
    DawEngine e = build_offline_engine(48000.0f, three_track_doc(), std::nullopt, cache);
    // Four hours are 14400 s, or 28800 beats at 120 BPM. Exactly that length is allowed, and the
    // tail counts towards it, so another 0.01 s is refused.
    EXPECT_FALSE(offline_span_too_long(e, 0.0, 28800.0, 0.0));
    EXPECT_TRUE(offline_span_too_long(e, 0.0, 28800.0, 0.01));
    // The product is 691200000 frames, which still fits a 32-bit unsigned int.
    EXPECT_EQ(offline_frame_count(e, 0.0, 28800.0, 0.0), 14400u * 48000u);
}

TEST(RenderJob, SafeFileNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Letters and digits of any script are kept, as are hyphens and inner spaces; spaces at the
    // ends are cut. The dot is replaced too, so "a.b:c" becomes "a_b_c" and a track name cannot
    // add an extension of its own.
    for (const Case c : {Case{"Lead/Vox #2", "Lead_Vox _2"}, Case{"  Bass  ", "Bass"}, Case{"Über-Pad 3", "Über-Pad 3"},
                         Case{"鼓 kit", "鼓 kit"}, Case{"a.b:c", "a_b_c"}, Case{"", ""}, Case{"٣x", "٣x"}}) {
        EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
    }
}

TEST(WorkstationText, FolderHintAndTrackerFormats) {
    const std::string hint =
        " - if the folder exists, Windows Security > Ransomware protection may be blocking tovu.exe (allow it under "
        "Controlled folder access)";
    // The hint is added to a missing path and to a refused permission, which a blocked folder can
    // cause. The two messages after these come back unchanged.
    EXPECT_EQ(explain_fs_error("could not find x"), "could not find x" + hint);
    EXPECT_EQ(explain_fs_error("Permission denied"), "Permission denied" + hint);
    EXPECT_EQ(explain_fs_error("No space left on device"), "No space left on device");
    EXPECT_EQ(explain_fs_error("Not Found"), "Not Found");
    // Spaces around the extension, leading dots and letter case are ignored, so " .XM " is read as
    // "xm". An unknown extension gives no value instead of a default format.
    EXPECT_EQ(tracker_format_from_ext(" .XM "), 2);
    EXPECT_EQ(tracker_format_from_ext("..mptm"), 4);
    EXPECT_EQ(tracker_format_from_ext("mo3"), std::nullopt);
    EXPECT_EQ(tracker_format_from_ext(""), std::nullopt);
    // The field ends at its first zero byte, so the leftover bytes after "Kick" are not read. In
    // the second array the leading spaces and the trailing control byte are dropped. A start past
    // the end gives an empty text, and a length of 100 from index 2 is cut to the four bytes that
    // remain.
    const std::uint8_t field[] = {'K', 'i', 'c', 'k', 0, 'x', 'y', 'z', 1, 2, 3, 4};
    EXPECT_EQ(read_fixed_text(field, 0, 12), "Kick");
    const std::uint8_t padded[] = {' ', ' ', 'S', 'n', 'r', 7};
    EXPECT_EQ(read_fixed_text(padded, 0, 6), "Snr");
    EXPECT_EQ(read_fixed_text(padded, 9, 6), "");
    EXPECT_EQ(read_fixed_text(padded, 2, 100), "Snr");
    const std::vector<std::string> a = {"snare"}, b = {"sna"}, empty = {""};
    EXPECT_TRUE(name_matches_any(a, "SNARE"));
    // A pattern may match just a part of the name, and case does not matter: "sna" is found in
    // "SNARE".
    EXPECT_TRUE(name_matches_any(b, "SNARE"));
    EXPECT_TRUE(name_matches_any(empty, "anything"));
    EXPECT_FALSE(name_matches_any(a, "kick"));
    // Repeats of the group's name at the front of the sound's name are dropped whatever their
    // case, so "Kit Kit 808" leaves "808". A group that is "GM", or ends in it, is not shown.
    EXPECT_EQ(sound_label("kit", "Kit Kit 808"), "kit: 808");
    EXPECT_EQ(sound_label("GM", "Piano"), "Piano");
    EXPECT_EQ(sound_label("Electronic GM", "Saw"), "Saw");
    EXPECT_EQ(sound_label("fx", "Riser"), "fx: Riser");
    JobStage job;
    set_job_progress(job, 300, "decoding sample 1 of 4");
    EXPECT_EQ(job.progress.load(), 300u);
    EXPECT_EQ(job.stage, "decoding sample 1 of 4");
}

TEST(WorkstationText, TraitsOrdinalsAndPitchClasses) {
    using V = std::vector<std::string>;
    // The words do not follow the order of the fields: the fifth value picks the attack word and
    // the sixth the length word, while the fourth picks the brightness, which comes last. The
    // cases sit on the limits: a second value of 20 is in tune and 21 is not; a third of 0.5 is
    // metallic and 0.51 clashing.
    EXPECT_EQ(sound_traits_describe({true, 5, 0.4f, 3000, 30, 0.8f}),
              (V{"in tune", "metallic", "soft attack", "sustained", "bright"}));
    EXPECT_EQ(sound_traits_describe({false, 0, 0, 500, 200, 0.1f}), (V{"unpitched", "slow swell", "short", "dark"}));
    EXPECT_EQ(sound_traits_describe({true, 20, 0.5f, 700, 12, 0.55f}),
              (V{"in tune", "metallic", "soft attack", "decaying", "warm"}));
    EXPECT_EQ(sound_traits_describe({true, 21, 0.51f, 2200, 120, 0.15f}),
              (V{"out of tune with 12-tone", "clashing partials", "slow swell", "short", "bright"}));
    const V w1 = {"second", "chorus"}, w2 = {"2", "bars"}, w3 = {"twice"}, w4 = {"last"}, w5 = {"five"};
    // The flag tells an ordinal from a plain count: "second" and "2" both give 2, but only the
    // first sets it. "last" gives -1, and "twice" and "five" give no number.
    EXPECT_EQ(ordinal_word(w1, 0), std::make_pair(true, std::optional<int>(2)));
    EXPECT_EQ(ordinal_word(w2, 0), std::make_pair(false, std::optional<int>(2)));
    EXPECT_EQ(ordinal_word(w3, 0), std::make_pair(false, std::optional<int>()));
    EXPECT_EQ(ordinal_word(w4, 0), std::make_pair(true, std::optional<int>(-1)));
    EXPECT_EQ(ordinal_word(w5, 0).second, std::nullopt);
    // Bit 0 is C and each higher bit is a semitone up: bits 0, 4 and 7 are set here, giving C, E
    // and G. Below, bit 1 is spelled as a sharp and bit 10 as a flat.
    EXPECT_EQ(pitch_class_text(0b10010001), "C E G");
    EXPECT_EQ(pitch_class_text((1 << 1) | (1 << 10)), "C# Bb");
    EXPECT_EQ(pitch_class_text(0), "");
}

}  // namespace
}  // namespace tovu::daw
