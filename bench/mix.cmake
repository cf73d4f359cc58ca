# The mixing assistant's master step on a whole song: one loudness scan of
# the rendered mix, then the gain search's 25 evaluations of the model;
# the file benchmarks run beside ffmpeg's ebur128 in loudness_compare.sh.
add_executable(mix_bench "${CMAKE_CURRENT_SOURCE_DIR}/mix/loudness_bench.cpp")
target_link_libraries(mix_bench PRIVATE tovu::mix benchmark::benchmark_main)
