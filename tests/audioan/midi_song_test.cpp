// Standard MIDI files built byte by byte: tempo maps, note pairing per
// channel and key, timecode timing and the failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audioan/midi_song.h"

namespace tovu::audioan {
namespace {

using Bytes = std::vector<std::uint8_t>;

void varlen(Bytes& out, std::uint32_t v) {
    Bytes groups{static_cast<std::uint8_t>(v & 0x7F)};
    while (v >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    out.insert(out.end(), groups.begin(), groups.end());
}

struct Ev {
    std::uint32_t delta;
    Bytes body;  // status and data, or FF type length data
};
Ev on(std::uint32_t d, int ch, int key, int vel) {
    return {d, {static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(vel)}};
}
Ev off(std::uint32_t d, int ch, int key) {
    return {d, {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(key), 0x40}};
}
Ev tempo(std::uint32_t d, std::uint32_t us) {
    return {d, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                static_cast<std::uint8_t>(us)}};
}

// A format-1 file; `division` is the header's timing word.
Bytes smf(std::uint16_t division, const std::vector<std::vector<Ev>>& tracks) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks.size()),
              static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
    for (const auto& t : tracks) {
        Bytes body;
        for (const Ev& e : t) {
            varlen(body, e.delta);
            body.insert(body.end(), e.body.begin(), e.body.end());
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        const std::uint32_t n = static_cast<std::uint32_t>(body.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

MidiSong parse(const Bytes& b) {
    auto got = midi_song_parse(b);
    EXPECT_TRUE(std::holds_alternative<MidiSong>(got)) << std::get<std::string>(got);
    return std::holds_alternative<MidiSong>(got) ? std::get<MidiSong>(got) : MidiSong{};
}

TEST(MidiSong, TempoMapsTurnTicksIntoSeconds) {
    // No tempo event: 120 quarter notes a minute.
    MidiSong a = parse(smf(480, {{on(480, 0, 60, 100), off(480, 0, 60)}}));
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(a.notes[0], (MidiNote{0.5f, 0.5f, 60, 100, 0}));
    EXPECT_FLOAT_EQ(a.duration, 1.0f);
    // A faster tempo from tick 960, set in another track: tick 1440 is at
    // 1.0 + 0.25 s.
    MidiSong b = parse(smf(480, {{tempo(960, 250000)}, {on(960, 2, 64, 90), off(480, 2, 64)}}));
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_FLOAT_EQ(b.notes[0].start, 1.0f);
    EXPECT_FLOAT_EQ(b.notes[0].length, 0.25f);
    EXPECT_EQ(b.notes[0].channel, 2);
    EXPECT_FLOAT_EQ(b.duration, 1.25f);
    // Timecode: 25 frames a second of 40 ticks; tick 1000 is at one second.
    const std::uint16_t smpte = static_cast<std::uint16_t>((0x100 - 25) << 8 | 40);
    MidiSong c = parse(smf(smpte, {{on(1000, 0, 60, 1), off(1000, 0, 60)}}));
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_FLOAT_EQ(c.notes[0].start, 1.0f);
    EXPECT_FLOAT_EQ(c.notes[0].length, 1.0f);
}

TEST(MidiSong, NotesPairPerChannelAndKey) {
    // Overlapping notes of one key: the first note-off closes the later
    // note-on. A zero-velocity note-on ends a note; a stray note-off and an
    // unclosed note are dropped; a note-off at its note-on's tick gives 0.
    MidiSong s = parse(smf(480, {{on(0, 0, 60, 10), on(480, 0, 60, 20), off(480, 0, 60), off(480, 0, 60),
                                  on(0, 1, 60, 30), on(0, 1, 62, 40), on(480, 1, 60, 0), off(0, 1, 62),
                                  off(0, 5, 70), on(0, 0, 72, 50), off(0, 0, 72), on(0, 0, 74, 60)}}));
    ASSERT_EQ(s.notes.size(), 5u);
    EXPECT_EQ(s.notes[0], (MidiNote{0.0f, 1.5f, 60, 10, 0}));
    EXPECT_EQ(s.notes[1], (MidiNote{0.5f, 0.5f, 60, 20, 0}));
    EXPECT_EQ(s.notes[2], (MidiNote{1.5f, 0.5f, 60, 30, 1}));
    EXPECT_EQ(s.notes[3], (MidiNote{1.5f, 0.5f, 62, 40, 1}));
    EXPECT_EQ(s.notes[4], (MidiNote{2.0f, 0.0f, 72, 50, 0}));
    EXPECT_FLOAT_EQ(s.duration, 2.0f);
    // Tracks merge in start order; equal starts keep track order.
    MidiSong m = parse(smf(480, {{on(480, 0, 50, 1), off(480, 0, 50)}, {on(0, 0, 40, 1), off(480, 0, 40)},
                                 {on(480, 0, 45, 1), off(480, 0, 45)}}));
    ASSERT_EQ(m.notes.size(), 3u);
    EXPECT_EQ(m.notes[0].key, 40);
    EXPECT_EQ(m.notes[1].key, 50);
    EXPECT_EQ(m.notes[2].key, 45);
}

TEST(MidiSong, EmptyAndBrokenFiles) {
    MidiSong e = parse(smf(96, {{tempo(0, 600000)}}));
    EXPECT_TRUE(e.notes.empty());
    EXPECT_EQ(e.duration, 0.0f);
    for (const Bytes& bad : {Bytes{}, Bytes{'M', 'T', 'h', 'd'}, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}}) {
        auto got = midi_song_parse(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(got));
        EXPECT_EQ(std::get<std::string>(got).rfind("midi parse: ", 0), 0u) << std::get<std::string>(got);
    }
    auto missing = midi_song_load("/nonexistent/song.mid");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing).rfind("/nonexistent/song.mid: ", 0), 0u);
}

}  // namespace
}  // namespace tovu::audioan
