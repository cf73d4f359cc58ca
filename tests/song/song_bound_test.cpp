// Songs held to the render bound and the cap on sections, whatever the
// request asks: a structure of thousands of sections, lyrics for hours, a
// slower tempo or a longer structure given in the plan text afterwards.
#include "song/song_bound.h"

#include <gtest/gtest.h>

#include <string>

#include "daw/engine/render_bound.h"
#include "song/generate_song.h"
#include "song/plan_text.h"
#include "song/song_cycle.h"

namespace {

using namespace tovu::song;
using tovu::music::GeneratedSong;

std::string repeated(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

GeneratedSong plan(const std::string& prompt, const std::string& lyrics = "") {
    SongRequest rq;
    rq.prompt = prompt;
    rq.lyrics = lyrics;
    rq.seed = 1;
    return generate_song(rq);
}

std::uint64_t bars_of(const GeneratedSong& s) {
    std::uint64_t n = 0;
    for (const auto& x : s.sections) n += x.bars;
    return n;
}

TEST(SongBound, PlansPastTheBoundsAreCutAndSaySo) {
    const struct {
        const char* what;
        GeneratedSong song;
        bool cut;
    } cases[] = {
        {"a hundred verses (an hour)", plan(repeated("verse\n", 100)), false},
        {"a thousand verses (nine hours)", plan(repeated("verse\n", 1000)), true},
        {"five thousand one-bar verses", plan("220 bpm " + repeated("verse 1\n", 5000)), true},
        {"lyrics for hours", plan("", repeated("la la la la la la la la\n", 5000)), true},
        {"a slower tempo given afterwards", apply_plan_text(plan("220 bpm " + repeated("verse 16\n", 900)), "bpm=40"),
         true},
        {"a longer structure given afterwards", apply_plan_text(plan(""), "structure=" + repeated("verse 64 ", 1000)),
         true},
    };
    for (const auto& c : cases) {
        EXPECT_LE(planned_song_seconds(c.song), tovu::daw::kMaxOfflineSeconds) << c.what;
        EXPECT_LE(c.song.sections.size(), kMaxSongSections) << c.what;
        EXPECT_FALSE(c.song.sections.empty()) << c.what;
        const std::string* note = render_cut_note(c.song);
        EXPECT_EQ(note != nullptr, c.cut) << c.what;
        if (note) {
            EXPECT_NE(note->find("a song renders at most 4:00:00"), std::string::npos) << *note;
        }
    }
}

// The cut keeps the song up to the bound: the section that reaches it is
// shortened to what is left, so a cut song ends within a bar of the bound.
TEST(SongBound, ACutSongReachesTheBound) {
    const GeneratedSong s = plan(repeated("verse\n", 1000));
    EXPECT_EQ(bars_of(s), render_bound_bars(s.tempo));
    EXPECT_GT(planned_song_seconds(s) + 240.0 / s.tempo, tovu::daw::kMaxOfflineSeconds);
    const std::string* note = render_cut_note(s);
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->find("of the 16000 bars asked"), std::string::npos) << *note;
}

// What a request asks past the bounds costs only its reading: ten thousand
// and forty thousand verses plan the same song as one thousand.
TEST(SongBound, TextPastTheBoundPlansTheSameSong) {
    const GeneratedSong a = plan(repeated("verse\n", 1000));
    for (std::size_t n : {10000u, 40000u}) {
        const GeneratedSong b = plan(repeated("verse\n", n));
        EXPECT_EQ(b.sections, a.sections) << n;
        EXPECT_EQ(write_plan_text(b), write_plan_text(a)) << n;
    }
}

// A song cycle plans each song from the same text, then plays it at a
// tempo of its own, which may be slower: each song is held to the bound at
// its own tempo, and the cycle's remarks say which were cut.
TEST(SongBound, EverySongOfACycleIsHeldToTheBound) {
    const SongCycle cycle = plan_song_cycle(repeated("verse\n", 1000), "", 4, "", 1.0, 1);
    ASSERT_EQ(cycle.movements.size(), 4u);
    const std::string summary = describe_song_cycle(cycle);
    for (const char* song : {"song 1 cut to ", "song 2 cut to ", "song 3 cut to ", "song 4 cut to "})
        EXPECT_NE(summary.find(song), std::string::npos) << song << " in " << summary;
}

}  // namespace
