// A program writes key material with file_write_hex; the bytes on disk are
// checked with od, outside the program, and no temporary file is left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Returns what the command wrote to standard output; its exit status is dropped, and a failed
// popen gives an empty text, which matches neither expected text below.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(HexFileProgram, BytesOnDiskMatchTheHexText) {
    std::string tmpl = (fs::temp_directory_path() / "tovu-hexfile-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so dir must be built after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir(tmpl);
    fs::create_directories(dir / "tovu");
    fs::create_directories(dir / "assets");
    fs::create_directories(dir / "instruments");
    fs::copy_file(TOVUDESK_PATH, dir / "tovudesk");
    // The unnamed stream closes at the end of this statement, so the program is on disk before the
    // run.
    std::ofstream(dir / "tovu" / "main.tovu") << "bind start = do {\n"
                                                 "    print(file_write_hex(\"key.bin\", \"00AbCdeF7f\"))\n"
                                                 "    print(file_read_hex(\"key.bin\"))\n"
                                                 "}\n";
    const std::string exe = (dir / "tovudesk").string();
    // Starting from / shows that key.bin is placed beside the executable; 2>&1 makes any error
    // text break the match.
    EXPECT_EQ(run("cd / && '" + exe + "' 2>&1"), "Ok(())\nOk(00abcdef7f)\n");
    // Ten hex digits give five bytes; -An drops od's offsets.
    EXPECT_EQ(run("od -An -tx1 '" + (dir / "key.bin").string() + "'"), " 00 ab cd ef 7f\n");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
