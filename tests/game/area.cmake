tovu_area_tests(game DEPS tovu::game tovu::platform)
# A saved network recomputed by numpy from its TNN1 bytes alone.
add_executable(game_nn_probe game_oracle/nn_probe.cpp)
target_link_libraries(game_nn_probe PRIVATE tovu::game)
if(EXISTS /usr/bin/python3)
  add_test(NAME game_nn_numpy_oracle
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/game_oracle/nn_numpy_oracle.py" $<TARGET_FILE:game_nn_probe>)
  set_tests_properties(game_nn_numpy_oracle PROPERTIES LABELS game)
endif()
