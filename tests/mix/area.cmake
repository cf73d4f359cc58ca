tovu_area_tests(mix DEPS tovu::mix)
