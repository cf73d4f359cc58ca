# Workstation sound benchmarks: audio through the effects, as real-time factors.
file(GLOB _daw_bench_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/daw/*_bench.cpp")
if(_daw_bench_srcs)
  add_executable(daw_bench ${_daw_bench_srcs})
  target_link_libraries(daw_bench PRIVATE tovu::daw benchmark::benchmark_main)
endif()
