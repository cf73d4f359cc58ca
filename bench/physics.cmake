# Steps per second of the rigid world (1,000 boxes) and of 128 x 128 grid
# liquids, each beside a floor it cannot beat (README).
add_executable(physics_bench "${CMAKE_CURRENT_SOURCE_DIR}/physics/physics_bench.cpp")
target_link_libraries(physics_bench PRIVATE tovu::physics benchmark::benchmark_main)
