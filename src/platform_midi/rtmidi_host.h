// The MIDI host on RtMidi's ALSA sequencer back end. Kept apart from
// src/platform (and loaded from a module of its own by the executable) so
// that programs which never touch MIDI do not load ALSA and JACK.
#pragma once

#include <memory>

#include "platform/midi_host.h"

namespace tovu::platform {

// Without a sequencer (no /dev/snd/seq) the host lists no ports and every
// connection fails with the layer's reason.
std::unique_ptr<MidiHost> make_rtmidi_host();

}  // namespace tovu::platform
