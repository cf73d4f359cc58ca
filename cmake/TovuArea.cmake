# One static library per area under src/. Sources are picked up from the
# area's folder so that adding a file needs no edit here; RECURSE also takes
# the sources of its sub-folders (areas such as daw/ keep their parts in
# dsp/, fx/, inst/...).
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
endfunction()
