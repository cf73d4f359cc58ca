// A speech-to-text job as the recogniser's worker fills it and the
// built-ins read it, and the process-wide table of jobs by id. Entries are
// never removed: a job stays readable for the life of the process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::speech {

struct SttSegment {
    double start = 0, end = 0;
    std::string text;
};

struct SttWord {
    std::string text;
    double start = 0, end = 0;
    double probability = 0;
};

// The fields a reader copies out under the job's lock.
struct SttJobData {
    std::string error;  // empty while no failure is known
    std::string info;
    std::string language;
    std::vector<SttSegment> segments;
    std::vector<SttWord> words;
    double progress = 0;  // 0..1
    bool done = false;
    bool cancelled = false;
};

struct SttJob {
    std::mutex lock;
    SttJobData data;
    std::optional<pid_t> pid;  // the recogniser while it may still run
};

// A new id: "stt", the microseconds since the Unix epoch, "-" and a
// process-wide counter, so that two starts in one microsecond get two ids.
std::string new_stt_job_id();

void insert_stt_job(const std::string& id, std::shared_ptr<SttJob> job);
std::shared_ptr<SttJob> find_stt_job(std::string_view id);

// A copy of the job's fields, taken under its lock.
SttJobData snapshot(SttJob& job);

}  // namespace tovu::speech
