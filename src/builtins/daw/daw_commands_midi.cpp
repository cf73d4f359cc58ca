// MIDI input and record-arm commands: listing, opening and closing the one
// MIDI input, the track it plays and the channel it hears, and arming a
// track so that what is played while the transport runs is recorded.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_live.h"
#include "builtins/daw/daw_state.h"

namespace tovu::runtime {

namespace {

DawReply midi_inputs(DawState& st, const DawArgs&) {
    return daw_text_list(daw::list_midi_inputs(*daw_live(st).midi_host));
}

DawReply midi_open(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    // Where size_t is narrower than 64 bits, a huge index is capped instead of wrapping round to a
    // small one that could name a real port.
    const auto index = static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(a, 0), SIZE_MAX));
    std::string error;
    // The routing carries the same two pointers that midi_target and midi_channel store through,
    // not a snapshot of their present values.
    auto link = daw::open_midi_input(*live.midi_host, index, st.shared_ref(),
                                     daw::MidiRouting{st.midi_target_track, st.midi_channel}, error);
    // A failed open returns before the live state is touched, so an input that was already open
    // stays in place.
    if (!link) {
        st.status = "MIDI input failed: " + error;
        return DawValue::num(0);
    }
    live.midi_port = index;
    st.status = "MIDI input: " + link->port_name;
    // The previous link is let go only here, after the new one has opened.
    live.midi = std::move(link);
    return DawValue::num(1);
}

DawReply midi_close(DawState& st, const DawArgs&) {
    DawLive& live = daw_live(st);
    live.midi.reset();
    live.midi_port.reset();
    st.status = "MIDI input closed";
    return DawValue::none();
}

DawReply midi_current(DawState& st, const DawArgs&) {
    DawLive& live = daw_live(st);
    return DawValue::str(live.midi ? live.midi->port_name : std::string());
}

DawReply midi_target(DawState& st, const DawArgs& a) {
    // Relaxed order is enough because the number stands alone: no other data is handed over along
    // with it.
    st.midi_target_track->store(arg_usize(a, 0), std::memory_order_relaxed);
    return DawValue::none();
}

DawReply midi_channel(DawState& st, const DawArgs& a) {
    // The cast drops the fraction after the clamp: 3.9 is stored as 3, and 20 as 16.
    const double c = std::clamp(arg_f64(a, 0), 0.0, 16.0);
    st.midi_channel->store(static_cast<std::uint8_t>(c), std::memory_order_relaxed);
    return DawValue::none();
}

DawReply midi_channel_get(DawState& st, const DawArgs&) {
    return DawValue::num(st.midi_channel->load(std::memory_order_relaxed));
}

DawReply rec_arm(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    // Milliseconds become seconds, 12 ms being 0.012. Without an open output the latency counts as
    // 0.
    const double latency_s = live.output ? daw::audio_output_latency_ms(*live.output) / 1000.0 : 0.0;
    const double arg = arg_f64(a, 0);
    auto g = st.lock();
    daw::DawEngine& e = st.engine();
    e.record_latency = latency_s;
    // Zero and above names the track to arm, with the fraction dropped, so 2.7 arms track 2.
    // Negative numbers disarm, and so does NaN, which fails the comparison. The cap keeps the cast
    // within a 64-bit size_t, and the index is not compared with the number of tracks here.
    if (arg >= 0.0) {
        e.record_arm = static_cast<std::size_t>(std::min(std::trunc(arg), 1e15));
    } else {
        // The take is ended while record_arm still names its track. The reset must come after it.
        if (e.record_arm) daw::engine_end_take(e);
        e.record_arm.reset();
    }
    return DawValue::none();
}

constexpr DawCommand kDawCommandsMidiCommands[] = {
    {"daw_midi_inputs", midi_inputs},
    {"daw_midi_open", midi_open},
    {"daw_midi_close", midi_close},
    {"daw_midi_current", midi_current},
    {"daw_midi_target", midi_target},
    {"daw_midi_channel", midi_channel},
    {"daw_midi_channel_get", midi_channel_get},
    {"daw_rec_arm", rec_arm},
};

}  // namespace

std::span<const DawCommand> daw_midi_commands() { return kDawCommandsMidiCommands; }

}  // namespace tovu::runtime
