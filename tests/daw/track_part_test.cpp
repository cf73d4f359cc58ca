/*
 * Checks rendering one clip or one held note of a track to interleaved stereo samples, and the
 * helpers that choose an export folder and a free WAV name. The render tests build a new PartLive
 * per case, change its lead track, then pass a request from clip_part or note_part to render. The
 * answer is a variant holding samples or an error text, so the tests assert which one is held
 * before reading it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <variant>

#include "daw/engine/track_part.h"
#include "daw/inst/instrument_factory.h"
#include "daw/project/convert.h"
#include "engine_fixtures.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

// A live engine at 120 beats a minute holding a synth track (index 0) and
// an audio track without clips (index 1).
struct PartLive {
    SharedEngine shared;
    AudioCache cache;
    PartLive() {
        shared.engine = test::serial_engine();
        Track synth = track_new("lead", false, 0, make_instrument("synth", 48000.0f));
        synth.instrument_kind = "synth";
        shared.engine.project.tracks.push_back(std::move(synth));
        shared.engine.project.tracks.push_back(track_new("vox", true, 0, nullptr));
    }
    // The reference points into the tracks vector, so adding a track makes it dangle; fetch it
    // again after such a change.
    Track& lead() { return shared.engine.project.tracks[0]; }
    std::variant<std::vector<float>, std::string> render(TrackPartRequest req) {
        return render_track_part(shared, "", cache, req);
    }
};

// The indices go in unchecked, which lets the failure cases ask for tracks and clips past the end.
TrackPartRequest clip_part(std::size_t track, std::size_t clip) {
    TrackPartRequest r;
    r.track = track;
    r.clip_mode = true;
    r.clip = clip;
    return r;
}

TrackPartRequest note_part(std::size_t track, std::uint8_t key) {
    TrackPartRequest r;
    r.track = track;
    r.note_mode = true;
    r.key = key;
    return r;
}

// Sums the squares of both channels over frames from_frame up to but not including to_frame. The
// second loop condition stops at the last whole frame, so a short buffer gives a smaller sum
// instead of a read past its end.
double part_energy(const std::vector<float>& s, std::size_t from_frame, std::size_t to_frame) {
    double e = 0.0;
    for (std::size_t f = from_frame; f < to_frame && 2 * f + 1 < s.size(); ++f)
        e += double(s[2 * f]) * s[2 * f] + double(s[2 * f + 1]) * s[2 * f + 1];
    return e;
}

TEST(TrackPart, LengthsFollowTheClipOrTwoBeatsForANote) {
    struct Case {
        const char* what;
        double clip_start, clip_len;
        bool note;
        // The added 48000 is the one-second tail. A clip of 0.1 beats is raised to 0.25, which
        // gives 0.25 * 24000 = 6000 frames before the tail.
        std::size_t frames;  // at 48 kHz, 120 beats a minute: 24000 frames a beat
    };
    const Case cases[] = {
        {"a tenth of a beat renders a quarter beat", 3.0, 0.1, false, 6000 + 48000},
        {"a four-beat clip", 8.0, 4.0, false, 96000 + 48000},
        {"a note renders two beats", 0.0, 1.0, true, 48000 + 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartLive live;
        live.lead().clips.push_back(test::midi_clip(c.clip_start, c.clip_len,
                                                    {test::make_note(0.0, c.clip_len, 60, 0.9f)}));
        // In the note case the clip is one beat long but two beats are expected, so the length
        // cannot come from the clip.
        auto out = live.render(c.note ? note_part(0, 60) : clip_part(0, 0));
        ASSERT_TRUE(std::holds_alternative<std::vector<float>>(out)) << std::get<std::string>(out);
        EXPECT_EQ(std::get<std::vector<float>>(out).size(), 2 * c.frames);
    }
}

TEST(TrackPart, AClipLaterInTheSongRendersFromItsOwnStartWithItsAutomation) {
    PartLive live;
    live.lead().clips.push_back(test::midi_clip(0.0, 2.0, {}));
    live.lead().clips.push_back(test::midi_clip(16.0, 2.0, {test::make_note(0.0, 2.0, 60, 0.9f)}));
    // Silent until beat 17 of the song, full level after it.
    live.lead().auto_lanes.push_back(AutoLane{"vol", {{16.0, 0.0f}, {17.0, 0.0f}, {17.01, 1.0f}}});
    // Taken after the test's own edits, so a difference found later can come only from the render.
    const ProjectDoc before = project_to_doc(live.shared.engine.project);
    auto out = live.render(clip_part(0, 1));
    ASSERT_TRUE(std::holds_alternative<std::vector<float>>(out)) << std::get<std::string>(out);
    const auto& s = std::get<std::vector<float>>(out);
    // The render's beat 1 is the song's beat 17.
    EXPECT_LT(part_energy(s, 0, 22000), 1e-6);
    // The level reaches full at beat 1.01 of the render, frame 24240, and the note ends at frame
    // 48000. The window 26000 to 46000 keeps clear of both.
    EXPECT_GT(part_energy(s, 26000, 46000), 1.0);
    // The live project is as it was.
    EXPECT_EQ(project_to_doc(live.shared.engine.project), before);
    EXPECT_EQ(live.shared.engine.project.tracks.size(), 2u);
}

TEST(TrackPart, FailuresNameTheirCause) {
    struct Case {
        const char* what;
        TrackPartRequest req;
        const char* message;
    };
    const Case cases[] = {
        {"track one past the last", clip_part(2, 0), "no such track"},
        {"note mode past the last track", note_part(2, 60), "no such track"},
        {"clip past the last", clip_part(0, 1), "no such clip"},
        {"note mode on an audio track", note_part(1, 60), "an audio track has no notes to play"},
        {"clip without notes", clip_part(0, 0), "it renders silent"},
        {"neither clip nor note", TrackPartRequest{}, "it renders silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartLive live;
        // One empty clip makes index 0 valid but silent and index 1 the first one missing.
        live.lead().clips.push_back(test::midi_clip(0.0, 1.0, {}));
        auto out = live.render(c.req);
        ASSERT_TRUE(std::holds_alternative<std::string>(out));
        EXPECT_EQ(std::get<std::string>(out), c.message);
    }
}

TEST(TrackPart, APartLongerThanTwentyMinutesIsRefused) {
    // At 120 beats a minute with the one-second tail, 2398 beats are
    // exactly twenty minutes; a beat more is refused before any render.
    for (double beats : {2400.0, 1e12}) {
        SCOPED_TRACE(beats);
        PartLive live;
        // The note ends at beat 0.5, so it is the clip's length that trips the limit: 2400 beats
        // are 1200 seconds, 1201 with the tail.
        live.lead().clips.push_back(test::midi_clip(0.0, beats, {test::make_note(0.0, 0.5, 60, 0.9f)}));
        auto out = live.render(clip_part(0, 0));
        ASSERT_TRUE(std::holds_alternative<std::string>(out));
        EXPECT_EQ(std::get<std::string>(out), "the part is too long to render");
        out = live.render(note_part(0, 60));
        ASSERT_TRUE(std::holds_alternative<std::vector<float>>(out));  // a note is two beats
    }
}

TEST(TrackPart, ExportFolderSitsBesideTheProjectOrInTheTemporaryFolder) {
    const auto temp = std::filesystem::temp_directory_path();
    EXPECT_EQ(export_folder("", "audio"), temp / "tovudesk_audio");
    EXPECT_EQ(export_folder("/music/song.tovudesk", "wavetables"), std::filesystem::path("/music/wavetables"));
    EXPECT_EQ(export_folder("song.tovudesk", "audio"), std::filesystem::path("audio"));
}

TEST(TrackPart, UniqueWavPathTakesTheFirstFreeNumber) {
    test::TempDir dir;
    const auto folder = dir.path / "new" / "audio";
    EXPECT_EQ(unique_wav_path(folder, "Kick slice"), (folder / "Kick slice.wav").string());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::ofstream(folder / "Kick slice.wav") << "x";
    std::ofstream(folder / "Kick slice 2.wav") << "x";
    // Numbering starts at 2, and the name is only chosen, not reserved: the symlink made next
    // under this name would fail if the file existed.
    EXPECT_EQ(unique_wav_path(folder, "Kick slice"), (folder / "Kick slice 3.wav").string());
    // A dangling link is an entry too.
    std::filesystem::create_symlink(folder / "nowhere", folder / "Kick slice 3.wav");
    // A plain existence test follows links and would report the dangling one as free.
    EXPECT_EQ(unique_wav_path(folder, "Kick slice"), (folder / "Kick slice 4.wav").string());
    // Bytes that are not UTF-8 come back replaced.
    EXPECT_EQ(unique_wav_path(folder, "take\xff"), (folder / "take\xEF\xBF\xBD.wav").string());
}

}  // namespace
}  // namespace tovu::daw
