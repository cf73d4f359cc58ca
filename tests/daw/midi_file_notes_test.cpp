/*
 * Checks the way from MIDI bytes to notes timed in seconds, and from there to a clip measured in
 * beats. Small files are built in memory with the track encoder, parsed, and compared with a table
 * of expected notes. The clip tests then convert seconds with a given tempo and also go through
 * files on disk, covering names, lengths and the limit on song length. Each stage returns either
 * its result or an error text, so the tests look at which of the two they hold before using it.
 */
#include "daw/import/midi_clip.h"
#include "daw/midi/midi_file_notes.h"
#include "daw/midi/smf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tovu::daw::midi {
namespace {

// The span borrows the string's memory, so the string must outlive it.
std::span<const std::uint8_t> byte_span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A parse error is reported as a failure here, since the empty list returned with it would
// otherwise match a case that expects no notes.
std::vector<TimedNote> notes_of(const std::string& bytes) {
    TimedNotesOutcome got = midi_bytes_notes(byte_span(bytes));
    if (auto* e = std::get_if<std::string>(&got)) {
        ADD_FAILURE() << *e;
        return {};
    }
    return std::get<std::vector<TimedNote>>(got);
}

// Each encoder becomes one track chunk, in the order given.
std::string smf(std::uint16_t format, std::uint16_t division, const std::vector<TrackEncoder>& tracks) {
    std::vector<std::string> chunks;
    for (const TrackEncoder& t : tracks) chunks.push_back(t.bytes());
    return encode_smf(format, division, chunks).bytes;
}

// Expected notes are written as start, length, key and velocity, with the times in seconds.
struct NotesCase {
    const char* what;
    std::string bytes;
    std::vector<TimedNote> want;
};

std::vector<NotesCase> notes_cases() {
    std::vector<NotesCase> cases;
    {
        // No tempo event: 120 BPM, so 480 ticks of 480 per quarter are 0.5 s.
        TrackEncoder t;
        t.channel(480, 0x90, 60, 100);
        t.channel(480, 0x80, 60, 0);
        t.end_of_track();
        cases.push_back({"default tempo", smf(0, 480, {t}), {{0.5f, 0.5f, 60, 100}}});
    }
    {
        // A slower tempo from the second beat on times what follows it.
        TrackEncoder t;
        t.channel(0, 0x90, 60, 90);
        // The first 480 ticks still run at the default 0.5 s per beat, so the note ends at 0.5 s.
        // From there a beat lasts 1 s: the second note starts at 0.5 + 1.0 = 1.5 s and lasts 1 s.
        t.tempo(480, 1000000);
        t.channel(0, 0x80, 60, 0);
        t.channel(480, 0x90, 62, 80);
        t.channel(480, 0x80, 62, 0);
        t.end_of_track();
        cases.push_back({"tempo change", smf(0, 480, {t}), {{0.0f, 0.5f, 60, 90}, {1.5f, 1.0f, 62, 80}}});
    }
    {
        // Format 1: the tempo track times the notes of the other tracks.
        TrackEncoder conductor, a, b;
        // A quarter of 96 ticks lasts 0.25 s, so the key 64 note starts at 0.25 s. The key 40 note
        // is listed first although its track comes later, because notes are ordered by start time.
        conductor.tempo(0, 250000);
        conductor.end_of_track();
        a.channel(96, 0x90, 64, 100);
        a.channel(96, 0x80, 64, 0);
        a.end_of_track();
        b.channel(0, 0x91, 40, 70);
        b.channel(192, 0x81, 40, 0);
        b.end_of_track();
        cases.push_back({"tempo track", smf(1, 96, {conductor, a, b}),
                         {{0.0f, 0.5f, 40, 70}, {0.25f, 0.25f, 64, 100}}});
    }
    {
        // 25 frames of 40 ticks: 1000 ticks a second; tempo events do not apply.
        TrackEncoder t;
        t.tempo(0, 1000000);
        t.channel(500, 0x90, 60, 100);
        t.channel(250, 0x80, 60, 0);
        t.end_of_track();
        // The high byte E7 is -25 as a signed number, the negative sign marking frame-based
        // timing, and the low byte 28 hex is 40 ticks per frame. Tick 500 is therefore 0.5 s.
        cases.push_back({"SMPTE timing", smf(0, 0xE728, {t}), {{0.5f, 0.25f, 60, 100}}});
    }
    {
        // Velocity 0 ends a note; a repeated key ends its earliest note
        // first; the same key on another channel is a note of its own.
        TrackEncoder t;
        t.channel(0, 0x90, 60, 100);
        t.channel(240, 0x90, 60, 50);
        t.channel(0, 0x92, 60, 30);
        // This off at tick 480 ends the note begun at 0, giving 0.5 s. The next one, at 720, ends
        // the note begun at 240, also 0.5 s.
        t.channel(240, 0x90, 60, 0);
        t.channel(240, 0x90, 60, 0);
        t.channel(0, 0x82, 60, 0);
        t.end_of_track();
        cases.push_back({"pairing", smf(0, 480, {t}),
                         {{0.0f, 0.5f, 60, 100}, {0.25f, 0.5f, 60, 50}, {0.25f, 0.5f, 60, 30}}});
    }
    {
        // A note never released lasts to the file's last event; an off
        // without an on is passed over.
        TrackEncoder t;
        t.channel(0, 0x80, 50, 0);
        t.channel(0, 0x90, 72, 127);
        t.channel(960, 0xB0, 7, 100);
        // The end-of-track event has a delta of its own that counts towards the file's length: 960
        // + 480 = 1440 ticks, or 1.5 s.
        t.end_of_track(480);
        cases.push_back({"unreleased", smf(0, 480, {t}), {{0.0f, 1.5f, 72, 127}}});
    }
    {
        TrackEncoder t;
        // A program change alone is a valid file; having no notes gives an empty list and not an
        // error.
        t.channel(0, 0xC0, 5);
        t.end_of_track();
        cases.push_back({"no notes", smf(0, 480, {t}), {}});
    }
    return cases;
}

TEST(MidiFileNotes, TicksBecomeSecondsAndNotesPair) {
    for (const NotesCase& c : notes_cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(notes_of(c.bytes), c.want);
    }
}

TEST(MidiFileNotes, ErrorsNameThePathOrTheParser) {
    const std::string missing = "/nonexistent-tovu-dir/song.mid";
    TimedNotesOutcome gone = midi_file_notes(missing);
    ASSERT_TRUE(std::holds_alternative<std::string>(gone));
    EXPECT_EQ(std::get<std::string>(gone), missing + ": No such file or directory");

    // The inputs are empty, plain text, and a complete header that announces one track with none
    // following. The last needs its explicit length of 14, because the string would otherwise end
    // at the first zero byte.
    for (const std::string& bad : {std::string(), std::string("not midi"), std::string("MThd\0\0\0\6\0\0\0\1\1\xE0", 14)}) {
        TimedNotesOutcome got = midi_bytes_notes(byte_span(bad));
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << bad;
        EXPECT_EQ(std::get<std::string>(got).rfind("midi parse: ", 0), 0u) << std::get<std::string>(got);
    }
}

}  // namespace
}  // namespace tovu::daw::midi

namespace tovu::daw {
namespace {

TEST(MidiClip, SecondsBecomeBeatsAtTheTempo) {
    // At 120 BPM a second is two beats, so the first note starts at beat 1 and lasts half a beat.
    // The other two come out shorter than 0.05 beats, the least length a note gets.
    const std::vector<midi::TimedNote> notes = {{0.5f, 0.25f, 60, 127}, {1.0f, 0.01f, 64, 0}, {2.0f, 0.0f, 67, 64}};
    Clip c = clip_from_timed_notes(notes, 120.0, 3.0, "riff");
    EXPECT_EQ(c.name, "riff");
    // The clip's position does not shift its notes, whose starts stay relative to the clip.
    EXPECT_DOUBLE_EQ(c.start, 3.0);
    EXPECT_FALSE(c.is_audio());
    ASSERT_EQ(c.notes.size(), 3u);
    EXPECT_DOUBLE_EQ(c.notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ(c.notes[0].len, 0.5);
    EXPECT_FLOAT_EQ(c.notes[0].vel, 1.0f);
    EXPECT_NEAR(c.notes[1].len, 0.05, 1e-12);  // 0.02 beats is lengthened
    EXPECT_FLOAT_EQ(c.notes[1].vel, 0.0f);
    EXPECT_NEAR(c.notes[2].len, 0.05, 1e-12);
    EXPECT_FLOAT_EQ(c.notes[2].vel, 64.0f / 127.0f);
    EXPECT_EQ(c.notes[2].key, 67);
    EXPECT_FLOAT_EQ(c.notes[2].cutoff, 0.5f);
    EXPECT_FLOAT_EQ(c.notes[2].reso, 0.5f);
    EXPECT_DOUBLE_EQ(c.len, 5.0);  // last end 4.05 rounded up

    struct LenCase {
        std::vector<midi::TimedNote> notes;
        double bpm;
        double len;
    };
    // A clip's length is its last note's end rounded up to whole beats, and at least one beat. An
    // end already on a beat is left alone: 1 s at 120 BPM gives 2, not 3.
    const LenCase lens[] = {
        {{}, 120.0, 1.0},                        // no notes
        {{{0.0f, 0.2f, 60, 100}}, 120.0, 1.0},   // shorter than a beat
        {{{0.0f, 1.0f, 60, 100}}, 120.0, 2.0},   // exactly two beats
        {{{0.0f, 1.0f, 60, 100}}, 90.0, 2.0},    // 1.5 beats
        {{{1.0f, 1.0f, 60, 100}}, 60.0, 2.0},
    };
    for (const LenCase& l : lens) EXPECT_DOUBLE_EQ(clip_from_timed_notes(l.notes, l.bpm, 0.0, "").len, l.len) << l.bpm;
}

TEST(MidiClip, FromAFileNamedAfterItsStem) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tovu-midiclip-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    midi::TrackEncoder t;
    t.channel(480, 0x90, 60, 100);
    t.channel(240, 0x80, 60, 0);
    t.end_of_track();
    const fs::path file = dir / "hook.take.mid";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // file is read.
    std::ofstream(file, std::ios::binary) << midi::encode_smf(0, 480, {t.bytes()}).bytes;

    auto made = clip_from_midi_file(file.string(), 120.0, 2.0);
    ASSERT_TRUE(std::holds_alternative<Clip>(made)) << std::get<std::string>(made);
    const Clip& c = std::get<Clip>(made);
    // Just the last extension is removed, so a dot inside the name survives.
    EXPECT_EQ(c.name, "hook.take");
    EXPECT_DOUBLE_EQ(c.start, 2.0);
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(c.notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ(c.notes[0].len, 0.5);

    std::ofstream(dir / "text.mid") << "hello";
    auto bad = clip_from_midi_file((dir / "text.mid").string(), 120.0, 0.0);
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad).rfind("midi parse: ", 0), 0u);
    auto folder = clip_from_midi_file(dir.string(), 120.0, 0.0);
    ASSERT_TRUE(std::holds_alternative<std::string>(folder));
    EXPECT_EQ(std::get<std::string>(folder), dir.string() + ": Is a directory");

    // Forty bytes holding one note for 67 million bars, or a clip placed to
    // end past 100,000 bars: refused rather than made.
    midi::TrackEncoder held;
    held.channel(0, 0x90, 60, 100);
    // With one tick per quarter this delta, the largest a MIDI file can hold, is 268,435,455
    // beats.
    held.channel(0x0FFFFFFF, 0x80, 60, 0);
    held.end_of_track();
    std::ofstream(dir / "held.mid", std::ios::binary) << midi::encode_smf(0, 1, {held.bytes()}).bytes;
    const std::string too_long = "the song is longer than 100,000 bars, the longest a song may be";
    // The limit is 400,000 beats, or 100,000 bars of four. The short file's clip is two beats
    // long, so placed at 399,999 it would end at 400,001.
    const std::pair<fs::path, double> refused[] = {{dir / "held.mid", 0.0}, {file, 399999.0}};
    for (const auto& [path, at] : refused) {
        auto got = clip_from_midi_file(path.string(), 120.0, at);
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << path;
        EXPECT_EQ(std::get<std::string>(got), too_long) << path;
    }
    // Ending exactly on the limit, 399,998 + 2 = 400,000, is still allowed.
    EXPECT_TRUE(std::holds_alternative<Clip>(clip_from_midi_file(file.string(), 120.0, 399998.0)));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw
