# One static library per area under src/. Sources are picked up from the
# area's folder so that adding a file needs no edit here.
function(tovu_area name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(tovu_${name} STATIC ${_srcs})
  add_library(tovu::${name} ALIAS tovu_${name})
  target_include_directories(tovu_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tovu_${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()
