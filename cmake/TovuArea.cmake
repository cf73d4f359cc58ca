# One static library per area under src/. Sources are picked up from the
# area's folder so that adding a file needs no edit here; RECURSE also takes
# the sources of its sub-folders (areas such as daw/ keep their parts in
# dsp/, fx/, inst/...). UNITY compiles the area's files in batches (below) to an object:
# most of a library file's compile time goes to the templates and inline
# functions of the headers it includes, instantiated and (in the sanitizer
# builds) instrumented again in every file. As batches, the thirteen areas
# first marked so took 233 s of CPU instead of 532 s (runtime 70 s instead of
# 152 s, platform 16 s instead of 41 s); six files of the built-in families
# took 20 s instead of 38 s. Files of such an area share their anonymous
# namespaces within a batch, so their file-local names must differ:
# `scripts/unity_names.py --check` (a CTest entry) lists clashes and `--fix`
# renames them. Names that reach the files after them in a batch clash too:
# a `using` at namespace scope, a namespace-scope `using namespace`
# (`unity_names.py --using` lists these), names of headers; raising
# TOVU_UNITY_BATCH_SIZE is a cheap way to find them. TOVU_UNITY=OFF builds
# every area file by file.
# The clang syntax pass (scripts/check-clang.sh) reads larger batches: it
# only parses, and parsing the shared headers is most of its work.
# Batches of 32: the shared headers are then compiled half as often as in
# batches of 16, about 8% less CPU for a cold build of the run folder and
# 7% less for the sanitizer build's largest batches (two of the built-in
# families': 54.7 s instead of 58.8 s), whose compiler then peaks at 1.4 GB
# instead of 1.0 GB.
set(TOVU_UNITY_BATCH_SIZE 32 CACHE STRING "Files per batch of the libraries marked UNITY")
# MODERATE marks areas whose time at run time goes to calls, texts and
# tables rather than numeric loops (the built-in families' argument
# handling, exports, network framing): a release build compiles them at -O2,
# which takes a fifth less compile time than -O3 there and gives them the
# same speed. The audio engine, mixing, song, language and drawing areas
# keep -O3.
function(tovu_area name)
  cmake_parse_arguments(A "RECURSE;UNITY;MODERATE" "" "DEPS;PRIVATE_DEPS" ${ARGN})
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
  if(A_UNITY AND TOVU_UNITY)
    set_target_properties(tovu_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOVU_UNITY_BATCH_SIZE})
    # Included into a batch, a file's types in an anonymous namespace draw
    # GCC's note about types of other files using them.
    target_compile_options(tovu_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(A_MODERATE)
    # Placed after the configuration's own flags, so it wins over -O3.
    target_compile_options(tovu_${name} PRIVATE $<$<CONFIG:Release>:-O2>)
  endif()
endfunction()

# tovu_loaded_module(<name> OWNER <area target> LOADER <source> DEFINE <PREFIX>
#                    EXPORTS <version script> SOURCES ... LIBS ...)
# A shared module opened on first use by <source> of the owning area, so
# that processes which never need its libraries do not load them at
# start-up. The loader finds it beside the executable, or in the build tree
# through TOVU_<PREFIX>_MODULE_BUILD_FOLDER and TOVU_<PREFIX>_MODULE_FILE.
function(tovu_loaded_module name)
  cmake_parse_arguments(M "" "OWNER;LOADER;DEFINE;EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".so")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${M_EXPORTS}")
  if(NOT TOVU_FUZZ)
    # clang's sanitizers leave their runtime to the executable.
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${M_EXPORTS}")
  # The loader carries definitions of its own; it stays out of its area's
  # batches.
  set_source_files_properties("${M_LOADER}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_dependencies(${M_OWNER} ${name})
  set_source_files_properties("${M_LOADER}" PROPERTIES COMPILE_DEFINITIONS
    "TOVU_BUILD_ROOT=\"${CMAKE_BINARY_DIR}\";TOVU_${M_DEFINE}_MODULE_BUILD_FOLDER=\"$<TARGET_FILE_DIR:${name}>\";TOVU_${M_DEFINE}_MODULE_FILE=\"$<TARGET_FILE_NAME:${name}>\"")
endfunction()
