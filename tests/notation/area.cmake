tovu_area_tests(notation DEPS tovu::notation)
# The sound checks' helpers (outside programs, WAV files) are the sound
# library's test fixtures.
target_sources(notation_tests PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../daw/audio_check.cpp")
