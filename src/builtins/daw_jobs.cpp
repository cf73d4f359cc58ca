/*
 * Runs a song import on a background thread and lets the caller poll it and collect the result.
 * One slot holds the current job; the job thread and the slot share its cells, so either may let
 * go first. The thread writes the outcome and then raises a done flag, and readers look at the
 * outcome only after seeing that flag. Starting a job replaces the one in the slot. Some small
 * text helpers follow at the end.
 */
#include "builtins/daw_jobs.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "builtins/daw_state.h"
#include "daw/import/import_job.h"
#include "json/number_text.h"

namespace tovu::runtime {

namespace {

// Shared by the job thread and the slot.
struct ImportCells {
    // In thousandths, 0 to 1000.
    std::atomic<unsigned> progress{0};
    std::mutex stage_lock;
    std::string stage = "reading the file";
    std::atomic<bool> done{false};
    // Not guarded by a lock: the job thread writes it before done is set, and others may read it
    // only after done reads true.
    ImportOutcome outcome = std::string(kImportCrashed);
};

// The lock guards both fields, which change together so that a result is matched with the path it
// was started for.
struct ImportSlot {
    std::mutex lock;
    std::shared_ptr<ImportCells> job;  // null: no job
    std::string path;
};

ImportSlot& daw_jobs_slot() {
    static ImportSlot s;
    return s;
}

// The import used unless another body is set. A failure comes back as its text, a success as a
// shared PreparedImport that takes over the song and its audio.
ImportOutcome default_body(const std::string& path, const std::function<void(std::string_view)>& stage,
                           const std::function<void(unsigned)>& progress) {
    daw::PreparedSongOutcome got = daw::prepare_import(path, [&](unsigned thousandths, std::string_view text) {
        progress(thousandths);
        stage(text);
    });
    if (auto* err = std::get_if<std::string>(&got)) return std::move(*err);
    daw::PreparedSong& song = std::get<daw::PreparedSong>(got);
    auto prepared = std::make_shared<PreparedImport>();
    prepared->path = path;
    prepared->song = std::move(song.song);
    prepared->audio = std::move(song.audio);
    return prepared;
}

std::mutex g_body_lock;
ImportBody g_body;

// Returns a copy, so the job runs its body without holding the lock and a later change affects
// only jobs started after it. An empty body means the default one.
ImportBody current_body() {
    std::lock_guard<std::mutex> g(g_body_lock);
    return g_body ? g_body : ImportBody(default_body);
}

}  // namespace

void set_import_body_for_test(ImportBody body) {
    std::lock_guard<std::mutex> g(g_body_lock);
    g_body = std::move(body);
}

void start_import_job(const std::string& path) {
    auto cells = std::make_shared<ImportCells>();
    ImportBody body = current_body();
    // The thread is detached and owns its own reference to the cells. A job replaced in the slot
    // runs on to its end, but its result can no longer be reached.
    std::thread([cells, body, path] {
        auto stage = [&](std::string_view s) {
            std::lock_guard<std::mutex> g(cells->stage_lock);
            cells->stage = s;
        };
        auto progress = [&](unsigned p) { cells->progress.store(std::min(p, 1000u)); };
        try {
            cells->outcome = body(path, stage, progress);
        } catch (...) {
            cells->outcome = std::string(kImportCrashed);
        }
        // Must stay the last write: the release store makes the outcome visible to whoever reads
        // done with acquire.
        cells->done.store(true, std::memory_order_release);
    }).detach();
    ImportSlot& s = daw_jobs_slot();
    std::lock_guard<std::mutex> g(s.lock);
    s.job = std::move(cells);
    s.path = path;
}

// State 1 is running, 2 ready and -1 failed, the last with the error as its text. Polling leaves
// the job in the slot, so a finished one reports the same again. A progress of 250 reads as 0.25.
ImportPoll poll_import_job() {
    ImportSlot& s = daw_jobs_slot();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.job) return {};
    if (s.job->done.load(std::memory_order_acquire)) {
        if (std::holds_alternative<std::shared_ptr<PreparedImport>>(s.job->outcome)) return {2, 1, "ready"};
        return {-1, 0, std::get<std::string>(s.job->outcome)};
    }
    // Taken inside the slot's lock; the job thread takes only this one, so the two cannot block
    // each other.
    std::lock_guard<std::mutex> sg(s.job->stage_lock);
    return {1, s.job->progress.load() / 1000.0, s.job->stage};
}

// Null unless the slot's job was started for this very path, has finished and succeeded. Without
// take the job stays, and a later call returns the same object.
std::shared_ptr<PreparedImport> import_job_take(DawState& st, const std::string& path, bool take) {
    std::shared_ptr<PreparedImport> ready;
    {
        ImportSlot& s = daw_jobs_slot();
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.job || s.path != path || !s.job->done.load(std::memory_order_acquire)) return nullptr;
        auto* prepared = std::get_if<std::shared_ptr<PreparedImport>>(&s.job->outcome);
        if (!prepared) return nullptr;
        ready = *prepared;
        if (take) s.job.reset();
    }
    // Entries already cached for the same file are replaced.
    for (const auto& [file, audio] : ready->audio) st.audio_cache[file] = audio;
    return ready;
}

std::optional<std::pair<std::string, std::string>> split_at_first_space(std::string_view text) {
    const std::size_t at = text.find(' ');
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

// The position of the first brace; 0 is a hit too, so test the optional and not the number.
std::optional<std::size_t> text_has_brace(std::string_view text) {
    const std::size_t at = text.find('{');
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

// "Bass copy 2" gives 4, the length of the name before the marker.
std::optional<std::size_t> find_copy_marker(std::string_view name) {
    const std::size_t at = name.find(" copy");
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

std::optional<std::string> none_if_text_none(std::optional<std::string> text) {
    if (text && *text == "none") return std::nullopt;
    return text;
}

// A value already found wins. Otherwise the first word ending in a percent sign decides, even if
// it does not parse: "mix", "50%", "80%" reads "50", and later words are not tried.
std::optional<double> parse_percent_list(std::optional<double> found, const std::vector<std::string>& words) {
    if (found) return found;
    for (const std::string& w : words) {
        if (w.empty() || w.back() != '%') continue;
        std::string_view body = w;
        while (!body.empty() && body.back() == '%') body.remove_suffix(1);
        return json::parse_decimal(body);
    }
    return std::nullopt;
}

}  // namespace tovu::runtime
