tovu_area_tests(physics DEPS tovu::physics tovu::gfx tovu::platform)
# The import fixtures are real glTF: assimp (assimp-utils) reads the ones
# the manifest marks and finds the same faces.
find_program(TOVU_ASSIMP assimp)
if(Python3_Interpreter_FOUND AND TOVU_ASSIMP)
  add_test(NAME physics_assimp_oracle
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/gltf/assimp_oracle.py" "${TOVU_ASSIMP}"
            "${CMAKE_CURRENT_SOURCE_DIR}/physics/data")
  set_tests_properties(physics_assimp_oracle PROPERTIES LABELS physics)
endif()
