# Ring signatures (sign and verify at ring sizes 4, 16 and 64) and the
# memory-hard proof of work.
add_executable(keys_bench "${CMAKE_CURRENT_SOURCE_DIR}/crypto/keys_bench.cpp")
target_link_libraries(keys_bench PRIVATE tovu::crypto benchmark::benchmark_main)
