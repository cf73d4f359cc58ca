/*
 * Lists SDL's audio devices, describes their formats and opens callback-driven streams on them.
 * The host starts the audio subsystem before each query and wraps what SDL reports in
 * SdlAudioDevice objects. A device checks a StreamRequest, turns it into an SDL_AudioSpec and
 * opens an SdlStream, which stays silent until start. From then on SDL calls the trampoline, which
 * passes each buffer to the caller's callback.
 */
#include "platform_sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform_sdl/sdl_hub.h"

namespace tovu::platform {

namespace {

// Audio is started from whichever thread first asks; the hub itself is
// meant for one thread.
std::mutex& init_lock() {
  // A function-local static is built on first use, so the lock is ready whichever thread comes
  // first.
  static std::mutex m;
  return m;
}

// The SYS constants mean the machine's own byte order, so callbacks can treat the buffer as
// ordinary numbers. Sample formats without an SDL counterpart give nothing, and build turns that
// into an error.
std::optional<SDL_AudioFormat> to_sdl(SampleFormat f) {
  switch (f) {
    case SampleFormat::I8: return AUDIO_S8;
    case SampleFormat::U8: return AUDIO_U8;
    case SampleFormat::I16: return AUDIO_S16SYS;
    case SampleFormat::U16: return AUDIO_U16SYS;
    case SampleFormat::I32: return AUDIO_S32SYS;
    case SampleFormat::F32: return AUDIO_F32SYS;
    default: return std::nullopt;
  }
}

// Both byte orders map to one SampleFormat. The order can be dropped because a stream is opened
// through to_sdl in native order and SDL converts for the device.
std::optional<SampleFormat> from_sdl(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_S8: return SampleFormat::I8;
    case AUDIO_U8: return SampleFormat::U8;
    case AUDIO_S16LSB:
    case AUDIO_S16MSB: return SampleFormat::I16;
    case AUDIO_U16LSB:
    case AUDIO_U16MSB: return SampleFormat::U16;
    case AUDIO_S32LSB:
    case AUDIO_S32MSB: return SampleFormat::I32;
    case AUDIO_F32LSB:
    case AUDIO_F32MSB: return SampleFormat::F32;
    default: return std::nullopt;
  }
}

// SDL's callback buffer sizes are 16-bit frame counts.
constexpr BufferSizeRange kSdlBufferSizes{16, 32768};

class SdlStream final : public AudioStream {
 public:
  SdlStream(OutputDataCallback out, InputDataCallback in, std::uint16_t channels, std::size_t bytes_per_sample)
      : out_(std::move(out)), in_(std::move(in)), channels_(channels), bytes_(bytes_per_sample) {}
  ~SdlStream() override {
    // Closing waits for a callback in progress and stops the device thread.
    if (id_ != 0) SDL_CloseAudioDevice(id_);
  }

  bool open(const char* device, bool capture, const SDL_AudioSpec& want, std::string& error) {
    SDL_AudioSpec have{};
    SDL_AudioSpec w = want;
    w.callback = &SdlStream::trampoline;
    // SDL keeps this raw pointer for the life of the device, so the stream must stay at one
    // address; build holds it in a unique_ptr for that.
    w.userdata = this;
    // The last 0 allows no changes to the wanted format, rate or channels: SDL converts instead,
    // so the callback gets just what was asked for and the obtained spec need not be looked at.
    id_ = SDL_OpenAudioDevice(device, capture ? 1 : 0, &w, &have, 0);
    if (id_ == 0) {
      error = SDL_GetError();
      return false;
    }
    return true;
  }

  bool start(std::string&) override {
    // SDL opens devices paused, so no callback runs before this call.
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }

 private:
  static void SDLCALL trampoline(void* self, Uint8* stream, int len) {
    auto* s = static_cast<SdlStream*>(self);
    // Counts single samples over all channels, not frames. For stereo F32 with 512 frames, len is
    // 4096 bytes, and 4096 / 4 gives 1024 samples.
    const std::size_t samples = len > 0 ? static_cast<std::size_t>(len) / s->bytes_ : 0;
    // build fills only the callback of its own direction and passes null for the other, so the one
    // that is set also tells whether the buffer is to be filled or read.
    if (s->out_) s->out_(stream, samples, s->channels_);
    else if (s->in_) s->in_(stream, samples, s->channels_);
  }

  OutputDataCallback out_;
  InputDataCallback in_;
  std::uint16_t channels_;
  std::size_t bytes_;
  SDL_AudioDeviceID id_ = 0;
};

class SdlAudioDevice final : public AudioDevice {
 public:
  // `open_name` empty opens SDL's default device of that direction.
  SdlAudioDevice(bool capture, std::optional<std::string> name, std::string open_name,
                 std::optional<SDL_AudioSpec> spec)
      : capture_(capture), name_(std::move(name)), open_name_(std::move(open_name)), spec_(spec) {}

  std::optional<std::string> name() const override { return name_; }

  std::optional<std::vector<StreamConfigRange>> output_ranges() const override {
    // Without a spec there is no range to report, though default_output_config still answers with
    // its fallback values.
    if (capture_ || !spec_) return std::nullopt;
    StreamConfigRange r;
    r.channels = spec_->channels ? spec_->channels : 2;
    // A known rate gives a range of a single value, such as 44100 to 44100; an unknown one opens
    // it to 8000 to 192000.
    r.min_rate = spec_->freq > 0 ? static_cast<std::uint32_t>(spec_->freq) : 8000;
    r.max_rate = spec_->freq > 0 ? static_cast<std::uint32_t>(spec_->freq) : 192000;
    r.format = SampleFormat::F32;
    r.buffer_size = kSdlBufferSizes;
    return std::vector<StreamConfigRange>{r};
  }

  std::optional<StreamConfig> default_output_config() const override {
    if (capture_) return std::nullopt;
    StreamConfig c;
    c.channels = spec_ && spec_->channels ? spec_->channels : 2;
    // A missing spec, or a zero in it, falls back field by field: with 6 channels and a rate of 0
    // the result is 6 channels at 48000.
    c.sample_rate = spec_ && spec_->freq > 0 ? static_cast<std::uint32_t>(spec_->freq) : 48000;
    c.format = SampleFormat::F32;
    c.buffer_size = kSdlBufferSizes;
    return c;
  }

  std::optional<StreamConfig> default_input_config(std::string& error) const override {
    if (!capture_) {
      error = "not an input device";
      return std::nullopt;
    }
    StreamConfig c;
    c.channels = spec_ && spec_->channels ? spec_->channels : 1;
    c.sample_rate = spec_ && spec_->freq > 0 ? static_cast<std::uint32_t>(spec_->freq) : 44100;
    // Unlike output, which is offered as F32, input keeps the device's own sample type where
    // from_sdl knows it.
    const auto f = spec_ ? from_sdl(spec_->format) : std::nullopt;
    c.format = f ? *f : SampleFormat::F32;
    return c;
  }

  std::unique_ptr<AudioStream> build_output(const StreamRequest& request, OutputDataCallback data,
                                            StreamErrorCallback, std::string& error) override {
    return build(request, std::move(data), nullptr, false, error);
  }

  std::unique_ptr<AudioStream> build_input(const StreamRequest& request, InputDataCallback data,
                                           StreamErrorCallback, std::string& error) override {
    return build(request, nullptr, std::move(data), true, error);
  }

 private:
  std::unique_ptr<AudioStream> build(const StreamRequest& request, OutputDataCallback out, InputDataCallback in,
                                     bool capture, std::string& error) {
    // A device serves one direction only; asking it for the other is refused before SDL is called.
    if (capture != capture_) {
      error = capture ? "not an input device" : "not an output device";
      return nullptr;
    }
    const auto fmt = to_sdl(request.format);
    if (!fmt) {
      error = std::string("SDL has no ") + sample_format_name(request.format) + " samples";
      return nullptr;
    }
    // These limits make the casts below exact. 256 channels would become 0 in a Uint8, and a rate
    // above 0x7fffffff would not fit an int.
    if (request.channels == 0 || request.channels > 255 || request.sample_rate == 0 ||
        request.sample_rate > 0x7fffffffu) {
      error = "unusable stream configuration";
      return nullptr;
    }
    // 65536 frames would become 0 in a Uint16, which asks SDL to choose the size, so the request
    // is refused rather than quietly changed.
    if (request.buffer_frames > 0xffffu) {
      error = "buffer size " + std::to_string(request.buffer_frames) + " exceeds SDL's limit";
      return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(request.sample_rate);
    want.format = *fmt;
    want.channels = static_cast<Uint8>(request.channels);
    want.samples = static_cast<Uint16>(request.buffer_frames);  // 0: SDL picks from the rate
    auto stream = std::make_unique<SdlStream>(std::move(out), std::move(in), request.channels,
                                              sample_format_bytes(request.format));
    // SDL takes a null name as its default device. If opening fails, the stream is destroyed on
    // return and error holds SDL's reason.
    if (!stream->open(open_name_.empty() ? nullptr : open_name_.c_str(), capture, want, error)) return nullptr;
    return stream;
  }

  bool capture_;
  std::optional<std::string> name_;
  // Kept apart from name_ because the default device can have a name to show and yet be opened
  // without one.
  std::string open_name_;
  std::optional<SDL_AudioSpec> spec_;
};

class SdlAudioHost final : public AudioHost {
 public:
  std::optional<std::vector<AudioDevicePtr>> output_devices() override { return list(false); }
  AudioDevicePtr default_output() override { return default_device(false); }
  std::optional<std::vector<AudioDevicePtr>> input_devices() override { return list(true); }
  AudioDevicePtr default_input() override { return default_device(true); }

 private:
  static bool ready() {
    std::string ignored;
    // The reason is dropped because the callers can only answer with nothing or a null device.
    return sdl_audio_init(ignored);
  }

  static std::optional<std::vector<AudioDevicePtr>> list(bool capture) {
    if (!ready()) return std::nullopt;
    const int n = SDL_GetNumAudioDevices(capture ? 1 : 0);
    // A negative count means SDL cannot list the devices, which is told apart from an empty list.
    if (n < 0) return std::nullopt;
    std::vector<AudioDevicePtr> out;
    for (int i = 0; i < n; ++i) {
      const char* nm = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
      std::optional<std::string> name;
      if (nm) name = std::string(nm);
      std::optional<SDL_AudioSpec> spec;
      SDL_AudioSpec s{};
      // A device whose spec cannot be read is still listed, only without one.
      if (SDL_GetAudioDeviceSpec(i, capture ? 1 : 0, &s) == 0) spec = s;
      // A device without a readable name can only be opened as the default.
      out.push_back(std::make_shared<SdlAudioDevice>(capture, name, name.value_or(std::string()), spec));
    }
    return out;
  }

  static AudioDevicePtr default_device(bool capture) {
    if (!ready()) return nullptr;
    char* nm = nullptr;
    SDL_AudioSpec s{};
    if (SDL_GetDefaultAudioInfo(&nm, &s, capture ? 1 : 0) == 0) {
      std::optional<std::string> name;
      if (nm) {
        name = std::string(nm);
        // SDL allocates this name for the caller, so it is freed once copied.
        SDL_free(nm);
      }
      // The empty open name leaves the choice of device to SDL when the stream is opened.
      return std::make_shared<SdlAudioDevice>(capture, name, std::string(), s);
    }
    // Drivers that cannot tell their default (ALSA, dummy, disk) open their
    // first device for none in particular; without devices there is none.
    auto all = list(capture);
    if (!all || all->empty()) return nullptr;
    return all->front();
  }
};

}  // namespace

bool sdl_audio_init(std::string& error) {
  // The lock is held only for this call, so default_device can go on to list, which takes it
  // again, without blocking itself.
  std::lock_guard<std::mutex> hold(init_lock());
  return SdlHub::get().init(SDL_INIT_AUDIO, error);
}

std::unique_ptr<AudioHost> make_sdl_audio_host() { return std::make_unique<SdlAudioHost>(); }

}  // namespace tovu::platform
