// The video export through a stand-in ffmpeg: a shell script that records
// its arguments and answers as told, so the argument vector, the error
// texts and the karaoke job's one retry are seen without encoding a frame.
// (The karaoke command tests run the real ffmpeg and read the file back.)
#include "daw/engine/video_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <thread>

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

class VideoExport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tovu_video_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A program that appends its arguments (one a line, then "--") to
    // calls.txt in its working folder, writes "video" to the file its last
    // argument names, and then runs `body`.
    std::string program(const std::string& body) {
        const fs::path p = dir_ / "ffmpeg";
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> calls.txt; last=\"$a\"; done\n"
                         << "echo -- >> calls.txt\nprintf video > \"${last#file:}\"\n"
                         << body << "\n";
        ::chmod(p.c_str(), 0755);
        return p.string();
    }
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> out(1);
        std::ifstream in(dir_ / "calls.txt");
        for (std::string line; std::getline(in, line);) {
            if (line == "--") out.emplace_back();
            else out.back().push_back(line);
        }
        out.pop_back();
        return out;
    }
    VideoRequest request(const std::string& prog) {
        VideoRequest r;
        r.program = prog;
        r.folder = dir_.string();
        r.video_filter = "ass=subs.ass";
        r.output_name = "out.mp4";
        r.size = "640x360";
        r.duration_s = 7;
        r.colour = 255;
        r.status = std::make_shared<RenderStatus>();
        return r;
    }
    fs::path dir_;
};

TEST_F(VideoExport, ArgumentsWithAndWithoutSound) {
    VideoRequest r = request("ffmpeg");
    const std::vector<std::string> silent{"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "src",
                                          "-vf", "ass=subs.ass", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                          "-preset", "veryfast", "-t", "7.00", "file:out.mp4"};
    EXPECT_EQ(video_arguments(r, "src"), silent);
    r.with_audio = true;
    r.audio_path = "a:song.wav";
    const std::vector<std::string> sound{"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "src",
                                         "-i", "file:a:song.wav", "-vf", "ass=subs.ass", "-c:v", "libx264",
                                         "-pix_fmt", "yuv420p", "-preset", "veryfast", "-c:a", "aac", "-b:a",
                                         "192k", "-shortest", "file:out.mp4"};
    EXPECT_EQ(video_arguments(r, "src"), sound);
    EXPECT_EQ(plain_colour_source(255, "640x360", 7), "color=c=0x0000FF:s=640x360:r=30:d=7.00");
    EXPECT_EQ(plain_colour_source(0xABCDEF, "1x1", 0.005), "color=c=0xABCDEF:s=1x1:r=30:d=0.01");
}

TEST_F(VideoExport, OutcomeFromExitStatusAndLastMessageLine) {
    struct Case {
        std::string body;
        bool ok;
        std::string text;
    };
    const std::vector<Case> cases{
        {"exit 0", true, dir_.string() + "/out.mp4"},
        {"printf 'first\\nbad filter graph\\r\\n' >&2; exit 1", false, "bad filter graph"},
        {"printf 'only line' >&2; exit 3", false, "only line"},
        {"exit 1", false, "ffmpeg failed"},
        {"printf '\\n\\n' >&2; exit 1", false, "ffmpeg failed"},
        {"kill -9 $$", false, "ffmpeg failed"},
    };
    for (const Case& c : cases) {
        const VideoResult r = export_video(request(program(c.body)), "color=c=0x000000");
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.text, c.text) << c.body;
    }
    // Run in the request's folder, with the source as given.
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0][7], "color=c=0x000000");
    const VideoResult missing = export_video(request((dir_ / "no-such-ffmpeg").string()), "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text.rfind("ffmpeg: ", 0), 0u) << missing.text;
}

// The names under the system's temporary folder that a video run of this
// process could leave.
std::set<std::string> video_leftovers() {
    std::set<std::string> out;
    const std::string mine = "tovu-video-" + std::to_string(::getpid()) + "-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(mine, 0) == 0 || name.rfind("tovu_video_" + std::to_string(::getpid()) + "_", 0) == 0)
            out.insert(name);
    }
    return out;
}

// The video goes to a private folder first: a failed or killed encoder, or
// a program that exits 0 without writing, leaves the previous video as it
// was; a finished one replaces it. Nothing of the run stays behind.
TEST_F(VideoExport, OnlyAFinishedVideoReplacesThePreviousOne) {
    struct Case {
        std::string body;
        bool ok;
        std::string file;
    };
    const std::vector<Case> cases{
        {"echo 'No space left on device' >&2; exit 1", false, "old video"},
        {"kill -9 $$", false, "old video"},
        {"rm -f \"${last#file:}\"; exit 0", false, "old video"},
        {"exit 0", true, "video"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / "out.mp4") << "old video";
        const VideoResult r = export_video(request(program(c.body)), "color=c=0x000000");
        EXPECT_EQ(r.ok, c.ok) << c.body << ": " << r.text;
        std::ifstream in(dir_ / "out.mp4");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file) << c.body;
        // ffmpeg was never told the target's own name.
        for (const auto& call : calls()) EXPECT_NE(call.back(), "file:out.mp4");
        EXPECT_EQ(video_leftovers(), std::set<std::string>{}) << c.body;
        fs::remove(dir_ / "calls.txt");
    }
}

TEST_F(VideoExport, KaraokeJobRetriesAGradientOnceOverAPlainColour) {
    struct Case {
        std::string body, source;
        std::size_t runs;
        RenderState state;
        std::string text;
    };
    const std::string fails_on_gradients = "case \"$8\" in gradients*) echo 'no such filter' >&2; exit 1;; esac";
    const std::vector<Case> cases{
        {fails_on_gradients, "gradients=s=640x360", 2, RenderState::Done, "/out.mp4"},
        {"echo 'still broken' >&2; exit 1", "gradients=s=640x360", 2, RenderState::Failed, "still broken"},
        {"echo nope >&2; exit 1", "gradient", 1, RenderState::Failed, "nope"},
        {"echo nope >&2; exit 1", "color=c=0x000000", 1, RenderState::Failed, "nope"},
        {"exit 0", "gradients=s=640x360", 1, RenderState::Done, "/out.mp4"},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "calls.txt");
        VideoRequest r = request(program(c.body));
        r.source = c.source;
        std::shared_ptr<RenderStatus> status = r.status;
        karaoke_video_job(std::move(r));
        const auto [state, text] = status->get();
        EXPECT_EQ(state, c.state) << c.body;
        if (c.state == RenderState::Done) EXPECT_EQ(text, dir_.string() + c.text);
        else EXPECT_EQ(text, c.text);
        const auto runs = calls();
        ASSERT_EQ(runs.size(), c.runs) << c.body;
        EXPECT_EQ(runs[0][7], c.source);
        if (c.runs == 2) { EXPECT_EQ(runs[1][7], "color=c=0x0000FF:s=640x360:r=30:d=7.00"); }
    }
}

// With no sound file named, the job renders the song and ffmpeg gets it
// as the sound; the rendered file is gone afterwards.
TEST_F(VideoExport, KaraokeJobSoundsTheSongByDefault) {
    VideoRequest r = request(program("case \"$9\" in -i) head -c 4 \"${10#file:}\" > sound.txt;; esac"));
    r.source = "color=c=0x000000";
    r.song = VideoSong{};
    r.song->document = project_named("Song", 120);
    std::shared_ptr<RenderStatus> status = r.status;
    karaoke_video_job(std::move(r));
    EXPECT_EQ(status->get().first, RenderState::Done) << status->get().second;
    std::ifstream in(dir_ / "sound.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "RIFF");
    const auto runs = calls();
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string>& args = runs[0];
    EXPECT_NE(std::find(args.begin(), args.end(), "aac"), args.end());
    EXPECT_EQ(video_leftovers(), std::set<std::string>{});
}

TEST_F(VideoExport, StartedJobEndsOnItsOwnThread) {
    VideoRequest r = request(program("exit 0"));
    r.source = "color=c=0x000000";
    std::shared_ptr<RenderStatus> status = r.status;
    ASSERT_TRUE(start_karaoke_video_job(std::move(r)));
    for (int i = 0; i < 1000 && status->get().first == RenderState::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status->get().first, RenderState::Done);
}

}  // namespace
}  // namespace tovu::daw
