tovu_area_tests(zori DEPS tovu::zori)
