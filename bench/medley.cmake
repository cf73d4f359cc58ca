# The a-cappella tools of the medley: fitting a take to the medley tempo and
# rendering a harmony voice over it, as real-time factors.
add_executable(medley_bench "${CMAKE_CURRENT_SOURCE_DIR}/medley/acap_bench.cpp")
target_link_libraries(medley_bench PRIVATE tovu::medley tovu::daw benchmark::benchmark_main)
