# The commands of the newcomer documents: the cheap ones run headless on the
# run folder of this build, the others are checked against the scripts and
# programs they name (tests/docs/doc_commands.py says how blocks are marked).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME docs_commands
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/doc_commands.py"
            --root "${PROJECT_SOURCE_DIR}" --dist "${TOVU_DIST_DIR}" --work "${CMAKE_BINARY_DIR}"
            README.md docs/ARCHITECTURE.md docs/TESTING.md docs/PERFORMANCE.md)
  set_tests_properties(docs_commands PROPERTIES LABELS docs TIMEOUT 900)
endif()
# The check itself: each way a document's command goes stale is caught.
if(Python3_Interpreter_FOUND)
  add_test(NAME docs_commands_selftest
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/doc_commands_selftest.py" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(docs_commands_selftest PROPERTIES LABELS docs)
endif()
# The set-up scripts install and build only what each command needs and
# start no service (every outside program replaced by a recorder).
if(Python3_Interpreter_FOUND)
  add_test(NAME setup_scripts
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/setup_scripts_test.py" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(setup_scripts PROPERTIES LABELS docs)
endif()
