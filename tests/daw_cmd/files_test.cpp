// File and dialog built-ins, with zenity and xdg-open replaced by scripted
// stand-ins on a private PATH; the video stand-by answers.
#include <sys/stat.h>

#include <fstream>

#include "daw_fixture.h"
#include "platform/file_dialogs.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// Runs the dialog commands against scripts in the test's own folder and points HOME there too, so
// no window opens and the user's real folders are not read. The scripts leave their arguments in
// files, which the tests compare with the expected command line.
class DawFiles : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        // Copied into strings because the later setenv calls may invalidate what getenv returned.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        bin_ = dir() / "bin";
        fs::create_directories(bin_);
        // The stand-in records its arguments, one per line, and answers
        // what the test put in "answer" (exit 1 when there is none).
        write_tool("zenity", "printf '%s\\n' \"$@\" > \"" + (dir() / "zenity.args").string() + "\"\n"
                             "[ -f \"" + (dir() / "answer").string() + "\" ] || exit 1\n"
                             "cat \"" + (dir() / "answer").string() + "\"\n");
        write_tool("xdg-open", "printf '%s\\n' \"$@\" > \"" + (dir() / "open.args").string() + "\"\n");
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
        ::unsetenv("USERPROFILE");
        ::setenv("HOME", (dir() / "home").c_str(), 1);
        // The open dialog falls back to this folder when the one asked for does not exist.
        fs::create_directories(dir() / "home" / "Documents");
    }
    // The environment is restored first, because the base class then deletes the folder that PATH
    // and HOME point into.
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        ::setenv("HOME", old_home_.c_str(), 1);
        DawCommands::TearDown();
    }
    void write_tool(const std::string& name, const std::string& body) {
        const fs::path p = bin_ / name;
        // The temporary stream closes at the end of this statement, so the script is completely
        // written before it is made executable and run.
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
    }
    // The line end imitates a program printing its answer; the results expected in the tests have
    // none, so the commands must strip it.
    void answer(const std::string& text) { std::ofstream(dir() / "answer") << text << "\n"; }
    void cancel() { fs::remove(dir() / "answer"); }
    std::string zenity_args() { return slurp(dir() / "zenity.args"); }
    fs::path bin_;
    std::string old_path_, old_home_;
};

TEST_F(DawFiles, ListingOrderAndEntries) {
    const fs::path f = dir() / "listing";
    fs::create_directories(f / "samples");
    fs::create_directories(f / ".git");
    std::ofstream(f / "b.wav") << "bb";
    std::ofstream(f / "A.wav") << "a";
    std::ofstream(f / ".hidden") << "x";
    fs::create_directory_symlink(f / "samples", f / "link");
    // Each entry is name, folder flag and size. Folders come first and names starting with a dot
    // are left out. The link to a folder is listed among the files with size 0, so it is not
    // followed.
    EXPECT_EQ(c("fs_list", {S(f.string())}), "[[samples, 1, 0], [A.wav, 0, 1], [b.wav, 0, 2], [link, 0, 0]]");
    EXPECT_EQ(c("fs_list", {S((f / "missing").string())}), "[]");
}

TEST_F(DawFiles, PathsFoldersAndRemoval) {
    // An absolute second path replaces the base and is not appended to it.
    EXPECT_EQ(c("fs_join", {S("/base"), S("/abs/child")}), "/abs/child");
    EXPECT_EQ(c("fs_join", {S("/base"), S("child")}), "/base/child");
    // The root, an empty path and a bare name have no parent to give, and all answer an empty
    // text.
    EXPECT_EQ(c("fs_parent", {S("/")}), "");
    EXPECT_EQ(c("fs_parent", {S("")}), "");
    EXPECT_EQ(c("fs_parent", {S("name")}), "");
    EXPECT_EQ(c("fs_parent", {S("/a/b")}), "/a");
    EXPECT_EQ(c("fs_home"), (dir() / "home").string());
    EXPECT_EQ(c("fs_cwd"), fs::current_path().string());
    const fs::path d = dir() / "x" / "y";
    // The first call creates both missing levels, "x" and "y"; the second finds the folder in
    // place and still answers 1.
    EXPECT_EQ(c("fs_mkdir", {S(d.string())}), "1");
    EXPECT_EQ(c("fs_mkdir", {S(d.string())}), "1");
    EXPECT_EQ(c("fs_is_dir", {S(d.string())}), "1");
    std::ofstream(d / "f.txt") << "hello";
    EXPECT_EQ(c("fs_copy", {S((d / "f.txt").string()), S((d / "g.txt").string())}), "1");
    EXPECT_EQ(slurp(d / "g.txt"), "hello");
    EXPECT_EQ(c("fs_copy", {S((d / "none").string()), S((d / "h.txt").string())}), "0");
    // Removes the folder with everything in it. A second removal finds nothing and answers 0.
    EXPECT_EQ(c("fs_delete", {S((dir() / "x").string())}), "1");
    EXPECT_FALSE(fs::exists(dir() / "x"));
    EXPECT_EQ(c("fs_delete", {S((dir() / "x").string())}), "0");
}

TEST_F(DawFiles, DeleteRemovesLinksAsLinksAndRefusesEmptyAndRoot) {
    const fs::path keep = dir() / "keep";
    fs::create_directories(keep);
    std::ofstream(keep / "data") << "x";
    fs::create_directory_symlink(keep, dir() / "link");
    EXPECT_EQ(c("fs_delete", {S((dir() / "link").string())}), "1");
    // symlink_status looks at the link itself; a plain exists would follow it, and so could not
    // tell a removed link from one whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "link")));
    EXPECT_TRUE(fs::exists(keep / "data"));
    // The last two are other spellings of the root and must be refused like "/" itself.
    for (const char* bad : {"", "/", "//", "/./"}) EXPECT_EQ(c("fs_delete", {S(bad)}), "0") << bad;
}

TEST_F(DawFiles, RevealKeepsThePathAsGiven) {
    EXPECT_EQ(c("fs_reveal", {S("/some/where/x y.wav")}), "()");
    // The file manager is started without waiting: give it a moment to write.
    for (int i = 0; i < 400 && !fs::exists(dir() / "open.args"); ++i) usleep(10000);
    // The shell creates the file when it opens the redirection, before printf writes to it, so its
    // existence alone does not mean the text is there yet.
    for (int i = 0; i < 100 && slurp(dir() / "open.args").empty(); ++i) usleep(10000);
    // The arguments are recorded one per line, so a single line shows that the path with a space
    // arrived as one argument.
    EXPECT_EQ(slurp(dir() / "open.args"), "/some/where/x y.wav\n");
}

TEST_F(DawFiles, OpenDialogFilterStartAndMemory) {
    const fs::path songs = dir() / "songs";
    fs::create_directories(songs);
    answer((songs / "a.mid").string());
    // The start folder does not exist, so the dialog opens in Documents, and the empty entry in
    // "mid,,midi" gives no pattern. The chosen a.mid does not exist either: the answer is passed
    // on without a look at the disk.
    EXPECT_EQ(c("dlg_open", {S("Open"), S("mid,,midi"), S((dir() / "nowhere").string())}), (songs / "a.mid").string());
    EXPECT_EQ(zenity_args(), "--file-selection\n--title=Open\n--filename=" + (dir() / "home" / "Documents").string() +
                                 "/\n--file-filter=files | *.mid *.midi\n");
    // The next dialog starts where the user chose the file.
    EXPECT_EQ(c("dlg_open", {S("Again"), S("")}), (songs / "a.mid").string());
    // An empty extension list leaves out the filter argument altogether.
    EXPECT_EQ(zenity_args(), "--file-selection\n--title=Again\n--filename=" + songs.string() + "/\n");
    cancel();
    EXPECT_EQ(c("dlg_open", {S("Cancel")}), "");
}

TEST_F(DawFiles, SaveDialogAddsTheFirstExtension) {
    answer((dir() / "song").string());
    // "song" has no extension and gets the first one of the filter. The suggested name is joined
    // to the start folder in a single argument.
    EXPECT_EQ(c("dlg_save", {S("Save"), S("mid"), S("song.mid"), S(dir().string())}), (dir() / "song.mid").string());
    EXPECT_EQ(zenity_args(), "--file-selection\n--title=Save\n--save\n--confirm-overwrite\n--filename=" +
                                 dir().string() + "/song.mid\n--file-filter=files | *.mid\n");
    answer((dir() / "song.wav").string());
    // A name that already has an extension keeps it, even one outside the filter, so this does not
    // become song.wav.mid.
    EXPECT_EQ(c("dlg_save", {S("Save"), S("mid"), S("x")}), (dir() / "song.wav").string());
}

TEST_F(DawFiles, FolderDialogLeavesTheRememberedFolder) {
    answer((dir() / "picked").string());
    EXPECT_EQ(c("dlg_folder", {S("Pick"), S(dir().string())}), (dir() / "picked").string());
    EXPECT_EQ(zenity_args(), "--file-selection\n--title=Pick\n--directory\n--filename=" + dir().string() + "/\n");
    // Unlike choosing a file to open, choosing a folder does not move the place where the next
    // dialog starts.
    EXPECT_EQ(state().last_dialog_folder, "");
}

TEST_F(DawFiles, NoDialogProgramMeansCancelled) {
    ::setenv("PATH", (dir() / "empty-bin").c_str(), 1);
    // PATH now names a folder that was not created, so zenity cannot be started, and the caller
    // sees the same empty text as after a cancel.
    EXPECT_EQ(c("dlg_open", {S("Open")}), "");
}

// Uses the base fixture, since no scripts or folders are needed.
TEST_F(DawCommands, VideoStandByAnswers) {
    const std::pair<const char*, const char*> rows[] = {
        {"video_open", "-1"},   {"video_state", "-1"}, {"video_frame", "-1"},    {"video_time", "0"},
        {"video_width", "0"},   {"video_height", "0"}, {"video_playing", "0"},   {"video_duration", "0"},
        {"video_play", "()"},   {"video_seek", "()"},  {"video_pause", "()"},    {"video_close", "()"},
        {"video_volume", "()"}, {"video_error", "video support not compiled in (build with --features video)"},
    };
    // All names get the same two arguments, whether or not they have a use for them, and must give
    // their fixed answer.
    for (const auto& [name, want] : rows) EXPECT_EQ(c(name, {S("clip.mp4"), N(1)}), want) << name;
    // A name outside the table is still an error, so the answers above do not come from accepting
    // anything that starts with "video_".
    EXPECT_EQ(c("video_other").rfind("error", 0), 0u);
}

}  // namespace
}  // namespace daw_cmd_test
