tovu_area_tests(borrowck DEPS tovu::borrowck tovu::mir)
