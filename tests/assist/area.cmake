tovu_area_tests(assist DEPS tovu::assist)
