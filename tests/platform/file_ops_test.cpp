#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "platform/process_args.h"

namespace fs = std::filesystem;
using namespace tovu::platform;

namespace {

class FileOps : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tovu-fileops-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string p(const char* rel) const { return (dir / rel).string(); }
};

}  // namespace

TEST_F(FileOps, CopyKeepsPermissionBits) {
    {
        std::ofstream(p("run.sh")) << "#!/bin/sh\n";
    }
    ::chmod(p("run.sh").c_str(), 0751);
    ASSERT_TRUE(copy_file(p("run.sh"), p("copy.sh")));
    EXPECT_EQ(fs::status(p("copy.sh")).permissions(), static_cast<fs::perms>(0751));
}

TEST_F(FileOps, NulBytesNameNothing) {
    {
        std::ofstream(p("f")) << "x";
    }
    std::string cut = p("f") + std::string("\0tail", 5);
    EXPECT_FALSE(exists(cut));
    EXPECT_FALSE(is_regular_file(cut));
    EXPECT_FALSE(remove_file(cut));
    EXPECT_FALSE(file_size(cut));
    EXPECT_NE(write_bytes(cut, {}, false), 0);
    EXPECT_FALSE(read_head(cut, 8));
    EXPECT_TRUE(exists(p("f")));
    EXPECT_EQ(read_file(cut).error.value_or(""), "Invalid argument");
}

TEST_F(FileOps, ReadFileBound) {
    {
        std::ofstream(p("ten")) << "0123456789";
    }
    EXPECT_EQ(read_file(p("ten"), 10).bytes, "0123456789");
    EXPECT_EQ(read_file(p("ten"), 9).error.value_or(""), "File too large");
}

TEST(ProcessArgs, ProgramPathFirst) {
    auto args = process_arguments();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find("platform_tests"), std::string::npos) << args[0];
}
