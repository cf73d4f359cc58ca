# The acoustic wave grid of the body session: grid cells updated per second
# on the worker pool, beside the same scheme stepped on one thread.
add_executable(body_bench "${CMAKE_CURRENT_SOURCE_DIR}/body/wave_grid_bench.cpp")
target_link_libraries(body_bench PRIVATE tovu::body benchmark::benchmark_main)
