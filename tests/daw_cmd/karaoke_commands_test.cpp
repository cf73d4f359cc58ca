// The karaoke commands as a program calls them.
#include <sys/stat.h>

#include "builtins/daw/daw_kar_family.h"
#include "daw/engine/video_export.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"
#include "platform/size_limited_child.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace daw_cmd_test {
namespace {

// Each test starts with no tracks. A test that needs a song calls lyrics() first, so a command can
// be checked both without lyrics and with them.
class DawKaraoke : public DawCommands {
protected:
    // Builds a two-track song with one sung line per track. A failed ASSERT here leaves lyrics()
    // alone, and the calling test carries on with a half-built song.
    void lyrics() {
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
        // A hyphen splits one note into two syllables and a leading space starts a new word. These
        // four notes therefore give five syllables and read "Hello there my friend".
        const char* words[] = {"Hel-lo", " there", " my", " friend"};
        for (int i = 0; i < 4; ++i) ASSERT_EQ(num("daw_sheet_edit", {N(0), N(4), N(60 + i), N(i), N(1)}), 1);
        // This note starts at beat 20, well after the first four notes end, and gives the song its
        // second line.
        ASSERT_EQ(num("daw_sheet_edit", {N(1), N(4), N(50), N(20), N(1)}), 1);
        // No command is issued while the guard is held. It is released when lyrics() returns, so
        // the caller can go straight on to commands.
        auto g = state().lock();
        auto& p = state().engine().project;
        p.name = "Song";
        p.tracks[0].name = "Voice";
        for (int i = 0; i < 4; ++i) p.tracks[0].clips[0].notes[std::size_t(i)].lyric = words[i];
        p.tracks[1].name = "Back";
        p.tracks[1].clips[0].notes[0].lyric = "la";
    }
};

TEST_F(DawKaraoke, ScanAndLines) {
    EXPECT_EQ(c("daw_kar_scan"), "[0, 0, 0, 0]");
    EXPECT_EQ(c("daw_kar_lines"), "[]");
    lyrics();
    // The 6 counts syllables, five from Voice and one from Back, and the first 2 counts lines. The
    // second 2 counts tracks with lyrics; each then follows as index, name and number of sung
    // notes. Voice shows 4 there, since "Hel-lo" is one note.
    EXPECT_EQ(c("daw_kar_scan"), "[6, 2, 12, 2, 0, Voice, 4, 1, Back, 1]");
    // A line comes back as its text, its start in seconds and its syllable count. An argument of 0
    // still yields one line.
    EXPECT_EQ(c("daw_kar_lines", {N(0)}), "[Hello there my friend, 0, 5]");
    // The track list is read up to the first entry that is no number, so "1,x,0" means track 1
    // alone. Beat 20 at 120 BPM is 10 seconds.
    EXPECT_EQ(c("daw_kar_lines", {N(500), S("1,x,0")}), "[la, 10, 1]");
}

TEST_F(DawKaraoke, WriteChoosesTracksAndFormats) {
    EXPECT_EQ(c("daw_kar_write", {S(dir().string()), S("k"), S(""), S("ass")}), "[]");
    EXPECT_EQ(state().status, "Karaoke: no lyrics found - fit lyrics to a clip's notes first (Lyrics > Fit...)");
    lyrics();
    std::string folder = (dir() / "out").string();
    // Index 2 names no track and is passed over, while Back, at index 1, is not chosen. The space
    // after the comma in the format list does no harm, and srt produces two files.
    EXPECT_EQ(c("daw_kar_write", {S(folder), S("k"), S("title=X;tracks=0,2"), S("ass, srt")}),
              "[k.ass, k.srt, k_karaoke.srt]");
    EXPECT_EQ(state().status, "Karaoke: 1 lines, 5 syllables -> 3 file(s) in " + folder);
    EXPECT_EQ(slurp(std::filesystem::path(folder) / "k.srt").find("la"), std::string::npos);
    EXPECT_NE(slurp(std::filesystem::path(folder) / "k.ass").find("\nTitle: X\n"), std::string::npos);
    // The leading space makes the key " tracks", which is not recognised, so both tracks are
    // written and "la" turns up in the lrc file. The unknown format pdf is skipped without an
    // error.
    EXPECT_EQ(c("daw_kar_write", {S(folder), S("k"), S(" tracks=0"), S("lrc,html,pdf")}), "[k.lrc, k.html]");
    EXPECT_NE(slurp(std::filesystem::path(folder) / "k.lrc").find("la"), std::string::npos);
    EXPECT_TRUE(slurp(std::filesystem::path(folder) / "k.lrc").starts_with("[ti:Song]\n"));  // no title: the project's name
    EXPECT_EQ(c("daw_kar_write", {S(folder), S("t"), S("title=Night <Drive>"), S("lrc,html")}), "[t.lrc, t.html]");
    EXPECT_TRUE(slurp(std::filesystem::path(folder) / "t.lrc").starts_with("[ti:Night <Drive>]\n"));
    // The title goes into the lrc file as typed, but the HTML page needs its "<" escaped.
    EXPECT_NE(slurp(std::filesystem::path(folder) / "t.html").find("<title>Night &lt;Drive> - karaoke</title>"), std::string::npos);
    // With lyrics present but no known format the list is empty too. The status tells the two
    // cases apart by reporting the lines and syllables it found and 0 files.
    EXPECT_EQ(c("daw_kar_write", {S(folder), S("k"), S(""), S("pdf")}), "[]");
    EXPECT_EQ(state().status, "Karaoke: 2 lines, 6 syllables -> 0 file(s) in " + folder);
    EXPECT_EQ(raw("daw_kar_nothing").ok(), false);
}

// A disk that fills up part way: the command fails naming the file and
// leaves the status alone; the files written before it stay whole.
TEST_F(DawKaraoke, WriteOnAFullDiskFailsNamingTheFile) {
    lyrics();
    // Neither "new" nor "k" exists yet, so the command has to create both levels.
    const std::filesystem::path folder = dir() / "new" / "k";
    state().status = "before";
    // Result and status are both checked inside the lambda, right where the command ran under the
    // limit. "File too large" is the system's text for a write past the file size limit.
    EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] {
        return c("daw_kar_write", {S(folder.string()), S("k"), S(""), S("ass,srt,html,lrc")}) ==
                   "error: k.html: File too large" &&
               state().status == "before";
    }));
    for (const char* kept : {"k.ass", "k.srt", "k_karaoke.srt"})
        EXPECT_FALSE(slurp(folder / kept).empty()) << kept;
    // The file that failed is not left behind half written, and lrc, which comes after html in the
    // list, is not written either.
    EXPECT_FALSE(std::filesystem::exists(folder / "k.html"));
    EXPECT_FALSE(std::filesystem::exists(folder / "k.lrc"));
    // A folder that is a file is named in the error.
    { std::ofstream(dir() / "file") << "x"; }
    EXPECT_TRUE(c("daw_kar_write", {S((dir() / "file").string()), S("k"), S(""), S("ass")})
                    .starts_with("error: " + (dir() / "file").string() + ": "));
    EXPECT_EQ(state().status, "before");
}

TEST_F(DawKaraoke, OptionsReaders) {
    EXPECT_EQ(karaoke_tracks_option("title=a;tracks=0,2"), (std::vector<std::size_t>{0, 2}));
    // Reading stops at the "x", so the valid 2 behind it is lost as well.
    EXPECT_EQ(karaoke_tracks_option("tracks=0,x,2"), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(karaoke_tracks_option(" tracks=0").empty());
    // Keys must match exactly: " fontsdir " with its spaces is another key, so the later entry is
    // taken. In the next check the first exact match wins and the space after its value is
    // trimmed.
    EXPECT_EQ(karaoke_option("a=1; fontsdir = /f ;fontsdir=/g", "fontsdir"), "/g");
    EXPECT_EQ(karaoke_option("a=1; fontsdir=/f ;fontsdir=/g", "fontsdir"), "/f");
    EXPECT_EQ(font_mime_type("A.OTF"), "font/otf");
    EXPECT_EQ(font_mime_type("a.ttc"), "font/ttf");
    tovu::daw::VideoRequest r;
    r.video_filter = "ass=tdq_karaoke_video.ass";
    // The colon would make ffmpeg read "a" as a protocol name, which is why the expected argument
    // carries the "file:" prefix.
    r.output_name = "a:b.mp4";
    r.duration_s = 3;
    auto a = tovu::daw::video_arguments(r, "color=c=0x000000:s=640x480:r=30:d=3.00");
    std::vector<std::string> want{"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "color=c=0x000000:s=640x480:r=30:d=3.00", "-vf", "ass=tdq_karaoke_video.ass",
                                  "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-t", "3.00", "file:a:b.mp4"};
    EXPECT_EQ(a, want);
}

TEST_F(DawKaraoke, FfmpegIsFoundOnPathOrReportedMissing) {
    // Answers every variable name with the same path, so the search can be tested without touching
    // the real environment.
    struct Env : tovu::platform::Environment {
        std::optional<std::string> path;
        std::optional<std::string> get(std::string_view) const override { return path; }
        void set(std::string_view, std::string_view) override {}
    } env;
    std::filesystem::create_directories(dir() / "bin");
    // An empty file without execute permission is enough, because the search does not try to run
    // what it finds.
    std::ofstream(dir() / "bin" / "ffmpeg") << "";
    env.path = "/nonexistent:" + (dir() / "bin").string();
    EXPECT_EQ(find_ffmpeg_for_karaoke(env), (dir() / "bin" / "ffmpeg").string());
    const char* old = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    std::string saved = old ? old : "";
    ::setenv("PATH", (dir() / "nothing").c_str(), 1);
    // Changing PATH cannot hide an ffmpeg installed in one of these two places, so the checks for
    // a missing one are left out there.
    if (!std::filesystem::exists("/usr/bin/ffmpeg") && !std::filesystem::exists("/usr/local/bin/ffmpeg")) {
        EXPECT_EQ(c("daw_kar_ffmpeg"), "");
        EXPECT_EQ(num("daw_kar_video", {S(dir().string()), S("k"), S("")}), 0);
        EXPECT_EQ(state().status, "Karaoke video needs ffmpeg (not found on PATH or in C:/ffmpeg/bin)");
    }
    ::setenv("PATH", saved.c_str(), 1);
}

// A real ffmpeg renders a video from a plain base name and from one that
// would break a filter graph, ffprobe reads it back, and the folder holds
// what was asked for and nothing else.
TEST_F(DawKaraoke, VideoThroughFfmpeg) {
    std::string ffmpeg = c("daw_kar_ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg not installed";
    lyrics();
    for (const std::string base : {"a:b,c'[d]", "song"}) {
        SCOPED_TRACE(base);
        // The folder is named after the length of the base name, "v9" and then "v4", so the
        // listing below sees the files of one round.
        std::string folder = (dir() / ("v" + std::to_string(base.size()))).string();
        ASSERT_EQ(c("daw_kar_write", {S(folder), S(base), S("w=320;h=240;bg1=102030;bg2=102030"), S("ass")}),
                  "[" + base + ".ass]");
        EXPECT_EQ(num("daw_kar_video_state"), 0);
        ASSERT_EQ(num("daw_kar_video", {S(folder), S(base), S("w=320;h=240;bg1=102030;bg2=102030")}), 1);
        // State 1 means the render is still running. The wait ends after 1200 steps of 100 ms,
        // about two minutes, and the check below then fails with the message.
        for (int i = 0; i < 1200 && num("daw_kar_video_state") == 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(num("daw_kar_video_state"), 2) << c("daw_kar_video_message");
        EXPECT_EQ(c("daw_kar_video_message"), "Karaoke video: " + folder + "/" + base + ".mp4");
        std::filesystem::path mp4 = std::filesystem::path(folder) / (base + ".mp4");
        EXPECT_GT(std::filesystem::file_size(mp4), 100u);
        // Acknowledging takes the state from 2 back to 0, which the next round expects before it
        // starts its own video.
        c("daw_kar_video_ack");
        EXPECT_EQ(num("daw_kar_video_state"), 0);
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{base + ".ass", base + ".mp4"}));
        // ffprobe is looked for beside ffmpeg. Without it the size and sound checks are skipped
        // and the test can still pass.
        std::filesystem::path probe = std::filesystem::path(ffmpeg).parent_path() / "ffprobe";
        if (std::filesystem::exists(probe)) {
            auto r = tovu::platform::run_process({probe.string(), "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                  "stream=width,height", "-of", "csv=p=0", mp4.string()});
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.out, "320,240\n");
            // No sound file was named: the song itself is the sound.
            auto a = tovu::platform::run_process({probe.string(), "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                  "stream=codec_name,channels", "-of", "csv=p=0", mp4.string()});
            EXPECT_EQ(a.exit_code, 0);
            EXPECT_EQ(a.out, "aac,2\n");
        }
    }
}

// A chop track's sample references are not lyrics: the scan and the
// written files leave them out.
TEST_F(DawKaraoke, SampleReferencesAreNoLyrics) {
    lyrics();
    {
        // The guard has its own block so that it is released before the next command is called.
        auto g = state().lock();
        state().engine().project.tracks[1].clips[0].notes[0].lyric = "@739776:816000:1603";
    }
    EXPECT_EQ(c("daw_kar_scan"), "[5, 1, 12, 1, 0, Voice, 4]");
    std::string folder = (dir() / "chops").string();
    // Back is asked for by index here and is still left out, so the line and syllable counts cover
    // Voice alone.
    EXPECT_EQ(c("daw_kar_write", {S(folder), S("k"), S("tracks=0,1"), S("lrc,srt,html")}), "[k.lrc, k.srt, k_karaoke.srt, k.html]");
    EXPECT_EQ(state().status, "Karaoke: 1 lines, 5 syllables -> 4 file(s) in " + folder);
    for (const char* f : {"k.lrc", "k.srt", "k_karaoke.srt", "k.html"})
        EXPECT_EQ(slurp(std::filesystem::path(folder) / f).find("@739776"), std::string::npos) << f;
}

}  // namespace
}  // namespace daw_cmd_test
