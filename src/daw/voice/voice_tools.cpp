/*
 * Turns a conversion request into a Python child process and reads back what that process writes
 * to its log. run_python_job builds the command line with conversion_argv and starts the child;
 * read_log_end then supplies text that log_tail and log_progress can reduce to a failure message
 * or a percentage. Separately, list_voice_models scans folders and hands each .pth file to
 * voice_model_entry_add, which filters, removes duplicates and looks for a matching index. The
 * rest parses separated path lists, names the job folder and writes note lists as JSON. No state
 * is kept between calls.
 */
#include "daw/voice/voice_tools.h"

#include "json/number_text.h"
#include "json/writer.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>

namespace tovu::daw {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& p) { return text::utf8_lossy(p.string()); }

// The error_code overload turns a missing or unreadable path into false instead of an exception.
// Symbolic links are followed.
bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through untouched and the
// length stays the same.
std::string lower_ascii(std::string s) {
    for (char& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool has_pth_extension(const fs::path& p) { return lower_ascii(p.extension().string()) == ".pth"; }

// The shortest decimal that reads back as the same number ("0", "-12", "0.5").
std::string voice_tools_shortest(double v) {
    // The shortest form of a double needs far fewer than 64 characters, and to_chars ignores the
    // locale, so the decimal point is never a comma.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

// The first existing file in list order wins, so .venv beats venv. Windows and POSIX layouts are
// both tried whatever the platform.
std::optional<std::string> find_python(const fs::path& folder) {
    for (const char* rel : {".venv/Scripts/python.exe", "venv/Scripts/python.exe", "runtime/python.exe",
                            ".venv/bin/python", "venv/bin/python"}) {
        const fs::path p = folder / rel;
        if (is_file(p)) return path_text(p);
    }
    return std::nullopt;
}

// Names are the outer loop, so "python" in a late folder beats "python3" in an early one: with
// python3 in /a and python in /b, "/a:/b" gives "python". The bare name is returned, not the path
// where it was found.
std::string system_python(std::string_view search_path) {
    for (const char* name : {"python", "python3"}) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = search_path.find(':', start);
            std::string dir(search_path.substr(start, colon == std::string_view::npos ? std::string_view::npos
                                                                                      : colon - start));
            // An empty piece in a POSIX search path means the current folder, which also covers a
            // leading, doubled or trailing colon.
            if (dir.empty()) dir = ".";
            if (is_file(fs::path(dir) / name)) return name;
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
    }
    return "python";
}

// The arguments are positional, so an empty index is sent as "-" to keep the later ones in place.
// Rates are clamped to their ranges here, so a protect of 0.7 goes out as "0.5"; pitch_shift is
// passed as given.
std::vector<std::string> conversion_argv(const ConversionRequest& r) {
    return {r.python,
            r.script,
            r.input,
            r.output,
            r.model,
            r.index.empty() ? "-" : r.index,
            voice_tools_shortest(r.pitch_shift),
            r.pitch_method.empty() ? "rmvpe" : r.pitch_method,
            voice_tools_shortest(std::clamp(r.index_rate, 0.0, 1.0)),
            voice_tools_shortest(std::clamp(r.protect, 0.0, 0.5)),
            voice_tools_shortest(std::clamp(r.mix_rate, 0.0, 1.0)),
            r.switch_on ? "1" : "0"};
}

std::variant<platform::ChildProcess, std::string> run_python_job(const ConversionRequest& req) {
    if (req.native) return std::string("this tovu.exe has no native engine");
    platform::ChildSpec spec;
    spec.argv = conversion_argv(req);
    spec.cwd = req.folder;
    // Python would otherwise hold back output written to a file in blocks, and progress lines
    // would reach the log late.
    spec.env = {{"PYTHONUNBUFFERED", "1"}};
    spec.log_path = req.log;
    auto started = platform::start_child(spec);
    if (auto* err = std::get_if<std::string>(&started)) {
        // An error about the log file is shown without its five-character "log: " prefix and
        // without blaming Python for it; other errors name the program that was tried.
        if (err->rfind("log: ", 0) == 0) return err->substr(5);
        return "could not start " + req.python + ": " + *err;
    }
    // The child is moved out of the local result, so the caller becomes its owner.
    return std::move(std::get<platform::ChildProcess>(started));
}

std::vector<std::string> log_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        // After a last line without a newline this lands one past the end of the text, which ends
        // the loop.
        start = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Trimming only decides whether the line is blank; a kept line retains its indentation.
        if (text::utf8_trim(line).empty()) continue;
        if (line.find("| INFO |") != std::string_view::npos || line.find("FutureWarning") != std::string_view::npos)
            continue;
        out.emplace_back(line);
    }
    return out;
}

std::string read_log_end(const std::string& path) {
    // Only a regular file is read: a pipe in the log's place is never
    // waited on.
    platform::RegularFile log = platform::open_regular_file(path);
    if (log.fd < 0) return {};
    const std::uint64_t size = log.size;
    // A 70,000 byte log is read from offset 4,464, leaving exactly 65,536 bytes; a shorter one is
    // read whole.
    const std::uint64_t from = size > kLogTailBytes ? size - kLogTailBytes : 0;
    std::string bytes(static_cast<std::size_t>(size - from), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        // pread may return fewer bytes than asked, hence the loop. The size was fixed above, so a
        // log that is still growing can't extend the read, and one that shrank ends it early with
        // 0.
        const ssize_t n = ::pread(log.fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(log.fd);
    bytes.resize(got);
    // A cut through the first line leaves a piece of it; drop that piece.
    if (from > 0) {
        const std::size_t nl = bytes.find('\n');
        // With no newline in the whole tail, all of it is part of one cut line and nothing is
        // kept.
        bytes.erase(0, nl == std::string::npos ? bytes.size() : nl + 1);
    }
    return text::utf8_lossy(bytes);
}

std::string log_tail(const std::string& path, std::size_t n) {
    const std::vector<std::string> lines = log_lines(read_log_end(path));
    std::string out;
    // The comparison comes before the subtraction because the sizes are unsigned: 10 lines with n
    // = 3 start at 7, while 2 lines start at 0.
    for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) {
        if (!out.empty()) out += " / ";
        out += lines[i];
    }
    return out;
}

// Searches backwards from the end, so the newest progress line is found without going through the
// earlier ones.
std::pair<double, std::string> log_progress(std::string_view text) {
    // The default has the same shape as a real line's remainder, so the split below handles both.
    std::string rest = "0 starting";
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = text.rfind('\n', end - 1);
        start = start == std::string_view::npos ? 0 : start + 1;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > 8 && line.rfind("PROGRESS ", 0) == 0) {
            rest = std::string(line.substr(9));
            break;
        }
        // The next end is the newline before this line, which keeps that newline out of the next
        // piece.
        end = start == 0 ? 0 : start - 1;
        if (start == 0) break;
    }
    const std::size_t sp = rest.find(' ');
    const std::string pct = sp == std::string::npos ? rest : rest.substr(0, sp);
    const std::string msg = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
    // A percentage that doesn't parse counts as 0, and its message is still returned.
    return {json::parse_decimal(pct).value_or(0.0), msg};
}

std::string file_stem_text(const fs::path& p) {
    if (!p.has_filename()) return {};
    return path_text(p.stem());
}

void voice_model_entry_add(const fs::path& model, std::vector<VoiceModelEntry>& out) {
    const std::string name = file_stem_text(model);
    // Stems starting with a capital G_ or D_ are not listed as voices; the test is case-sensitive.
    if (name.size() > 1 && (name.rfind("G_", 0) == 0 || name.rfind("D_", 0) == 0)) return;
    const std::string lname = lower_ascii(name);
    // Names are compared without regard to ASCII case and the first one added stays, so the order
    // of the folders decides which duplicate is listed.
    for (const VoiceModelEntry& e : out) if (lower_ascii(e.name) == lname) return;
    std::string index;
    const fs::path f = model.parent_path();
    // Searched in this order, stopping at the first folder with a match: beside the model, a
    // subfolder with its name, then logs/<name> next to the model's folder.
    std::vector<fs::path> dirs = {f, f / name};
    if (f.has_parent_path()) dirs.push_back(f.parent_path() / "logs" / name);
    for (const fs::path& dir : dirs) {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string file = lower_ascii(it->path().filename().string());
            // Inside a folder named after the model any .index file counts; elsewhere the file
            // name must contain the model's name.
            const bool in_named = lower_ascii(dir.filename().string()) == lname;
            if (file.size() >= 6 && file.compare(file.size() - 6, 6, ".index") == 0 &&
                (file.find(lname) != std::string::npos || in_named))
                found.push_back(it->path());
        }
        if (!found.empty()) {
            // A file marked "added" (the trained index) comes first.
            std::stable_partition(found.begin(), found.end(), [](const fs::path& p) {
                return p.filename().string().find("added") != std::string::npos;
            });
            index = path_text(found.front());
            break;
        }
    }
    out.push_back({name, path_text(model), index});
}

std::vector<VoiceModelEntry> list_voice_models(const std::vector<fs::path>& folders) {
    std::vector<VoiceModelEntry> out;
    for (const fs::path& folder : folders) {
        std::vector<fs::path> entries;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // A folder that can't be opened is skipped, and the others are still listed.
        if (ec) continue;
        for (fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            entries.push_back(it->path());
        }
        // Directory order is unspecified; sorting makes the list and the choice between duplicates
        // repeatable for these entries.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& e : entries) {
            if (is_file(e) && has_pth_extension(e)) {
                voice_model_entry_add(e, out);
                continue;
            }
            std::error_code dec;
            if (!fs::is_directory(e, dec)) continue;
            // Subfolders are searched one level deep only.
            for (fs::directory_iterator sub(e, dec), end; !dec && sub != end; sub.increment(dec)) {
                if (has_pth_extension(sub->path())) voice_model_entry_add(sub->path(), out);
            }
        }
    }
    return out;
}

fs::path voice_cache_dir(const std::string& project_path) {
    if (!project_path.empty()) {
        const fs::path parent = fs::path(project_path).parent_path();
        // "/songs/a.x" gives "/songs/audio/rvc". A bare file name has no parent and falls through
        // to the relative cache folder.
        if (!parent.empty()) return parent / "audio" / "rvc";
    }
    return fs::path("cache") / "rvc";
}

std::string voice_job_stamp() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    // The value starts over about every 27.8 hours and isn't padded with zeros. A clock set before
    // 1970 gives "0".
    return std::to_string(ms < 0 ? 0 : ms % 100000000);
}

std::vector<std::string> voice_clip_files(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        const std::string_view piece =
            text::utf8_trim(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (!piece.empty() && is_file(fs::path(std::string(piece)))) {
            std::error_code ec;
            fs::path p{std::string(piece)};
            if (p.is_relative()) {
                const fs::path cwd = fs::current_path(ec);
                // If the current folder can't be determined, the path stays relative.
                if (!ec) p = cwd / p;
            }
            out.push_back(path_text(p));
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

// Existence isn't checked here; list_voice_models passes over folders it can't open.
std::vector<fs::path> folder_list(std::string_view text) {
    std::vector<fs::path> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = text.find(';', start);
        const std::string_view piece =
            text::utf8_trim(text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (!piece.empty()) out.emplace_back(std::string(piece));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

namespace {

void append_note(std::string& out, const JobNote& n, double base, bool word_end) {
    // to_string receives the 8-bit key as an int, so key 60 is written as 60 and not as a
    // character.
    out += "{\"key\":" + std::to_string(n.key) + ",\"len\":";
    json::append_double(out, n.len);
    out += ",\"lyric\":";
    json::append_quoted(out, n.lyric);
    out += ",\"start\":";
    // Times are made relative to base: a start of 12.5 with base 8 is written as 4.5.
    json::append_double(out, n.start - base);
    out += ",\"vel\":";
    json::append_float(out, n.vel);
    // Only the score with a language carries this field; the singer's score leaves it out
    // entirely.
    if (word_end) out += std::string(",\"word_end\":") + (n.word_end ? "true" : "false");
    out += "}";
}

}  // namespace

std::string singer_score_json(double bpm, const std::vector<JobNote>& notes, double base) {
    std::string out = "{\"bpm\":";
    json::append_double(out, bpm);
    out += ",\"notes\":[";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i) out += ',';
        append_note(out, notes[i], base, false);
    }
    return out + "]}";
}

std::string zedidud_score_json(double bpm, std::string_view lang, const std::vector<JobNote>& notes, double base) {
    std::string out = "{\"bpm\":";
    json::append_double(out, bpm);
    out += ",\"lang\":";
    json::append_quoted(out, lang);
    out += ",\"notes\":[";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i) out += ',';
        append_note(out, notes[i], base, true);
    }
    return out + "]}";
}

}  // namespace tovu::daw
