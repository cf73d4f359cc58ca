/*
 * Runs the file, path, fetch and environment built-ins through an interpreter and compares the
 * display text of each answer with what is expected. The FileBuiltins fixture gives each test a
 * new folder and interpreter and captures standard output. Tests prepare files with put(), call a
 * built-in through c() and look at the disk with slurp() or std::filesystem, so an answer and its
 * effect are checked separately. Fetches run as background jobs, which wait_job() polls until they
 * finish.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "builtins/core/file_jobs.h"
#include "builtins/core/path_text.h"
#include "builtins/core/std_output.h"
#include "platform/program_end.h"
#include "platform/size_limited_child.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened also reads as an empty string, so comparing with "" does not prove
// that the file exists.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Creates the parent folders and replaces any earlier contents; binary mode and an explicit size
// keep NUL bytes intact.
void put(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test works inside a fresh temporary folder.
class FileBuiltins : public ::testing::Test {
protected:
    std::unique_ptr<Interpreter> in = interp_new();
    fs::path dir;
    // The capture holds a pointer to this string, so it must be detached before the fixture is
    // destroyed.
    std::string out;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tovu-files-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable buffer,
        // and tmpl then holds the real folder name.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        set_stdout_capture(&out);
    }
    void TearDown() override {
        // Detaching comes first, so nothing can print into out once the fixture goes away.
        set_stdout_capture(nullptr);
        std::error_code ec;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    // The text is joined but not normalised, so "./src.txt" and "d/" reach the built-ins as
    // written.
    std::string p(std::string_view rel) const { return (dir / rel).string(); }
    std::string c(std::string_view name, std::vector<Value> args) { return call(*in, name, std::move(args)); }
    // A job answers -2 while it is running, then its byte count or -1. Polling 2000 times with 5
    // ms pauses allows about ten seconds; after that -2 is returned, which matches no expected
    // result.
    double wait_job(double id) {
        for (int i = 0; i < 2000; ++i) {
            std::string s = c("file_job", {N(id)});
            if (s != "-2") return std::stod(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -2;
    }
};

}  // namespace

TEST_F(FileBuiltins, ReadAndWriteText) {
    EXPECT_EQ(c("write_file", {S(p("a/b/c.txt")), S("héllo")}), "()");  // both folders created
    EXPECT_EQ(slurp(p("a/b/c.txt")), "héllo");
    EXPECT_EQ(c("read_file", {S(p("a/b/c.txt"))}), "héllo");
    std::string backslashed = dir.string() + "\\a\\b\\c.txt";
    // Backslashes in a path are taken as folder separators, so this names the same file as above.
    EXPECT_EQ(c("read_file", {S(backslashed)}), "héllo");
    // Built-ins also answer to translated names; this one behaves like read_file.
    EXPECT_EQ(c("קרא_קובץ", {S(p("a/b/c.txt"))}), "héllo");
    EXPECT_EQ(c("write_file", {S(p("n.txt")), N(42)}), "()");
    EXPECT_EQ(slurp(p("n.txt")), "42");
    // With no contents argument the file is still created, empty.
    EXPECT_EQ(c("write_file", {S(p("e.txt"))}), "()");
    EXPECT_EQ(slurp(p("e.txt")), "");

    EXPECT_EQ(c("read_file", {S(p("missing"))}), "error: read_file '" + p("missing") + "': No such file or directory");
    EXPECT_EQ(c("read_file", {S(p("a"))}), "error: read_file '" + p("a") + "': Is a directory");
    // The byte 0xff cannot occur in UTF-8, so the text read must fail instead of returning altered
    // contents.
    put(p("bad.txt"), "ok\xff");
    EXPECT_EQ(c("read_file", {S(p("bad.txt"))}),
              "error: read_file '" + p("bad.txt") + "': stream did not contain valid UTF-8");
    // The length 2 is given because the NUL byte would otherwise end the literal. This message
    // leaves the path out.
    EXPECT_EQ(c("read_file", {S(p("n.txt") + std::string("\0x", 2))}), "error: read_file: Invalid argument");
    put(p("file"), "x");
    // The parent "file" is a regular file, so the folder needed for inner.txt can't be made.
    EXPECT_EQ(c("write_file", {S(p("file/inner.txt")), S("x")}),
              "error: write_file '" + p("file/inner.txt") + "': Not a directory");
    EXPECT_EQ(c("write_file", {S(p("a")), S("x")}), "error: write_file '" + p("a") + "': Is a directory");
}

TEST_F(FileBuiltins, CopyRenameRemove) {
    put(p("src.txt"), "data");
    EXPECT_EQ(c("copy_file", {S(p("src.txt")), S(p("d1/d2/dst.txt"))}), "true");
    EXPECT_EQ(slurp(p("d1/d2/dst.txt")), "data");
    EXPECT_EQ(c("copy_file", {S(p("nope")), S(p("x.txt"))}), "false");
    // A missing source must not leave an empty destination behind.
    EXPECT_FALSE(fs::exists(p("x.txt")));
    EXPECT_EQ(c("copy_file", {S(p("d1")), S(p("x.txt"))}), "false");
    // Copying a file onto itself keeps its contents.
    EXPECT_EQ(c("copy_file", {S(p("src.txt")), S(p("./src.txt"))}), "false");
    EXPECT_EQ(slurp(p("src.txt")), "data");

    EXPECT_EQ(c("rename_file", {S(p("src.txt")), S(p("moved.txt"))}), "true");
    EXPECT_FALSE(fs::exists(p("src.txt")));
    EXPECT_EQ(slurp(p("moved.txt")), "data");
    // The source was moved away by the call above, so a second rename fails.
    EXPECT_EQ(c("重命名文件", {S(p("src.txt")), S(p("again.txt"))}), "false");

    EXPECT_EQ(c("remove_file", {S(p("moved.txt"))}), "true");
    EXPECT_EQ(c("remove_file", {S(p("moved.txt"))}), "false");
    // remove_file refuses folders; these need remove_dir_all.
    EXPECT_EQ(c("remove_file", {S(p("d1"))}), "false");

    // A folder that is already absent counts as removed, but a regular file is refused and left in
    // place.
    EXPECT_EQ(c("remove_dir_all", {S(p("never"))}), "true");
    put(p("f.txt"), "f");
    EXPECT_EQ(c("remove_dir_all", {S(p("f.txt"))}), "false");
    EXPECT_TRUE(fs::exists(p("f.txt")));
    fs::create_symlink(p("f.txt"), p("link"));
    // Just the link goes. Following it would delete f.txt, which the next check rules out.
    EXPECT_EQ(c("remove_dir_all", {S(p("link"))}), "true");
    EXPECT_TRUE(fs::exists(p("f.txt")));
    EXPECT_EQ(c("remove_dir_all", {S(p("d1"))}), "true");
    EXPECT_FALSE(fs::exists(p("d1")));

    EXPECT_EQ(c("make_dir", {S(p("m/n/o"))}), "true");
    EXPECT_TRUE(fs::is_directory(p("m/n/o")));
    // Making a folder that exists succeeds, while a regular file in its place gives false.
    EXPECT_EQ(c("make_dir", {S(p("m/n/o"))}), "true");
    EXPECT_EQ(c("make_dir", {S(p("f.txt"))}), "false");
    EXPECT_EQ(c("make_dir", {S("")}), "false");
}

TEST_F(FileBuiltins, QueriesAndMetadata) {
    put(p("f.bin"), "12345");
    fs::create_directories(p("sub"));
    // Missing paths answer 0 or false and raise no error, so a size of 0 doesn't tell an empty
    // file from an absent one.
    const struct {
        const char* name;
        std::string path;
        const char* want;
    } cases[] = {
        {"is_dir", p("sub"), "true"},          {"is_dir", p("f.bin"), "false"},
        {"is_dir", dir.string() + "\\sub", "true"},
        {"is_file", p("f.bin"), "true"},       {"is_file", p("sub"), "false"},
        {"is_file", p("none"), "false"},       {"file_exists", p("sub"), "true"},
        {"file_exists", p("f.bin"), "true"},   {"file_exists", p("none"), "false"},
        {"file_size", p("f.bin"), "5"},        {"file_size", p("none"), "0"},
        {"file_modified", p("none"), "0"},     {"file_created", p("none"), "0"},
    };
    for (const auto& k : cases) EXPECT_EQ(c(k.name, {S(k.path)}), k.want) << k.name << " " << k.path;
    double mod = std::stod(c("file_modified", {S(p("f.bin"))}));
    double now = static_cast<double>(std::time(nullptr));
    // An hour either way tolerates clock differences but still catches a wrong unit or epoch.
    EXPECT_GT(mod, now - 3600);
    EXPECT_LT(mod, now + 3600);
    double created = std::stod(c("file_created", {S(p("f.bin"))}));
    // Not every file system records a creation time, so 0 is accepted too.
    EXPECT_TRUE(created == 0 || (created > now - 3600 && created < now + 3600)) << created;
}

TEST_F(FileBuiltins, PathTexts) {
    // The extension is what follows the last dot of the last path part, unless that dot is the
    // first character: "x.tar.gz" gives "gz", ".bashrc" gives nothing and "..x" gives "x".
    // Trailing slashes and a final "." are skipped, a final ".." has no name, and bytes that
    // aren't UTF-8 become U+FFFD.
    const struct {
        const char* name;
        const char* path;
        const char* want;
    } cases[] = {
        {"path_ext", "a/b/song.mid", "mid"},  {"path_ext", ".bashrc", ""},
        {"path_ext", "dir/.hidden", ""},      {"path_ext", "x.tar.gz", "gz"},
        {"path_ext", "a.b/file", ""},         {"path_ext", "c:\\d\\e.TXT", "TXT"},
        {"path_ext", "name.", ""},            {"path_ext", "..x", "x"},
        {"path_ext", "", ""},                 {"path_ext", "a/b.c/", "c"},
        {"path_name", "a/b/song.mid", "song.mid"}, {"path_name", "a\\b\\c", "c"},
        {"path_name", "", ""},                {"path_name", "a/..", ""},
        {"path_name", "/", ""},               {"path_name", "a/b/", "b"},
        {"path_name", "a/b/.", "b"},          {"path_name", ".", ""},
        {"path_name", "\xff.txt", "\uFFFD.txt"},
    };
    for (const auto& k : cases) EXPECT_EQ(c(k.name, {S(k.path)}), k.want) << k.name << " " << k.path;
    EXPECT_EQ(c("نام_مسیر", {S("x/y.z")}), "y.z");

    EXPECT_EQ(c("absolute_path", {S("/abs/x")}), "/abs/x");
    std::string cwd = fs::current_path().string();
    // The path is put after the current folder without resolving "..", so the text stays as the
    // caller wrote it.
    EXPECT_EQ(c("absolute_path", {S("rel/../x")}), cwd + "/rel/../x");
    EXPECT_EQ(c("absolute_path", {S("a\\b")}), cwd + "/a/b");
    // With no known current folder the path comes back unchanged; with "/" no double slash
    // appears.
    EXPECT_EQ(absolute_path_text("x", std::nullopt), "x");
    EXPECT_EQ(absolute_path_text("x", std::string("/")), "/x");
}

TEST_F(FileBuiltins, ListDir) {
    put(p("d/b.txt"), "");
    put(p("d/a.txt"), "");
    put(p("d/Z/in.txt"), "");
    // Entries are full paths sorted by byte value, so "Z" comes before "a". The listing doesn't
    // descend: Z/in.txt is absent.
    EXPECT_EQ(c("list_dir", {S(p("d"))}), "[" + p("d/Z") + ", " + p("d/a.txt") + ", " + p("d/b.txt") + "]");
    EXPECT_EQ(c("list_dir", {S(p("d/"))}), "[" + p("d/Z") + ", " + p("d/a.txt") + ", " + p("d/b.txt") + "]");
    EXPECT_EQ(c("list_dir", {S(dir.string() + "\\d\\Z")}), "[" + p("d/Z/in.txt") + "]");
    EXPECT_EQ(c("list_dir", {S(p("none"))}), "[]");
    EXPECT_EQ(c("list_dir", {S(p("d/a.txt"))}), "[]");
    // The current folder belongs to the whole process, so it is put back before TearDown removes
    // the folder it points into.
    fs::path old = fs::current_path();
    fs::current_path(p("d/Z"));
    EXPECT_EQ(c("list_dir", {}), "[./in.txt]");
    fs::current_path(old);
}

TEST_F(FileBuiltins, WriteBytesAndAppend) {
    // Numbers are cut to whole bytes and clamped to 0..255: 256 gives 255, -3 gives 0 and 7.9
    // gives 7. Text, NaN and infinity give 0, so infinity isn't clamped to 255.
    EXPECT_EQ(c("file_write_bytes", {S(p("x/b.bin")), L({N(256), N(-3), N(7.9), S("t"), N(NAN), N(INFINITY)})}),
              "true");
    EXPECT_EQ(slurp(p("x/b.bin")), std::string("\xff\x00\x07\x00\x00\x00", 6));
    // A third argument above 0.5, or true, appends instead of replacing.
    EXPECT_EQ(c("file_write_bytes", {S(p("x/b.bin")), L({N(65)}), N(1)}), "true");
    EXPECT_EQ(c("file_write_bytes", {S(p("x/b.bin")), L({N(66)}), B(true)}), "true");
    // "AB" is a separate literal because A and B are hex digits and would otherwise be read as
    // part of the \x00 escape.
    EXPECT_EQ(slurp(p("x/b.bin")), std::string("\xff\x00\x07\x00\x00\x00" "AB", 8));
    EXPECT_EQ(c("file_write_bytes", {S(p("x/b.bin")), L({N(67)}), N(0.5)}), "true");  // not above 0.5: replaces
    EXPECT_EQ(slurp(p("x/b.bin")), "C");
    // Contents that aren't a list count as no bytes: the call succeeds and leaves the file empty.
    EXPECT_EQ(c("file_write_bytes", {S(p("x/b.bin")), S("text")}), "true");
    EXPECT_EQ(slurp(p("x/b.bin")), "");
    EXPECT_EQ(c("file_write_bytes", {S(p("x")), L({N(1)})}), "false");

    put(p("a.txt"), "head-");
    put(p("b.txt"), "tail");
    // The answer is the number of bytes appended, not the new size of the file.
    EXPECT_EQ(c("file_append_file", {S(p("a.txt")), S(p("b.txt"))}), "4");
    EXPECT_EQ(slurp(p("a.txt")), "head-tail");
    EXPECT_EQ(c("file_append_file", {S(p("new.txt")), S(p("b.txt"))}), "4");
    EXPECT_EQ(slurp(p("new.txt")), "tail");
    // A missing source gives -1, which differs from 0 bytes appended, and is not created by the
    // attempt.
    EXPECT_EQ(c("file_append_file", {S(p("a.txt")), S(p("none"))}), "-1");
    EXPECT_FALSE(fs::exists(p("none")));
    // A file appended to itself doubles once instead of growing forever.
    EXPECT_EQ(c("file_append_file", {S(p("b.txt")), S(p("b.txt"))}), "4");
    EXPECT_EQ(slurp(p("b.txt")), "tailtail");
}

TEST_F(FileBuiltins, MagicAndHash) {
    put(p("gz"), "\x1f\x8b");
    put(p("zip"), "PK\x03\x04rest");
    // Three bytes of the four-byte zip signature are not enough, so this file is "other".
    put(p("pk3"), "PK\x03");
    put(p("png"), std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR");
    put(p("txt"), "hello");
    put(p("empty"), "");
    const std::pair<const char*, const char*> magic[] = {
        {"gz", "gzip"}, {"zip", "zip"}, {"pk3", "other"}, {"png", "png"}, {"txt", "other"}, {"empty", "other"},
        {"none", "missing"},
    };
    for (const auto& [f, want] : magic) EXPECT_EQ(c("file_magic", {S(p(f))}), want) << f;
    // b3sum of "hello".
    EXPECT_EQ(c("file_hash", {S(p("txt"))}), "ea8f163db38682925e4491c5e58d4bb3506ef8c14eb78a86e908c5624a67200f");
    // An empty file has a real hash, so the empty text below stands just for a path that can't be
    // hashed.
    EXPECT_EQ(c("גיבוב_קובץ", {S(p("empty"))}), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_EQ(c("file_hash", {S(p("none"))}), "");
    EXPECT_EQ(c("file_hash", {S(dir.string())}), "");
}

// Pipes and devices named as files: every reader answers at once with its
// usual failure instead of waiting for a writer or reading for ever.
TEST_F(FileBuiltins, ReadersRefusePipesAndDevices) {
    std::string err;
    // The loaders answer -1 and put the reason on standard error, so that is captured to check the
    // wording.
    set_stderr_capture(&err);
    // Nothing opens the other end of this pipe, so an ordinary blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);
    put(p("a.txt"), "a");
    for (const std::string& src : {p("pipe"), std::string("/dev/zero")}) {
        EXPECT_EQ(c("read_file", {S(src)}), "error: read_file '" + src + "': not a regular file");
        EXPECT_EQ(c("file_hash", {S(src)}), "") << src;
        EXPECT_EQ(c("file_magic", {S(src)}), "missing") << src;
        EXPECT_EQ(c("file_read_hex", {S(src)}), "Err(read failed: invalid input parameter)") << src;
        EXPECT_EQ(c("copy_file", {S(src), S(p("copy"))}), "false") << src;
        EXPECT_EQ(c("file_append_file", {S(p("a.txt")), S(src)}), "-1") << src;
        EXPECT_EQ(c("image_load", {S(src)}), "-1") << src;
        // script_load answers a list whose first item is the success flag, so just its beginning
        // is compared.
        EXPECT_EQ(c("script_load", {S(src)}).rfind("[false, ", 0), 0u) << src;
        EXPECT_EQ(c("font_load", {S(src)}), "-1") << src;
    }
    set_stderr_capture(nullptr);
    EXPECT_NE(err.find("font_load failed (" + p("pipe") + "): " + p("pipe") + ": not a regular file"), std::string::npos)
        << err;
    // Neither refused copy may leave a destination, and the refused appends must leave a.txt as it
    // was.
    EXPECT_FALSE(fs::exists(p("copy")));
    EXPECT_EQ(slurp(p("a.txt")), "a");
}

// A pipe nobody writes to or reads from, named to the appenders and the
// sound loaders: each answers its failure at once (they used to wait in the
// open for ever), says why where it speaks, and the pipe stays.
TEST_F(FileBuiltins, AppendersAndSoundLoadersNeverWaitOnAPipe) {
    std::string err;
    set_stderr_capture(&err);
    ASSERT_EQ(::mkfifo(p("f").c_str(), 0600), 0);
    put(p("src"), "x\n");
    EXPECT_EQ(c("file_append_file", {S(p("f")), S(p("src"))}), "-1");
    // The true flag selects appending, which opens the named file itself, so a pipe with no reader
    // could block here.
    EXPECT_EQ(c("file_write_bytes", {S(p("f")), L({N(65)}), B(true)}), "false");
    EXPECT_EQ(c("music_load", {S(p("f"))}), "-1");
    EXPECT_EQ(c("audio_sample_load", {S(p("f"))}), "-1");
    set_stderr_capture(nullptr);
    for (const char* name : {"music_load", "audio_sample_load"})
        EXPECT_NE(err.find(std::string(name) + " failed (" + p("f") + "): " + p("f") + ": not a regular file"),
                  std::string::npos)
            << err;
    // The pipe must not have been replaced by a regular file under the same name.
    EXPECT_TRUE(fs::is_fifo(p("f")));
    // Appending to a regular file goes on as before.
    EXPECT_EQ(c("file_append_file", {S(p("src")), S(p("src"))}), "2");
    EXPECT_EQ(c("file_write_bytes", {S(p("src")), L({N(65)}), B(true)}), "true");
    // The two-byte file first doubles to "x\nx\n", then gains the byte 65, "A".
    EXPECT_EQ(slurp(p("src")), "x\nx\nA");
}

// The writers that replace a file keep the old one whole when writing
// fails (a file size limit in a child stands in for a full disk), keep its
// permission bits, and write through a symbolic link to the file it names.
TEST_F(FileBuiltins, ReplacingWritersAreAtomic) {
    const std::string old(1000, 'o');
    const std::string big(100000, 'n');
    // Every 4 base64 characters carry 3 bytes: 100000 / 3 * 4 = 133332 characters decode to 99999
    // bytes.
    const std::string b64 = "data:application/octet-stream;base64," + std::string(big.size() / 3 * 4, 'b');
    for (const char* name : {"write_file", "file_write_bytes", "base64_decode_to_file"}) {
        put(p("keep"), old);
        // The write happens under the limit inside this helper, while the checks of the kept file
        // below run without it.
        EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] {
            std::string got;
            if (std::string_view(name) == "write_file") got = c(name, {S(p("keep")), S(big)});
            else if (std::string_view(name) == "file_write_bytes") got = c(name, {S(p("keep")), L(std::vector<Value>(20000, N(1)))});
            else got = c(name, {S(b64), S(p("keep"))});
            // write_file raises an error with the system's text, while the other two writers
            // answer false.
            return got == "false" || got == "error: write_file '" + p("keep") + "': File too large";
        })) << name;
        EXPECT_EQ(slurp(p("keep")), old) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << name;  // no fragment, no temporary file
    }
    ::chmod(p("keep").c_str(), 0600);
    EXPECT_EQ(c("write_file", {S(p("keep")), S("secret")}), "()");
    EXPECT_EQ(fs::status(p("keep")).permissions(), static_cast<fs::perms>(0600));
    // The link target is relative and is resolved from the link's own folder, so it names the keep
    // file beside it.
    fs::create_symlink("keep", p("link"));
    EXPECT_EQ(c("base64_decode_to_file", {S("aGk="), S(p("link"))}), "true");
    // Replacing the file at the link's own path would have turned the link into a regular file and
    // left keep unchanged.
    EXPECT_TRUE(fs::is_symlink(p("link")));
    EXPECT_EQ(slurp(p("keep")), "hi");
    EXPECT_EQ(c("file_write_bytes", {S(p("link")), L({N(65)})}), "true");
    EXPECT_TRUE(fs::is_symlink(p("link")));
    EXPECT_EQ(slurp(p("keep")), "A");
}

// A path holding a NUL byte would name a shorter path: every built-in that
// takes a path refuses it with the system's text, and writes nothing. The
// contents of write_file may hold NUL bytes.
TEST_F(FileBuiltins, PathsHoldingNulAreRefused) {
    // The five bytes are the NUL and ".bak". A C string call would stop at the NUL and act on
    // f.txt, which is why that name is checked below.
    const std::string cut = p("f.txt") + std::string("\0.bak", 5);
    const struct {
        const char* name;
        std::vector<Value> args;
    } cases[] = {
        {"write_file", {S(cut), S("x")}},
        {"file_write_bytes", {S(cut), L({N(1)})}},
        {"file_write_hex", {S(cut), S("00")}},
        {"base64_decode_to_file", {S("aGk="), S(cut)}},
        {"copy_file", {S(p("src")), S(cut)}},
        {"rename_file", {S(p("src")), S(cut)}},
        {"make_dir", {S(cut)}},
        {"image_save", {N(0), S(cut)}},
        {"file_fetch", {S("data:,x"), S(cut)}},
        {"image_fetch", {S(cut)}},
    };
    // With src present, the copy and rename rows can fail just because of their destination.
    put(p("src"), "s");
    for (const auto& k : cases) EXPECT_EQ(c(k.name, k.args), "error: " + std::string(k.name) + ": Invalid argument") << k.name;
    EXPECT_FALSE(fs::exists(p("f.txt")));
    // The one entry left is src: no call created, renamed or removed anything.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
    EXPECT_EQ(c("write_file", {S(p("nul.bin")), S(std::string("a\0b", 3))}), "()");
    EXPECT_EQ(slurp(p("nul.bin")), std::string("a\0b", 3));
    // A data: URL names no file; what it carries is no path.
    EXPECT_EQ(c("image_fetch", {S(std::string("data:,a\0b", 9))}).rfind("error", 0), std::string::npos);
}

TEST_F(FileBuiltins, PrintFileWritesItsArgument) {
    // The argument itself is printed, not the contents of a file by that name, and no newline is
    // added. The two outputs therefore run together as "no newline3".
    EXPECT_EQ(c("print_file", {S("no newline")}), "()");
    EXPECT_EQ(c("พิมพ์ไฟล์", {N(3)}), "()");
    EXPECT_EQ(out, "no newline3");
}

TEST_F(FileBuiltins, FetchJobs) {
    put(p("song.mid"), "MThd");
    // A successful job ends with the number of bytes written: "a%20b" decodes to "a b", which is
    // 3. Malformed data URLs, web addresses, other hosts and missing files all end as -1.
    const struct {
        std::string source;
        const char* dest;
        double want;
    } cases[] = {
        {"file://" + p("song.mid"), "a.out", 4},
        {"file://localhost" + p("song.mid"), "b.out", -1},  // a host is part of the path
        {p("song.mid"), "c.out", 4},
        {"data:text/plain;base64,aGVsbG8=", "d.out", 5},
        {"data:,a%20b", "e.out", 3},
        {"data:;base64,!!", "f.out", -1},
        {"data:nocomma", "g.out", -1},
        {"https://example.com/x", "h.out", -1},
        {"http://example.com/x", "i.out", -1},
        {"file://otherhost/etc/hosts", "j.out", -1},
        {"file://" + p("none"), "k.out", -1},
    };
    for (const auto& k : cases) {
        // file_fetch answers a job id at once, so a bad source shows up in the job's result and
        // not here.
        double id = std::stod(c("file_fetch", {S(k.source), S(p(k.dest))}));
        EXPECT_EQ(wait_job(id), k.want) << k.source;
    }
    EXPECT_EQ(slurp(p("a.out")), "MThd");
    EXPECT_EQ(slurp(p("d.out")), "hello");
    EXPECT_EQ(slurp(p("e.out")), "a b");
    // A refused fetch must not create its destination.
    EXPECT_FALSE(fs::exists(p("h.out")));

    // A file: location is the path as written: no escapes, query or fragment.
    put(p("with space#1.txt"), "sp");
    put(p("a%41?b.txt"), "pct");
    EXPECT_EQ(*fetch_to_file("file://" + p("with space#1.txt"), p("l.out")), 2u);
    EXPECT_EQ(*fetch_to_file("file://" + p("a%41?b.txt"), p("m.out")), 3u);
    // The escapes are not decoded, so this looks for a file with "%20" in its name, and there is
    // none.
    EXPECT_FALSE(fetch_to_file("file://" + p("with%20space%231.txt"), p("n.out")));
    EXPECT_FALSE(fetch_to_file("file://" + p("x") + std::string(1, '\0') + "y", p("o.out")));

    // Ids that belong to no job, and a missing id, answer -1 like a failed job. Text that isn't a
    // number and booleans raise errors instead.
    EXPECT_EQ(c("file_job", {N(1e12)}), "-1");
    EXPECT_EQ(c("file_job", {N(-1)}), "-1");
    EXPECT_EQ(c("file_job", {}), "-1");
    EXPECT_EQ(c("file_job", {S("x")}), "error: cannot convert 'x' to number");
    EXPECT_EQ(c("file_job", {B(true)}), "error: expected number, got Bool(true)");
}

// Once the program is ending, a copy under way has been waited for and a
// new one is refused at once (its worker would outlive the static state).
TEST_F(FileBuiltins, FetchJobsAtProgramEnd) {
#if defined(__SANITIZE_THREAD__)
    // The end runs in a forked child, which may not start threads under
    // ThreadSanitizer once the parent has some.
    GTEST_SKIP() << "threads in a forked child are not supported under ThreadSanitizer";
#endif
    put(p("song.mid"), "MThd");
    // Stopping the program's threads can't be undone for the tests that follow, so it happens in a
    // child process. The child reports through its exit code: 0 needs the first job at 4 bytes,
    // the late one failed and b.out absent.
    EXPECT_EXIT(
        {
            const std::uint64_t running = file_fetch_start(p("song.mid"), p("a.out"));
            tovu::platform::stop_program_threads();
            const std::uint64_t late = file_fetch_start("data:,x", p("b.out"));
            const bool ok = file_job_state(running) == 4 && file_job_state(late) == kFileJobFailed &&
                            !fs::exists(p("b.out"));
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FileBuiltins, IsolateWithoutFs) {
    // This interpreter is granted "net" but not "fs", so each file call must be refused,
    // translated names included.
    auto iso = interp_new_isolate({"net"});
    for (const char* name : {"copy_file", "list_dir", "is_dir", "is_file", "read_file", "write_file", "file_hash",
                             "file_fetch", "file_job", "make_dir", "העתק_קובץ"})
        EXPECT_EQ(call(*iso, name, {S(p("x")), S(p("y"))}), "error: capability \"fs\" not granted") << name;
    // Working on path text and reading the environment need no file access, so these still answer.
    EXPECT_EQ(call(*iso, "path_ext", {S("a.b")}), "b");
    EXPECT_EQ(call(*iso, "env_get", {S("TOVU_SURELY_UNSET_VAR"), S("d")}), "d");
    // Neither the copy nor the write in the loop may have touched the disk before being refused.
    EXPECT_FALSE(fs::exists(p("y")));
}

TEST(PathText, CliOption) {
    const std::vector<std::string> args = {"/bin/tovudesk", "--port", "80", "--name", "--port", "81", "--last"};
    // The first match wins, so the later "--port 81" is ignored.
    EXPECT_EQ(cli_option(args, "port", "d"), "80");
    // The word after the option is its value even when it looks like an option itself.
    EXPECT_EQ(cli_option(args, "name", "d"), "--port");
    // An option at the end has no value, so the default is returned.
    EXPECT_EQ(cli_option(args, "last", "d"), "d");
    EXPECT_EQ(cli_option(args, "missing", "d"), "d");
    EXPECT_EQ(cli_option(args, "", "d"), "d");
    EXPECT_EQ(cli_option({}, "port", ""), "");
}

TEST(EnvBuiltins, EnvironmentAndCommandLine) {
    auto in = interp_new();
    ::setenv("TOVU_TEST_ENV_VALUE", "wert ü", 1);
    ::setenv("TOVU_TEST_ENV_EMPTY", "", 1);
    ::setenv("TOVU_TEST_ENV_BAD", "\xff", 1);
    EXPECT_EQ(call(*in, "env_get", {S("TOVU_TEST_ENV_VALUE"), S("d")}), "wert ü");
    EXPECT_EQ(call(*in, "รับตัวแปรแวดล้อม", {S("TOVU_TEST_ENV_VALUE")}), "wert ü");
    // A variable that is set but empty gives its empty value, not the default.
    EXPECT_EQ(call(*in, "env_get", {S("TOVU_TEST_ENV_EMPTY"), S("d")}), "");
    // A value that isn't valid UTF-8 is treated as if the variable were not set.
    EXPECT_EQ(call(*in, "env_get", {S("TOVU_TEST_ENV_BAD"), S("d")}), "d");
    EXPECT_EQ(call(*in, "env_get", {S("TOVU_TEST_ENV_UNSET")}), "");
    // 19 characters, a NUL and "x" make 21 bytes. Cut at the NUL, the name would find the variable
    // set above, so the default shows that the whole name counts.
    EXPECT_EQ(call(*in, "env_get", {S(std::string("TOVU_TEST_ENV_VALUE\0x", 21)), S("d")}), "d");
    EXPECT_EQ(call(*in, "env_get", {S("TOVU_TEST_ENV_VALUE=x"), S("d")}), "d");
    EXPECT_EQ(call(*in, "env_get", {S(""), S("d")}), "d");
    ::unsetenv("TOVU_TEST_ENV_VALUE");
    ::unsetenv("TOVU_TEST_ENV_EMPTY");
    ::unsetenv("TOVU_TEST_ENV_BAD");

    std::vector<Value> none;
    // Called without the text helper so that the returned list can be examined as a value.
    BuiltinResult r = call_builtin(*in, "get_args", none);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value().is_list());
    ASSERT_GE(r.value().as_list().size(), 1u);
    // The first item is the path of the running program, so this check depends on the test
    // binary's name.
    EXPECT_NE(r.value().as_list().items()[0].as_str().find("builtins_tests"), std::string::npos);
    EXPECT_EQ(call(*in, "cli_arg", {S("surely-not-given"), S("dflt")}), "dflt");
    EXPECT_EQ(call(*in, "cli_arg", {S("surely-not-given")}), "");
}
