// The converter's command: its words, the choice by extension, the output
// file and the console lines.
#include <gtest/gtest.h>

#include <sstream>

#include "convert/convert_command.h"
#include "convert_fixture.h"

namespace convert_command_test {
namespace {

using namespace tovu::convert;
using namespace convert_fixture;
namespace fs = std::filesystem;

// The command is called in-process: run() hands convert_main a word list and a string stream, and
// CommandRun keeps the exit code beside the console text so a test can check both. Each test that
// converts writes its inputs into a folder from fresh_dir and then looks at the files left on
// disk. The dispatch test also calls convert_file directly, whose result holds either the byte
// count written or an error text. One test changes the process's working folder and has to put it
// back.
struct CommandRun {
    int rc;
    std::string err;
};

CommandRun run(const std::vector<std::string>& words) {
    std::ostringstream err;
    const int rc = convert_main(words, err);
    return {rc, err.str()};
}

std::string usage() { return std::string(kConvertUsage) + "\n"; }

TEST(ConvertMain, UsageWithoutAnInput) {
    EXPECT_EQ(run({"convert"}).err, usage());
    EXPECT_EQ(run({"convert"}).rc, 1);
    EXPECT_EQ(run({}).rc, 1);
    // The word after "-o" is taken as the output, so x.tovu does not count as an input and the
    // usage text is still due.
    EXPECT_EQ(run({"convert", "-o", "x.tovu"}).err, usage());
    EXPECT_EQ(run({"convert", "--no-compression"}).err, usage());
}

TEST(ConvertMain, OutputPathAndCompressionWords) {
    const auto dir = fresh_dir("command");
    const std::string wav = (dir / "x.wav").string();
    write_bytes(wav, wav_bytes(8000, 1, 16, {0}));
    const std::string a = (dir / "a.tovu").string(), b = (dir / "b.tovu").string();

    // A trailing "-o" with no word after it is not an error. The output falls back to the input's
    // path with its extension changed to .tovu.
    CommandRun r = run({"convert", wav, "-o"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "x.tovu"));
    const std::uintmax_t size = fs::file_size(dir / "x.tovu");
    EXPECT_EQ(r.err, "[convert] " + wav + " \u2192 " + (dir / "x.tovu").string() + "  (" +
                         std::to_string(size / 1024) + " KB, deflate+base64 lossless)\n");

    // Both spellings set the same value and the last one wins, so a is written and b is not
    // created.
    r = run({"convert", wav, "--out", b, "-o", a});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    const fs::path old_cwd = fs::current_path();
    // The next two outputs are bare names that look like options, so they resolve against the
    // working folder. Moving into dir keeps them inside the test's folder.
    fs::current_path(dir);
    r = run({"convert", wav, "-o", "--out", b});  // "-o" takes the next word whatever it is
    EXPECT_TRUE(fs::exists(dir / "--out"));

    const std::string nc = (dir / "--no-compression").string();
    // The word counts twice here: it names the output file and also turns compression off, as the
    // console line and the plain list below show.
    r = run({"convert", wav, "-o", "--no-compression"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.err.find(" KB, uncompressed)\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(nc));
    std::ifstream in(nc);
    std::stringstream text;
    text << in.rdbuf();
    // The binding is named after the input's stem, x, and not after the output file.
    EXPECT_NE(text.str().find("bind x_pcm = [0.0, 0.0,"), std::string::npos);
    fs::current_path(old_cwd);
}

TEST(ConvertFile, ChoosesByLowercasedExtension) {
    const auto dir = fresh_dir("dispatch");
    const std::string out = (dir / "out.tovu").string();
    const std::string upper = (dir / "LOUD.WAV").string();
    write_bytes(upper, wav_bytes(8000, 1, 4, {0}));
    auto got = convert_file(upper, out, true);
    // The message after << is evaluated on failure alone, so std::get<std::string> does not throw
    // when the result holds a size.
    ASSERT_TRUE(std::holds_alternative<std::uint64_t>(got)) << std::get<std::string>(got);
    EXPECT_EQ(std::get<std::uint64_t>(got), fs::file_size(out));

    // The stem "01 song" has to become an identifier: the space turns into an underscore and the
    // leading digit gets one in front, giving _01_song.
    const std::string mid = (dir / "01 song.midi").string();
    write_bytes(mid, midi_bytes({{60, 100, 0, 480}}));
    got = convert_file(mid, out, true);
    ASSERT_TRUE(std::holds_alternative<std::uint64_t>(got));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("bind _01_song_notes = "), std::string::npos);

    // None of these files exist, so the extension must be refused before the input is opened.
    // std::filesystem treats ".hidden" as a stem without an extension, hence the same '.' as for
    // "noext".
    const struct {
        const char* name;
        const char* error;
    } refused[] = {
        {"notes.TXT", "unsupported extension '.txt'"},
        {"noext", "unsupported extension '.'"},
        {".hidden", "unsupported extension '.'"},
    };
    for (const auto& c : refused) {
        const auto r = convert_file((dir / c.name).string(), out, true);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.name;
        EXPECT_EQ(std::get<std::string>(r), c.error);
    }
    // A failed conversion leaves the output as it was.
    write_bytes(out, "keep");
    // The extension is accepted and the read fails, so the output must not be opened before the
    // conversion has succeeded. Truncating it early would lose the four bytes of "keep".
    const auto failed = convert_file((dir / "missing.mp3").string(), out, true);
    EXPECT_TRUE(std::holds_alternative<std::string>(failed));
    EXPECT_EQ(fs::file_size(out), 4u);
    const CommandRun r = run({"convert", (dir / "missing.flac").string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "[convert] error: " + (dir / "missing.flac").string() + ": No such file or directory\n");
    // An output that cannot be created names it.
    const std::string blocked = (dir / "nodir" / "o.tovu").string();
    // The missing parent folder is not created, and the input is readable, so the error carries
    // the output's path.
    const auto nowhere = convert_file(upper, blocked, true);
    ASSERT_TRUE(std::holds_alternative<std::string>(nowhere));
    EXPECT_EQ(std::get<std::string>(nowhere), blocked + ": No such file or directory");
}

TEST(ConvertMain, KilobytesRoundDown) {
    const auto dir = fresh_dir("kb");
    const std::string svg = (dir / "k.svg").string();
    write_bytes(svg, "<path d=\"M0 0 L1 1\"/>");
    const CommandRun r = run({"convert", svg, "-o", (dir / "k.tovu").string()});
    EXPECT_EQ(r.rc, 0);
    const std::uintmax_t size = fs::file_size(dir / "k.tovu");
    // The bounds make the expected text certain: a size strictly between 1024 and 2048, say 1500,
    // divides down to 1. They also fail clearly if the generated text grows out of that range.
    ASSERT_GT(size, 1024u);
    ASSERT_LT(size, 2048u);
    EXPECT_NE(r.err.find("  (1 KB, deflate+base64 lossless)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace convert_command_test
