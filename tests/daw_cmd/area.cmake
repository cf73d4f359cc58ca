tovu_area_tests(daw_cmd DEPS tovu::builtins)
