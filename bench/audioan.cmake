# The song analysis of the music built-ins on a minute of audio: tempo,
# onsets, beat grid, key and the per-frame band groups; analysis_compare.sh
# runs it beside aubio on the same file.
add_executable(audioan_bench "${CMAKE_CURRENT_SOURCE_DIR}/audioan/analysis_bench.cpp")
target_link_libraries(audioan_bench PRIVATE tovu::audioan tovu::daw benchmark::benchmark_main)
