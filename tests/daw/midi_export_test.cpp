/*
 * Checks MIDI export from project to bytes: notes and curves become events at 480 ticks per beat,
 * events become track chunks, and chunks become a file. The early tests compare exact hex or event
 * lists, because the order of events within one tick matters as much as their values. Later ones
 * walk the written chunks or read the files back through the parser to compare channels, tempo
 * maps and note positions. Failures are expected as error text, in the returned file or from the
 * function that writes to disk.
 */
#include "daw/midi/midi_export.h"
#include "daw/midi/smf_writer.h"
#include "daw/bundle/bundle_midi.h"
#include "daw/midi/smf_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine_fixtures.h"

namespace tovu::daw::midi {
namespace {

// The loop variable must be unsigned: a byte such as E0 held in a signed char would be negative,
// and the shift would index outside the digit table.
std::string hex(const std::string& b) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

using test::make_note;

// Builds a track with one four-beat clip at beat 0. The kind matters to the export, since "drums"
// leads to a different channel from the default "synth".
Track midi_track(const std::string& name, std::vector<Note> notes, std::string kind = "synth") {
    Track t = track_new(name, false, 0, nullptr);
    t.instrument_kind = std::move(kind);
    Clip c = clip_new("c", 0, 4);
    c.notes = std::move(notes);
    t.clips.push_back(std::move(c));
    return t;
}

TEST(MidiExport, SingleTrackBytes) {
    Project p = project_new();
    // Two notes on at 0 share the running status; the note on at 480
    // follows the note off of the same key at that tick.
    p.tracks.push_back(
        midi_track("A", {make_note(0, 1, 60, 1.0f), make_note(0, 1, 64, 0.5f), make_note(1, 1, 60, 0.0f)}));
    MidiFile f = track_midi_bytes(p, 0);
    ASSERT_TRUE(f.ok()) << f.error;
    // The track length 28 hex is 40 bytes, counted from the tempo event to the end of track. The
    // delta 83 60 is 3 * 128 + 96 = 480 ticks. Velocity 0.0 is written as 01, because a note on
    // with velocity 0 would be read as a note off.
    EXPECT_EQ(hex(f.bytes),
              "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 "
              "4D 54 72 6B 00 00 00 28 "
              "00 FF 51 03 07 A1 20 "
              "00 FF 03 01 41 "
              "00 90 3C 7F "
              "00 40 3F "
              "83 60 80 3C 00 "
              "00 40 00 "
              "00 90 3C 01 "
              "83 60 80 3C 00 "
              "00 FF 2F 00");
    EXPECT_EQ(track_midi_bytes(p, 1).error, "no such track");
}

TEST(MidiExport, ShortNotesAndLateNotes) {
    // The clip starts at beat 8, so its notes are offset by 8 * 480 = 3840 ticks. It is two beats
    // long, which puts the note at beat 3 past its end.
    Clip c = clip_new("c", 8, 2);
    c.notes = {make_note(0, 0.01, 60, 1), make_note(3, 1, 62, 1)};
    std::vector<Clip> clips{c};
    auto ev = build_track_events(clips, false);
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].tick, 3840u);
    EXPECT_EQ(ev[1].tick, 3840u + 14);  // 0.03 beat, 14.4 ticks rounded
    // The late note is kept (0.03 beat long) without drop_late, dropped with it.
    EXPECT_EQ(ev[2].tick, 5280u);
    EXPECT_EQ(ev[3].tick, 5280u + 14);
    EXPECT_EQ(build_track_events(clips, true).size(), 2u);
}

TEST(MidiExport, BendCurveAndRange) {
    Note n = make_note(0, 1, 60, 1);
    // The curve rises to 24 semitones within the note's single beat. The bend range sent below is
    // also 24, so the top of the curve uses the full 14-bit value.
    n.bend = {{0, 0}, {1, 24}};
    n.timbre = {{0, 0.5f}};
    Clip c = clip_new("c", 0, 4);
    c.notes = {n, make_note(1, 1, 62, 1)};
    std::vector<Clip> clips{c};
    auto ev = build_track_events(clips, false);
    // Six range controllers at tick 0 first.
    const int rpn[6][2] = {{101, 0}, {100, 0}, {6, 24}, {38, 0}, {101, 127}, {100, 127}};
    // Controllers 101 and 100 select the bend range, 6 and 38 set it to 24 semitones and 0 cents,
    // and the closing 127 pair deselects it so that later data entry cannot change the range by
    // accident.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ev[i].kind, ExportEvent::Controller);
        EXPECT_EQ(ev[i].a, rpn[i][0]);
        EXPECT_EQ(ev[i].b, rpn[i][1]);
    }
    // Start values before the note on.
    EXPECT_EQ(ev[6].kind, ExportEvent::PitchBend);
    // 8192 is the centre of the 14-bit bend range 0..16383, and timbre 0.5 becomes 64 on the
    // 0..127 scale.
    EXPECT_EQ(ev[6].b, 8192);
    EXPECT_EQ(ev[7].kind, ExportEvent::Controller);
    EXPECT_EQ(ev[7].b, 64);
    EXPECT_EQ(ev[8].kind, ExportEvent::NoteOn);
    // At tick 480: note off, bend reset, timbre reset, then the next note on.
    std::vector<ExportEvent> at480;
    // This order keeps the notes apart: a reset before the note off would jump the pitch of the
    // ending note, and one after the next note on would let that note start bent.
    for (const auto& e : ev)
        if (e.tick == 480) at480.push_back(e);
    ASSERT_EQ(at480.size(), 4u);
    EXPECT_EQ(at480[0].kind, ExportEvent::NoteOff);
    EXPECT_EQ(at480[1].kind, ExportEvent::PitchBend);
    EXPECT_EQ(at480[1].b, 8192);
    EXPECT_EQ(at480[2].kind, ExportEvent::Controller);
    EXPECT_EQ(at480[2].b, 64);
    EXPECT_EQ(at480[3].kind, ExportEvent::NoteOn);
    // The last sample at tick 479 reaches the full bend.
    bool full = false;
    // Each bend at this tick overwrites the flag, so the last one decides. Tick 480 already holds
    // the reset, which is why the peak must arrive one tick earlier.
    for (const auto& e : ev)
        if (e.tick == 479 && e.kind == ExportEvent::PitchBend) full = e.b == 16383;
    EXPECT_TRUE(full);
}

TEST(MidiExport, ProjectChannels) {
    Project p = project_new();
    Track audio = track_new("audio", true, 0, nullptr);
    p.tracks.push_back(std::move(audio));
    p.tracks.push_back(midi_track("drums", {make_note(0, 1, 36, 1)}, "drums"));
    for (int i = 0; i < 12; ++i)
        p.tracks.push_back(midi_track("m" + std::to_string(i), {make_note(0, 1, 60, 1)}));
    // The audio track and this track without notes produce no chunk: of fifteen tracks thirteen
    // are written, plus the leading name track.
    p.tracks.push_back(midi_track("empty", {}));
    MidiFile f = project_midi_bytes(p);
    ASSERT_TRUE(f.ok());
    // Header: format 1, 14 chunks (name track, drums, twelve melodic).
    EXPECT_EQ(hex(f.bytes.substr(8, 6)), "00 01 00 0E 01 E0");
    std::vector<int> channels;
    // The file header takes 14 bytes: a four-letter tag, a four-byte length and six bytes of data.
    std::size_t pos = 14;
    int chunk = 0;
    while (pos < f.bytes.size()) {
        std::uint32_t len = 0;
        // Chunk lengths are stored with the high byte first. The cast to unsigned keeps bytes of
        // 80 hex and above from being sign-extended into the sum.
        for (int k = 4; k < 8; ++k) len = (len << 8) | static_cast<unsigned char>(f.bytes[pos + k]);
        std::string body = f.bytes.substr(pos + 8, len);
        if (chunk > 0) {
            // The first channel message follows the name meta event.
            std::size_t name_len = static_cast<unsigned char>(body[3]);
            // The body begins 00 FF 03, the name length and the name. Byte 4 + name_len is the
            // next delta, the byte after it is the status, and the status's low four bits are the
            // channel.
            channels.push_back(static_cast<unsigned char>(body[4 + name_len + 1]) & 0x0F);
        }
        pos += 8 + len;
        ++chunk;
    }
    EXPECT_EQ(chunk, 14);
    // Drums take channel 9, counted from zero, and melodic tracks skip it: the ninth gets 8 and
    // the tenth gets 10. Fifteen melodic channels exist, so index 15 starts over at 0.
    EXPECT_EQ(channels, (std::vector<int>{9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}));
    EXPECT_EQ(melodic_channel(14), 15);
    EXPECT_EQ(melodic_channel(15), 0);
}

TEST(MidiExport, WriterLimitsAndFiles) {
    std::string v;
    // A variable-length number has at most four bytes of seven bits, so 28 set bits are the
    // largest value that fits and one more is refused.
    EXPECT_TRUE(append_varlen(v, 0x0FFFFFFF));
    EXPECT_EQ(hex(v), "FF FF FF 7F");
    EXPECT_FALSE(append_varlen(v, 0x10000000));
    EXPECT_EQ(tempo_microseconds(120), 500000u);
    EXPECT_EQ(tempo_microseconds(1.0), 60000000u & 0xFFFFFF);
    std::vector<std::string> many(70000);
    EXPECT_EQ(encode_smf(1, 480, many).error, "track count exceeds 16 bit range");

    Project p = project_new();
    p.tracks.push_back(track_new("empty", false, 0, nullptr));
    std::string path = ::testing::TempDir() + "/tovu_midi_export_empty.mid";
    // The result is false on success and holds the error text on failure. A track without notes
    // still gives a valid file of 20 track bytes: tempo, name and end of track.
    ASSERT_FALSE(export_track_midi(p, 0, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(hex(ss.str()),
              "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 54 72 6B 00 00 00 14 "
              "00 FF 51 03 07 A1 20 00 FF 03 05 65 6D 70 74 79 00 FF 2F 00");
    auto err = export_project_midi(p, "/nonexistent-dir/x.mid");
    ASSERT_TRUE(err);
    // rfind with position 0 is a prefix test; the system's own wording after the path is left
    // open.
    EXPECT_EQ(err->rfind("/nonexistent-dir/x.mid: ", 0), 0u);
}

}  // namespace
}  // namespace tovu::daw::midi

namespace tovu::daw::midi {
namespace {

struct TimedTempo {
    std::uint32_t tick;
    std::uint32_t us;
    bool operator==(const TimedTempo&) const = default;
};

// Every tempo event of a file with its absolute tick, and the absolute
// ticks of its note-ons.
std::pair<std::vector<TimedTempo>, std::vector<std::uint32_t>> tempo_and_note_ticks(const std::string& bytes) {
    std::string error;
    const auto file = parse_smf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
    EXPECT_TRUE(file) << error;
    std::vector<TimedTempo> tempi;
    std::vector<std::uint32_t> ons;
    if (!file) return {};
    for (const auto& track : file->tracks) {
        // Deltas are relative to the previous event of the same track, so the running tick
        // restarts at zero for each track.
        std::uint32_t at = 0;
        for (const SmfEvent& e : track) {
            at += e.delta;
            if (e.kind == SmfEvent::Meta && e.status == 0x51 && e.data_size == 3) {
                // The event stores an offset into the whole file instead of a copy of its data, so
                // the tempo is read from the original bytes: 07 A1 20 gives 500000.
                const auto* d = reinterpret_cast<const std::uint8_t*>(bytes.data()) + e.data_offset;
                tempi.push_back({at, static_cast<std::uint32_t>(d[0] << 16 | d[1] << 8 | d[2])});
            }
            // A note on with velocity 0 is a note off and must not be counted.
            if (e.kind == SmfEvent::Channel && (e.status & 0xF0) == 0x90 && e.d2 > 0) ons.push_back(at);
        }
    }
    return {tempi, ons};
}

// The Export button's files and the stems bundle's file carry one tempo
// map: a song with sixteen tempo changes keeps all of them in both.
TEST(MidiExport, EveryFileCarriesTheWholeTempoMap) {
    Project p = project_new();
    p.tempo_bpm = 120;
    // Changes fall at beats 4, 8 up to 64 with 105 to 180 BPM. Together with the starting 120 BPM
    // that makes the 17 tempo events expected below.
    for (int i = 1; i <= 16; ++i) p.tempo_map.push_back({4.0 * i, 100.0 + 5.0 * i});
    Track t = midi_track("Lead", {make_note(0, 1, 60, 0.8f), make_note(10, 1, 62, 0.8f)});
    // The helper's clip is four beats long; it is extended so that the note at beat 10 lies inside
    // it.
    t.clips[0].len = 12;
    p.tracks.push_back(std::move(t));

    const MidiFile project = project_midi_bytes(p);
    ASSERT_TRUE(project.ok()) << project.error;
    const MidiFile single = track_midi_bytes(p, 0);
    ASSERT_TRUE(single.ok()) << single.error;
    const std::size_t chosen[] = {0};
    const BundleMidi bundle = bundle_midi_bytes(p, 0.0, chosen, false);
    ASSERT_TRUE(bundle.error.empty()) << bundle.error;

    const auto [bundle_tempi, bundle_ons] = tempo_and_note_ticks(bundle.bytes);
    ASSERT_EQ(bundle_tempi.size(), 17u);
    EXPECT_EQ(bundle_tempi.front(), (TimedTempo{0, 500000}));
    // Beat 4 is tick 4 * 480 = 1920, and 60000000 / 105 = 571428.57 loses its fraction.
    EXPECT_EQ(bundle_tempi[1], (TimedTempo{1920, 571428}));  // 105 BPM at beat 4
    for (const MidiFile* f : {&project, &single}) {
        const auto [tempi, ons] = tempo_and_note_ticks(f->bytes);
        EXPECT_EQ(tempi, bundle_tempi);
        // The tempo events among the notes leave the notes where they were.
        EXPECT_EQ(ons, (std::vector<std::uint32_t>{0, 4800}));
    }
}

}  // namespace
}  // namespace tovu::daw::midi
