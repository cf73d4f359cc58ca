#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "daw/audio_check.h"
#include "notation/pdf_print.h"

namespace tovu::daw::notation {
namespace {

namespace fs = std::filesystem;

class FakeEnv : public platform::Environment {
public:
    std::map<std::string, std::string> vars;
    std::optional<std::string> get(std::string_view name) const override {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view name, std::string_view value) override { vars[std::string(name)] = value; }
};

class PdfPrint : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("tovu-pdf-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir / "bin"); }
    void TearDown() override { fs::remove_all(dir); }
    // A stand-in browser: a shell script that records its arguments and
    // writes (or not) the file named by --print-to-pdf=.
    void fake_browser(const std::string& name, const std::string& body) {
        fs::path p = dir / "bin" / name;
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir / "args").string()
                         << "'\nout=''\nfor a in \"$@\"; do case \"$a\" in --print-to-pdf=*) out=\"${a#--print-to-pdf=}\";; "
                            "esac; done\n"
                         << body << "\n";
        ::chmod(p.c_str(), 0755);
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(PdfPrint, NoBrowserMeansTheMessageAndNoProcess) {
    FakeEnv env;
    env.vars["PATH"] = (dir / "bin").string();
    std::ofstream(dir / "a.html") << "<p>x</p>";
    EXPECT_FALSE(find_browser(env).has_value());
    EXPECT_EQ(print_html_to_pdf(dir / "a.html", dir / "a.pdf", env), kNoBrowserMessage);
    EXPECT_FALSE(fs::exists(dir / "a.pdf"));
}

TEST_F(PdfPrint, UrlsEscapeEverythingButUnreservedAndSlash) {
    EXPECT_EQ(file_url("/tmp/a b#c/%d?e.html"), "file:///tmp/a%20b%23c/%25d%3Fe.html");
    EXPECT_EQ(file_url("/x/\xC3\xA9-_.~"), "file:///x/%C3%A9-_.~");
}

TEST_F(PdfPrint, FakeBrowserPrintsWithTheArgumentVector) {
    FakeEnv env;
    env.vars["PATH"] = "/nonexistent:" + (dir / "bin").string();
    fake_browser("chromium", "printf '%%PDF-1.4 fake' > \"$out\"");
    fs::create_directories(dir / "a b#c");
    fs::path html = dir / "a b#c" / "score.html";
    std::ofstream(html) << "<p>x</p>";
    std::ofstream(dir / "out.pdf") << "";  // a stale file never counts
    EXPECT_EQ(print_html_to_pdf(html, dir / "out.pdf", env), "");
    EXPECT_EQ(read(dir / "out.pdf"), "%PDF-1.4 fake");
    std::string args = read(dir / "args");
    EXPECT_NE(args.find("--headless=new\n--disable-gpu\n--no-first-run\n--no-pdf-header-footer\n"), std::string::npos);

    EXPECT_NE(args.find("a%20b%23c/score.html\n"), std::string::npos);
    EXPECT_EQ(args.find("--no-sandbox") != std::string::npos, ::geteuid() == 0);
    // The profile and the printed file lie in a private folder of this
    // print, gone after it; the target itself was never handed over.
    auto value_of = [&](const std::string& flag) {
        const auto at = args.find(flag);
        return at == std::string::npos ? std::string() : args.substr(at + flag.size(), args.find('\n', at) - at - flag.size());
    };
    const fs::path profile = value_of("--user-data-dir="), printed = value_of("--print-to-pdf=");
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(profile.parent_path(), printed.parent_path());
    EXPECT_EQ(profile.parent_path().filename().string().rfind("tdq_pdf_" + std::to_string(::getpid()) + "-", 0), 0u)
        << profile;
    EXPECT_FALSE(fs::exists(profile.parent_path()));
}

TEST_F(PdfPrint, FailuresAreReported) {
    FakeEnv env;
    env.vars["PATH"] = (dir / "bin").string();
    std::ofstream(dir / "a.html") << "<p>x</p>";
    fake_browser("google-chrome", "exit 0");
    std::string browser = (dir / "bin" / "google-chrome").string();
    EXPECT_EQ(print_html_to_pdf(dir / "a.html", dir / "a.pdf", env),
              browser + " did not produce " + (dir / "a.pdf").string());
    EXPECT_EQ(print_html_to_pdf(dir / "missing.html", dir / "a.pdf", env).rfind((dir / "missing.html").string() + ": ", 0),
              0u);
    // A browser that writes the PDF and keeps running is ended soon after
    // the file is there, not at its limit, and the print succeeds.
    fake_browser("google-chrome", "printf x > \"$out\"; exec sleep 60");
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(print_html_to_pdf(dir / "a.html", dir / "a.pdf", env, {std::chrono::seconds(50)}), "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    // One that never writes is ended at its limit.
    fake_browser("google-chrome", "exec sleep 60");
    EXPECT_EQ(print_html_to_pdf(dir / "a.html", dir / "a.pdf", env, {std::chrono::milliseconds(300)}),
              browser + " did not produce " + (dir / "a.pdf").string());
}

// A browser that cannot start, or ends without printing, leaves the
// previous PDF as it was.
TEST_F(PdfPrint, FailedPrintKeepsThePreviousPdf) {
    FakeEnv env;
    env.vars["PATH"] = (dir / "bin").string();
    std::ofstream(dir / "a.html") << "<p>x</p>";
    for (const std::string& body : {std::string("exit 0"), std::string("exit 1"), std::string("kill -9 $$")}) {
        fake_browser("chromium", body);
        std::ofstream(dir / "a.pdf") << "%PDF-1.4 previous";
        EXPECT_NE(print_html_to_pdf(dir / "a.html", dir / "a.pdf", env), "") << body;
        EXPECT_EQ(read(dir / "a.pdf"), "%PDF-1.4 previous") << body;
    }
    fake_browser("chromium", "echo nope");
    ::chmod((dir / "bin" / "chromium").c_str(), 0644);  // found, but cannot start
    EXPECT_NE(print_html_to_pdf(dir / "a.html", dir / "a.pdf", env), "");
    EXPECT_EQ(read(dir / "a.pdf"), "%PDF-1.4 previous");
}

// A score named like an option reaches the score program as a file name.
TEST_F(PdfPrint, MuseScoreGetsAFileNameNeverAnOption) {
    FakeEnv env;
    env.vars["PATH"] = (dir / "bin").string();
    const fs::path got = dir / "got";
    std::ofstream(dir / "bin" / "mscore") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "part").string()
                                          << "'\nmv '" << (dir / "part").string() << "' '" << got.string() << "'\n";
    ::chmod((dir / "bin" / "mscore").c_str(), 0755);
    std::ofstream(dir / "--export-to=x.pdf") << "score";
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    const MuseScoreOpen opened = open_in_musescore("--export-to=x.pdf", env);
    fs::current_path(was);
    ASSERT_EQ(opened.outcome, MuseScoreOutcome::opened) << opened.error;
    for (int i = 0; i < 500 && !fs::exists(got); ++i) ::usleep(10000);
    EXPECT_EQ(read(got), "./--export-to=x.pdf\n");
}

TEST_F(PdfPrint, MuseScoreSearchPrefersVersionFour) {
    FakeEnv env;
    env.vars["ProgramFiles"] = (dir / "pf").string();
    for (const char* v : {"MuseScore 3", "MuseScore 4"}) {
        fs::create_directories(dir / "pf" / v / "bin");
        std::ofstream(dir / "pf" / v / "bin" / (std::string(v).substr(0, 9) + std::string(v).substr(10) + ".exe")) << "";
    }
    auto found = find_musescore(env);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->parent_path().parent_path().filename(), "MuseScore 4");
    EXPECT_TRUE(is_musescore_entry("/x/MuseScore"));
    EXPECT_FALSE(is_musescore_entry("/x/MuseScor"));
    EXPECT_EQ(open_in_musescore(dir, env).outcome, MuseScoreOutcome::file_missing);
    FakeEnv none;
    std::ofstream(dir / "s.mxl") << "x";
    // The found program is not executable: the start fails with the
    // system's reason.
    MuseScoreOpen refused = open_in_musescore(dir / "s.mxl", env);
    EXPECT_EQ(refused.outcome, MuseScoreOutcome::start_failed);
    EXPECT_EQ(refused.error, found->string() + ": " + std::strerror(EACCES));
    if (!fs::exists("/usr/bin/musescore") && !fs::exists("/usr/bin/mscore")) {
        EXPECT_EQ(open_in_musescore(dir / "s.mxl", none).outcome, MuseScoreOutcome::not_found);
    }
}

// The real browser, when installed, prints a page that poppler and qpdf read.
TEST_F(PdfPrint, ChromiumPrintOpensInPdfReaders) {
    if (!find_browser(platform::process_environment())) GTEST_SKIP() << "no Chromium-family browser installed";
    std::ofstream(dir / "p.html") << "<!doctype html><html><body><p>Score</p><div style='break-after:page'></div><p>Two</p></body></html>";
    ASSERT_EQ(print_html_to_pdf(dir / "p.html", dir / "p.pdf"), "");
    if (auto pdfinfo = testing::find_program("pdfinfo")) {
        auto info = testing::run_capture({pdfinfo->string(), (dir / "p.pdf").string()});
        ASSERT_TRUE(info.has_value());
        EXPECT_NE(info->find("Pages:"), std::string::npos);
    }
    if (auto qpdf = testing::find_program("qpdf")) {
        EXPECT_TRUE(testing::run_capture({qpdf->string(), "--check", (dir / "p.pdf").string()}).has_value());
    }
}

// A page whose file name holds URL syntax ('%', '?', '#', a space) is the
// page printed: every such character is escaped in the page's URL (left as
// it is, "?" would start a query and the browser would print its "file not
// found" page instead). The PDF path is passed as given, here relative to
// the working folder.
TEST_F(PdfPrint, ChromiumPrintsThePageWhateverItsName) {
    if (!find_browser(platform::process_environment())) GTEST_SKIP() << "no Chromium-family browser installed";
    auto pdftotext = testing::find_program("pdftotext");
    if (!pdftotext) GTEST_SKIP() << "pdftotext missing";
    const fs::path html = dir / "50% a?b#c.html";
    std::ofstream(html) << "<!doctype html><html><body><p>Quaver</p></body></html>";
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    const std::string printed = print_html_to_pdf(html, "odd.pdf");
    fs::current_path(was);
    ASSERT_EQ(printed, "");
    auto text = testing::run_capture({pdftotext->string(), (dir / "odd.pdf").string(), "-"});
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Quaver"), std::string::npos) << *text;
}

}  // namespace
}  // namespace tovu::daw::notation
