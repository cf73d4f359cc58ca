find_package(Python3 COMPONENTS Interpreter QUIET)
tovu_area_tests(gltf DEPS tovu::gltf tovu::gfx tovu::platform)
# The fixtures are real glTF: assimp (assimp-utils) reads them too and
# finds the same faces.
find_program(TOVU_ASSIMP assimp)
if(Python3_Interpreter_FOUND AND TOVU_ASSIMP)
  add_test(NAME gltf_assimp_oracle
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/gltf/assimp_oracle.py" "${TOVU_ASSIMP}"
            "${CMAKE_CURRENT_SOURCE_DIR}/gltf/data")
  set_tests_properties(gltf_assimp_oracle PROPERTIES LABELS gltf)
endif()
