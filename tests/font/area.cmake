tovu_area_tests(font DEPS tovu::font)
