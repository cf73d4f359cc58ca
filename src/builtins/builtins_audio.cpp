// The sound output built-ins on the interpreter's sound engine (blips, the
// master volume and the low-pass filter). Arguments are read, and a bad one
// fails the call, before the engine is asked for; without an engine the
// call does nothing else.
#include "builtins/canvas_args.h"
#include "builtins/sound_state.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

BuiltinResult builtin_audio_blip(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {660, 0.08});
    if (!v) return v.take_flow();
    auto volume = arg_number(args, 3, 0.25);
    if (!volume) return volume.take_flow();
    const sound::WaveShape wave = sound::waveform_from_name(arg_text(args, 2, "sine"));
    if (sound::SoundEngine* engine = sound_engine(in)) {
        const sound::BlipRequest blip{f32(v.value()[0]), f32(volume.value()), f32(v.value()[1]), wave};
        engine->queue_blips(std::span<const sound::BlipRequest>(&blip, 1));
    }
    return Value::unit();
}

BuiltinResult builtin_audio_volume(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0.7);
    if (!v) return v.take_flow();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_volume(f32(v.value()));
    return Value::unit();
}

BuiltinResult builtin_audio_fx_lowpass(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_lowpass(f32(v.value()));
    return Value::unit();
}

}  // namespace tovu::runtime
