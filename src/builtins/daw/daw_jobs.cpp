/*
 * Runs one song import at a time on a background thread and lets the program poll, cancel and
 * collect it. Starting a job puts it and its path into a slot shared by the whole process; polling
 * translates the job's state to numbers, and taking it needs the same path and a finished job. The
 * worker calls a replaceable body that reads the file and reports stage and progress, and those
 * reports are also where a cancel takes effect. Collected audio goes into the caller's cache. The
 * small text helpers at the end are independent of the job.
 */
#include "builtins/daw/daw_jobs.h"

#include <mutex>

#include "builtins/daw/daw_state.h"
#include "daw/engine/background_job.h"
#include "songfile/import_job.h"
#include "json/number_text.h"

namespace tovu::runtime {

namespace {

using ImportJob = daw::BackgroundJob<std::shared_ptr<PreparedImport>>;

// The lock guards job and path together, so a result is never matched with another job's path.
struct ImportSlot {
    std::mutex lock;
    std::shared_ptr<ImportJob> job;  // null: no job
    std::string path;
};

ImportSlot& daw_jobs_slot() {
    static ImportSlot s;
    return s;
}

// Reads the file with prepare_import and passes its reports on. A failure comes back as the error
// text, a success as a new PreparedImport that takes over the song and audio by move.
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

// Answers a copy made under the lock, so a running job keeps its body when another is installed
// later.
ImportBody current_body() {
    std::lock_guard<std::mutex> g(g_body_lock);
    return g_body ? g_body : ImportBody(default_body);
}

}  // namespace

void set_import_body_for_test(ImportBody body) {
    std::lock_guard<std::mutex> g(g_body_lock);
    g_body = std::move(body);
}

// The stage text is set before the thread starts, so an early poll already has something to show.
// Body and path are captured by value because the thread can outlive this call.
void start_import_job(const std::string& path) {
    auto job = std::make_shared<ImportJob>();
    job->ticker.set_stage("reading the file");
    ImportBody body = current_body();
    daw::start_background_job<std::shared_ptr<PreparedImport>>(
        "tovu-import", job,
        [body, path](daw::JobTicker& t) -> ImportJob::Outcome {
            auto stage = [&](std::string_view s) {
                daw::stop_if_cancelled(t);
                t.set_stage(s);
            };
            auto progress = [&](unsigned p) {
                daw::stop_if_cancelled(t);
                t.set_progress(p);
            };
            ImportOutcome got = body(path, stage, progress);
            // A cancel that came too late to stop the reading still wins:
            // the program asked for nothing to arrive.
            daw::stop_if_cancelled(t);
            if (auto* err = std::get_if<std::string>(&got)) return ImportJob::Outcome(std::in_place_index<1>, *err);
            return ImportJob::Outcome(std::in_place_index<0>, std::get<0>(std::move(got)));
        },
        kImportCrashed);
    ImportSlot& s = daw_jobs_slot();
    std::lock_guard<std::mutex> g(s.lock);
    s.job = std::move(job);
    s.path = path;
}

// Returns at once without waiting. The job stays in the slot, so polling can still report how it
// ended.
void cancel_import_job() {
    ImportSlot& s = daw_jobs_slot();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.job) s.job->ticker.cancel();
}

// The slot lock covers just the copy of the pointer; that copy keeps the job alive if the slot is
// replaced meanwhile.
ImportPoll poll_import_job() {
    std::shared_ptr<ImportJob> job;
    {
        ImportSlot& s = daw_jobs_slot();
        std::lock_guard<std::mutex> g(s.lock);
        job = s.job;
    }
    if (!job) return {};
    const daw::JobPoll p = job->poll("ready");
    switch (p.state) {
        case daw::JobState::None: return {};
        case daw::JobState::Running: return {1, p.fraction, p.text};
        case daw::JobState::Done: return {2, 1, p.text};
        case daw::JobState::Failed:
        case daw::JobState::Cancelled: return {-1, 0, p.text};
    }
    return {};
}

// The path must equal the one given at the start, character for character. Without take the result
// can be fetched again.
std::shared_ptr<PreparedImport> import_job_take(DawState& st, const std::string& path, bool take) {
    std::shared_ptr<PreparedImport> ready;
    {
        ImportSlot& s = daw_jobs_slot();
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.job || s.path != path) return nullptr;
        if (s.job->poll().state != daw::JobState::Done) return nullptr;
        auto out = take ? s.job->take() : s.job->peek();
        if (take) s.job.reset();
        if (!out || out->index() != 0) return nullptr;
        ready = std::get<0>(std::move(*out));
    }
    // Runs after the slot lock is released; an entry for the same file is replaced.
    for (const auto& [file, audio] : ready->audio) st.audio_cache[file] = audio;
    return ready;
}

// Splits once: "a b c" gives "a" and "b c". A leading space gives an empty first part.
std::optional<std::pair<std::string, std::string>> split_at_first_space(std::string_view text) {
    const std::size_t at = text.find(' ');
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

std::optional<std::size_t> text_has_brace(std::string_view text) {
    const std::size_t at = text.find('{');
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

// For "Bass copy 2" the answer is 4, the length of the name before the marker.
std::optional<std::size_t> find_copy_marker(std::string_view name) {
    const std::size_t at = name.find(" copy");
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

std::optional<std::string> none_if_text_none(std::optional<std::string> text) {
    if (text && *text == "none") return std::nullopt;
    return text;
}

// The first word ending in a percent sign decides, even if it does not parse; later words are not
// tried. "50%%" is read as 50.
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
