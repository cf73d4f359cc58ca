// The microphone built-ins: one capture per interpreter on the installed
// audio host's input (the workstation's capture, daw/live/mic_capture.h),
// its levels, a bounded buffer of collected samples and a seed hashed from
// them. A device that cannot be opened leaves a silent microphone.
#include <cstring>

#include "audioan/pitch_estimate.h"
#include "builtins/install.h"
#include "builtins/sound/sound_state.h"
#include "crypto/holo.h"
#include "daw/live/audio_output.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

constexpr std::size_t kMicBufferMax = 96000;

std::string mic_hex_of(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) out += kHex[b >> 4], out += kHex[b & 15];
    return out;
}

}  // namespace

BuiltinResult builtin_mic_open(Interpreter& in, Args&) {
    SoundOutput& out = sound_output(in);
    out.mic.reset();  // the old stream stops before its host goes
    const builtins::Devices devices = builtins::installed_devices();
    out.mic_host = devices.audio_host ? devices.audio_host() : platform::make_empty_audio_host();
    out.mic = std::make_unique<daw::MicCapture>();
    // A device that cannot be opened leaves a silent microphone without a
    // word; errors of a running stream are told on standard error.
    if (out.mic_host) (void)daw::capture_open(*out.mic, *out.mic_host, nullptr, daw::LiveOptions{});
    return Value::number(1);
}

BuiltinResult builtin_mic_capture(Interpreter& in, Args&) {
    SoundOutput& out = sound_output(in);
    if (out.mic) {
        const std::vector<float> window = out.mic->meters().history();
        out.mic_buffer.insert(out.mic_buffer.end(), window.begin(), window.end());
        if (out.mic_buffer.size() > kMicBufferMax)
            out.mic_buffer.erase(out.mic_buffer.begin(),
                                 out.mic_buffer.begin() + static_cast<std::ptrdiff_t>(out.mic_buffer.size() - kMicBufferMax));
    }
    return Value::number(static_cast<double>(out.mic_buffer.size()));
}

BuiltinResult builtin_mic_rms(Interpreter& in, Args&) {
    const SoundOutput& out = sound_output(in);
    return Value::number(out.mic ? static_cast<double>(out.mic->meters().rms()) : 0.0);
}

BuiltinResult builtin_mic_peak(Interpreter& in, Args&) {
    const SoundOutput& out = sound_output(in);
    return Value::number(out.mic ? static_cast<double>(out.mic->meters().peak()) : 0.0);
}

BuiltinResult builtin_mic_seed(Interpreter& in, Args&) {
    const SoundOutput& out = sound_output(in);
    // geo_hash puts its own label in front of the sample bytes.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(out.mic_buffer.size() * 4);
    for (float v : out.mic_buffer) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    }
    return Value::str(mic_hex_of(crypto::geo_hash(bytes)));
}

BuiltinResult builtin_mic_clear(Interpreter& in, Args&) {
    sound_output(in).mic_buffer.clear();
    return Value::number(0);
}

}  // namespace tovu::runtime
