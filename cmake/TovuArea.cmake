# One static library per area under src/. Sources are picked up from the
# area's folder so that adding a file needs no edit here; RECURSE also takes
# the sources of its sub-folders (areas such as daw/ keep their parts in
# dsp/, fx/, inst/...).

# Parsing the standard library's headers is a large share of compiling a
# library file under the sanitizers (a quarter to a third of the larger
# areas' files): areas with enough files parse them once per area. Only the
# standard headers, which never change, so an edit to a project header
# rebuilds no more than before. GCC only: clang rejects rather than ignores
# a header built with other options.
set(TOVU_AREA_PCH_MIN_SOURCES 8)
set(TOVU_AREA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <span> <sstream> <string>
  <string_view> <unordered_map> <utility> <variant> <vector>)

function(tovu_area name)
  cmake_parse_arguments(A "RECURSE" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  list(SORT _srcs)
  add_library(tovu_${name} STATIC ${_srcs})
  add_library(tovu::${name} ALIAS tovu_${name})
  target_include_directories(tovu_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tovu_${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  list(LENGTH _srcs _count)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND _count GREATER_EQUAL TOVU_AREA_PCH_MIN_SOURCES)
    target_precompile_headers(tovu_${name} PRIVATE ${TOVU_AREA_PCH_HEADERS})
  endif()
endfunction()
