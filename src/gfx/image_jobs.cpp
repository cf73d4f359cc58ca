/*
 * Runs image fetches on detached threads and hands the finished pictures to whoever polls for
 * them. image_fetch_start appends a job and calls spawn_workers, which claims queued entries; a
 * worker fetches and decodes the bytes, stores the outcome and calls spawn_workers again, so the
 * queue drains without a dispatcher thread. A job goes from Queued to Running to Done or Failed,
 * and from Done to Taken at the first poll that finds it finished. Two mutexes guard the shared
 * state, and where both are held, count_lock is taken before lock; the reverse order could
 * deadlock.
 */
#include "gfx/image_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "codec/base64.h"
#include "platform/file_read.h"
#include "platform/program_end.h"
#include "text/hex_digit.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::gfx {
namespace {

struct Queued {
  std::string source;
};
struct Running {};
struct Done {
  Image image;
};
// The image has moved to a table; the handle stays here so that later polls can answer it again.
struct Taken {
  int64_t handle;
};
struct Failed {};
using JobState = std::variant<Queued, Running, Done, Taken, Failed>;

// A job number is an index into `list`, so entries are never erased or reordered. `lock` guards
// the list, `count_lock` guards `running`.
struct Jobs {
  std::mutex lock;
  std::vector<JobState> list;
  std::mutex count_lock;
  int running = 0;
  std::condition_variable idle;
};
Jobs& jobs() {
  static Jobs* j = new Jobs;  // outlives detached workers at exit
  return *j;
}

// The text without its Unicode white space (other bytes kept as they are).
std::string without_spaces(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    size_t next = i;
    // utf8_decode moves `next` past one character; the original bytes of that character are
    // copied, not a re-encoded form.
    if (!text::is_unicode_space(text::utf8_decode(in, next))) out.append(in.substr(i, next - i));
    i = next;
  }
  return out;
}

void spawn_workers();

void worker(std::string source, uint64_t job) {
  SourceBytes src = fetch_source_bytes(source);
  ImageResult result = src.bytes ? decode_fetched(*src.bytes, src.media_type) : ImageResult{std::nullopt, src.error};
  if (!result.image && std::getenv("TOVU_IMG_DEBUG"))
    std::fprintf(stderr, "image_fetch %s: %s\n", source.c_str(), result.error.c_str());
  Jobs& j = jobs();
  {
    std::lock_guard<std::mutex> g(j.lock);
    if (result.image) j.list[job] = Done{std::move(*result.image)};
    else j.list[job] = Failed{};
  }
  {
    // The outcome is already in the list when the count drops, so a waiter that sees zero also
    // finds the states of the finished jobs.
    std::lock_guard<std::mutex> g(j.count_lock);
    --j.running;
    j.idle.notify_all();
  }
  spawn_workers();
}

void spawn_workers() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    // Fetches still queued are dropped and running ones finish before the
    // process ends (their decoders' libraries go at exit).
    platform::at_program_end(platform::EndStage::services, [](platform::EndClock::time_point deadline) {
      // Cancelling comes before waiting: a finishing worker calls spawn_workers, which would
      // otherwise start the next queued job and prolong the wait.
      image_fetch_cancel_all();
      return image_fetch_wait_idle_until(deadline);
    });
  });
  Jobs& j = jobs();
  for (;;) {
    // Held from the limit check until the thread is started, so two callers can't both take the
    // last free place.
    std::lock_guard<std::mutex> gc(j.count_lock);
    if (j.running >= kMaxImageWorkers) return;
    std::string source;
    uint64_t job = 0;
    {
      std::lock_guard<std::mutex> gl(j.lock);
      // The lowest-numbered queued job is found first, so jobs start in the order they were
      // queued.
      auto it = std::find_if(j.list.begin(), j.list.end(), [](const JobState& s) { return std::holds_alternative<Queued>(s); });
      if (it == j.list.end()) return;
      // The text is moved out before the entry becomes Running, as that assignment destroys the
      // Queued value holding it.
      source = std::move(std::get<Queued>(*it).source);
      *it = Running{};
      job = static_cast<uint64_t>(it - j.list.begin());
    }
    ++j.running;
    std::thread(worker, std::move(source), job).detach();
  }
}

}  // namespace

// Takes the text after "data:". For example "text/plain,a%20b" gives the media type "text/plain"
// and the bytes "a b"; a text without a comma is an error.
SourceBytes decode_data_uri(std::string_view rest) {
  const size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return {std::nullopt, {}, "bad data: URI"};
  const std::string_view header = rest.substr(0, comma), body = rest.substr(comma + 1);
  SourceBytes out;
  out.media_type = std::string(header.substr(0, header.find(';')));
  const std::string_view suffix = ";base64";
  if (header.size() >= suffix.size() && header.substr(header.size() - suffix.size()) == suffix) {
    // White space goes first, because the padding below is worked out from the length of the
    // remaining text.
    std::string text = without_spaces(body);
    while (!text.empty() && text.back() == '=') text.pop_back();
    // Padded again, so padded and unpadded texts decode alike.
    while (text.size() % 4 != 0) text += '=';
    auto r = codec::base64_decode(text);
    if (!r) {
      out.error = r.error();
      return out;
    }
    out.bytes = std::string(r.value().begin(), r.value().end());
    return out;
  }
  std::string raw;
  for (size_t i = 0; i < body.size(); ++i) {
    // An escape needs two hex digits after the '%': "%41" becomes 4 * 16 + 1 = 65, 'A', while the
    // '%' of "100%" is kept as it stands.
    if (body[i] == '%' && i + 2 < body.size() && text::hex_digit(body[i + 1]) >= 0 &&
        text::hex_digit(body[i + 2]) >= 0) {
      raw += static_cast<char>(text::hex_digit(body[i + 1]) * 16 + text::hex_digit(body[i + 2]));
      i += 2;
      continue;
    }
    raw += body[i];
  }
  out.bytes = text::utf8_lossy(raw);
  return out;
}

SourceBytes fetch_source_bytes(std::string_view source) {
  if (source.substr(0, 5) == "data:") return decode_data_uri(source.substr(5));
  if (source.substr(0, 7) == "http://" || source.substr(0, 8) == "https://")
    return {std::nullopt, {}, "built without the web feature"};
  if (source.substr(0, 5) == "file:") source.remove_prefix(5);
  // "file:///abs" names the absolute path "/abs": the slashes of an empty
  // host go, the path's own root stays.
  while (source.substr(0, 3) == "///") source.remove_prefix(2);
  platform::FileReadResult r = platform::read_file(std::string(source), kMaxImagePixels * 8 + (1u << 20));
  if (!r.ok()) return {std::nullopt, {}, *r.error};
  return {std::move(r.bytes), {}, {}};
}

ImageResult decode_fetched(const std::string& bytes, std::string_view media_type) {
  std::string head = text::utf8_lossy(std::string_view(bytes).substr(0, 512));
  for (char& c : head)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Ends as the index of the first character that isn't white space, or head.size() for a blank
  // head, where the compare below is still valid and doesn't match.
  size_t lead = 0;
  for (size_t next = 0; lead < head.size(); lead = next)
    if (!text::is_unicode_space(text::utf8_decode(head, next))) break;
  // An XML declaration counts as SVG even without "<svg" in the head, since a long prolog can push
  // that tag past the first 512 bytes.
  const bool svg = media_type.find("svg") != std::string_view::npos || head.find("<svg") != std::string::npos ||
                   (head.compare(lead, 5, "<?xml") == 0 && head.find("<html") == std::string::npos);
  if (svg) return svg_rasterize(bytes, 0, 0);
  ImageResult r = decode_image(bytes);
  if (!r.image) return r;
  const uint32_t w = r.image->width, h = r.image->height;
  if (w > kMaxResizeSide || h > kMaxResizeSide) {
    // One scale for both sides keeps the proportions: with a limit of 2048, 4096 x 1024 becomes
    // 2048 x 512. The minimum of 1 matters for thin pictures, as 10000 x 2 would otherwise get a
    // height of 0.
    const double scale = static_cast<double>(kMaxResizeSide) / static_cast<double>(std::max(w, h));
    const uint32_t nw = std::max<uint32_t>(1, static_cast<uint32_t>(w * scale));
    const uint32_t nh = std::max<uint32_t>(1, static_cast<uint32_t>(h * scale));
    r.image = image_resized(*r.image, nw, nh);
  }
  return r;
}

uint64_t image_fetch_start(std::string source) {
  Jobs& j = jobs();
  uint64_t job;
  {
    std::lock_guard<std::mutex> g(j.lock);
    j.list.push_back(Queued{std::move(source)});
    job = j.list.size() - 1;
  }
  // Called after `lock` is released, because spawn_workers locks it again and a std::mutex can't
  // be locked twice by one thread.
  spawn_workers();
  return job;
}

int64_t image_job_poll(uint64_t job, ImageTable& table) {
  Jobs& j = jobs();
  std::lock_guard<std::mutex> g(j.lock);
  if (job >= j.list.size()) return -1;
  JobState& s = j.list[job];
  if (std::holds_alternative<Queued>(s) || std::holds_alternative<Running>(s)) return -2;
  if (auto* t = std::get_if<Taken>(&s)) return t->handle;
  if (auto* d = std::get_if<Done>(&s)) {
    // Pushed while `lock` is held, so two pollers can't both take the image. The handle is saved
    // before the state changes, which destroys the value `d` points to.
    const int64_t h = table.push(std::move(d->image));
    s = Taken{h};
    return h;
  }
  return -1;
}

void image_fetch_cancel_all() {
  Jobs& j = jobs();
  std::lock_guard<std::mutex> g(j.lock);
  for (JobState& s : j.list)
    if (std::holds_alternative<Queued>(s)) s = Failed{};
}

void image_fetch_wait_idle() {
  Jobs& j = jobs();
  std::unique_lock<std::mutex> g(j.count_lock);
  j.idle.wait(g, [&] { return j.running == 0; });
}

bool image_fetch_wait_idle_until(std::chrono::steady_clock::time_point deadline) {
  Jobs& j = jobs();
  std::unique_lock<std::mutex> g(j.count_lock);
  return j.idle.wait_until(g, deadline, [&] { return j.running == 0; });
}

}  // namespace tovu::gfx
