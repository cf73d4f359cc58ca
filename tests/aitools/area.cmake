tovu_area_tests(aitools DEPS tovu::aitools)
