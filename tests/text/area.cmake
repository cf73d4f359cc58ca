tovu_area_tests(text DEPS tovu::text)
