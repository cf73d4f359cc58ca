#include "platform/audio_output.h"

namespace tovu::platform {

namespace {

class NullAudioOutput final : public AudioOutput {
public:
    bool open(const AudioFormat& format, AudioRender render) override {
        if (open_) return false;
        format_ = format;
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    AudioFormat format() const override { return format_; }
    std::string device_name() const override { return "null"; }

private:
    AudioFormat format_;
    bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> make_null_audio_output() { return std::make_unique<NullAudioOutput>(); }

// No device back end is linked into this build yet, so the default is the
// null device; a real back end slots in here and falls back to it.
std::unique_ptr<AudioOutput> default_audio_output() { return make_null_audio_output(); }

}  // namespace tovu::platform
