#include "platform/document_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_read.h"

namespace tovu::platform {
namespace {

namespace fs = std::filesystem;

// A document's folder with a sibling file, a nested one, a folder, links
// leading in and out, and a file beside the folder that no name may reach.
class DocumentFolder {
public:
    DocumentFolder() {
        std::string tmpl = (fs::temp_directory_path() / "tovu-docpath-XXXXXX").string();
        top_ = ::mkdtemp(tmpl.data());
        fs::create_directories(top_ / "doc" / "sub");
        std::ofstream(top_ / "secret.txt") << "secret";
        std::ofstream(doc() / "good.bin") << "good";
        std::ofstream(doc() / "sub" / "deep.bin") << "deep";
        fs::create_symlink(top_ / "secret.txt", doc() / "out_link.bin");
        fs::create_symlink("good.bin", doc() / "in_link.bin");
        fs::create_directory_symlink(top_, doc() / "up");
        fs::create_symlink(doc() / "sub", doc() / "folder_link");
    }
    ~DocumentFolder() {
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    DocumentFolder(const DocumentFolder&) = delete;
    DocumentFolder& operator=(const DocumentFolder&) = delete;
    fs::path doc() const { return top_ / "doc"; }
    fs::path top() const { return top_; }

private:
    fs::path top_;
};

TEST(DocumentMemberPath, OnlyRegularFilesInsideTheDocumentsFolder) {
    DocumentFolder d;
    const fs::path doc = fs::canonical(d.doc());
    const std::string missing = std::error_code(ENOENT, std::generic_category()).message();
    const struct {
        std::string name;
        std::string want;  // the resolved file, or the reason
    } cases[] = {
        {"good.bin", (doc / "good.bin").string()},
        {"sub/deep.bin", (doc / "sub" / "deep.bin").string()},
        {"sub/../good.bin", (doc / "good.bin").string()},
        {"./good.bin", (doc / "good.bin").string()},
        // A link is the file it leads to.
        {"in_link.bin", (doc / "good.bin").string()},
        {"out_link.bin", kMemberOutside},
        {"up/secret.txt", kMemberOutside},
        {"../secret.txt", kMemberOutside},
        {"../../../../../../../../etc/passwd", kMemberOutside},
        {"sub/../../secret.txt", kMemberOutside},
        {"/etc/passwd", kMemberAbsolute},
        {(d.top() / "secret.txt").string(), kMemberAbsolute},
        {"sub", kNotRegularFile},
        {"folder_link", kNotRegularFile},
        {".", kMemberOutside},  // the folder itself
        {"", missing},
        {"nothing.bin", missing},
    };
    for (const auto& c : cases) {
        const auto got = document_member_path(d.doc(), c.name);
        const std::string text = std::holds_alternative<fs::path>(got) ? std::get<fs::path>(got).string()
                                                                        : std::get<std::string>(got);
        EXPECT_EQ(text, c.want) << "name \"" << c.name << "\"";
    }
}

// A pipe inside the folder is no regular file: a reader would wait on it.
TEST(DocumentMemberPath, PipesAreRefused) {
    DocumentFolder d;
    ASSERT_EQ(::mkfifo((d.doc() / "pipe.bin").c_str(), 0600), 0);
    const auto got = document_member_path(d.doc(), "pipe.bin");
    ASSERT_TRUE(std::holds_alternative<std::string>(got));
    EXPECT_EQ(std::get<std::string>(got), kNotRegularFile);
}

}  // namespace
}  // namespace tovu::platform
