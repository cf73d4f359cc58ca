/*
 * Holds audio sources and makes pitch-shifted or stretched copies of them in the background. A
 * request queues a key on the source and starts a worker if none is running; the worker computes
 * keys one by one into the source's cache, where render_cache_try_get() picks them up. The queue,
 * cache and running flag are guarded by the source's own mutex, the two replaceable hooks by a
 * global one, and neither is held while samples are computed or a thread is started.
 */
#include "daw/project/audio_source.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "daw/engine/background_job.h"
#include "daw/sampler/time_stretch.h"
#include "platform/program_end.h"

namespace tovu::daw {

AudioSource::AudioSource(std::string name, std::string path, std::uint32_t rate,
                         std::vector<float> samples)
    : name_(std::move(name)), path_(std::move(path)), samples_(std::move(samples)), rate_(rate) {}

AudioSourcePtr audio_source_new(std::string name, std::string path, std::uint32_t rate,
                                std::vector<float> samples) {
    return std::make_shared<AudioSource>(std::move(name), std::move(path), rate, std::move(samples));
}

namespace {

std::mutex g_hooks_mutex;

VariantCompute& compute_hook() {
    static VariantCompute hook;
    return hook;
}

VariantThreadStarter& starter_hook() {
    static VariantThreadStarter hook;
    return hook;
}

// Counted with the background jobs, so the end of the program waits for
// the worker (which leaves its queue once the program is ending).
bool start_detached(std::function<void()> body) {
    auto ticker = std::make_shared<JobTicker>();
    // Counted before the thread exists, so there is no moment when it runs uncounted; the catch
    // below must therefore count it out again. The ticker is shared because the thread may outlive
    // this call.
    if (!job_thread_begin(ticker.get())) return false;
    try {
        std::thread([body = std::move(body), ticker]() mutable {
            std::exchange(body, nullptr)();  // the source it holds goes before the thread is counted out
            job_thread_end(ticker.get());
        }).detach();
        return true;
    } catch (const std::system_error&) {
        job_thread_end(ticker.get());
        return false;
    }
}

}  // namespace

void set_variant_compute(VariantCompute compute) {
    std::lock_guard<std::mutex> g(g_hooks_mutex);
    compute_hook() = std::move(compute);
}

void set_variant_thread_starter(VariantThreadStarter starter) {
    std::lock_guard<std::mutex> g(g_hooks_mutex);
    starter_hook() = std::move(starter);
}

void audio_variant_worker(const AudioSourcePtr& source) {
    VariantCompute compute;
    {
        std::lock_guard<std::mutex> g(g_hooks_mutex);
        compute = compute_hook();
    }
    for (;;) {
        VariantKey key;
        {
            std::lock_guard<std::mutex> g(source->variant_mutex());
            VariantState& st = source->variants();
            if (st.pending.empty() || platform::program_ending()) {
                st.pending.clear();
                // Cleared under the same lock as the emptiness check. A request thus either queues
                // its key in time for this worker or sees the flag down and starts another; no key
                // is stranded between the two.
                st.worker_running = false;
                return;
            }
            // The newest request is served first.
            key = st.pending.back();
            st.pending.pop_back();
            // A key asked for again while it was being computed is in neither queue nor cache, so
            // it gets queued twice; the second turn ends here.
            if (st.cache.count(key)) continue;
        }
        std::vector<float> samples;
        try {
            // Ratio is in thousandths and cents in hundredths of a semitone: ratio 1500 with 700
            // cents passes 1.5 and 7.0.
            samples = compute ? compute(*source, key)
                              : stretch_and_shift(source->samples(), key.ratio / 1000.0, key.cents / 100.0);
        } catch (...) {
            // A failed computation leaves this key uncached; the others go on.
            continue;
        }
        AudioSourcePtr copy = audio_source_new(source->name(), source->path(), source->rate(),
                                               std::move(samples));
        std::lock_guard<std::mutex> g(source->variant_mutex());
        VariantState& st = source->variants();
        st.cache[key] = std::move(copy);
        st.order.push_back(key);
        // Eviction goes by order of completion, not by last use. Only the cache's reference is
        // dropped, so a holder of the evicted copy keeps it alive.
        while (st.order.size() > kMaxVariants) {
            st.cache.erase(st.order.front());
            st.order.erase(st.order.begin());
        }
    }
}

std::optional<std::string> audio_source_request_variant(const AudioSourcePtr& source,
                                                        std::int32_t cents, std::uint32_t ratio) {
    VariantKey key{cents, ratio};
    // Zero cents at ratio 1000 is the source itself, so it is never queued. An empty result means
    // no error, not that the variant is ready.
    if (key == VariantKey{0, 1000}) return std::nullopt;
    {
        std::lock_guard<std::mutex> g(source->variant_mutex());
        VariantState& st = source->variants();
        if (st.cache.count(key)) return std::nullopt;
        if (std::find(st.pending.begin(), st.pending.end(), key) == st.pending.end())
            st.pending.push_back(key);
        if (st.worker_running) return std::nullopt;
        st.worker_running = true;
    }
    VariantThreadStarter starter;
    {
        std::lock_guard<std::mutex> g(g_hooks_mutex);
        starter = starter_hook();
    }
    // The body owns a reference, so the source lives as long as its worker even if every clip lets
    // go of it.
    AudioSourcePtr keep = source;
    std::function<void()> body = [keep] { audio_variant_worker(keep); };
    // Both locks are released by now, so a starter that runs the body at once on this thread does
    // not deadlock.
    bool started = starter ? starter(std::move(body)) : start_detached(std::move(body));
    if (!started) {
        // No worker serves the queue: a later request may start one.
        std::lock_guard<std::mutex> g(source->variant_mutex());
        // The key stays queued, and the worker of a later successful request computes it too.
        source->variants().worker_running = false;
        return std::string("failed to spawn thread");
    }
    return std::nullopt;
}

AudioSourcePtr render_cache_try_get(const AudioSourcePtr& source, std::int32_t cents,
                                    std::uint32_t ratio) {
    // Never waits: a busy lock gives null just like a missing variant, so null does not prove the
    // variant is absent.
    std::unique_lock<std::mutex> lock(source->variant_mutex(), std::try_to_lock);
    if (!lock.owns_lock() || source->variants_broken()) return nullptr;
    auto it = source->variants().cache.find(VariantKey{cents, ratio});
    return it == source->variants().cache.end() ? nullptr : it->second;
}

}  // namespace tovu::daw
