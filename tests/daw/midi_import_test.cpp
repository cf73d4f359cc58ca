/*
 * Builds small Standard MIDI Files in memory, imports them with read_midi_file and checks the
 * tracks, notes, curves, tempo map or error text that come back. Most tests hand lambdas to smf(),
 * which gives each one its own TrackEncoder and packs the encoded tracks into a file;
 * import_ok_result() or import_error() then unwraps the outcome. Times in the lambdas are delta
 * ticks, so the order of calls fixes the position of each event, and at the default division 480
 * ticks make one beat. Running status, sysex and malformed tracks are written as raw bytes and go
 * straight to encode_smf. The last test calls the curve helpers directly, without a file.
 */
#include "daw/midi/midi_import.h"
#include "daw/midi/smf_reader.h"
#include "daw/midi/smf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tovu::daw::midi {
namespace {

// The span only points into the string, so the string must outlive its use. A temporary argument
// works when the span is consumed within the same full expression.
std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using Build = std::function<void(TrackEncoder&)>;

// Adds the end-of-track event after each builder has run, so builders must not write their own. An
// encoding error fails the test but does not stop it, because a fatal ASSERT cannot be used in a
// function that returns a value.
std::string smf(std::vector<Build> tracks, std::uint16_t division = 480, std::uint16_t format = 1) {
    std::vector<std::string> chunks;
    for (const Build& b : tracks) {
        TrackEncoder e;
        b(e);
        e.end_of_track();
        chunks.push_back(e.bytes());
    }
    SmfBytes out = encode_smf(format, division, chunks);
    EXPECT_EQ(out.error, "");
    return out.bytes;
}

// ADD_FAILURE does not leave the test: after a parse error the caller goes on with a
// default-constructed result.
ImportResult import_ok_result(const std::string& bytes) {
    ImportOutcome o = read_midi_file(span_of(bytes));
    if (auto* err = std::get_if<std::string>(&o)) {
        ADD_FAILURE() << *err;
        return {};
    }
    return std::get<ImportResult>(o);
}

// The fallback text lacks the "midi parse:" prefix, so a corrupt file that is accepted by mistake
// still fails the message comparison.
std::string import_error(const std::string& bytes) {
    ImportOutcome o = read_midi_file(span_of(bytes));
    if (!std::holds_alternative<std::string>(o)) return "(no error)";
    return std::get<std::string>(o);
}

// d counts ticks from the previous event of the track, not from its start. Channels are zero-based
// and are OR-ed into the status byte, so ch must stay within 0..15: channel 9 gives 0x99.
void on(TrackEncoder& e, std::uint32_t d, std::uint8_t ch, std::uint8_t key, std::uint8_t vel = 100) {
    e.channel(d, 0x90 | ch, key, vel);
}
// Sends a real note-off status. The other form, a note-on with velocity 0, is covered by the
// running status test.
void off(TrackEncoder& e, std::uint32_t d, std::uint8_t ch, std::uint8_t key) { e.channel(d, 0x80 | ch, key, 0); }
void cc(TrackEncoder& e, std::uint32_t d, std::uint8_t ch, std::uint8_t n, std::uint8_t v) {
    e.channel(d, 0xB0 | ch, n, v);
}

TEST(MidiImport, Format0ChannelSplitGivesInstrumentNamedTracks) {
    auto piano_and_drums = [](TrackEncoder& e) {
        on(e, 0, 0, 60);
        on(e, 0, 9, 36);
        // The first off carries the whole 480 ticks and the second has delta 0, so both notes end
        // at tick 480, which is beat 1.0.
        off(e, 480, 0, 60);
        off(e, 0, 9, 36);
    };
    ImportResult r = import_ok_result(smf({piano_and_drums}, 480, 0));
    ASSERT_EQ(r.tracks.size(), 2u);
    EXPECT_EQ(r.tracks[0].name, "Acoustic Grand Piano");
    EXPECT_TRUE(r.tracks[0].melodic);
    EXPECT_EQ(r.tracks[0].channel, 0);
    EXPECT_FALSE(r.tracks[0].named);
    EXPECT_EQ(r.tracks[1].name, "Drums");
    EXPECT_FALSE(r.tracks[1].melodic);
    EXPECT_EQ(r.tracks[1].channel, 9);
    // Without a tempo event the importer reports no tempo at all rather than a default one.
    EXPECT_FALSE(r.tempo_bpm.has_value());
    EXPECT_TRUE(r.tempo_map.empty());
    EXPECT_DOUBLE_EQ(r.length_beats, 1.0);

    ImportResult named = import_ok_result(smf({[&](TrackEncoder& e) {
        // The padding and the control character must both vanish from the name. Since one named
        // track yields two parts here, the instrument is added in parentheses to tell them apart.
        e.track_name(0, "  Song\x01 ");
        piano_and_drums(e);
    }}, 480, 0));
    ASSERT_EQ(named.tracks.size(), 2u);
    EXPECT_EQ(named.tracks[0].name, "Song (Acoustic Grand Piano)");
    EXPECT_EQ(named.tracks[1].name, "Song (Drums)");
    EXPECT_TRUE(named.tracks[0].named);
}

TEST(MidiImport, SinglePartKeepsPlainTrackNameAndLaterNameEventsAreIgnored) {
    ImportResult r = import_ok_result(smf({[](TrackEncoder& e) {
        e.track_name(0, " \t ");  // empty after trimming: a later name may still set it
        e.track_name(0, "Lead");
        e.track_name(0, "Other");
        on(e, 0, 2, 64);
        off(e, 240, 2, 64);
    }}));
    ASSERT_EQ(r.tracks.size(), 1u);
    EXPECT_EQ(r.tracks[0].name, "Lead");
    EXPECT_EQ(r.tracks[0].channel, 2);
}

TEST(MidiImport, ProgramChangeSplitsPartsAndHeldNoteStaysInFirst) {
    ImportResult r = import_ok_result(smf({[](TrackEncoder& e) {
        on(e, 0, 0, 60);
        // The program changes at tick 240 while key 60 still sounds. That note belongs to the
        // program in force when it started and keeps its full 480 ticks, so its length is 1.0 and
        // not 0.5.
        e.channel(240, 0xC0, 33);
        on(e, 0, 0, 62);
        off(e, 240, 0, 60);
        off(e, 0, 0, 62);
    }}));
    ASSERT_EQ(r.tracks.size(), 2u);
    EXPECT_EQ(r.tracks[0].program, 0);
    ASSERT_EQ(r.tracks[0].notes.size(), 1u);
    EXPECT_EQ(r.tracks[0].notes[0].key, 60);
    EXPECT_DOUBLE_EQ(r.tracks[0].notes[0].len, 1.0);
    EXPECT_EQ(r.tracks[1].program, 33);
    EXPECT_EQ(r.tracks[1].name, "Finger Bass");
    ASSERT_EQ(r.tracks[1].notes.size(), 1u);
    EXPECT_EQ(r.tracks[1].notes[0].key, 62);
}

TEST(MidiImport, RunningStatusAndRepeatedKeysPairFirstInFirstOut) {
    // Hand-written track: one status byte, then data pairs only.
    std::string track = std::string("\x00\x90\x3C\x50", 4) +  // on 60 vel 80
                        std::string("\x60\x3C\x28", 3) +      // on 60 vel 40 (running status)
                        std::string("\x60\x3C\x00", 3) +      // velocity 0: off (first)
                        std::string("\x60\x3C\x00", 3) +      // off (second)
                        std::string("\x00\xFF\x2F\x00", 4);
    // The track already has its own end-of-track event, so smf() is bypassed. At 96 ticks a beat,
    // 0x60 is one beat: the ons fall on beats 0 and 1, the offs on 2 and 3. Pairing first in,
    // first out gives lengths 2 and 2; pairing the latest note first would give 3 and 1.
    SmfBytes f = encode_smf(0, 96, {track});
    ImportResult r = import_ok_result(f.bytes);
    ASSERT_EQ(r.tracks.size(), 1u);
    const auto& n = r.tracks[0].notes;
    ASSERT_EQ(n.size(), 2u);
    EXPECT_DOUBLE_EQ(n[0].start, 0.0);
    EXPECT_DOUBLE_EQ(n[0].len, 2.0);
    EXPECT_FLOAT_EQ(n[0].vel, 80.0f / 127.0f);
    EXPECT_DOUBLE_EQ(n[1].start, 1.0);
    EXPECT_DOUBLE_EQ(n[1].len, 2.0);
    EXPECT_FLOAT_EQ(n[1].vel, 40.0f / 127.0f);
}

TEST(MidiImport, SustainPedalHoldsReleasedNotesExceptOnDrumChannel) {
    // The pedal goes down before the note, the key is released at beat 1, and the last events fall
    // at tick 480 + 960 = 1440, which is beat 3.
    auto run = [](std::uint8_t ch, bool lift) {
        return import_ok_result(smf({[&](TrackEncoder& e) {
            cc(e, 0, ch, 64, 127);
            on(e, 0, ch, 60);
            off(e, 480, ch, 60);
            // The comma operator keeps both calls under the else. The extra note only moves the
            // end of the track; key 60 starts earlier and so stays notes[0].
            if (lift) cc(e, 960, ch, 64, 0);
            else on(e, 960, ch, 30), off(e, 0, ch, 30);  // the track goes on to beat 3
        }}));
    };
    EXPECT_DOUBLE_EQ(run(0, true).tracks[0].notes[0].len, 3.0);   // until the pedal comes up
    EXPECT_DOUBLE_EQ(run(0, false).tracks[0].notes[0].len, 3.0);  // until the track ends
    EXPECT_DOUBLE_EQ(run(9, true).tracks[0].notes[0].len, 1.0);   // drums ignore the pedal
}

TEST(MidiImport, ShortNotesAndNotesWithoutOffs) {
    ImportResult r = import_ok_result(smf({[](TrackEncoder& e) {
        off(e, 0, 0, 70);  // stray off: ignored
        on(e, 0, 0, 60);
        off(e, 0, 0, 60);  // zero length
        on(e, 0, 0, 61);
        off(e, 10, 0, 61);  // 10/480 beat
        on(e, 0, 0, 62);    // never released: ends with the track
        // This controller event is here for its delta: it puts the end of the track 960 ticks
        // after key 62 starts at tick 10, so that note lasts 2.0 beats.
        e.channel(960, 0xB0, 1, 0);
    }}));
    const auto& n = r.tracks[0].notes;
    ASSERT_EQ(n.size(), 3u);
    // Notes shorter than 0.05 beat are lengthened to it: the zero-length one, and the one of
    // 10/480 = 0.021 beat.
    EXPECT_DOUBLE_EQ(n[0].len, 0.05);
    EXPECT_DOUBLE_EQ(n[1].len, 0.05);
    EXPECT_EQ(n[2].key, 62);
    // Compared with a tolerance because start and end, 10/480 and 970/480, have no exact binary
    // form.
    EXPECT_NEAR(n[2].len, 2.0, 1e-12);
}

TEST(MidiImport, BendRangeFollowsPitchBendSensitivityOnly) {
    struct Case {
        std::uint8_t lsb;
        float range;
    };
    for (Case c : {Case{0, 12.0f}, Case{1, 2.0f}}) {
        ImportResult r = import_ok_result(smf({[&](TrackEncoder& e) {
            // Controllers 101 and 100 select a registered parameter and controller 6 then sets its
            // value, so the selection has to come first. Parameter 0 is the bend range, here 12
            // semitones; with parameter 1 selected the same data entry must leave the range at its
            // default of 2.
            cc(e, 0, 0, 101, 0);
            cc(e, 0, 0, 100, c.lsb);
            cc(e, 0, 0, 6, 12);
            on(e, 0, 0, 60);
            off(e, 480, 0, 60);
        }}));
        // The cast prints the number; a uint8_t would be streamed as a character.
        EXPECT_FLOAT_EQ(r.tracks[0].bend_range, c.range) << int(c.lsb);
    }
    ImportResult clamped = import_ok_result(smf({[&](TrackEncoder& e) {
        cc(e, 0, 0, 101, 0);
        cc(e, 0, 0, 100, 0);
        cc(e, 0, 0, 6, 99);
        on(e, 0, 0, 60);
        off(e, 480, 0, 60);
    }}));
    // A requested range of 99 semitones is limited to 24.
    EXPECT_FLOAT_EQ(clamped.tracks[0].bend_range, 24.0f);
}

TEST(MidiImport, VolumeLevelAndLanes) {
    ImportResult one = import_ok_result(smf({[](TrackEncoder& e) {
        cc(e, 0, 0, 7, 50);
        on(e, 0, 0, 60);
        off(e, 480, 0, 60);
    }}));
    // The divisor is 100/127, so controller value 100 means level 1.0 and 50 gives 0.5. A volume
    // that is set once, before the note, goes into the level and leaves no lane.
    EXPECT_NEAR(one.tracks[0].level, (50.0 / 127.0) / 0.78740156, 1e-6);
    EXPECT_TRUE(one.tracks[0].volume_points.empty());

    ImportResult lane = import_ok_result(smf({[](TrackEncoder& e) {
        cc(e, 0, 0, 7, 100);
        cc(e, 0, 0, 10, 0);
        on(e, 0, 0, 60);
        // With a second value at beat 1 the volume becomes a lane of two points, while the level
        // still comes from the first value, 100. Pan runs from -1 at controller value 0 to +1 at
        // 127.
        cc(e, 480, 0, 7, 40);
        cc(e, 0, 0, 10, 127);
        off(e, 480, 0, 60);
    }}));
    const ImportedTrack& t = lane.tracks[0];
    EXPECT_NEAR(t.level, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(t.pan, -1.0f);
    ASSERT_EQ(t.volume_points.size(), 2u);
    EXPECT_DOUBLE_EQ(t.volume_points[1].first, 1.0);
    ASSERT_EQ(t.pan_points.size(), 2u);
    EXPECT_FLOAT_EQ(t.pan_points[0].second, -1.0f);
    EXPECT_FLOAT_EQ(t.pan_points[1].second, 1.0f);
}

TEST(MidiImport, MonophonicBendBecomesPerNoteSemitonesChordBendBecomesLane) {
    auto bend = [](TrackEncoder& e, std::uint32_t d, int value) {
        // Pitch bend is a 14-bit value sent low seven bits first: 8192, the centre, becomes 0 and
        // 64, and 16383 becomes 127 and 127.
        e.channel(d, 0xE0, static_cast<std::uint8_t>(value & 127), static_cast<std::uint8_t>(value >> 7));
    };
    ImportResult mono = import_ok_result(smf({[&](TrackEncoder& e) {
        on(e, 0, 0, 60);
        bend(e, 240, 16383);
        off(e, 240, 0, 60);
        // The bend returns to centre at the same tick as the next note but ahead of it, so key 62
        // starts unbent and gets no curve.
        bend(e, 0, 8192);
        on(e, 0, 0, 62);
        off(e, 480, 0, 62);
    }}));
    const ImportedTrack& m = mono.tracks[0];
    EXPECT_TRUE(m.bend_points.empty());
    ASSERT_EQ(m.notes[0].bend.size(), 2u);
    EXPECT_FLOAT_EQ(m.notes[0].bend[0].v, 0.0f);
    EXPECT_FLOAT_EQ(m.notes[0].bend[1].t, 0.5f);
    EXPECT_NEAR(m.notes[0].bend[1].v, (16383 - 8192) / 8192.0 * 2.0, 1e-4);  // semitones at range 2
    EXPECT_TRUE(m.notes[1].bend.empty());

    ImportResult chord = import_ok_result(smf({[&](TrackEncoder& e) {
        on(e, 0, 0, 60);
        on(e, 0, 0, 64);
        bend(e, 240, 16383);
        off(e, 240, 0, 60);
        off(e, 0, 0, 64);
    }}));
    // Two notes sounding together share the channel's bend, so it goes to the track's lane instead
    // of the notes. Lane values are a share of the full bend, near 1.0 here, where a note's curve
    // holds semitones. No point is added at beat 0.
    const ImportedTrack& c = chord.tracks[0];
    EXPECT_TRUE(c.notes[0].bend.empty());
    ASSERT_EQ(c.bend_points.size(), 1u);
    EXPECT_DOUBLE_EQ(c.bend_points[0].first, 0.5);
    EXPECT_NEAR(c.bend_points[0].second, 1.0f, 1e-4);
}

TEST(MidiImport, PressureAndTimbreCurvesSliceIntoNotes) {
    ImportResult r = import_ok_result(smf({[](TrackEncoder& e) {
        on(e, 0, 0, 60);
        e.channel(240, 0xA0, 60, 127);  // key pressure on 60
        e.channel(0, 0xD0, 64);         // channel pressure: used by notes without key pressure
        cc(e, 0, 0, 74, 0);
        // Written after the pressure and controller events of the same tick, so this note starts
        // with their values already in force.
        on(e, 0, 0, 67);
        off(e, 240, 0, 60);
        off(e, 0, 0, 67);
    }}));
    const auto& n = r.tracks[0].notes;
    ASSERT_EQ(n.size(), 2u);
    // Key 60 has key pressure of its own, so the channel pressure at the same tick adds no third
    // point.
    ASSERT_EQ(n[0].press.size(), 2u);
    EXPECT_FLOAT_EQ(n[0].press[1].v, 1.0f);
    ASSERT_EQ(n[0].timbre.size(), 2u);
    // Timbre starts from 0.5 until controller 74 arrives, then drops to 0.
    EXPECT_FLOAT_EQ(n[0].timbre[0].v, 0.5f);
    EXPECT_FLOAT_EQ(n[0].timbre[1].v, 0.0f);
    // The second note starts with the channel pressure already in force.
    ASSERT_EQ(n[1].press.size(), 1u);
    EXPECT_NEAR(n[1].press[0].v, 64.0f / 127.0f, 1e-6);
}

TEST(MidiImport, TempoMapMergesCloseEventsAndStartsAtZero) {
    struct Case {
        std::vector<std::pair<std::uint32_t, double>> events;  // (tick, bpm)
        std::vector<TempoPoint> want;
    };
    // First case: of two events at tick 0 the later wins, and 90.005 is too close to 90 to earn a
    // point. Second: the first event falls at 3840/480 = beat 8, so a point with the same tempo is
    // put at beat 0. Third: a real change at 960/480 = beat 2 is kept.
    std::vector<Case> cases = {
        {{{0, 120.0}, {0, 90.0}, {1920, 90.005}}, {{0.0, 90.0}}},
        {{{3840, 100.0}}, {{0.0, 100.0}, {8.0, 100.0}}},
        {{{0, 120.0}, {960, 60.0}}, {{0.0, 120.0}, {2.0, 60.0}}},
    };
    for (const Case& c : cases) {
        ImportResult r = import_ok_result(smf({[&](TrackEncoder& e) {
            std::uint32_t at = 0;
            for (auto [tick, bpm] : c.events) {
                // Tempo is stored as whole microseconds per beat, so 90 BPM becomes 666667 and
                // reads back as 89.99996, hence the 0.001 tolerance below. The events must be
                // listed in rising tick order, because the unsigned subtraction would wrap.
                e.tempo(tick - at, static_cast<std::uint32_t>(std::lround(60000000.0 / bpm)));
                at = tick;
            }
        }}));
        ASSERT_EQ(r.tempo_map.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_DOUBLE_EQ(r.tempo_map[i].beat, c.want[i].beat);
            EXPECT_NEAR(r.tempo_map[i].bpm, c.want[i].bpm, 0.001);
        }
        ASSERT_TRUE(r.tempo_bpm.has_value());
        EXPECT_NEAR(*r.tempo_bpm, c.want[0].bpm, 0.001);
    }
}

TEST(MidiImport, TimingDivisors) {
    struct Case {
        std::uint16_t division;
        std::uint32_t ticks;
        double beats;
    };
    // A division with its top bit set holds a negative frame rate in the high byte and ticks per
    // frame in the low byte. 0xE728 is -25 and 40, or 1000 ticks a second; with no tempo event a
    // beat lasts half a second, so 500 ticks. 0xE250 is -30 and 80, or 2400 ticks a second and
    // 1200 a beat.
    for (Case c : {Case{0xE728, 500, 1.0},  // 25 fps x 40 ticks: 500 ticks a beat
                   Case{0xE250, 30 * 80 / 2, 1.0},
                   Case{0, 7, 7.0},  // division 0 counts as 1
                   Case{1, 7, 7.0}, Case{96, 48, 0.5}}) {
        ImportResult r = import_ok_result(smf({[&](TrackEncoder& e) {
            on(e, c.ticks, 0, 60);
            off(e, c.ticks, 0, 60);
        }}, c.division));
        ASSERT_EQ(r.tracks.size(), 1u) << c.division;
        EXPECT_NEAR(r.tracks[0].notes[0].start, c.beats, 1e-9) << c.division;
    }
}

TEST(MidiImport, BankSelectAndDrumPartsIgnoreProgram) {
    ImportResult r = import_ok_result(smf({[](TrackEncoder& e) {
        cc(e, 0, 0, 32, 5);
        cc(e, 0, 0, 0, 3);
        cc(e, 0, 0, 32, 7);  // low bank only while the bank is 0
        on(e, 0, 0, 60);
        off(e, 10, 0, 60);
        on(e, 0, 9, 36);
        // A program change on the drum channel between two hits must not split the part: both
        // notes stay in the one drum track.
        e.channel(0, 0xC9, 40);
        on(e, 0, 9, 38);
        off(e, 10, 9, 36);
        off(e, 0, 9, 38);
    }}));
    ASSERT_EQ(r.tracks.size(), 2u);
    EXPECT_EQ(r.tracks[0].bank, 3);
    EXPECT_EQ(r.tracks[1].notes.size(), 2u);
}

TEST(MidiImport, CorruptFilesGiveParseErrors) {
    std::string good = smf({[](TrackEncoder& e) {
        on(e, 0, 0, 60);
        off(e, 480, 0, 60);
    }});
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // The patched offsets follow the file layout: header length in bytes 4 to 7, track count in 10
    // and 11, division in 12 and 13, then the first track's tag at 14 and its length in 18 to 21,
    // high byte first.
    std::string huge_chunk = good;
    huge_chunk[18] = '\x7F';  // track length near 2 GiB
    std::string bad_header = good;
    bad_header[7] = 2;  // header chunk shorter than six bytes
    std::string bad_fps = good;
    bad_fps[12] = static_cast<char>(0xE9);  // -23 frames per second
    std::string extra_tracks = good;
    extra_tracks[11] = 5;
    std::string stray_data = encode_smf(0, 96, {std::string("\x00\x3C\x40", 3)}).bytes;
    // The length bytes decode to 33554431, yet the track ends right after them.
    std::string huge_meta = encode_smf(0, 96, {std::string("\x00\xFF\x03\x8F\xFF\xFF\x7F", 7)}).bytes;
    // A delta time may take at most four bytes; here the fourth still has its continuation bit
    // set.
    std::string long_delta = encode_smf(0, 96, {std::string("\x81\x81\x81\x81\x00\x90\x3C\x40", 8)}).bytes;
    std::string status_inside = encode_smf(0, 96, {std::string("\x00\x90\x3C\x90", 4)}).bytes;
    std::vector<Case> cases = {
        {"text", "hello, this is not a MIDI file", "midi parse: not a standard MIDI file (no MThd header)"},
        {"empty", "", "midi parse: not a standard MIDI file (no MThd header)"},
        {"header only", good.substr(0, 14), "midi parse: expected 1 tracks, found 0"},
        {"truncated track", good.substr(0, good.size() - 3), "midi parse: chunk length"},
        {"huge chunk length", huge_chunk, "midi parse: chunk length"},
        {"short header", bad_header, "midi parse: header chunk too short"},
        {"unknown frame rate", bad_fps, "midi parse: unknown timecode frame rate 23"},
        {"missing tracks", extra_tracks, "midi parse: expected 5 tracks, found 1"},
        {"data without status", stray_data, "midi parse: track 1: data byte without a status"},
        {"huge meta length", huge_meta, "midi parse: track 1: meta event length past end of track"},
        {"five-byte delta", long_delta, "midi parse: track 1: bad or truncated delta time"},
        {"status inside message", status_inside, "midi parse: track 1: status byte inside a channel message"},
    };
    for (const Case& c : cases) {
        std::string err = import_error(c.bytes);
        // rfind with position 0 tests for a prefix, so a message may go on with details that the
        // table leaves out.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.name << ": " << err;
    }
    // Every prefix of a good file is either read or refused, never a crash.
    for (std::size_t n = 0; n <= good.size(); ++n) (void)read_midi_file(span_of(good.substr(0, n)));
}

TEST(MidiImport, UnknownChunksAreSkippedAndSysexIgnored) {
    std::string track = std::string("\x00\xF0\x03\x7E\x7F\xF7", 6) + std::string("\x00\x90\x3C\x40", 4) +
                        std::string("\x60\x80\x3C\x00", 4) + std::string("\x00\xFF\x2F\x00", 4);
    SmfBytes f = encode_smf(0, 96, {track});
    // The header chunk takes 14 bytes, so the unknown chunk lands between it and the track. Its
    // length field says 2, matching "zz"; the importer must step over it and still find the one
    // track the header promises.
    std::string bytes = f.bytes.substr(0, 14) + "XTRA" + std::string("\x00\x00\x00\x02zz", 6) + f.bytes.substr(14);
    ImportResult r = import_ok_result(bytes);
    ASSERT_EQ(r.tracks.size(), 1u);
    EXPECT_DOUBLE_EQ(r.tracks[0].notes[0].len, 1.0);
}

TEST(MidiCurves, CurveSliceAndThinPoints) {
    std::vector<std::pair<double, float>> pts = {{0.0, 0.2f}, {1.5, 0.6f}, {3.0, 0.9f}};
    auto s = curve_slice(pts, 1.0, 1.0, 0.0f);
    ASSERT_EQ(s.size(), 2u);
    // The slice opens with the value in force at its start, held from the point at 0.0 and not
    // interpolated. Later times count from the slice start, so 1.5 becomes 0.5, and the point at
    // 3.0 lies outside.
    EXPECT_EQ(s[0], (ExprPoint{0.0f, 0.2f}));
    EXPECT_EQ(s[1], (ExprPoint{0.5f, 0.6f}));
    EXPECT_TRUE(curve_slice({}, 0.0, 1.0, 0.5f).empty());
    std::vector<std::pair<double, float>> flat = {{0.0, 0.50005f}};
    // A curve that stays within a tiny distance of the default, here 0.00005, counts as no curve.
    EXPECT_TRUE(curve_slice(flat, 0.0, 1.0, 0.5f).empty());

    // At equal times the later value wins, so 0.6 replaces 0.5. The 0.602 point is dropped as too
    // close in value, and so is the one only 0.03 later and 0.02 higher than the kept point, which
    // is also listed out of time order.
    auto t = thin_points({{0.0, 0.5f}, {0.0, 0.6f}, {1.0, 0.602f}, {0.03, 0.62f}, {2.0, 0.9f}});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], (std::pair<double, float>{0.0, 0.6f}));
    EXPECT_EQ(t[1], (std::pair<double, float>{2.0, 0.9f}));
}

}  // namespace
}  // namespace tovu::daw::midi
