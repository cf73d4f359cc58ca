tovu_area_tests(convert DEPS tovu::convert)
