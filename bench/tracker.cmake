# A tracker module imported and bounced in one process, for whole-process
# comparisons with openmpt123 (bench/tracker/compare.sh).
add_executable(module_bounce "${CMAKE_CURRENT_SOURCE_DIR}/tracker/module_bounce.cpp")
target_link_libraries(module_bounce PRIVATE tovu::app)
