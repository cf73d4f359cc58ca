/*
 * Builds lists of candidate program paths from environment variables, fixed install places and
 * PATH, and takes the first that is a regular file. print_html_to_pdf starts the browser found
 * that way on a file URL, polls until a PDF appears, the process ends or the time limit passes,
 * then ends the process and copies the PDF to its destination. Errors come back as text, and an
 * empty string means success. open_in_musescore uses the same kind of search but only starts the
 * program, and reports the result as an outcome value.
 */
#include "notation/pdf_print.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "platform/child_process.h"
#include "platform/file_ops.h"
#include "platform/private_temp_folder.h"
#include "platform/process_runner.h"

namespace tovu::daw::notation {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
// Symbolic links are followed, so a link to a regular file counts.
bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// An unset PATH gives no folders at all, while a PATH that is set but empty gives the one folder
// ".".
std::vector<fs::path> path_folders(const platform::Environment& env) {
    std::vector<fs::path> out;
    std::optional<std::string> path = env.get("PATH");
    if (!path) return out;
    std::size_t at = 0;
    // The bound is <= so that the empty entry after a trailing colon is still seen: "/usr/bin:"
    // gives "/usr/bin" and ".", and "/a::/b" gives "/a", "." and "/b".
    while (at <= path->size()) {
        std::size_t end = path->find(':', at);
        if (end == std::string::npos) end = path->size();
        // An empty entry is the current folder, as the shell reads it.
        out.emplace_back(end > at ? path->substr(at, end - at) : std::string("."));
        at = end + 1;
    }
    return out;
}

// List order is priority order, so callers must push the preferred places first. Whether the file
// can be executed is not tested here; that shows when it is started.
std::optional<fs::path> first_existing(const std::vector<fs::path>& candidates) {
    for (const fs::path& p : candidates) {
        if (is_regular(p)) return p;
    }
    return std::nullopt;
}

// Missing, not a regular file, unreadable and empty all give 0, which print_html_to_pdf takes as
// "no PDF yet".
std::uintmax_t file_size_or_zero(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return 0;
    std::uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

}  // namespace

std::optional<fs::path> find_browser(const platform::Environment& env) {
    std::vector<fs::path> c;
    for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
        if (auto root = env.get(var)) {
            for (const char* rel : {"Microsoft/Edge/Application/msedge.exe", "Google/Chrome/Application/chrome.exe",
                                    "Chromium/Application/chrome.exe",
                                    "BraveSoftware/Brave-Browser/Application/brave.exe"}) {
                c.push_back(fs::path(*root) / rel);
            }
        }
    }
    c.emplace_back("/Applications/Google Chrome.app/Contents/MacOS/Google Chrome");
    c.emplace_back("/Applications/Microsoft Edge.app/Contents/MacOS/Microsoft Edge");
    c.emplace_back("/Applications/Chromium.app/Contents/MacOS/Chromium");
    // PATH is searched folder by folder, so any listed name in an earlier folder beats a preferred
    // name in a later one.
    for (const fs::path& dir : path_folders(env)) {
        for (const char* name : {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser",
                                 "microsoft-edge", "chrome", "msedge"}) {
            c.push_back(dir / name);
        }
    }
    return first_existing(c);
}

std::string file_url(const fs::path& absolute) {
    std::string text = absolute.generic_string();
    std::size_t lead = text.find_first_not_of('/');
    text = lead == std::string::npos ? std::string() : text.substr(lead);
    std::string out = "file:///";
    // Reading each char as unsigned keeps bytes from 0x80 up within two hex digits, so 0xC3 gives
    // "%C3". That is what lets buf be 4 bytes: the percent sign, two digits and the terminator.
    for (unsigned char ch : text) {
        bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '.' || ch == '_' || ch == '~' || ch == '/';
        if (keep) {
            out += char(ch);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", unsigned(ch));
            out += buf;
        }
    }
    return out;
}

std::string print_html_to_pdf(const fs::path& html, const fs::path& pdf, const platform::Environment& env,
                              const PdfPrintLimits& limits) {
    std::optional<fs::path> browser = find_browser(env);
    if (!browser) return kNoBrowserMessage;
    std::error_code ec;
    // canonical fails when the file does not exist, so a bad input path is reported before
    // anything is started. It also yields the absolute path that file_url needs.
    fs::path canonical = fs::canonical(html, ec);
    if (ec) return html.string() + ": " + ec.message();
    // The browser's profile and the PDF it prints live in a folder of this
    // print's own; only a printed PDF replaces the file at `pdf`, so a
    // browser that cannot start or print leaves the previous one.
    platform::PrivateTempFolder work("tdq_pdf_");
    if (work.path().empty()) return browser->string() + ": " + std::generic_category().message(work.error());
    const fs::path target = work.file("print.pdf");
    const fs::path profile = work.file("profile");
    std::vector<std::string> argv{browser->string(),
                                  "--headless=new",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--no-pdf-header-footer",
                                  "--run-all-compositor-stages-before-draw",
                                  "--virtual-time-budget=4000",
                                  "--user-data-dir=" + profile.string(),
                                  "--print-to-pdf=" + target.string()};
    // The browser's sandbox refuses to start as root; only then is it off.
    if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    argv.push_back(file_url(canonical));
    auto started = platform::start_child({argv, {}, {}, "/dev/null"});
    if (auto* why = std::get_if<std::string>(&started)) return browser->string() + ": " + *why;
    platform::ChildProcess& child = std::get<platform::ChildProcess>(started);
    // A browser may keep running after it has written the PDF: once the
    // file is there and two seconds have passed, it gets a moment to finish
    // writing and is then ended.
    auto began = std::chrono::steady_clock::now();
    // The time limit is tested first, then whether the process has ended, then whether the PDF is
    // there. A PDF written after 0.5 s is accepted at about 2 s and the browser ended near 2.4 s;
    // one written at 5 s is noticed at the next 100 ms poll. Elapsed time comes from a steady
    // clock, so setting the system clock does not disturb it.
    for (;;) {
        auto elapsed = std::chrono::steady_clock::now() - began;
        if (elapsed >= limits.browser_limit) break;
        if (!std::holds_alternative<std::monostate>(child.try_wait())) break;
        if (file_size_or_zero(target) > 0 && elapsed >= std::chrono::seconds(2)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // This comes before the size check and the copy, so the process started above is no longer
    // writing the file while it is read.
    child.kill_and_wait();
    // The size of the PDF is the sole test of success. The exit status is not looked at, and a PDF
    // that was there when the limit ran out is still used.
    if (file_size_or_zero(target) == 0) return browser->string() + " did not produce " + pdf.string();
    if (int err = platform::copy_file_errno(target.string(), pdf.string()))
        return pdf.string() + ": " + std::generic_category().message(err);
    return {};
}

bool is_musescore_entry(const fs::path& path) {
    // The match is case-sensitive and tied to the start of the name: "MuseScore 4" passes,
    // "musescore" and "My MuseScore" do not.
    std::string name = path.filename().string();
    return name.size() > 8 && name.rfind("MuseScore", 0) == 0;
}

std::optional<fs::path> find_musescore(const platform::Environment& env) {
    std::vector<fs::path> c;
    for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}) {
        auto value = env.get(var);
        if (!value) continue;
        for (const fs::path& root : {fs::path(*value), fs::path(*value) / "Programs"}) {
            std::vector<fs::path> kept;
            std::error_code ec;
            // A root that cannot be opened sets ec and the loop body never runs; an error while
            // stepping ends the scan and keeps the entries found so far.
            for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
                if (is_musescore_entry(it->path())) kept.push_back(it->path());
            }
            // Directory iteration has no defined order, so the entries are sorted and then
            // reversed, which puts "MuseScore 4" ahead of "MuseScore 3" as a candidate.
            std::sort(kept.begin(), kept.end());
            std::reverse(kept.begin(), kept.end());
            for (const fs::path& k : kept) {
                std::error_code ec2;
                for (fs::directory_iterator it(k / "bin", ec2), end; !ec2 && it != end; it.increment(ec2)) {
                    std::string name = it->path().filename().string();
                    if (is_musescore_entry(it->path()) && name.size() >= 4 &&
                        name.compare(name.size() - 4, 4, ".exe") == 0) {
                        c.push_back(it->path());
                    }
                }
            }
        }
    }
    for (const char* p : {"/Applications/MuseScore 4.app/Contents/MacOS/mscore",
                          "/Applications/MuseScore 3.app/Contents/MacOS/mscore", "/usr/bin/musescore", "/usr/bin/mscore"}) {
        c.emplace_back(p);
    }
    for (const fs::path& dir : path_folders(env)) {
        for (const char* name : {"mscore4portable", "musescore4", "mscore", "musescore", "MuseScore4.exe"}) {
            c.push_back(dir / name);
        }
    }
    return first_existing(c);
}

// The outcome "opened" says only that the program was started, not that it could read the score.
// The error text is filled in for start_failed alone.
MuseScoreOpen open_in_musescore(const fs::path& file, const platform::Environment& env) {
    if (!is_regular(file)) return {MuseScoreOutcome::file_missing, {}};
    std::optional<fs::path> exe = find_musescore(env);
    if (!exe) return {MuseScoreOutcome::not_found, {}};
    // A relative name starting with '-' would be read as an option of the
    // score program ("--export-to=x.pdf"): it is passed as "./name".
    const std::string name = file.is_relative() ? (fs::path(".") / file).string() : file.string();
    if (int err = 0; !platform::start_detached({exe->string(), name}, &err)) {
        return {MuseScoreOutcome::start_failed, exe->string() + ": " + std::strerror(err)};
    }
    return {MuseScoreOutcome::opened, {}};
}

}  // namespace tovu::daw::notation
