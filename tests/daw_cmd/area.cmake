tovu_area_tests(daw_cmd LIBRARY DEPS tovu::builtins)
