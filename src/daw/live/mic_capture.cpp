/*
 * Opens an input device and feeds its blocks to meters and an optional sink. capture_open ranks
 * the candidate devices and tries them in turn through try_device, which installs a callback that
 * converts each raw block to floats, measures it and passes it on. That callback and the readers
 * share the meters, whose lock guards each access. The capture receives a stream only once it has
 * started.
 */
#include "daw/live/mic_capture.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "daw/live/audio_output.h"

namespace tovu::daw {

using platform::SampleFormat;

std::string MicError::message() const {
    switch (kind) {
    case MicErrorKind::NoDevice: return "no microphone device found";
    case MicErrorKind::Stream: return "mic stream error: " + detail;
    case MicErrorKind::Unsupported: return "unsupported: " + detail;
    }
    return detail;
}

float MicMeters::peak() const {
    std::lock_guard<std::mutex> hold(lock_);
    return peak_;
}

float MicMeters::rms() const {
    std::lock_guard<std::mutex> hold(lock_);
    return rms_;
}

std::vector<float> MicMeters::history() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<float> out;
    out.reserve(ring_count_);
    // ring_start_ is the oldest entry and the index wraps: with a start of 8,190, the fourth value
    // comes from slot 1.
    for (std::size_t i = 0; i < ring_count_; ++i) out.push_back(ring_[(ring_start_ + i) % kHistory]);
    return out;
}

std::uint32_t MicMeters::sample_rate() const {
    std::lock_guard<std::mutex> hold(lock_);
    return sample_rate_;
}

std::uint16_t MicMeters::channels() const {
    std::lock_guard<std::mutex> hold(lock_);
    return channels_;
}

std::string MicMeters::device_name() const {
    std::lock_guard<std::mutex> hold(lock_);
    return device_name_;
}

void MicMeters::set_stream_facts(std::uint32_t rate, std::uint16_t channels) {
    std::lock_guard<std::mutex> hold(lock_);
    sample_rate_ = rate;
    channels_ = channels;
}

void MicMeters::set_device_name(std::string name) {
    std::lock_guard<std::mutex> hold(lock_);
    device_name_ = std::move(name);
}

// Peak and RMS cover every channel of this block alone, while the history gains one averaged value
// per frame and runs on across blocks. The sums are made before locking, so readers wait only for
// the results to be stored.
void MicMeters::measure(const float* values, std::size_t n, std::uint16_t channels) {
    const std::size_t c = channels ? channels : 1;
    float peak = 0.0f;
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const float v = values[i];
        if (!std::isnan(v)) peak = std::max(peak, std::fabs(v));
        squares += static_cast<double>(v) * static_cast<double>(v);
    }
    std::lock_guard<std::mutex> hold(lock_);
    peak_ = peak;
    // An empty block divides by 1 and gives an RMS of 0.
    rms_ = static_cast<float>(std::sqrt(squares / static_cast<double>(std::max<std::size_t>(n, 1))));
    for (std::size_t i = 0; i < n; i += c) {
        const std::size_t group = std::min(c, n - i);
        float sum = 0.0f;
        for (std::size_t k = 0; k < group; ++k) sum += values[i + k];
        // Divides by the full channel count even for a short last group, as if its absent values
        // were silent.
        const float mono = sum / static_cast<float>(c);
        if (ring_count_ < kHistory) {
            ring_[(ring_start_ + ring_count_) % kHistory] = mono;
            ++ring_count_;
        } else {
            // Once full, the oldest slot is overwritten and the start moves on, so the count stays
            // at kHistory.
            ring_[ring_start_] = mono;
            ring_start_ = (ring_start_ + 1) % kHistory;
        }
    }
}

MicCapture::MicCapture(std::optional<std::string> device) : requested_(std::move(device)) {}

MicCapture::~MicCapture() { stream_.reset(); }

void mic_capture_reset(SharedMicCapture& holder) {
    // Built before locking, so the lock covers nothing but the swap.
    auto fresh = std::make_unique<MicCapture>();
    std::unique_ptr<MicCapture> old;
    {
        std::lock_guard<std::mutex> hold(holder.lock);
        old = std::exchange(holder.capture, std::move(fresh));
    }
    // The old stream stops here, outside the lock its callback never takes.
}

namespace {

// Maps integers to about -1..1 by subtracting the format's midpoint and dividing by half its
// range: for unsigned 8-bit, 0 gives -1, 128 gives 0 and 255 gives 0.992. memcpy reads each value
// because the raw pointer carries no alignment promise.
template <class T>
void convert_as(const void* data, std::size_t n, std::vector<float>& out, float offset, float scale) {
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        T v;
        std::memcpy(&v, static_cast<const unsigned char*>(data) + i * sizeof(T), sizeof(T));
        out[i] = (static_cast<float>(v) - offset) / scale;
    }
}

}  // namespace

bool convert_input_samples(SampleFormat format, const void* data, std::size_t samples, std::vector<float>& out) {
    switch (format) {
    case SampleFormat::I8: convert_as<std::int8_t>(data, samples, out, 0.0f, 128.0f); return true;
    case SampleFormat::U8: convert_as<std::uint8_t>(data, samples, out, 128.0f, 128.0f); return true;
    case SampleFormat::I16: convert_as<std::int16_t>(data, samples, out, 0.0f, 32768.0f); return true;
    case SampleFormat::U16: convert_as<std::uint16_t>(data, samples, out, 32768.0f, 32768.0f); return true;
    case SampleFormat::I32: {
        out.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            std::int32_t v;
            std::memcpy(&v, static_cast<const unsigned char*>(data) + i * 4, 4);
            // A double holds every 32-bit integer exactly, so only the final cast to float rounds.
            out[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        return true;
    }
    case SampleFormat::F32:
        out.resize(samples);
        // With no samples either pointer may be null, which memcpy does not allow even for a size
        // of zero.
        if (samples) std::memcpy(out.data(), data, samples * sizeof(float));
        return true;
    default: return false;
    }
}

namespace {

// Must accept the same formats as convert_input_samples. A format accepted here but not converted
// there would open a stream whose callback drops every block.
bool has_conversion(SampleFormat f) {
    switch (f) {
    case SampleFormat::I8:
    case SampleFormat::U8:
    case SampleFormat::I16:
    case SampleFormat::U16:
    case SampleFormat::I32:
    case SampleFormat::F32: return true;
    default: return false;
    }
}

// Makes one attempt at one device. On success the running stream is left in `stream`; on each
// error path `stream` is null, so the caller can move on to the next candidate.
std::optional<MicError> try_device(MicCapture& capture, const std::shared_ptr<MicMeters>& meters,
                                   platform::AudioDevice& device, const CaptureSink& sink,
                                   const LiveOptions& options, std::unique_ptr<platform::AudioStream>& stream) {
    std::string error;
    auto config = device.default_input_config(error);
    if (!config) return MicError{MicErrorKind::Stream, error};
    // Set before the stream exists, so the meters already describe the device when its first block
    // arrives. A later candidate overwrites the facts of a failed one.
    meters->set_stream_facts(config->sample_rate, config->channels);
    if (!has_conversion(config->format))
        return MicError{MicErrorKind::Unsupported,
                        std::string("input format ") + platform::sample_format_name(config->format)};
    const SampleFormat format = config->format;
    // The callback owns everything it uses: a share of the meters, a copy of the sink and a
    // scratch vector whose capacity is reused from block to block. It keeps no reference to the
    // MicCapture.
    platform::InputDataCallback data = [meters, sink, format, scratch = std::vector<float>()](
                                           const void* raw, std::size_t n, std::uint16_t channels) mutable {
        if (!convert_input_samples(format, raw, n, scratch)) return;
        meters->measure(scratch.data(), n, channels);
        if (sink) sink(scratch.data(), n, channels);
    };
    // Only the log function is copied, because an error can arrive after the caller's options are
    // gone.
    auto log = options.log;
    platform::StreamErrorCallback on_error = [log](const std::string& text) {
        LiveOptions o;
        o.log = log;
        live_log(o, "[tovu-mic] stream error: " + text);
    };
    platform::StreamRequest request{config->channels, config->sample_rate, format, 0};
    stream = device.build_input(request, std::move(data), std::move(on_error), error);
    if (!stream) return MicError{MicErrorKind::Stream, error};
    // Clears any text left by the successful build, so a failed start reports its own message.
    error.clear();
    if (!stream->start(error)) {
        stream.reset();
        return MicError{MicErrorKind::Stream, error};
    }
    (void)capture;
    return std::nullopt;
}

}  // namespace

std::optional<MicError> capture_open(MicCapture& capture, platform::AudioHost& host, CaptureSink sink,
                                     const LiveOptions& options) {
    platform::AudioDevicePtr default_device = host.default_input();
    std::optional<std::string> default_name = default_device ? default_device->name() : std::nullopt;
    // A host that cannot list its inputs counts as having none; the default device is still tried.
    std::vector<platform::AudioDevicePtr> all = host.input_devices().value_or(std::vector<platform::AudioDevicePtr>{});
    // No requested name and an empty one are treated alike.
    const std::string requested = capture.requested_.value_or(std::string());

    std::vector<platform::AudioDevicePtr> candidates;
    if (!requested.empty()) {
        // Several devices may share the requested name, and each becomes a candidate in host
        // order.
        for (const auto& d : all) {
            if (!d) continue;
            auto n = d->name();
            if (n && *n == requested) candidates.push_back(d);
        }
    }
    if (default_device) candidates.push_back(default_device);
    for (const auto& d : all) {
        if (!d) continue;
        auto n = d->name();
        // Skips names already queued above; a device whose name cannot be read is kept. With
        // inputs A, B and C, default A and B requested, the order is B, A, C.
        if (n && ((default_name && *n == *default_name) || (!requested.empty() && *n == requested))) continue;
        candidates.push_back(d);
    }
    if (candidates.empty()) return MicError{MicErrorKind::NoDevice, {}};

    std::optional<MicError> last;
    for (const auto& d : candidates) {
        std::unique_ptr<platform::AudioStream> stream;
        last = try_device(capture, capture.meters_, *d, sink, options, stream);
        if (!last) {
            capture.meters_->set_device_name(d->name().value_or(std::string()));
            // Moving the stream into the capture keeps it running; the streams of failed attempts
            // end with their loop pass.
            capture.stream_ = std::move(stream);
            return std::nullopt;
        }
    }
    return last;
}

}  // namespace tovu::daw
