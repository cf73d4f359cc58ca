// What the key tools and the vocal editor gather from tracks: long audio
// clips, played notes and spans, summaries, the song key entries, and the
// editor's note conversions, warp segments and guide matches.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "daw/project/audio_source.h"
#include "daw/vocal/vocal_clip_lists.h"

namespace {

using namespace tovu::daw;
using namespace tovu::daw::vocal;

Clip audio_clip(std::size_t samples, std::uint32_t rate = 44100) {
    Clip c;
    c.audio = AudioClipContent{};
    c.audio->source = audio_source_new("s", "s.wav", rate, std::vector<float>(samples, 0.1f));
    return c;
}

Clip midi_clip(double start, double len, std::initializer_list<std::pair<double, int>> notes, double loop = 0) {
    Clip c;
    c.start = start, c.len = len, c.loop_len = loop;
    for (const auto& [s, k] : notes) {
        Note n;
        n.start = s, n.len = 1, n.key = static_cast<std::uint8_t>(k), n.vel = 0.5f;
        c.notes.push_back(n);
    }
    return c;
}

VocalBlob blob(double start, double end, double pitch = 60, double shift = 0, double gain = 1, double level = 1) {
    VocalBlob b;
    b.src_start = b.start = start;
    b.src_end = b.end = end;
    b.pitch = pitch, b.shift = shift, b.gain = gain, b.level = level;
    return b;
}

TEST(VocalClipLists, LongAudioIsStrictlyOverOneSecond) {
    EXPECT_FALSE(is_long_audio_source(*audio_clip(88200).audio->source));
    EXPECT_TRUE(is_long_audio_source(*audio_clip(88202).audio->source));
    const std::vector<Clip> clips{midi_clip(0, 4, {}), audio_clip(88202), audio_clip(1000)};
    const auto pairs = long_audio_clips(clips, 3);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 4u);
    EXPECT_EQ(pairs[0].second, clips[1].audio->source);
    std::vector<AudioSourcePtr> out{nullptr};
    long_audio_sources(clips, out);
    ASSERT_EQ(out.size(), 2u);  // appended
    EXPECT_EQ(out[1], clips[1].audio->source);
}

TEST(VocalClipLists, PlayedNotesSpansAndStoredStarts) {
    // A looping clip: 2-beat loop in an 8-beat clip at beat 4.
    const std::vector<Clip> clips{midi_clip(4, 8, {{0, 60}, {3, 64}}, 2), audio_clip(100000), midi_clip(0, 2, {{1, 67}})};
    EXPECT_TRUE(clip_played_notes(clips[1]).empty());
    EXPECT_EQ(clip_played_notes(clips[2]).size(), 1u);
    const auto played = track_played_notes(clips);
    ASSERT_EQ(played.size(), 5u);  // four repeats of the first note, then the second clip's
    EXPECT_EQ(played[0].start, 4);
    EXPECT_EQ(played[3].start, 10);
    EXPECT_EQ(played[4].start, 1);
    EXPECT_EQ(played[4].key, 67);
    const auto spans = track_note_spans(clips);
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[4].start, 1);
    EXPECT_EQ(spans[4].end, 2);
    EXPECT_EQ(spans[4].key, 67);
    // Stored notes once each, even past the loop, and no audio.
    const auto stored = track_notes_with_starts(clips);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].first, 4);
    EXPECT_EQ(stored[1].first, 7);
    EXPECT_EQ(stored[1].second.key, 64);
    EXPECT_EQ(stored[2].first, 1);
}

TEST(VocalClipLists, TrackSummariesKinds) {
    std::vector<Track> tracks(3);
    tracks[0].name = "keys";
    tracks[0].clips = {midi_clip(0, 4, {{0, 60}})};
    tracks[1].name = "vocal";
    tracks[1].clips = {audio_clip(100000), audio_clip(10)};
    tracks[2].name = "kit";
    tracks[2].instrument_kind = "drums";
    tracks[2].clips = {audio_clip(100000)};
    const auto s = track_summaries(tracks);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].kind, 0);
    EXPECT_EQ(s[0].notes.size(), 1u);
    EXPECT_EQ(s[1].kind, 1);
    EXPECT_EQ(s[1].sources.size(), 1u);
    EXPECT_EQ(s[1].index, 1u);
    EXPECT_EQ(s[2].kind, 2);
    EXPECT_EQ(s[2].name, "kit");
}

TEST(VocalClipLists, SongKeyEntriesGoAndOthersKeepTheirOrder) {
    Project p;
    p.meta = {{"a", "1"}, {"song_key", "C major"}, {"song_key_old", "x"}, {"song_key", "D minor"}, {"b", "2"}};
    meta_remove_song_key(p);
    ASSERT_EQ(p.meta.size(), 3u);
    EXPECT_EQ(p.meta[0].first, "a");
    EXPECT_EQ(p.meta[1].first, "song_key_old");
    EXPECT_EQ(p.meta[2].first, "b");
    meta_remove_song_key(p);
    EXPECT_EQ(p.meta.size(), 3u);
}

// Clip at beat 4, 8 beats long, source from 1 s, half a second per beat:
// source time t is song beat (t - 1) / 0.5 + 4.
constexpr VeditWindow kWindow{1.0, 0.5, 4.0, 8.0};

TEST(VocalClipLists, EditorNotesToClipNotes) {
    const std::vector<VocalBlob> blobs{
        blob(0.5, 1.0),                    // ends at the clip's start: none
        blob(0.75, 1.5, 63.4, 0.6),        // starts before: at 0, key 64
        blob(2.0, 2.005, 126.8, 1.0),      // 0.01 beats: 0.05, key 127
        blob(2.0, 2.5, 60, 0, 1, 0.5),     // velocity 0.675
        blob(3.0, 3.5, 60, 0, 1, 2.0),     // velocity 1
        blob(3.0, 3.5, 60, 0, 1, -1.0),    // velocity 0.35
        blob(4.0, 9.0),                    // cut at the clip's end
        blob(5.0, 6.0),                    // starts at the clip's end: none
    };
    const auto notes = vedit_notes_to_clip_notes(blobs, kWindow);
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[0].start, 0);
    EXPECT_EQ(notes[0].len, 1);
    EXPECT_EQ(notes[0].key, 64);
    EXPECT_EQ(notes[1].key, 127);
    EXPECT_DOUBLE_EQ(notes[1].len, 0.05);
    EXPECT_FLOAT_EQ(notes[2].vel, 0.675f);
    EXPECT_EQ(notes[2].start, 2);
    EXPECT_FLOAT_EQ(notes[3].vel, 1.0f);
    EXPECT_FLOAT_EQ(notes[4].vel, 0.35f);
    EXPECT_EQ(notes[5].start, 6);
    EXPECT_EQ(notes[5].len, 2);
    EXPECT_EQ(notes[5].cutoff, 0.5f);
    EXPECT_TRUE(notes[5].lyric.empty());
    // A clip length that is not a number: the note's own end, never NaN.
    const VeditWindow open{1.0, 0.5, 4.0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_TRUE(vedit_notes_to_clip_notes(blobs, open).empty());
}

TEST(VocalClipLists, EditorNoteSpansInsideTheClip) {
    std::vector<std::tuple<double, double, double>> out{{0, 0, 0}};
    vedit_note_spans(std::vector<VocalBlob>{blob(0.5, 1.0), blob(1.5, 2.0, 60, 2), blob(5.0, 6.0)}, kWindow, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], std::make_tuple(5.0, 6.0, 62.0));
}

TEST(VocalClipLists, DetectedNotesTakeTheirLoudestValue) {
    const std::vector<float> env{0.1f, 0.4f, std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.8f};
    const LoudnessEnvelope e{env, 0.1, 0.8f};
    const std::vector<VocalNote> notes{{0.12, 0.18, 60.5}, {0.0, 0.4, 61}, {0.3, 0.5, 62}, {-1.0, 0.15, 63}};
    const auto b = vedit_notes_from_detected(notes, e);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].level, 0.05);  // start and end in one value
    EXPECT_DOUBLE_EQ(b[1].level, 0.5);  // 0.4 / 0.8, NaN passed over
    EXPECT_EQ(b[2].level, 1.0);   // the reference level itself
    EXPECT_NEAR(b[3].level, 0.125, 1e-6);  // negative start held at 0
    EXPECT_EQ(b[0].src_start, 0.12);
    EXPECT_EQ(b[0].start, 0.12);
    EXPECT_EQ(b[0].end, 0.18);
    EXPECT_EQ(b[0].pitch, 60.5);
    EXPECT_EQ(b[0].shift, 0);
    EXPECT_EQ(b[0].gain, 1);
}

TEST(VocalClipLists, WarpSegmentsNeedTwoNonEmptyIntervals) {
    VocalBlob a = blob(0, 1), b = blob(1, 2), c = blob(2, 3);
    b.src_end = b.src_start;  // empty first interval, long second one
    c.end = c.start - 1;
    const auto kept = valid_warp_segments(std::vector<VocalBlob>{a, b, c});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].start, 0);
}

TEST(VocalClipLists, GuideMatches) {
    // Song beats of a blob: (t - 1) / 0.5 + 4.
    const std::vector<NoteSpan> guide{{4, 5, 60}, {5, 6, 62}, {8.4, 9, 64}, {7.6, 7.9, 65}};
    const std::vector<VocalBlob> blobs{
        blob(1.25, 1.75),  // beats 4.5 .. 5.5: 0.5 each, the later wins
        blob(2.0, 2.1),    // beats 6 .. 6.2: no overlap; starts 7.6 (1.6 away) and 8.4 too far
        blob(2.9, 3.0),    // beats 7.8 .. 8: overlaps 7.6..7.9
        blob(3.1, 3.15),   // beats 8.2 .. 8.3: 8.4 is 0.2 away
        blob(2.3, 2.35),   // beats 6.6 .. 6.7: 7.6 is 1.0 away: none
    };
    const auto m = vedit_guide_matches(blobs, kWindow, guide);
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0], std::optional<std::size_t>{1});
    EXPECT_EQ(m[1], std::nullopt);
    EXPECT_EQ(m[2], std::optional<std::size_t>{3});
    EXPECT_EQ(m[3], std::optional<std::size_t>{2});
    EXPECT_EQ(m[4], std::nullopt);
    // Equal distances: the earlier span.
    const std::vector<NoteSpan> two{{4.75, 4.8, 60}, {5.25, 5.3, 62}};
    EXPECT_EQ(vedit_guide_matches(std::vector<VocalBlob>{blob(1.5, 1.52)}, kWindow, two)[0], std::optional<std::size_t>{0});
    // 0.5 beats away is too far.
    const std::vector<NoteSpan> far{{5.5, 6, 60}};
    EXPECT_EQ(vedit_guide_matches(std::vector<VocalBlob>{blob(1.5, 1.52)}, kWindow, far)[0], std::nullopt);
}

}  // namespace
