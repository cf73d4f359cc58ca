/*
 * Makes an interpreter's sound state on first use and starts its sound engine at the first
 * request, later requests returning the same engine or null.
 */
#include "builtins/sound_state.h"

#include "builtins/install.h"
#include "builtins/std_output.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

SoundOutput& sound_output(Interpreter& interp) {
    if (!interp.sound) interp.sound = std::make_shared<SoundOutput>();
    return *interp.sound;
}

sound::SoundEngine* sound_engine(Interpreter& interp) {
    SoundOutput& out = sound_output(interp);
    if (!out.tried) {
        // Set before the attempt, so a failed start is neither repeated nor reported again by
        // later calls.
        out.tried = true;
        const builtins::Devices devices = builtins::installed_devices();
        out.host = devices.audio_host ? devices.audio_host() : platform::make_empty_audio_host();
        std::string error = "no audio host";
        if (out.host) {
            auto started = sound::start_sound_engine(*out.host);
            // Index 0 of the result is the engine and index 1 the error text, which replaces the
            // default message.
            if (started.index() == 0) out.engine = std::get<0>(std::move(started));
            else error = std::get<1>(std::move(started));
        }
        if (!out.engine) stderr_write("audio init failed (no sound): " + error + "\n");
    }
    return out.engine.get();
}

}  // namespace tovu::runtime
