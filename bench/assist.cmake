# Reply readers on large and hostile model replies; planners and renderers at
# their largest inputs.
add_executable(assist_bench "${CMAKE_CURRENT_SOURCE_DIR}/assist/reply_bench.cpp"
                            "${CMAKE_CURRENT_SOURCE_DIR}/assist/plan_bench.cpp")
target_link_libraries(assist_bench PRIVATE tovu::assist benchmark::benchmark_main)
