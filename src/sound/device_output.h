// What the sound engine and the music player share about their output
// device: opening the default output stream in the device's own
// configuration, and writing stereo frames into its interleaved buffers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/audio_host.h"
#include "sound/sound_mixer.h"

namespace tovu::sound {

// A frame's value as a 16-bit sample: scaled by 32767, clamped, truncated.
inline std::int16_t output_i16(float v) {
    const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
    return std::isnan(scaled) ? 0 : static_cast<std::int16_t>(scaled);
}

// Writes frames from `next` into an interleaved buffer: left on channel 0,
// right on channel 1, silence on the others (a mono device gets the left).
template <class T, class Next, class Convert>
void fill_interleaved(T* out, std::size_t samples, std::uint16_t channels, Next&& next, Convert convert) {
    const std::size_t ch = std::max<std::uint16_t>(channels, 1);
    for (std::size_t at = 0; at < samples; at += ch) {
        const Frame f = next();
        const std::size_t n = std::min(ch, samples - at);
        for (std::size_t c = 0; c < n; ++c) out[at + c] = convert(c == 0 ? f.left : c == 1 ? f.right : 0.0f);
    }
}

struct OpenedOutput {
    std::unique_ptr<platform::AudioStream> stream;
    std::uint32_t rate = 1;
};

// Opens and starts a stream on the host's default output device at its
// default channels and rate: float samples when that is the device's
// format, else 16-bit. `make_callback(rate, as_float)` gives the data
// callback once the rate is known.
std::variant<OpenedOutput, std::string> open_default_output(
    platform::AudioHost& host, std::string_view no_device,
    const std::function<platform::OutputDataCallback(std::uint32_t rate, bool as_float)>& make_callback,
    platform::StreamErrorCallback errors);

}  // namespace tovu::sound
