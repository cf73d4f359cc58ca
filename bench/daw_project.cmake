# Project document load and save against raw file I/O of the same bytes.
file(GLOB _daw_project_bench_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/daw_project/*.cpp")
if(_daw_project_bench_srcs AND TARGET tovu_daw)
  add_executable(daw_project_bench ${_daw_project_bench_srcs})
  target_link_libraries(daw_project_bench PRIVATE tovu::daw benchmark::benchmark_main)
endif()
