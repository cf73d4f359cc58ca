# A fixed slice of the random-program comparison of the interpreter and JIT
# roads (tests/jit_fuzz/jit_fuzz.py); the tool itself runs thousands.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND AND TARGET tovudesk)
  add_test(NAME jit_fuzz_slice
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/jit_fuzz/jit_fuzz.py"
            --exe "$<TARGET_FILE:tovudesk>" --modules-from "${CMAKE_BINARY_DIR}"
            --seeds 0:4 --jobs 2 --configs quick)
  set_tests_properties(jit_fuzz_slice PROPERTIES TIMEOUT 600 LABELS app)
  # The same with forms whose lists are read out and changed, and closures
  # kept in lists (seeds whose programs make them).
  add_test(NAME jit_fuzz_forms_slice
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/jit_fuzz/jit_fuzz.py"
            --exe "$<TARGET_FILE:tovudesk>" --modules-from "${CMAKE_BINARY_DIR}"
            --seeds 3:7 --jobs 2 --configs quick --forms)
  set_tests_properties(jit_fuzz_forms_slice PROPERTIES TIMEOUT 600 LABELS app)
endif()
