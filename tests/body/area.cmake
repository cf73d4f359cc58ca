tovu_area_tests(body DEPS tovu::body tovu::codec tovu::json tovu::platform)
# The exports opened by admesh, assimp, soxi and python3-soundfile.
find_program(TOVU_ADMESH admesh)
find_program(TOVU_ASSIMP assimp)
if(TOVU_ADMESH AND TOVU_ASSIMP AND EXISTS /usr/bin/python3 AND TARGET tovudesk)
  add_test(NAME body_exports_oracles
    COMMAND sh "${CMAKE_CURRENT_SOURCE_DIR}/body/oracle/exports_oracle.sh" $<TARGET_FILE:tovudesk>)
  set_tests_properties(body_exports_oracles PROPERTIES LABELS body TIMEOUT 300)
endif()
