tovu_area_tests(font NO_UNITY DEPS tovu::font)
