/*
 * Keeps the live part of the state supplied with hosts and one output, and rebuilds st.output
 * whenever that output changes. Attaching and swapping hosts both start a render thread and end in
 * daw_live_install_output, the one place here that sets live.output. While the output has no
 * device stream, the null clock step moves its engine on instead.
 */
#include "builtins/daw/daw_live.h"

#include <utility>

#include "builtins/daw/daw_state.h"
#include "builtins/install.h"
#include "daw/engine/output.h"
#include "daw/engine/engine_load.h"
#include "daw/live/device_switch.h"
#include "daw/project/convert.h"
#include "platform/clock.h"

namespace tovu::runtime {

namespace {

// Fills only the empty slots, so hosts handed to daw_live_use_hosts are kept. A missing factory
// and a factory that returns null both end in the empty host, which lets callers dereference
// audio_host without a test.
void ensure_hosts(DawLive& live) {
    if (live.audio_host && live.midi_host) return;
    const builtins::Devices devices = builtins::installed_devices();
    if (!live.audio_host)
        live.audio_host = devices.audio_host ? devices.audio_host() : platform::make_empty_audio_host();
    if (!live.audio_host) live.audio_host = platform::make_empty_audio_host();
    if (!live.midi_host) live.midi_host = devices.midi_host ? devices.midi_host() : platform::make_empty_midi_host();
    if (!live.midi_host) live.midi_host = platform::make_empty_midi_host();
}

}  // namespace

DawLive& daw_live(DawState& st) {
    DawLive& live = st.part<DawLive>();
    ensure_hosts(live);
    return live;
}

// Needs a non-null output. The handle is filled first, because its fields are read through output,
// which is moved from further down.
void daw_live_install_output(DawState& st, std::unique_ptr<daw::AudioOutput> output) {
    DawLive& live = daw_live(st);
    auto handle = std::make_unique<daw::OutputHandle>();
    handle->device_name = output->device_name;
    handle->engine = output->engine;
    handle->sample_rate = output->render_rate;
    handle->device_rate = output->device_rate;
    handle->config = daw::OutputConfig{output->settings.buffer_frames, output->settings.latency_ms,
                                       output->settings.render_rate};
    // The old render thread stops before the engine it plays is let go.
    std::unique_ptr<daw::AudioOutput> old = std::exchange(live.output, std::move(output));
    old.reset();
    // A fresh clock, so that no time counted for the old engine carries over to the new one.
    live.null_clock = daw::NullClock();
    st.output = std::move(handle);
}

void daw_live_attach(DawState& st) {
    DawLive& live = daw_live(st);
    if (live.output) return;
    daw_live_install_output(st, daw::start_render_thread(*live.audio_host, "", live.settings, live.options));
}

// Looks the part up and accepts null, so merely asking installs no hosts.
bool daw_live_without_stream(DawState& st) {
    DawLive* live = st.find_part<DawLive>();
    return live && live->output && !live->output->stream && live->output->engine;
}

void daw_live_null_clock_step(DawState& st, platform::Clock& clock) {
    if (!daw_live_without_stream(st)) return;
    DawLive& live = *st.find_part<DawLive>();
    live.null_clock.advance(*live.output->engine, live.output->render_rate, clock.monotonic_ns());
}

void daw_live_use_hosts(DawState& st, std::unique_ptr<platform::AudioHost> audio,
                        std::unique_ptr<platform::MidiHost> midi, daw::LiveOptions options) {
    // Takes the bare part rather than daw_live, which would first create installed hosts only to
    // have them replaced here.
    DawLive& live = st.part<DawLive>();
    live.midi.reset();
    live.midi_port.reset();
    live.recording.reset();
    live.audio_host = std::move(audio);
    live.midi_host = std::move(midi);
    live.options = std::move(options);
    ensure_hosts(live);
    const std::optional<std::string> base =
        st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    auto out = daw::start_render_thread(*live.audio_host, "", live.settings, live.options);
    {
        // The project moves along, whatever the new host opened.
        daw::ProjectDoc doc;
        {
            // The document is taken before the install, while st.engine() still names the old
            // engine. The inner scope drops this lock before the new engine's lock is taken, so
            // the two are not held together here.
            auto g = st.lock();
            doc = daw::project_to_doc(st.engine().project);
        }
        std::lock_guard<std::mutex> hold(out->engine->lock);
        daw::load_project(out->engine->engine, doc, base, st.audio_cache);
    }
    daw_live_install_output(st, std::move(out));
}

}  // namespace tovu::runtime
