# Workstation sound benchmarks: audio through the effects, as real-time factors.
file(GLOB _daw_bench_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/daw/*_bench.cpp")
if(_daw_bench_srcs)
  add_executable(daw_bench ${_daw_bench_srcs})
  target_link_libraries(daw_bench PRIVATE tovu::daw tovu::songfile benchmark::benchmark_main)
endif()

# One MIDI file rendered as a bounce, for whole-process comparisons with
# FluidSynth and TiMidity++ (bench/midi/compare.sh).
add_executable(gm_render ${CMAKE_CURRENT_SOURCE_DIR}/daw/gm_render.cpp)
target_link_libraries(gm_render PRIVATE tovu::daw tovu::songfile)

# CPU per second of music of live playback (render thread into a fake
# device drained in real time) against the offline bounce.
add_executable(live_play ${CMAKE_CURRENT_SOURCE_DIR}/daw/live_play.cpp)
target_link_libraries(live_play PRIVATE tovu::daw tovu::songfile)
