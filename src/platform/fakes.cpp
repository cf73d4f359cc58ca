#include "platform/fakes.h"

namespace tovu::platform {

std::optional<std::string> FakeEnvironment::get(std::string_view name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
}

void FakeEnvironment::set(std::string_view name, std::string_view value) {
    vars_[std::string(name)] = std::string(value);
}

void FakeEnvironment::unset(std::string_view name) {
    auto it = vars_.find(name);
    if (it != vars_.end()) vars_.erase(it);
}

bool FakeAudioOutput::open(const AudioFormat& format, AudioRender render) {
    if (open_) return false;
    if (fail_next_) {
        fail_next_ = false;
        return false;
    }
    format_ = format;
    render_ = std::move(render);
    open_ = true;
    ++open_count_;
    return true;
}

void FakeAudioOutput::close() {
    open_ = false;
    render_ = nullptr;
}

std::vector<float> FakeAudioOutput::pull(std::size_t frames) {
    if (!open_ || !render_) return {};
    std::vector<float> out(frames * static_cast<std::size_t>(format_.channels), 0.0f);
    render_(out.data(), frames);
    return out;
}

}  // namespace tovu::platform
