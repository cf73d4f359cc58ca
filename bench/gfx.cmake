# Textured and lit triangles of the rasteriser and the scene library's
# renderer beside a plain fill of the same triangles; links the graphics
# area alone so a release build of it is quick.
add_executable(gfx_bench "${CMAKE_CURRENT_SOURCE_DIR}/gfx/textured_lit_bench.cpp")
target_link_libraries(gfx_bench PRIVATE tovu::gfx benchmark::benchmark_main)
