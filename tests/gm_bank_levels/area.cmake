tovu_area_tests(gm_bank_levels DEPS tovu::builtins)
