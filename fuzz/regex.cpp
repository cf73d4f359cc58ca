// JavaScript-style regular expressions: the translation to the engine's
// syntax, compiling, matching and group names, for any pattern, flags and
// subject. The compile cache belongs to the calling thread and keeps every
// pattern it saw, so inputs run on a worker thread that is replaced every
// kInputsPerWorker inputs, which frees the cache with it (a thread per
// input would spend most of the time starting threads).
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "builtins/core/jsre.h"
#include "fuzz_input.h"

using namespace tovu::runtime;

namespace {

void run(std::string_view flags, std::string_view pattern, std::string_view subject, std::uint64_t start) {
    (void)jsre_inline_flags(flags);
    (void)jsre_translate_pattern(pattern);
    (void)jsre_engine_pattern(pattern, flags);
    double id = jsre_translate(pattern, flags);
    if (id < 0) {
        FUZZ_CHECK(!jsre_last_error().empty());
        return;
    }
    FUZZ_CHECK(jsre_translate(pattern, flags) == id);
    auto id_bits = static_cast<std::uint64_t>(id);
    if (auto names = jsre_group_names(id_bits)) FUZZ_CHECK(!names->empty());
    for (std::uint64_t at = start; at <= start + 2; ++at) {
        std::optional<std::vector<Value>> m = jsre_exec(id_bits, subject, at);
        if (m) FUZZ_CHECK(m->size() >= 2);
    }
}

}  // namespace

namespace {

constexpr int kInputsPerWorker = 2000;

// One job at a time handed to a thread that runs until told to stop.
class Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void run(std::function<void()> job) {
        std::unique_lock<std::mutex> g(m_);
        job_ = std::move(job);
        cv_.notify_all();
        cv_.wait(g, [this] { return !job_; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> g(m_);
        for (;;) {
            cv_.wait(g, [this] { return stop_ || job_; });
            if (job_) {
                job_();
                job_ = nullptr;
                cv_.notify_all();
            } else if (stop_) {
                return;
            }
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::function<void()> job_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Worker> worker;
    static int inputs = 0;
    if (!worker || ++inputs % kInputsPerWorker == 0) {
        worker.reset();
        worker = std::make_unique<Worker>();
    }
    tovu::fuzz::FuzzInput in(data, size);
    std::uint64_t start = in.byte() % 8;
    std::string_view flags = in.piece('\0');
    std::string_view pattern = in.piece('\0');
    std::string_view subject = in.rest();
    worker->run([&] { run(flags, pattern, subject, start); });
    return 0;
}
