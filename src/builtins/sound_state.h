// The interpreter's sound output: the sound engine on the default output
// device of the installed audio host, started once, at the first built-in
// that plays a sound. A failed start is reported once on standard error and
// leaves the interpreter without sound; the built-ins then do nothing.
#pragma once

#include <memory>

#include "sound/sound_engine.h"

namespace tovu::runtime {

struct Interpreter;

struct SoundOutput {
    bool tried = false;
    std::unique_ptr<platform::AudioHost> host;  // outlives the engine's stream
    std::unique_ptr<sound::SoundEngine> engine;
};

// The engine, or nullptr when the interpreter has no sound.
sound::SoundEngine* sound_engine(Interpreter& interp);

}  // namespace tovu::runtime
