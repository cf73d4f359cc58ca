/*
 * Makes an interpreter's sound state on demand and starts its two outputs, the sound engine and
 * the music player, each on a host of its own. The first request for an output marks it as tried,
 * gets a host and starts on it; later requests return what that attempt left, which is null after
 * a failure. The listener's position is stored beside them, so it can be set before the engine
 * exists.
 */
#include "builtins/sound/sound_state.h"

#include "builtins/install.h"
#include "builtins/core/std_output.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

SoundOutput& sound_output(Interpreter& interp) {
    if (!interp.sound) interp.sound = std::make_shared<SoundOutput>();
    return *interp.sound;
}

sound::SoundEngine* sound_engine(Interpreter& interp) {
    SoundOutput& out = sound_output(interp);
    if (!out.tried) {
        out.tried = true;
        const builtins::Devices devices = builtins::installed_devices();
        out.host = devices.audio_host ? devices.audio_host() : platform::make_empty_audio_host();
        std::string error = "no audio host";
        if (out.host) {
            auto started = sound::start_sound_engine(*out.host);
            // The result holds the engine at index 0 or the error text at index 1.
            if (started.index() == 0) {
                out.engine = std::get<0>(std::move(started));
                // Hands over a position stored before the start; without this the engine would not
                // learn it until the listener moved again.
                out.engine->set_listener_position(out.listener_x, out.listener_y, out.listener_z);
            }
            else error = std::get<1>(std::move(started));
        }
        if (!out.engine) stderr_write("audio init failed (no sound): " + error + "\n");
    }
    return out.engine.get();
}

sound::MusicPlayer* music_player(Interpreter& interp) {
    SoundOutput& out = sound_output(interp);
    if (!out.music_tried) {
        out.music_tried = true;
        const builtins::Devices devices = builtins::installed_devices();
        out.music_host = devices.audio_host ? devices.audio_host() : platform::make_empty_audio_host();
        std::string error = "no audio host";
        if (out.music_host) {
            auto started = sound::start_music_player(*out.music_host);
            if (started.index() == 0) out.player = std::get<0>(std::move(started));
            else error = std::get<1>(std::move(started));
        }
        if (!out.player) stderr_write("music engine init failed (no music playback): " + error + "\n");
    }
    return out.player.get();
}

// Gives null both before the first start and after a failed one, and leaves music_tried alone, so
// a later music_player call can still start the player.
sound::MusicPlayer* running_music_player(Interpreter& interp) { return sound_output(interp).player.get(); }

void set_listener_position(Interpreter& interp, float x, float y, float z) {
    SoundOutput& out = sound_output(interp);
    out.listener_x = x;
    out.listener_y = y;
    out.listener_z = z;
    if (out.engine) out.engine->set_listener_position(x, y, z);
}

}  // namespace tovu::runtime
