// Background copies of local sources (a file path, a file URI or a data URI)
// to a destination file. Jobs live in one process-wide list that only
// grows; each runs on a thread of its own that publishes its outcome once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::runtime {

inline constexpr double kFileJobFailed = -1;
inline constexpr double kFileJobRunning = -2;

// Appends a running job, starts its worker and gives the job's id (its
// position in the list). Relative paths are taken against the working
// folder of this moment.
std::uint64_t file_fetch_start(std::string_view source, std::string_view dest);

// kFileJobRunning, kFileJobFailed (also for an id never issued), or the
// number of bytes the finished job wrote.
double file_job_state(std::uint64_t id);

// The worker's whole job, run on the calling thread: the number of bytes
// written to `dest`, or nothing when the source cannot be read or decoded,
// is a web address, or the write fails.
std::optional<std::uint64_t> fetch_to_file(std::string_view source, const std::string& dest);

}  // namespace tovu::runtime
