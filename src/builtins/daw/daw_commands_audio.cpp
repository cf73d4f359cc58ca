// Audio device commands: listing and choosing the output device, the
// buffer, latency and rate settings, and the output's statistics. Changing
// the device or a setting opens a whole new output first; the running one
// is replaced only when the new one plays.
#include <algorithm>
#include <cmath>
#include <limits>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_live.h"
#include "builtins/daw/daw_state.h"
#include "daw/live/device_switch.h"

namespace tovu::runtime {

namespace {

// Clamped to 0..4294967295 and truncated; NaN reads as 0.
std::uint32_t u32_arg(const DawArgs& a, std::size_t i) {
    const double v = arg_f64(a, i);
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Reopens the remembered MIDI port on the new engine. A port that will not
// reopen is closed rather than left playing an engine nobody hears.
void reopen_midi(DawState& st, DawLive& live) {
    if (!live.midi_port) return;
    std::string error;
    auto link = daw::open_midi_input(*live.midi_host, *live.midi_port, st.shared_ref(),
                                     daw::MidiRouting{st.midi_target_track, st.midi_channel}, error);
    if (link) {
        live.midi = std::move(link);
        return;
    }
    live.midi.reset();
    live.midi_port.reset();
    st.status = "MIDI input failed: " + error;
}

DawReply set_device(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    const std::string name = arg_str(a, 0);
    const std::optional<std::string> base =
        st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    daw::DeviceSwitch sw =
        daw::switch_audio_device(*live.audio_host, name, live.settings, st.shared(), base, st.audio_cache, live.options);
    if (!sw.output) {
        st.status = "Could not open audio device: " + name;
        return DawValue::num(0);
    }
    daw_live_install_output(st, std::move(sw.output));
    st.status = "Audio device: " + live.output->device_name;
    reopen_midi(st, live);
    return DawValue::num(1);
}

DawReply audio_config(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    const daw::AudioSettings kept = live.settings;
    live.settings.buffer_frames = u32_arg(a, 0);
    live.settings.latency_ms = std::min<std::uint32_t>(u32_arg(a, 1), 500);
    live.settings.render_rate = u32_arg(a, 2);
    DawReply r = set_device(st, DawArgs{DawValue::str(live.output ? live.output->device_name : std::string())});
    if (!(r.value.kind == DawValue::Number && r.value.number == 1.0)) live.settings = kept;
    return r;
}

DawReply audio_cfg_get(DawState& st, const DawArgs& a) {
    const daw::AudioSettings& s = daw_live(st).settings;
    const std::string key = arg_str(a, 0);
    if (key == "buffer") return DawValue::num(s.buffer_frames);
    if (key == "latency") return DawValue::num(s.latency_ms);
    if (key == "rate") return DawValue::num(s.render_rate);
    return DawValue::num(0);
}

DawReply devices(DawState& st, const DawArgs&) {
    return daw_text_list(daw::list_audio_devices(*daw_live(st).audio_host));
}

DawReply device(DawState& st, const DawArgs&) { return DawValue::str(st.output->device_name); }
DawReply device_rate(DawState& st, const DawArgs&) { return DawValue::num(st.output->device_rate); }

DawReply audio_stats(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    if (!live.output) return DawValue::num(0);
    return DawValue::num(daw::audio_stats_value(*live.output, arg_str(a, 0)));
}

DawReply audio_stats_reset(DawState& st, const DawArgs&) {
    DawLive& live = daw_live(st);
    if (live.output) live.output->stats->underruns.store(0, std::memory_order_relaxed);
    return DawValue::none();
}

constexpr DawCommand kCommands[] = {
    {"daw_devices", devices},
    {"daw_device", device},
    {"daw_device_rate", device_rate},
    {"daw_set_device", set_device},
    {"daw_audio_config", audio_config},
    {"daw_audio_cfg_get", audio_cfg_get},
    {"daw_audio_stats", audio_stats},
    {"daw_audio_stats_reset", audio_stats_reset},
};

}  // namespace

std::span<const DawCommand> daw_audio_commands() { return kCommands; }

}  // namespace tovu::runtime
