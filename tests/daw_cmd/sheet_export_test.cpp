// The sheet-music exports as a program calls them: page geometry, the
// preview picture, the SVG / HTML / PDF files and the MuseScore hand-off.
#include <sys/stat.h>

#include "builtins/daw/daw_sheet_family.h"
#include "daw_fixture.h"
#include "platform/size_limited_child.h"

namespace daw_cmd_test {
namespace {

// PATH for the duration of one test.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

class DawSheetExport : public DawCommands {
protected:
    void notes(int count, double step) {
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(num("daw_sheet_edit", {N(0), N(4), N(48 + i % 24), N(i * step), N(step)}), 1);
        }
        auto g = state().lock();
        state().engine().project.name = "Demo";
        state().engine().project.tracks[0].name = "Lead: a/b";
    }
};

TEST_F(DawSheetExport, GeometryListsStavesAndHeads) {
    // No part: the one page has nothing on it.
    EXPECT_EQ(c("daw_sheet_geo", {S(""), N(0)}), "[1400, 990, 0, 0]");
    notes(1, 1);
    std::string geo = c("daw_sheet_geo", {S(""), N(0)});
    // 1400 x 990, one staff placement of track 0 over bar 1 (bars 286 wide,
    // four to a line), one bass staff, one head: track 0, key 48, beat 0.
    EXPECT_TRUE(geo.starts_with("[1400, 990, 1, 0, 0, 4, 216, 286, ")) << geo;
    EXPECT_NE(geo.find(", 1, 1, 284.7, 18, 1, 0, 48, 0, "), std::string::npos) << geo;
    EXPECT_EQ(c("daw_sheet_geo", {S(""), N(1)}), "[]");
    EXPECT_EQ(c("daw_sheet_geo", {S("style=grid"), N(0)}), "[]");
    // An edit lays the score out again: now two heads.
    ASSERT_EQ(num("daw_sheet_edit", {N(0), N(4), N(60), N(2), N(1)}), 1);
    EXPECT_NE(c("daw_sheet_geo", {S(""), N(0)}), geo);
}

// A project file can hold a clip that ends a billion bars on, or at beat
// 1e300; the score of such a song is refused, never laid out bar by bar.
TEST_F(DawSheetExport, ASongPastTheLongestIsRefusedNotLaidOut) {
    notes(1, 1);
    const std::string refused = "the song is longer than 100,000 bars, the longest a song may be";
    for (const auto& [start, len] : {std::pair{0.0, 4e9}, std::pair{1e300, 4.0}, std::pair{400000.0, 0.5}}) {
        {
            auto g = state().lock();
            state().engine().project.tracks[0].clips[0].start = start;
            state().engine().project.tracks[0].clips[0].len = len;
            ++state().engine().revision;
        }
        EXPECT_EQ(c("daw_sheet_write", {S(dir().string()), S("s"), S(""), S(""), S("svg")}), "error: " + refused) << start;
        EXPECT_EQ(c("daw_sheet_xml", {S(dir().string()), S("s"), S("")}), "error: " + refused) << start;
        EXPECT_EQ(c("daw_sheet_geo", {S(""), N(0)}), "[]") << start;
        EXPECT_EQ(c("daw_sheet_png", {S(""), S(""), N(0), N(200)}), "[]") << start;
        EXPECT_EQ(state().status, "Sheet music: " + refused) << start;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir()));
}

TEST_F(DawSheetExport, PreviewIsCachedAndClampsWidthAndPage) {
    EXPECT_EQ(c("daw_sheet_png", {S(""), S(""), N(0), N(200)}), "[]");
    notes(4, 1);
    BuiltinResult r = raw("daw_sheet_png", {S("landscape=0"), S(""), N(99), N(50)});
    ASSERT_TRUE(r.ok());
    std::string first = c("daw_sheet_png", {S("landscape=0"), S(""), N(99), N(50)});
    EXPECT_TRUE(first.starts_with("[1, 1, 1, 200, 283, 1, ")) << first;  // cached: the counter stays 1
    std::string again = c("daw_sheet_png", {S("landscape=0"), S(""), N(0), N(200)});
    EXPECT_TRUE(again.starts_with("[1, 1, 1, 200, 283, 2, ")) << again;
    std::string path = again.substr(again.rfind(", ") + 2);
    path.pop_back();
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    EXPECT_EQ(slurp(path).substr(1, 3), "PNG");
    // Wide previews are drawn at the width asked, up to 3200 pixels.
    std::string wide = c("daw_sheet_png", {S("landscape=0"), S(""), N(0), N(10000)});
    EXPECT_TRUE(wide.starts_with("[1, 1, 1, 3200, 4526, 3, ")) << wide;
    std::string landscape = c("daw_sheet_png", {S(""), S(""), N(0), N(3000)});
    EXPECT_TRUE(landscape.starts_with("[1, 1, 1, 3000, 2122, 4, ")) << landscape;
}

TEST_F(DawSheetExport, WriteWithoutBrowserKeepsSvgAndHtml) {
    EXPECT_EQ(c("daw_sheet_write", {S(dir().string()), S("s"), S(""), S(""), S("pdf")}), "[]");
    EXPECT_EQ(state().status, "Sheet music: no tracks with notes in that range");
    notes(3, 1);
    std::filesystem::create_directories(dir() / "empty-bin");
    ScopedPath path((dir() / "empty-bin").string());
    std::string folder = (dir() / "out").string();
    EXPECT_EQ(c("daw_sheet_write", {S(folder), S("s"), S(""), S(""), S("pdf,parts,xml")}), "[s.svg, s.html, s.musicxml]");
    EXPECT_EQ(state().status,
              "Sheet music written, but the PDF failed: no Chrome / Edge / Chromium found to make the PDF; open the "
              ".html in a browser and print to PDF");
    std::string svg = slurp(std::filesystem::path(folder) / "s.svg");
    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_NE(svg.find(">Demo - page 1 / 1</text>"), std::string::npos);
    EXPECT_NE(slurp(std::filesystem::path(folder) / "s.html").find("<title>s</title>"), std::string::npos);
}

// A disk that fills up part way: the command fails naming the file and
// leaves the status alone; no half-written page is left.
TEST_F(DawSheetExport, WriteOnAFullDiskFailsNamingTheFile) {
    notes(3, 1);
    std::string folder = (dir() / "new" / "out").string();
    state().status = "before";
    EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] {
        return c("daw_sheet_write", {S(folder), S("s"), S(""), S(""), S("xml")}) == "error: s.svg: File too large" &&
               state().status == "before";
    }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "s.svg"));
    // A folder that is a file is named in the error.
    { std::ofstream(dir() / "file") << "x"; }
    EXPECT_TRUE(c("daw_sheet_write", {S((dir() / "file").string()), S("s"), S(""), S(""), S("")})
                    .starts_with("error: " + (dir() / "file").string() + ": "));
}

TEST_F(DawSheetExport, WriteNamesPagesAndPrintsPartsThroughABrowser) {
    notes(160, 0.5);
    std::filesystem::path bin = dir() / "bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream s(bin / "chromium");
        s << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --print-to-pdf=*) printf '%%PDF-1.4' > \"${a#--print-to-pdf=}\";; "
             "esac; done\n";
    }
    ::chmod((bin / "chromium").c_str(), 0755);
    ScopedPath path(bin.string());
    std::string folder = (dir() / "out").string();
    std::string written = c("daw_sheet_write", {S(folder), S("s"), S("landscape=0;title=T"), S(""), S("pdf parts")});
    EXPECT_TRUE(written.starts_with("[s_p1.svg, s_p2.svg")) << written;
    EXPECT_TRUE(written.ends_with(", s.html, s.pdf, s - Lead_ a_b.pdf]")) << written;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "s - Lead_ a_b.pdf"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / ".s_part0.html"));
    EXPECT_TRUE(state().status.starts_with("Sheet music: 20 bar(s), 1 track(s), ")) << state().status;
    // A hidden part page that cannot be written ends the command with its path.
    std::filesystem::create_directories(std::filesystem::path(folder) / ".s_part0.html" / "x");
    written = c("daw_sheet_write", {S(folder), S("s"), S("landscape=0;title=T"), S(""), S("pdf parts")});
    EXPECT_TRUE(written.starts_with("error: " + (std::filesystem::path(folder) / ".s_part0.html").string() + ": "))
        << written;
}

TEST_F(DawSheetExport, MuseScoreOpenReportsMissingFiles) {
    EXPECT_EQ(num("daw_sheet_musescore_open", {S(dir().string())}), 0);
    EXPECT_EQ(state().status, "MuseScore: " + dir().string() + " does not exist");
    EXPECT_TRUE(raw("daw_sheet_musescore_find").ok());
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

TEST_F(DawCommands, TrackerSheetPagesAsHtml) {
    EXPECT_EQ(c("daw_trk_pdf", {S(dir().string()), S("t"), S(""), S(""), S("html")}), "[]");
    EXPECT_EQ(state().status, "Export Tracker: nothing to print (no notes in that range)");
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_sheet_edit", {N(0), N(4), N(60), N(0), N(1)}), 1);
    std::string folder = (dir() / "trk").string();
    EXPECT_EQ(c("daw_trk_pdf", {S(folder), S("t"), S("title=X"), S(""), S("html")}), "[t.html]");
    EXPECT_EQ(state().status, "Export Tracker: 1 page(s) in " + folder);
    EXPECT_NE(slurp(std::filesystem::path(folder) / "t.html").find("<title>X</title>"), std::string::npos);
}

}  // namespace
}  // namespace daw_cmd_test
