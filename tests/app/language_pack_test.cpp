/*
 * Checks how a language pack's language is guessed from the words in its source, and how its files
 * are put on disk. The guess is tested by a table of sources and expected names. The other tests
 * hand lists of files to the writer inside a fresh temporary folder, then compare both the report
 * it returns (written, kept, rejected) and the files themselves, because a report alone would not
 * show a write that slipped through a link. The last test changes TMPDIR and the current folder of
 * the whole process and puts both back before its final checks.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/language_pack.h"

namespace {

namespace fs = std::filesystem;
using namespace tovu::app;

// An empty source has nothing to count and still gets English, so there is an answer for every
// input.
TEST(GuessPackLanguage, HighestCountWins) {
    struct Case {
        const char* source;
        const char* want;
    } cases[] = {
        {"", "English"},
        {"bind start = do { print(1) }", "English"},
        {"令 甲 = 1 印(甲)", "Chinese (中文)"},
        {"束縛 x = 実行 { もし a { } }", "Japanese (日本語)"},
        {"바인드 시작 = do { 출력(1) }", "Korean (한국어)"},
        {"связать x = сделать { если a { } иначе { } }", "Russian (русский)"},
        {"ผูก เริ่ม = ทำ { พิมพ์(1) }", "Thai (ภาษาไทย)"},
        {"बाँधो x = करो { अगर a { } }", "Hindi (हिन्दी)"},
        {"ربط x = افعل { إذا a { } }", "Arabic (العربية)"},
        {"enlazar x = hacer { mientras a { } }", "Spanish (Español)"},
        {"lier x = faire { sinon }", "French (Français)"},
        {"binden x = machen { wenn a { } }", "German (Deutsch)"},
        {"ligar x = fazer { enquanto a { } }", "Portuguese (Português)"},
        // Occurrences are counted, not distinct words: 3 x "ทำ" beat 2 Korean words.
        {"ทำ ทำ ทำ 바인드 만약", "Thai (ภาษาไทย)"},
        // Non-overlapping count: "否则否则" is two occurrences.
        {"否则否则 束縛", "Chinese (中文)"},
        // A tie goes to the pack listed first.
        {"binden ligar", "German (Deutsch)"},
        {"令 束縛", "Chinese (中文)"},
    };
    for (const Case& c : cases) EXPECT_EQ(guess_pack_language(c.source), c.want) << c.source;
}

// Gives each test its own root_. SetUp only names pack_ and does not create it, so a test can
// start with the pack folder absent, real or a symbolic link.
class PackFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tovu-pack-test-XXXXXX").string();
        // mkdtemp overwrites the X's inside tmpl, so root_ can be taken from it only after this
        // call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = fs::path(tmpl);
        pack_ = root_ / "pack";
    }
    void TearDown() override { fs::remove_all(root_); }

    // A file that cannot be opened reads as an empty string, so comparing with "" would not tell a
    // missing file from an empty one.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_, pack_;
};

TEST_F(PackFilesTest, WritesNestedFilesAndKeepsIdenticalOnes) {
    // The length 3 is given because the NUL would otherwise end the literal after "a".
    std::vector<PackFile> files = {{"main.tovu", "bind x = 1"}, {"lib/deep/util.tovu", std::string("a\0b", 3)}};
    PackWriteReport first = write_pack_files(pack_, files);
    EXPECT_EQ(first.written, (std::vector<std::string>{"main.tovu", "lib/deep/util.tovu"}));
    EXPECT_EQ(read(pack_ / "lib/deep/util.tovu"), std::string("a\0b", 3));

    files[0].bytes = "bind x = 2";  // same length, different bytes: rewritten
    // Both versions of main.tovu are 10 bytes long, so only a comparison of contents can tell them
    // apart.
    PackWriteReport second = write_pack_files(pack_, files);
    EXPECT_EQ(second.written, std::vector<std::string>{"main.tovu"});
    EXPECT_EQ(second.kept, std::vector<std::string>{"lib/deep/util.tovu"});
    EXPECT_EQ(read(pack_ / "main.tovu"), "bind x = 2");

    files[0].bytes = "bind x = 22";  // different length: rewritten
    EXPECT_EQ(write_pack_files(pack_, files).written, std::vector<std::string>{"main.tovu"});
    EXPECT_EQ(read(pack_ / "main.tovu"), "bind x = 22");
}

TEST_F(PackFilesTest, LargeFileOfTheSameLengthIsNotCompared) {
    // One byte over 4 MiB. At this size an equal length is enough to keep the file, so the new
    // contents are not written and the old 'a' stays.
    const std::size_t big = 4u * 1024u * 1024u + 1u;
    std::vector<PackFile> files = {{"big.bin", std::string(big, 'a')}};
    ASSERT_EQ(write_pack_files(pack_, files).written.size(), 1u);
    files[0].bytes = std::string(big, 'b');
    EXPECT_EQ(write_pack_files(pack_, files).kept, std::vector<std::string>{"big.bin"});
    EXPECT_EQ(read(pack_ / "big.bin")[0], 'a');
}

TEST_F(PackFilesTest, NamesThatWouldLeaveThePackFolderAreRejected) {
    fs::create_directories(root_ / "outside");
    fs::create_directories(pack_);
    fs::create_symlink(root_ / "outside", pack_ / "link");
    // "a/../../escape.txt" steps into a, back out, then above the pack folder. "link/x.txt" looks
    // harmless as text but leads outside through the link made above.
    const char* bad[] = {"../escape.txt", "/etc/x", "a/../../escape.txt", "..", "", "dir/", "link/x.txt"};
    std::vector<PackFile> files;
    for (const char* name : bad) files.push_back({name, "x"});
    files.push_back({"./fine.txt", "ok"});
    files.push_back({"a/./b.txt", "ok"});
    // The good names stand last in the list, so this also shows that a rejected name does not stop
    // the files after it.
    PackWriteReport r = write_pack_files(pack_, files);
    EXPECT_EQ(r.rejected.size(), std::size(bad));
    // The report repeats names as they were given, while the file itself lies at the plain path
    // a/b.txt.
    EXPECT_EQ(r.written, (std::vector<std::string>{"./fine.txt", "a/./b.txt"}));
    EXPECT_FALSE(fs::exists(root_ / "escape.txt"));
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
    EXPECT_EQ(read(pack_ / "a/b.txt"), "ok");
}

// The name x.txt is harmless here; it is refused because the pack folder itself is a link.
TEST_F(PackFilesTest, LinkedPackFolderIsNotWrittenThrough) {
    fs::create_directories(root_ / "elsewhere");
    fs::create_symlink(root_ / "elsewhere", pack_);
    PackWriteReport r = write_pack_files(pack_, {{"x.txt", "x"}});
    EXPECT_EQ(r.rejected, std::vector<std::string>{"x.txt"});
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

TEST_F(PackFilesTest, MaterializeWritesUnderTempAndMovesThere) {
    EXPECT_FALSE(pack_folder("a/b").has_value());
    EXPECT_FALSE(pack_folder("").has_value());

    const char* old_tmp = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old_tmp serves only
    // to tell whether TMPDIR was set.
    std::string saved_tmp = old_tmp ? old_tmp : "";
    // Writing a pack moves the process into its folder, which TearDown deletes, so the old folder
    // must be restored for later tests.
    fs::path saved_cwd = fs::current_path();
    ::setenv("TMPDIR", root_.c_str(), 1);

    EXPECT_EQ(pack_folder("Thai (ภาษาไทย)"), root_ / "tovu-pack-Thai (ภาษาไทย)");
    // With no files to write, no folder is made and the process does not move.
    PackWriteReport none = materialize_pack("Empty", {});
    EXPECT_TRUE(none.written.empty());
    EXPECT_FALSE(fs::exists(root_ / "tovu-pack-Empty"));
    EXPECT_EQ(fs::current_path(), saved_cwd);

    PackWriteReport r = materialize_pack("Korean (한국어)", {{"tovu/main.tovu", "bind x = 1"}});
    fs::path cwd = fs::current_path();
    fs::current_path(saved_cwd);
    if (old_tmp) ::setenv("TMPDIR", saved_tmp.c_str(), 1); else ::unsetenv("TMPDIR");

    EXPECT_EQ(r.written, std::vector<std::string>{"tovu/main.tovu"});
    EXPECT_EQ(cwd, root_ / "tovu-pack-Korean (한국어)");
    EXPECT_EQ(read(root_ / "tovu-pack-Korean (한국어)" / "tovu" / "main.tovu"), "bind x = 1");
}

}  // namespace
