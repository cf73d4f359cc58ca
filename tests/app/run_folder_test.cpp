// The executable opens its large libraries (SDL, the audio codecs) from
// modules beside it, on first use, and draws SVG
// pictures with the helper program beside it. A run folder without them
// still runs programs: on the interpreter road, with windows refused, SVG
// pictures failing like unreadable ones and audio files other than WAV
// refused with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

class RunFolder : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        for (const auto& d : dirs_) fs::remove_all(d, ec);
    }
    // A run folder holding `source` as its main file; with or without the
    // modules beside the executable.
    ChildOutcome run(const std::string& source, bool with_modules, std::vector<std::string> extra_env = {}) {
        const fs::path dir = make_temp_dir("tovu-run-folder");
        const fs::path cwd = make_temp_dir("tovu-run-folder-cwd");
        dirs_.push_back(dir);
        dirs_.push_back(cwd);
        if (with_modules) {
            place_executable(dir);
        } else {
            fs::copy_file(TOVUDESK_PATH, dir / "tovudesk");
        }
        fs::create_directories(dir / "tovu");
        std::ofstream(dir / "tovu" / "main.tovu") << source;
        std::vector<std::string> env = child_environment(dir / "no-env-file");
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return run_child(dir / "tovudesk", cwd, env);
    }

    std::vector<fs::path> dirs_;
};

// The code generator is part of the executable: a run folder without the
// modules runs the program compiled.
TEST_F(RunFolder, TheJitNeedsNoModule) {
    const std::string src = "bind start = do { print(1 + 2) }\n";
    for (bool with_modules : {false, true}) {
        ChildOutcome r = run(src, with_modules, {"TOVU_JIT_TRACE=1"});
        ASSERT_TRUE(r.failure.empty()) << r.failure;
        EXPECT_EQ(r.out, "3\n") << with_modules;
        EXPECT_EQ(r.status, 0) << with_modules;
        EXPECT_NE(r.err.find("jit: __main__"), std::string::npos) << with_modules << ": " << r.err;
        EXPECT_EQ(r.err.find("declined"), std::string::npos) << with_modules << ": " << r.err;
    }
}

TEST_F(RunFolder, WithoutTheSdlModuleNoWindowOpens) {
    ChildOutcome alone = run("bind start = do { gfx_window(64, 64, \"t\") }\n", false, {"TOVU_JIT=0"});
    ASSERT_TRUE(alone.failure.empty()) << alone.failure;
    EXPECT_NE(alone.status, 0);
    EXPECT_NE(alone.err.find("cannot open window: no window system: tovu_sdl.so not found beside the executable"),
              std::string::npos)
        << alone.err;
}

TEST_F(RunFolder, SvgPicturesComeFromTheSvgHelper) {
    // A 6 x 4 picture, opaque red on the left half; image_svg gives -1 when
    // it cannot render.
    const std::string src =
        "bind start = do {\n"
        "    bind img = image_svg(\"<svg xmlns='http://www.w3.org/2000/svg' width='6' height='4'>"
        "<rect width='3' height='4' fill='#ff0000'/></svg>\", 0, 0)\n"
        "    print(img >= 0)\n"
        "    print(image_width(img), \" \", image_height(img))\n"
        "    print(image_pixel_r(img, 0, 0), \" \", image_pixel_a(img, 0, 0), \" \", image_pixel_a(img, 5, 0))\n"
        "}\n";
    ChildOutcome placed = run(src, true, {"TOVU_JIT=0"});
    ASSERT_TRUE(placed.failure.empty()) << placed.failure;
    EXPECT_EQ(placed.status, 0) << placed.err;
    EXPECT_EQ(placed.out, "true\n6 4\n255 255 0\n");

    ChildOutcome alone = run(src, false, {"TOVU_JIT=0"});
    ASSERT_TRUE(alone.failure.empty()) << alone.failure;
    EXPECT_EQ(alone.out.substr(0, alone.out.find('\n')), "false");
}

TEST_F(RunFolder, AudioFilesOtherThanWavNeedTheAudioModule) {
    // A bounce to each format, then each file read back as a clip.
    const std::string src =
        "bind start = do {\n"
        "    daw_track_add(\"synth\", \"\")\n"
        "    daw_clip_add_midi(0, 0, 4)\n"
        "    daw_note_add(0, 0, 0, 1, 60, 0.9)\n"
        "    daw_track_add(\"audio\", \"\")\n"
        "    for f in [\"out/mix.flac\", \"out/mix.ogg\", \"out/mix.wav\"] {\n"
        "        print(f, \" \", daw_bounce(f, 0, 0, 1), \" \", daw_status())\n"
        "        if daw_clip_add_audio(1, f, 0) < 0 { print(\"clip failed: \", daw_status()) } else { print(\"clip\") }\n"
        "    }\n"
        "    write_file(\"out/words.flac\", \"no audio here\")\n"
        "    if daw_clip_add_audio(1, \"out/words.flac\", 0) < 0 { print(\"words: \", daw_status()) }\n"
        "}\n";
    ChildOutcome placed = run(src, true, {"TOVU_JIT=0", "TOVU_HEADLESS=1"});
    ASSERT_TRUE(placed.failure.empty()) << placed.failure;
    EXPECT_EQ(placed.status, 0) << placed.err;
    // What the decoders make of the words is theirs to say.
    EXPECT_TRUE(placed.out.starts_with("out/mix.flac 1 Rendered out/mix.flac\nclip\n"
                                       "out/mix.ogg 1 Rendered out/mix.ogg\nclip\n"
                                       "out/mix.wav 1 Rendered out/mix.wav\nclip\n"
                                       "words: Import failed: "))
        << placed.out;

    ChildOutcome alone = run(src, false, {"TOVU_JIT=0", "TOVU_HEADLESS=1"});
    ASSERT_TRUE(alone.failure.empty()) << alone.failure;
    EXPECT_EQ(alone.status, 0) << alone.err;
    for (const char* want :
         {"out/mix.flac 0 Render failed: no FLAC encoder: tovu_audio.so not found beside the executable",
          "out/mix.ogg 0 Render failed: no Vorbis encoder: tovu_audio.so not found beside the executable",
          // The file the failed render did not write, then a file that
          // only the module's decoders could tell is no audio.
          "clip failed: Import failed: out/mix.flac: No such file or directory",
          "words: Import failed: probe failed: no audio decoder: tovu_audio.so not found beside the executable",
          "out/mix.wav 1 Rendered out/mix.wav\nclip\n"})
        EXPECT_NE(alone.out.find(want), std::string::npos) << want << "\n" << alone.out;
}

}  // namespace
