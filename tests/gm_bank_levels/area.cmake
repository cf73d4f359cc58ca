tovu_area_tests(gm_bank_levels LIBRARY DEPS tovu::builtins)
