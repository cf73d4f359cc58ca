tovu_area_tests(songan DEPS tovu::songan)
