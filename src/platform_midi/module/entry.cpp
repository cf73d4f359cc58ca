// The one name the MIDI module exports (see app/live_devices.cpp): the MIDI
// host on RtMidi, handed over as an owning pointer.
#include "platform_midi/rtmidi_host.h"

extern "C" tovu::platform::MidiHost* tovu_midi_host() { return tovu::platform::make_rtmidi_host().release(); }
