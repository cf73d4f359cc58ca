# The real device layers (SDL's dummy audio driver, RtMidi without a
# sequencer): smoke tests that skip when the layer cannot start.
tovu_area_tests(live_devices DEPS tovu::daw tovu::platform_sdl tovu::platform_midi)
