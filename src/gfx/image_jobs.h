#pragma once
// Background image fetches shared by every interpreter of the process: a
// job list numbered from 0, at most six decoding threads at once, and the
// source forms they accept (data: URIs, local paths, file: URIs; web
// addresses are refused).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/image.h"

namespace tovu::gfx {

inline constexpr int kMaxImageWorkers = 6;

// Source bytes and, for a data: URI, its media type; or the error text.
struct SourceBytes {
  std::optional<std::string> bytes;
  std::string media_type;
  std::string error;
};
SourceBytes decode_data_uri(std::string_view rest);
SourceBytes fetch_source_bytes(std::string_view source);

// Decodes fetched bytes: SVG when the media type or the first bytes say so,
// else a raster image limited to 2048 pixels on its longer side.
ImageResult decode_fetched(const std::string& bytes, std::string_view media_type);

// Queues a fetch and starts workers; answers the job number.
uint64_t image_fetch_start(std::string source);
// -2 while queued or running, -1 for a failed, cancelled or unknown job,
// else the handle in `table` (the image moves there on the first poll).
int64_t image_job_poll(uint64_t job, ImageTable& table);
// Every queued job becomes failed; running ones finish normally.
void image_fetch_cancel_all();
// Blocks until no worker runs (for tests and orderly shutdown).
void image_fetch_wait_idle();
// The same until the deadline; false when a worker still runs then.
bool image_fetch_wait_idle_until(std::chrono::steady_clock::time_point deadline);

}  // namespace tovu::gfx
