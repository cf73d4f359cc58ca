// Decoded audio shared by reference between clips, caches and workers, with
// its lock-guarded set of pitch-shifted and time-stretched copies.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovu::daw {

// cents: pitch shift in hundredths of a semitone; ratio: stretch in
// thousandths (1000 = unchanged). (0, 1000) is the source itself.
struct VariantKey {
    std::int32_t cents = 0;
    std::uint32_t ratio = 1000;
    auto operator<=>(const VariantKey&) const = default;
};

class AudioSource;
using AudioSourcePtr = std::shared_ptr<AudioSource>;

struct VariantState {
    std::map<VariantKey, AudioSourcePtr> cache;
    std::vector<VariantKey> order;    // oldest first; at most kMaxVariants
    std::vector<VariantKey> pending;  // served last in, first out
    bool worker_running = false;
};

inline constexpr std::size_t kMaxVariants = 8;

class AudioSource {
public:
    AudioSource(std::string name, std::string path, std::uint32_t rate, std::vector<float> samples);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    const std::vector<float>& samples() const { return samples_; }
    std::uint32_t rate() const { return rate_; }
    std::size_t frames() const { return samples_.size() / 2; }

    // The variant state; hold variant_mutex() while touching it.
    std::mutex& variant_mutex() const { return mutex_; }
    VariantState& variants() { return variants_; }
    // Set when a holder of the lock failed while holding it.
    bool variants_broken() const { return broken_; }
    void mark_variants_broken() { broken_ = true; }

private:
    std::string name_;
    std::string path_;
    std::vector<float> samples_;
    std::uint32_t rate_;
    mutable std::mutex mutex_;
    VariantState variants_;
    bool broken_ = false;
};

AudioSourcePtr audio_source_new(std::string name, std::string path, std::uint32_t rate,
                                std::vector<float> samples);

// Computes one processed copy: pitch shift by cents/100 semitones, then
// stretch by ratio/1000. Without one installed, stretch_and_shift does it.
using VariantCompute = std::function<std::vector<float>(const AudioSource&, VariantKey)>;
void set_variant_compute(VariantCompute compute);

// Starts the thread that serves a source's pending keys; answers false when
// no thread could be started. Replaceable so that tests can run the worker
// in place.
using VariantThreadStarter = std::function<bool(std::function<void()>)>;
void set_variant_thread_starter(VariantThreadStarter starter);

// The worker body: serves pending keys (last in, first out) until none is
// left, keeping at most kMaxVariants copies.
void audio_variant_worker(const AudioSourcePtr& source);

// Queues a key and starts a worker when none runs. Answers nothing, or
// "failed to spawn thread".
std::optional<std::string> audio_source_request_variant(const AudioSourcePtr& source,
                                                        std::int32_t cents, std::uint32_t ratio);

// The render thread's look-up: never waits for the lock.
AudioSourcePtr render_cache_try_get(const AudioSourcePtr& source, std::int32_t cents,
                                    std::uint32_t ratio);

}  // namespace tovu::daw
