# The theory library on a whole song: the clip analysis behind the daw_th_
# commands, key regions and chord reading at the length cap.
add_executable(music_bench "${CMAKE_CURRENT_SOURCE_DIR}/music/analysis_bench.cpp")
target_link_libraries(music_bench PRIVATE tovu::music tovu::daw benchmark::benchmark_main)
